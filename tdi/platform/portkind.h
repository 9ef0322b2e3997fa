#pragma once
// What kind of line a COM port stands for, told from the device file behind it: a simulated
// unit's pseudo-terminal, a USB serial adapter, an ACM device (a unit with USB of its own), a
// built-in UART, or anything else. Units are plugged in through the first three; built-in UARTs
// are on most laptops and docks whether a unit is attached or not.
//
// Thread: any (stateless).
#include <string>

namespace tdi {
namespace platform {

enum class PortKind { Simulated, Usb, Acm, Uart, Other };

// The kind of the device at `devicePath`, which must already be resolved (no symbolic links):
// /dev/pts/<n> is simulated, ttyUSB<n> usb, ttyACM<n> acm, ttyS<n> uart, anything else other.
PortKind portKindOf(const std::string& devicePath);

// "simulated", "usb", "acm", "uart" or "other": the names the pages read.
const char* portKindName(PortKind kind);

} // namespace platform
} // namespace tdi
