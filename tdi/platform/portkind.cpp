/*
 * Classifies a resolved device path by its text alone, without opening the file: a numeric entry
 * under /dev/pts/ is simulated; otherwise the last path component is matched against ttyUSB,
 * ttyACM and ttyS followed only by digits. portKindName gives each kind its lowercase label.
 */
#include "portkind.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tdi {
namespace platform {

namespace {

bool isNumber(std::string_view text)
{
    // An empty string is no number, so a bare prefix such as "ttyS" is rejected; the cast keeps
    // isdigit defined for chars with the high bit set.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// "<prefix><digits>": a bare prefix or a suffix such as "ttyUSB0.lock" is not a device of its kind.
bool isNumbered(std::string_view name, std::string_view prefix)
{
    // "ttyUSB12" matches and leaves "12", all digits; "ttyUSB0.lock" leaves "0.lock" and fails. A
    // name shorter than the prefix fails the first test, so the second substr never starts past
    // the end.
    return name.substr(0, prefix.size()) == prefix && isNumber(name.substr(prefix.size()));
}

} // namespace

PortKind portKindOf(const std::string& devicePath)
{
    const std::string_view path = devicePath;
    constexpr std::string_view PseudoTerminals = "/dev/pts/";
    // "/dev/pts/3" is simulated; "/dev/pts/ptmx" returns Other here without the tty names being
    // tried.
    if (path.substr(0, PseudoTerminals.size()) == PseudoTerminals)
        return isNumber(path.substr(PseudoTerminals.size())) ? PortKind::Simulated
                                                             : PortKind::Other;
    const std::size_t slash = path.rfind('/');
    // With no slash the whole path is the name: "/dev/ttyACM0" gives "ttyACM0", which is Acm.
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (isNumbered(name, "ttyUSB"))
        return PortKind::Usb;
    if (isNumbered(name, "ttyACM"))
        return PortKind::Acm;
    if (isNumbered(name, "ttyS"))
        return PortKind::Uart;
    return PortKind::Other;
}

const char* portKindName(PortKind kind)
{
    switch (kind) {
    case PortKind::Simulated:
        return "simulated";
    case PortKind::Usb:
        return "usb";
    case PortKind::Acm:
        return "acm";
    case PortKind::Uart:
        return "uart";
    // Covers Other and any value outside the enumerators.
    default:
        return "other";
    }
}

} // namespace platform
} // namespace tdi
