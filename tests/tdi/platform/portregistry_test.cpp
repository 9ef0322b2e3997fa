/*
 * Tests PortRegistry against entries made with the fixture's link helper. The tests cover which
 * directory it picks from two environment variables, which COMn entries it lists, the kind behind
 * each entry, and how devicePath resolves names. New entries take numbers the machine's hardware
 * does not use, so the hardware ports stay in the expected lists unchanged.
 */
#include "portsandbox.h"
#include "pseudoterminal.h"
#include "tdi/platform/portregistry.h"
#include "tdi/platform/serialdevice.h"

#include <algorithm>
#include <map>
#include <set>
#include <unistd.h>

using tdi::platform::PortRegistry;
using tdi::platform::SerialDevice;

namespace {

std::string com(unsigned number)
{
    return "COM" + std::to_string(number);
}

// Numbers from the top down that the machine's serial hardware does not use, so that directory
// entries made by a test never hide a hardware port.
std::vector<unsigned> unusedNumbers(const std::vector<unsigned>& used, std::size_t count)
{
    std::vector<unsigned> numbers;
    // Counts down from 254, since COM255 is ignored; with used {254, 253} and count 2 it gives
    // {252, 251}.
    for (unsigned number = 254; numbers.size() < count; --number) {
        if (std::find(used.begin(), used.end(), number) == used.end())
            numbers.push_back(number);
    }
    return numbers;
}

} // namespace

TEST(PortRegistryDirectory, FollowsVarenPortDirThenXdgRuntimeDirThenTmp)
{
    // The last fallback is per user, named by the uid.
    const std::string tmp = "/tmp/varen-ports-" + std::to_string(::getuid());
    const struct
    {
        const char* portDir;
        const char* runtimeDir;
        std::string expected;
    } cases[] = {
        { "/x/ports", "/run/user/1000", "/x/ports" },
        { "/x/ports", nullptr, "/x/ports" },
        { nullptr, "/run/user/1000", "/run/user/1000/varen/ports" },
        { "", "/run/user/1000", "/run/user/1000/varen/ports" },
        { nullptr, nullptr, tmp },
        { "", "", tmp },
    };
    // Empty values count as unset, as the rows with "" show; the failure message prints (unset)
    // for nullptr.
    for (const auto& c : cases) {
        ScopedEnvironment portDir("VAREN_PORT_DIR", c.portDir);
        ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
        EXPECT_EQ(PortRegistry::portDirectory(), c.expected)
            << (c.portDir ? c.portDir : "(unset)") << ", "
            << (c.runtimeDir ? c.runtimeDir : "(unset)");
    }
}

class PortRegistryTest : public PortSandbox
{
protected:
    PortRegistry& registry = PortRegistry::instance();
};

TEST_F(PortRegistryTest, ListsLiveLinksAndIgnoresEverythingElse)
{
    const std::vector<unsigned> hardware = registry.presentPorts(); // the directory is empty
    const std::vector<unsigned> numbers = unusedNumbers(hardware, 4);
    PseudoTerminal first, second, gone;
    link(com(numbers[0]), first.slavePath());
    link(com(numbers[1]), second.slavePath());
    // A dangling link and a hung-up terminal are not listed. Nor are the names below, even though
    // they lead to a live terminal: zero, 255, a leading zero, a non-digit, or no COM prefix.
    link(com(numbers[2]), "/nonexistent/tty");
    link(com(numbers[3]), gone.slavePath());
    gone.hangUp();
    for (const char* ignored : { "COM0", "COM255", "COM07", "COMx", "foo" })
        link(ignored, first.slavePath());

    std::vector<unsigned> expected = hardware;
    expected.push_back(numbers[0]);
    expected.push_back(numbers[1]);
    std::sort(expected.begin(), expected.end());
    // presentPorts returns the hardware and directory numbers together, in ascending order.
    EXPECT_EQ(registry.presentPorts(), expected);
}

// The kind comes from where an entry leads, through any chain of links: a simulated unit's
// pseudo-terminal, or another device (here one that opens but is no serial line at all).
TEST_F(PortRegistryTest, KindsFollowTheDeviceBehindEachEntry)
{
    using Kind = tdi::platform::PortKind;
    const std::vector<unsigned> numbers = unusedNumbers(registry.presentPorts(), 3);
    PseudoTerminal unit, other;
    link(com(numbers[0]), unit.slavePath());
    link("chain", other.slavePath());
    // numbers[1] reaches the simulated terminal through the chain entry, so its kind comes from
    // the end of the chain.
    link(com(numbers[1]), entryPath("chain"));
    // /dev/null opens but is no serial line, so its kind is Other.
    link(com(numbers[2]), "/dev/null");

    std::map<unsigned, Kind> kinds;
    for (const auto& port : registry.presentPortsWithKinds())
        kinds[port.number] = port.kind;
    EXPECT_EQ(kinds[numbers[0]], Kind::Simulated);
    EXPECT_EQ(kinds[numbers[1]], Kind::Simulated);
    EXPECT_EQ(kinds[numbers[2]], Kind::Other);
}

TEST_F(PortRegistryTest, PortHeldExclusivelyIsStillListed)
{
    PseudoTerminal unit;
    const unsigned number = unusedNumbers(registry.presentPorts(), 1).front();
    link(com(number), unit.slavePath());
    std::error_code error;
    // Holding the port exclusively must not drop it from the list.
    const int fd = SerialDevice::openExclusive(com(number), error);
    ASSERT_GE(fd, 0) << error.message();

    const std::vector<unsigned> present = registry.presentPorts();
    EXPECT_NE(std::find(present.begin(), present.end(), number), present.end());
    closePort(fd);
}

TEST_F(PortRegistryTest, DevicePathResolvesLiveEntriesOnly)
{
    PseudoTerminal unit;
    link("COM5", unit.slavePath());
    link("COM6", "/nonexistent/tty");
    link("COM07", unit.slavePath());
    EXPECT_EQ(registry.devicePath("COM5"), unit.slavePath());
    // A dangling link, a leading zero, an absent number, lower case, an empty name and the
    // out-of-range numbers all give an empty path.
    for (const char* unknown : { "COM6", "COM07", "COM7", "COM0", "COMx", "com5", "", "COM255" })
        EXPECT_EQ(registry.devicePath(unknown), "") << unknown;
}

TEST_F(PortRegistryTest, DirectoryEntryWinsOverTheNumberOfHardware)
{
    const std::vector<unsigned> hardware = registry.presentPorts();
    // The test needs a hardware number to shadow, so it is skipped on machines without one.
    if (hardware.empty())
        GTEST_SKIP() << "this machine has no serial hardware";
    const std::string name = com(hardware.front());
    const std::string hardwarePath = registry.devicePath(name);
    PseudoTerminal unit;

    link(name, unit.slavePath());
    EXPECT_EQ(registry.devicePath(name), unit.slavePath());
    // The shadowing entry is not counted twice: the list stays the hardware list.
    EXPECT_EQ(registry.presentPorts(), hardware);

    unlink(name);
    // Removing the entry brings the hardware path back.
    EXPECT_EQ(registry.devicePath(name), hardwarePath);
}
