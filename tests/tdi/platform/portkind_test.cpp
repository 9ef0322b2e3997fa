/*
 * Table-driven checks that portKindOf maps a resolved device path to its kind and that
 * portKindName gives each kind's string. The cases give a kind other than Other only for a known
 * prefix followed by digits only. A bare prefix, a suffix after the number, another tty family or
 * a path outside /dev all give Other, and a link path is judged as written.
 */
#include "tdi/platform/portkind.h"

#include <gtest/gtest.h>

using tdi::platform::PortKind;
using tdi::platform::portKindName;
using tdi::platform::portKindOf;

TEST(PortKind, ResolvedDevicePathsGiveTheirKind)
{
    const struct
    {
        const char* path;
        PortKind kind;
    } cases[] = {
        { "/dev/pts/0", PortKind::Simulated },
        { "/dev/pts/17", PortKind::Simulated },
        { "/dev/ttyUSB0", PortKind::Usb },
        { "/dev/ttyUSB12", PortKind::Usb },
        { "/dev/ttyACM0", PortKind::Acm },
        { "/dev/ttyS0", PortKind::Uart },
        { "/dev/ttyS31", PortKind::Uart },
        // Neither a pseudo-terminal's number nor a numbered device of a known kind.
        { "/dev/pts/ptmx", PortKind::Other },
        { "/dev/pts/", PortKind::Other },
        { "/dev/ptmx", PortKind::Other },
        { "/dev/ttyUSB", PortKind::Other },
        { "/dev/ttyUSB0.lock", PortKind::Other },
        { "/dev/ttyS", PortKind::Other },
        { "/dev/ttySAC0", PortKind::Other },
        { "/dev/ttyAMA0", PortKind::Other },
        { "/dev/tty1", PortKind::Other },
        { "/dev/null", PortKind::Other },
        { "/tmp/pts/3", PortKind::Other },
        // An unresolved link is not looked through: the registry resolves first.
        { "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", PortKind::Other },
        { "", PortKind::Other },
    };
    for (const auto& c : cases)
        EXPECT_EQ(portKindOf(c.path), c.kind) << "'" << c.path << "'";
}

TEST(PortKind, NamesAreThoseThePagesRead)
{
    const struct
    {
        PortKind kind;
        const char* name;
    } cases[] = {
        { PortKind::Simulated, "simulated" },
        { PortKind::Usb, "usb" },
        { PortKind::Acm, "acm" },
        { PortKind::Uart, "uart" },
        { PortKind::Other, "other" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(portKindName(c.kind), c.name);
}
