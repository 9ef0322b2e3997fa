/*
 * Simulates the registers of DX, EX and VDX expansion cards inside a BoardModel, one status page
 * per card. fit records the card in cards, loads identity text, rail readings and out-of-the-box
 * settings, then runs tick. Each tick redraws, for every fitted card, drifting rails, random
 * serial or port activity, active-low LED header bits and, while a link is down, growing loss and
 * drop counters. One generator feeds every draw, so a seed and the order of calls fix every value.
 * onRegisterWritten turns a rising reset bit into clearCounters, and fitEx and fitVdx need the
 * role bit already set.
 */
#include "expansioncards.h"

#include <string>

namespace unitsim {

namespace {

// Offset from a near-side status page to its far-side one; a far reset clears status page page - 1
// + 0x20.
constexpr unsigned kFarSide = 0x20;
// Settings pages are 0x4B, 0x4D, 0x4F and 0x51, one every kMsPageStride, each directly above its
// status page, so onRegisterWritten finds the status page as page - 1.
constexpr unsigned kFirstMsSettingsPage = 0x4B; // above the near status page of MS1
constexpr unsigned kLastMsSettingsPage = 0x51;
constexpr unsigned kMsPageStride = 2;
// Bit 0 of the two reset registers: a write that takes it from clear to set clears counters, 0x07
// for the near card and 0x87 for the far one.
constexpr std::uint8_t kResetBit = 0x01;
constexpr unsigned kNearStatisticsReset = 0x07;
constexpr unsigned kFarStatisticsReset = 0x87;

// Registers every card page shares.
constexpr unsigned kFpgaRevision = 0x02;
// tickDx, tickEx and tickVdx rebuild this register whole on every tick, except that EX keeps its
// two link-2 bits.
constexpr unsigned kLedHeader = 0x03; // pins J9:2 (bit 0) to J9:9 (bit 7), active low
// Also the first configuration byte on EX and VDX pages (kExConfig1 and kVdxVideoConfiguration are
// 0x09 too), so fitEx and fitVdx write the role bit back into the byte they load there.
constexpr unsigned kRole = 0x09; // bit 0, set by the board model
constexpr std::uint8_t kRoleBit = 0x01;
constexpr unsigned kMicroFirmware = 0xA0;
// kVin, k1V8 and k1V0 hold 16-bit little-endian counts that driftRails rewrites on every card
// kind.
constexpr unsigned kVin = 0xA9;
constexpr unsigned k1V8 = 0xA7;
constexpr unsigned k1V0 = 0xA3;
// Every identity field (serial, date code, part numbers) is this many bytes, zero-padded by
// identity.
constexpr std::size_t kIdentityLength = 16;

// Registers the EX and VDX status pages share.
constexpr unsigned kMsLinkStatus = 0x06;
// Both flags read inverted: tickEx and tickVdx treat a set ready bit as the expansion link down
// and a clear fault bit as a fault present.
constexpr std::uint8_t kMsLinkReady = 0x04; // clear: ready
constexpr std::uint8_t kMsLinkFault = 0x08; // clear: fault
constexpr std::uint8_t kMsRemote = 0x10; // card mode
// 32-bit little-endian counter at 0x14 to 0x17, grown by advance while the link is down and zeroed
// by clearCounters.
constexpr unsigned kMsLinkLossCount = 0x14;
constexpr unsigned kMsJunctionTemperature = 0x7A;
// The VCC readings and the junction temperature are FPGA monitor values, stored shifted left by
// kMonitorShift.
constexpr unsigned kMsVccInt = 0x7C;
constexpr unsigned kMsVccAux = 0x7E;
constexpr unsigned kMsVccBram = 0x80;
// 0xA5 is also kDx3V3: on DX pages driftRails puts the 3.3 V count here instead of a 1.2 V count.
constexpr unsigned kMs1V2 = 0xA5;
// Same register as kDx3V3HiddenRails; driftRails writes it on every card kind.
constexpr unsigned kMs3V3 = 0xB1;
constexpr unsigned kMsSerialNumber = 0xC0;
constexpr unsigned kMsDateCode = 0xD0;
constexpr unsigned kMsAssemblyPartNumber = 0xE0;
constexpr unsigned kMsPcbPartNumber = 0xF0;
constexpr unsigned kMonitorShift = 4;

// DX card page.
constexpr unsigned kDxSerialNumber = 0x30;
constexpr unsigned kDxDateCode = 0x40;
constexpr unsigned kDxAssemblyPartNumber = 0x50;
constexpr unsigned kDxPcbPartNumber = 0x60;
constexpr unsigned kDxRxLinkStatus = 0x06; // bits 0-5 channel Rx, clear = active
constexpr std::uint8_t kDxLinkReady = 0x40; // clear: ready
constexpr std::uint8_t kDxLinkFault = 0x80; // clear: fault
constexpr unsigned kDxTxStatus = 0x07;
constexpr std::uint8_t kDxChannelBits = 0x3F;
// Channel c's own settings start at kDxSerialBase + (c - 1) * kDxSerialStride, plus
// kDxUpperChannelOffset for channels 4 to 6; see dxSerialRegister.
constexpr unsigned kDxSerialBase = 0x10;
constexpr unsigned kDxSerialStride = 8;
constexpr unsigned kDxUpperChannelOffset = 0x5A; // channels 4-6
constexpr unsigned kDxRemoteSerialOffset = 4; // the far card's settings as seen by this card
// Within a channel block: configuration byte at +0, programmed count as 16 bits little-endian at
// +1 and +2, mode byte at +3; the far card's copy repeats this at +4 to +7, inside the 8-register
// stride.
constexpr unsigned kDxTimeoutCountOffset = 1;
constexpr unsigned kDxTimeoutConfigOffset = 3;
// Shares 0xA5 with kMs1V2; only DX pages hold this 3.3 V reading there.
constexpr unsigned kDx3V3 = 0xA5;
constexpr unsigned kDx3V3HiddenRails = 0xB1;
// fitDx clears this register, so tickDx uses its default LED header layout until a write sets
// kDxLedPanel.
constexpr unsigned kDxLedConfiguration = 0xB8;
constexpr std::uint8_t kDxLedPanel = 0x01; // the other LED option
constexpr unsigned kDxChannels = 6;

// EX status page.
constexpr unsigned kExConfig1 = 0x09;
constexpr std::uint8_t kExDual = 0x10;
constexpr std::uint8_t kExLink2Ready = 0x40; // on the LED header register, clear: ready
constexpr std::uint8_t kExLink2Fault = 0x80;
// These four bytes are not consecutive, so they are written one at a time rather than through
// littleEndian32 or advance.
constexpr unsigned kExLink2LossCount[] = { 0xBD, 0xBE, 0xBF, 0x82 }; // least significant first
// Upper nibble of kExHardwareCode that makes a card report its ports in linkAlt and speedAlt; see
// usesAlternativePhy.
constexpr std::uint8_t kExAltPhyCode = 0x10;
constexpr unsigned kExHardwareCode = 0x05;
constexpr std::uint8_t kHardwareCodeMask = 0xF0;
// kExLinkUp marks a port with a partner in both link and linkAlt; the speed and duplex bits below
// sit in link for the usual cards and in speedAlt for the alternative ones.
constexpr std::uint8_t kExLinkUp = 0x04;
constexpr std::uint8_t kExSpeed1000 = 0x80;
constexpr std::uint8_t kExSpeed100 = 0x40;
constexpr std::uint8_t kExFullDuplex = 0x20;
constexpr std::uint8_t kExAltSpeedFast = 0x08;
constexpr std::uint8_t kExAltSpeedGigabit = 0x04;
constexpr std::uint8_t kExAltFullDuplex = 0x10;
constexpr std::uint8_t kExMaster = 0x40;
constexpr std::uint8_t kExRemoteLinkSpeedSync = 0xC0;

// One EX copper port's registers on its status page; linkLed and activityLed are masks in the LED
// header, not registers, and the dropped counters are 32 bits little-endian.
struct ExPort
{
    unsigned linkAlt;
    unsigned link;
    unsigned speedAlt;
    unsigned masterSlave;
    unsigned txDropped;
    unsigned rxDropped;
    unsigned configuration; // port byte, then speedSync, then the timing byte
    unsigned speedSync;
    unsigned phyCopies; // of PHY registers 4 and 9
    unsigned rxBufferFill; // engineering statistics, 16 bits little-endian
    unsigned txBufferFill;
    unsigned txPackets;
    std::uint8_t linkLed; // LED header bits, active low
    std::uint8_t activityLed;
};
// Index 0 is CU1 and index 1 CU2, matching the names in registerMap.
constexpr ExPort kExPorts[] = {
    { 0x64, 0x6F, 0x70, 0x6B, 0xB5, 0x3E, 0x84, 0x85, 0x66, 0x20, 0x24, 0x2A, 0x01, 0x02 },
    { 0x92, 0x9D, 0x9E, 0x99, 0xB9, 0x42, 0x87, 0x88, 0x94, 0x22, 0x26, 0x2C, 0x04, 0x08 },
};
// A linked port's buffers run about half full; its Tx packet count gains about this much a tick
// while the expansion link carries its frames.
constexpr int kExBufferDepth = 2048;
// A linked port's buffers read kExBufferDepth / 2 plus or minus 96, that is 928 to 1120, and its
// Tx count gains 600 to 1200 a tick.
constexpr int kExBufferSpread = 96;
constexpr int kExPacketsPerTick = 900;
constexpr int kExPacketSpread = 300;
// Starting CU1 Tx packet counts, indexed by farSide as 0 or 1.
constexpr unsigned kExTxPacketHistory[] = { 0x3A17, 0x2B04 }; // near, far
constexpr std::uint8_t kExConfig1Base = 0x0E;
constexpr std::uint8_t kExConfig2 = 0x08;
constexpr std::uint8_t kExConfig3 = 0x00;
constexpr std::uint8_t kExAdvertiseEverything = 0x00;
// The timing byte sits two registers after a port's configuration byte, past speedSync.
constexpr unsigned kExTimingOffset = 2;
constexpr std::uint8_t kExPortTiming = 0x12;
constexpr std::uint8_t kIeee8023Selector = 0x01; // low bits of PHY register 4
// Link 1 LED masks in the EX header, both active low like the rest of it.
constexpr std::uint8_t kExLink1Led = 0x10;
constexpr std::uint8_t kExFault1Led = 0x20;

// VDX status page.
constexpr unsigned kVdxHardwareCode = 0x05;
constexpr std::uint8_t kVdxVideo1Absent = 0x01; // on kMsLinkStatus
constexpr std::uint8_t kVdxVideo2Absent = 0x02;
constexpr unsigned kVdxSerialActivity = 0x07; // Rx of channel c at bit c-1, Tx at bit c+3
constexpr unsigned kVdxTxShift = 4;
constexpr unsigned kVdxVideoConfiguration = 0x09;
constexpr std::uint8_t kVideo1Enabled = 0x02;
constexpr std::uint8_t kVideo1Input = 0x04;
constexpr std::uint8_t kVideo2Enabled = 0x08;
constexpr std::uint8_t kVideo2Input = 0x10;
// fitVdx never sets this bit, so tickVdx starts in its other LED layout.
constexpr std::uint8_t kVdxLedOptionB = 0x40;
constexpr std::uint8_t kVdxSerialEnabled = 0x20;
constexpr std::uint8_t kVdxDriverVoltage = 0x08;
constexpr std::uint8_t kVdxActivityTxRx = 0x00;
constexpr unsigned kVdxSerialBase = 0x84;
// VDX channel c's configuration byte is at kVdxSerialBase + 3 * (c - 1), followed by its 16-bit
// little-endian count; channel 4 starts at 0x8D.
constexpr unsigned kVdxSerialStride = 3;
constexpr unsigned kVdxChannels = 4;
// Bits of a VDX channel configuration byte, combined in kVdxChannelSetup.
constexpr std::uint8_t kSerialRs232 = 0x01;
constexpr std::uint8_t kSerialRs422 = 0x02;
constexpr std::uint8_t kSerialTermination = 0x04;
constexpr std::uint8_t kSerial1ms = 0x08;
constexpr std::uint8_t kSerialAlwaysSet = 0x10;
constexpr std::uint8_t kSerialFixedTurnaround = 0x20;

// Supply rails and temperature in counts, and how far they wander.
constexpr int kVinCounts = 791; // 12.0 V at 0.015173238 V per count
constexpr int kAdc3V3Counts = 1021; // 3.29 V at 3.3 / 1023 V per count
constexpr int kDx3V3Counts = 271; // 3.31 V at 0.012196984 V per count
constexpr int kAdc1V8Counts = 558;
constexpr int kAdc1V2Counts = 372;
constexpr int kAdc1V0Counts = 310;
constexpr int kMonitor1V8Counts = 2458; // FPGA monitor, 3 / 4096 V per count
constexpr int kMonitor1V0Counts = 1365;
constexpr int kJunctionCounts = 2600; // about 46.7 degrees C
// Each reading is drawn uniformly within its spread of the nominal count on every drift; Vin 791
// plus or minus 3 gives 788 to 794.
constexpr int kRailSpread = 1;
constexpr int kVinSpread = 3;
constexpr int kMonitorSpread = 3;
constexpr int kJunctionSpread = 4;

// Written, zero-padded, as every card's date code.
const char* kDateCode = "20240517";

BoardModel::Bytes identity(const std::string& text)
{
    // Passes kIdentityLength and a zero fill byte to BoardModel::paddedText, so every identity
    // field has the same fixed length.
    return BoardModel::paddedText(text, kIdentityLength, 0x00);
}

BoardModel::Bytes littleEndian32(std::uint32_t value)
{
    // Least significant byte first: 0x01020304 gives 04 03 02 01.
    return { std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
        std::uint8_t(value >> 24) };
}

std::uint32_t readLittleEndian32(const BoardModel& board, unsigned page, unsigned reg)
{
    std::uint32_t value = 0;
    // Walks k from 3 down to 0, shifting earlier bytes up, so reg + 3 ends as the most significant
    // byte: 04 03 02 01 at reg to reg + 3 reads back as 0x01020304.
    for (unsigned k = 4; k-- > 0;)
        value = (value << 8) | board.registerValue(page, reg + k);
    return value;
}

unsigned dxSerialRegister(unsigned channel)
{
    // Channel counts from 1: channel 1 gives 0x10, channel 3 gives 0x20, channel 4 gives 0x28 +
    // 0x5A = 0x82 and channel 6 gives 0x92.
    const unsigned reg = kDxSerialBase + (channel - 1) * kDxSerialStride;
    return channel > 3 ? reg + kDxUpperChannelOffset : reg;
}

// The DX channels out of the box: configuration byte, programmed count, RS-485 mode byte.
struct DxChannel
{
    std::uint8_t config;
    unsigned count;
    std::uint8_t mode;
};
// Indexed by channel - 1; a zero configuration byte is how tickDx recognises a disabled channel.
constexpr DxChannel kDxChannelSetup[kDxChannels] = {
    { 0x48, 0, 0x00 }, // RS-232
    { 0x45, 0, 0x00 }, // RS-422, terminated
    { 0x4E, 0, 0x01 }, // RS-485, 1 ms
    { 0x4E, 375, 0x02 }, // RS-485, programmed: 375 x 0.2667 us = 100 us
    { 0x5C, 0, 0x00 }, // TTL
    { 0x00, 0, 0x00 }, // disabled
};

// The VDX channels out of the box: RS-232, RS-422 terminated, RS-485 fixed 1 ms, RS-485
// programmed (977 x 0.512 us = 500 us).
struct VdxChannel
{
    std::uint8_t config;
    unsigned count;
};
// Indexed by channel - 1; every entry carries kSerialAlwaysSet.
constexpr VdxChannel kVdxChannelSetup[kVdxChannels] = {
    { kSerialAlwaysSet | kSerialRs232, 0 },
    { kSerialAlwaysSet | kSerialRs422 | kSerialTermination, 0 },
    { kSerialAlwaysSet | kSerialFixedTurnaround | kSerial1ms, 0 },
    { kSerialAlwaysSet | kSerialTermination, 977 },
};

// The engineering screen's statistics of an EX port; `drifted` gives a value near its first
// argument, at most the second away. A port without a link has empty buffers.
template <typename Drift>
void tickPortStatistics(
    BoardModel& board, unsigned page, const ExPort& port, bool linked, bool carried, Drift drifted)
{
    // Buffer fill is rewritten every tick, drawn around half of kExBufferDepth for a linked port
    // and zero otherwise.
    for (const unsigned reg : { port.rxBufferFill, port.txBufferFill }) {
        const int fill = linked ? drifted(kExBufferDepth / 2, kExBufferSpread) : 0;
        board.load(page, reg, BoardModel::littleEndian16(unsigned(fill)));
    }
    // A linked port whose frames are not carried keeps its Tx packet count.
    if (!linked || !carried)
        return;
    // Reads the 16-bit little-endian count and adds this tick's packets modulo 65536, so 0xFF00
    // plus 900 wraps to 0x0284.
    const unsigned count = board.registerValue(page, port.txPackets)
        | unsigned(board.registerValue(page, port.txPackets + 1)) << 8;
    const int sent = drifted(kExPacketsPerTick, kExPacketSpread);
    board.load(page, port.txPackets, BoardModel::littleEndian16((count + unsigned(sent)) & 0xFFFF));
}

// LED header bits are active low: an active signal clears its bit.
std::uint8_t activeLow(bool active, std::uint8_t mask)
{
    return active ? 0 : mask;
}

// Cards of the alternative hardware code report their ports in their own registers.
bool usesAlternativePhy(const BoardModel& board, unsigned page)
{
    // Compares only the upper nibble of the hardware code, so its lower four bits never affect the
    // choice.
    return (board.registerValue(page, kExHardwareCode) & kHardwareCodeMask) == kExAltPhyCode;
}

// The link status register of the other hardware codes, with the negotiated speed and duplex.
std::uint8_t speedByte(std::uint8_t before, const ExpansionCards::ExPortMode& mode)
{
    // Clears the three speed and duplex bits and keeps the rest, including kExLinkUp: over 0x84,
    // 1000 Mbit full duplex gives 0xA4 and 100 Mbit half duplex gives 0x44; any other speed leaves
    // both speed bits clear.
    std::uint8_t byte = std::uint8_t(before & ~(kExSpeed1000 | kExSpeed100 | kExFullDuplex));
    byte |= mode.megabits == 1000 ? kExSpeed1000 : 0;
    byte |= mode.megabits == 100 ? kExSpeed100 : 0;
    byte |= mode.fullDuplex ? kExFullDuplex : 0;
    return byte;
}

std::uint8_t alternativeSpeedByte(std::uint8_t before, const ExpansionCards::ExPortMode& mode)
{
    // Here 100 Mbit sets only the fast bit and 1000 Mbit sets fast and gigabit together (0x0C);
    // below 100 neither is set.
    std::uint8_t byte
        = std::uint8_t(before & ~(kExAltSpeedFast | kExAltSpeedGigabit | kExAltFullDuplex));
    byte |= mode.megabits >= 100 ? kExAltSpeedFast : 0;
    byte |= mode.megabits == 1000 ? kExAltSpeedGigabit : 0;
    byte |= mode.fullDuplex ? kExAltFullDuplex : 0;
    return byte;
}

} // namespace

// Every drift and chance draws from this one generator, so for one seed the value each register
// gets depends on the order of fit and tick calls.
ExpansionCards::ExpansionCards(std::uint32_t seed)
    : random(seed + 1)
{
}

BoardModel::RegisterMap ExpansionCards::registerMap()
{
    // Exposes page offsets and bit masks by name; several names share a value, such as
    // msCard_LINK_STATUS, DX_Rx_Link_Status and VDX_Video_Expansion_Link_Statuses, all 0x06.
    return {
        { "card_FPGA_REVISION", kFpgaRevision },
        { "card_LED_HEADER", kLedHeader },
        { "card_MICRO_FIRMWARE", kMicroFirmware },
        { "card_VIN", kVin },
        { "card_1V8", k1V8 },
        { "card_1V0", k1V0 },
        { "IDENTITY_TEXT_LENGTH", kIdentityLength },
        { "msCard_LINK_STATUS", kMsLinkStatus },
        { "msLink_READY", kMsLinkReady },
        { "msLink_FAULT", kMsLinkFault },
        { "msLink_REMOTE", kMsRemote },
        { "msCard_LINK_LOSS_COUNT", kMsLinkLossCount },
        { "msCard_JUNCTION_TEMPERATURE", kMsJunctionTemperature },
        { "msCard_VCCINT", kMsVccInt },
        { "msCard_VCCAUX", kMsVccAux },
        { "msCard_VCCBRAM", kMsVccBram },
        { "msCard_1V2", kMs1V2 },
        { "msCard_3V3", kMs3V3 },
        { "msCard_SERIAL_NUMBER", kMsSerialNumber },
        { "msCard_DATE_CODE", kMsDateCode },
        { "msCard_ASSEMBLY_PART_NUMBER", kMsAssemblyPartNumber },
        { "msCard_PCB_PART_NUMBER", kMsPcbPartNumber },
        { "DX_SERIAL_NUMBER", kDxSerialNumber },
        { "DX_DATE_CODE", kDxDateCode },
        { "DX_ASSEMBLY_PART_NUMBER", kDxAssemblyPartNumber },
        { "DX_PCB_PART_NUMBER", kDxPcbPartNumber },
        { "DX_Rx_Link_Status", kDxRxLinkStatus },
        { "DX_LINK_READY", kDxLinkReady },
        { "DX_LINK_FAULT", kDxLinkFault },
        { "DX_Tx_Status", kDxTxStatus },
        { "DX_Serial_Status_Base", kDxSerialBase },
        { "DX_Serial_Stride", kDxSerialStride },
        { "UpperChannelOffs", kDxUpperChannelOffset },
        { "DX_Remote_Serial_Offs", kDxRemoteSerialOffset },
        { "DX_Timeout_Count_Offs", kDxTimeoutCountOffset },
        { "DX_Timeout_Config_Offs", kDxTimeoutConfigOffset },
        { "DX_SERIAL_CHANNELS", kDxChannels },
        { "DX_3V3", kDx3V3 },
        { "DX_3V3_HIDDEN_RAILS", kDx3V3HiddenRails },
        { "LED_Configuration", kDxLedConfiguration },
        { "LED_CONFIGURATION_PANEL", kDxLedPanel },
        { "EX_Config_Settings_1", kExConfig1 },
        { "EX_DUAL_EXPANSION", kExDual },
        { "EX_CONFIG1_BASE", kExConfig1Base },
        { "EX_CONFIG2_VALUE", kExConfig2 },
        { "EX_CONFIG3_VALUE", kExConfig3 },
        { "EX_LINK2_READY", kExLink2Ready },
        { "EX_LINK2_FAULT", kExLink2Fault },
        { "EX_Link2_Loss_Count_0", kExLink2LossCount[0] },
        { "EX_Link2_Loss_Count_1", kExLink2LossCount[1] },
        { "EX_Link2_Loss_Count_2", kExLink2LossCount[2] },
        { "EX_Link2_Loss_Count_3", kExLink2LossCount[3] },
        { "EX_ALT_PHY_HW_CODE", kExAltPhyCode },
        { "EX_LINK_UP", kExLinkUp },
        { "EX_SPEED_1000", kExSpeed1000 },
        { "EX_SPEED_100", kExSpeed100 },
        { "EX_FULL_DUPLEX", kExFullDuplex },
        { "EX_ALT_SPEED_FAST", kExAltSpeedFast },
        { "EX_ALT_SPEED_GIGABIT", kExAltSpeedGigabit },
        { "EX_ALT_FULL_DUPLEX", kExAltFullDuplex },
        { "EX_MASTER", kExMaster },
        { "EX_CONFIG2_RLSS", kExRemoteLinkSpeedSync },
        { "EX_CU1_LINK_STATUS_ALT", kExPorts[0].linkAlt },
        { "EX_CU2_LINK_STATUS_ALT", kExPorts[1].linkAlt },
        { "EX_CU1_LINK_STATUS", kExPorts[0].link },
        { "EX_CU2_LINK_STATUS", kExPorts[1].link },
        { "EX_CU1_SPEED_DUPLEX_ALT", kExPorts[0].speedAlt },
        { "EX_CU2_SPEED_DUPLEX_ALT", kExPorts[1].speedAlt },
        { "EX_CU1_MASTER_SLAVE", kExPorts[0].masterSlave },
        { "EX_CU2_MASTER_SLAVE", kExPorts[1].masterSlave },
        { "EX_CU1_TX_DROPPED", kExPorts[0].txDropped },
        { "EX_CU2_TX_DROPPED", kExPorts[1].txDropped },
        { "EX_CU1_RX_DROPPED", kExPorts[0].rxDropped },
        { "EX_CU2_RX_DROPPED", kExPorts[1].rxDropped },
        { "EX_PHY1_CONFIG_2", kExPorts[0].speedSync },
        { "EX_PHY2_CONFIG_2", kExPorts[1].speedSync },
        { "EX_CU1_RX_BUFFER_FILL", kExPorts[0].rxBufferFill },
        { "EX_CU2_RX_BUFFER_FILL", kExPorts[1].rxBufferFill },
        { "EX_CU1_TX_BUFFER_FILL", kExPorts[0].txBufferFill },
        { "EX_CU2_TX_BUFFER_FILL", kExPorts[1].txBufferFill },
        { "EX_CU1_TX_PACKET_COUNT", kExPorts[0].txPackets },
        { "EX_CU2_TX_PACKET_COUNT", kExPorts[1].txPackets },
        { "EX_CU1_ACTIVITY", kExPorts[0].activityLed },
        { "EX_CU2_ACTIVITY", kExPorts[1].activityLed },
        { "VDX_HWRevision", kVdxHardwareCode },
        { "VDX_Video_Expansion_Link_Statuses", kMsLinkStatus },
        { "VDX_VIDEO1_ABSENT", kVdxVideo1Absent },
        { "VDX_VIDEO2_ABSENT", kVdxVideo2Absent },
        { "VDX_Serial_Activity", kVdxSerialActivity },
        { "VDX_TX_SHIFT", kVdxTxShift },
        { "Video_Configuration", kVdxVideoConfiguration },
        { "VIDEO1_ENABLED", kVideo1Enabled },
        { "VIDEO1_INPUT", kVideo1Input },
        { "VIDEO2_ENABLED", kVideo2Enabled },
        { "VIDEO2_INPUT", kVideo2Input },
        { "LED_OPTION_B", kVdxLedOptionB },
        { "VDX_CONFIG_SERIAL_ENABLED", kVdxSerialEnabled },
        { "VDX_DRIVER_VOLTAGE", kVdxDriverVoltage },
        { "LED_ACTIVITY_TXRX", kVdxActivityTxRx },
        { "Base_Serial_ConfigReg", kVdxSerialBase },
        { "VDX_Serial_Stride", kVdxSerialStride },
        { "VDX_SERIAL_CHANNELS", kVdxChannels },
        { "serial_RS232", kSerialRs232 },
        { "serial_RS422", kSerialRs422 },
        { "serial_TERMINATION", kSerialTermination },
        { "serial_1MS", kSerial1ms },
        { "serial_ALWAYS_SET", kSerialAlwaysSet },
        { "serial_FIXED_TURNAROUND", kSerialFixedTurnaround },
    };
}

void ExpansionCards::fit(BoardModel& board, unsigned statusPage, Kind kind, bool farSide)
{
    // Recorded first so that the tick at the end already includes this card.
    cards[statusPage] = kind;
    fitCommon(board, statusPage, kind, farSide);
    switch (kind) {
    case Kind::Dx:
        fitDx(board, statusPage);
        break;
    case Kind::Ex:
        fitEx(board, statusPage, farSide);
        break;
    case Kind::Vdx:
        fitVdx(board, statusPage, farSide);
        break;
    }
    // Ticks every fitted card, not just this one, so earlier cards redraw too and the generator
    // advances for each.
    tick(board);
}

void ExpansionCards::fitCommon(BoardModel& board, unsigned page, Kind kind, bool farSide)
{
    // Indexed by Kind's underlying value, so entry n must name the kind whose value is n.
    static const char* const kNames[] = { "EX", "VDX", "DX" };
    const std::string name = kNames[int(kind)];
    // A near EX card gets serial EX2405-0101 and its far partner EX2405-0102.
    const std::string serial = name + "2405-0" + (farSide ? "102" : "101");
    const bool dx = kind == Kind::Dx;
    const std::string cardNumber = dx ? "2018" : kind == Kind::Ex ? "2016" : "2017";
    board.load(page, kFpgaRevision, { std::uint8_t(dx ? 0x14 : 0x21) });
    board.load(page, kMicroFirmware, { 0xB2 });
    board.load(page, dx ? kDxAssemblyPartNumber : kMsAssemblyPartNumber,
        identity("K57-" + cardNumber + "-00"));
    board.load(
        page, dx ? kDxPcbPartNumber : kMsPcbPartNumber, identity("3852-" + cardNumber + "-02"));
    board.load(page, dx ? kDxSerialNumber : kMsSerialNumber, identity(serial));
    board.load(page, dx ? kDxDateCode : kMsDateCode, identity(kDateCode));
    // Rails are drawn here and drawn again by fit's closing tick.
    driftRails(board, page, kind);
}

void ExpansionCards::fitDx(BoardModel& board, unsigned page)
{
    // Each card keeps its own channel settings and, four registers on, the far card's.
    for (unsigned channel = 1; channel <= kDxChannels; ++channel) {
        const DxChannel& setup = kDxChannelSetup[channel - 1];
        // View 0 writes the card's own block and kDxRemoteSerialOffset the far card's copy; both
        // start out equal.
        for (unsigned view : { 0u, kDxRemoteSerialOffset }) {
            const unsigned reg = dxSerialRegister(channel) + view;
            board.load(page, reg, { setup.config });
            board.load(page, reg + kDxTimeoutCountOffset, BoardModel::littleEndian16(setup.count));
            board.load(page, reg + kDxTimeoutConfigOffset, { setup.mode });
        }
    }
    // Ready bit clear (link ready), fault bit set (no fault) and all six channel bits set, that is
    // no channel receiving.
    board.load(page, kDxRxLinkStatus, { std::uint8_t(kDxLinkFault | kDxChannelBits) });
    board.load(page, kDxLedConfiguration, { 0x00 });
}

void ExpansionCards::fitEx(BoardModel& board, unsigned page, bool farSide)
{
    // Reads the role bit the board model has already placed at kRole; a card fitted before that is
    // set reads as not remote.
    const bool remote = board.registerValue(page, kRole) & kRoleBit;
    // Fault bit set and ready bit clear: the expansion link starts ready and fault-free, so tickEx
    // advances no loss or drop counter until a write changes this.
    board.load(page, kMsLinkStatus, { std::uint8_t(kMsLinkFault | (remote ? kMsRemote : 0)) });
    // Configuration bytes 1-3 as the card runs them: dual expansion.
    board.load(page, kExConfig1,
        { std::uint8_t(kExConfig1Base | (remote ? kRoleBit : 0) | kExDual), kExConfig2,
            kExConfig3 });
    // Link 2 ready without a fault: the LED header keeps both bits.
    board.load(page, kLedHeader, { kExLink2Fault });
    // Starting history: three losses on link 1, and one in the byte-wise link-2 counter.
    board.load(page, kMsLinkLossCount, littleEndian32(3));
    for (unsigned k = 0; k < 4; ++k)
        board.load(page, kExLink2LossCount[k], { std::uint8_t(k == 0 ? 1 : 0) });
    // CU1 linked at 1000BASE-T full duplex, CU2 without a link. The registers the cards of the
    // alternative hardware code use show CU1 at 100BASE-Tx half duplex, so a screen shows which
    // set it reads.
    const ExPort& cu1 = kExPorts[0];
    board.load(page, cu1.link, { std::uint8_t(kExSpeed1000 | kExFullDuplex | kExLinkUp) });
    board.load(page, cu1.linkAlt, { kExLinkUp });
    board.load(page, cu1.speedAlt, { kExAltSpeedFast });
    // Only the near card's CU1 is master and runs remote link speed sync; the far card's copies
    // read zero.
    board.load(page, cu1.masterSlave, { std::uint8_t(farSide ? 0 : kExMaster) });
    board.load(page, cu1.speedSync, { std::uint8_t(farSide ? 0 : kExRemoteLinkSpeedSync) });
    // Both ports advertise every mode and choose master or slave automatically; the card's copies
    // of their PHY registers follow these settings.
    for (const ExPort& port : kExPorts) {
        board.load(page, port.configuration, { kExAdvertiseEverything });
        board.load(page, port.configuration + kExTimingOffset, { kExPortTiming });
        board.load(page, port.phyCopies, { kIeee8023Selector });
    }
    // Starting drop counts for CU1, smaller on the far card; CU2's drop counters are not written
    // here.
    board.load(page, cu1.txDropped, littleEndian32(farSide ? 212 : 1520));
    board.load(page, cu1.txPackets, BoardModel::littleEndian16(kExTxPacketHistory[farSide]));
    board.load(page, cu1.rxDropped, littleEndian32(farSide ? 5 : 37));
}

void ExpansionCards::fitVdx(BoardModel& board, unsigned page, bool farSide)
{
    const bool remote = board.registerValue(page, kRole) & kRoleBit;
    // As on EX, the link starts ready and fault-free; both video absent bits stay clear, so both
    // video signals read present.
    board.load(page, kMsLinkStatus, { std::uint8_t(kMsLinkFault | (remote ? kMsRemote : 0)) });
    // Video 1 goes from the near card to the far one, video 2 the other way.
    const std::uint8_t video = farSide ? kVideo1Enabled | kVideo2Enabled | kVideo2Input
                                       : kVideo1Enabled | kVideo1Input | kVideo2Enabled;
    // Configuration bytes 1-3 as the card runs them: serial channels on, driver voltage, every
    // serial activity LED showing Tx and Rx.
    board.load(page, kVdxVideoConfiguration,
        { std::uint8_t((remote ? kRoleBit : 0) | kVdxSerialEnabled | video), kVdxDriverVoltage,
            kVdxActivityTxRx });
    for (unsigned channel = 1; channel <= kVdxChannels; ++channel) {
        // Channel 1 starts at 0x84 and channel 4 at 0x8D; the count takes the two registers after
        // the configuration byte.
        const unsigned reg = kVdxSerialBase + kVdxSerialStride * (channel - 1);
        board.load(page, reg, { kVdxChannelSetup[channel - 1].config });
        board.load(page, reg + 1, BoardModel::littleEndian16(kVdxChannelSetup[channel - 1].count));
    }
    // Two earlier link losses as starting history.
    board.load(page, kMsLinkLossCount, littleEndian32(2));
}

void ExpansionCards::tick(BoardModel& board)
{
    // Each visit draws from the shared generator, so fitting another card changes the values drawn
    // for cards visited after it.
    for (const auto& [page, kind] : cards) {
        driftRails(board, page, kind);
        switch (kind) {
        case Kind::Dx:
            tickDx(board, page);
            break;
        case Kind::Ex:
            tickEx(board, page);
            break;
        case Kind::Vdx:
            tickVdx(board, page);
            break;
        }
    }
}

void ExpansionCards::driftRails(BoardModel& board, unsigned page, Kind kind)
{
    // Plain ADC readings: a drifted count stored as 16 bits little-endian.
    const auto set16 = [&](unsigned reg, int nominal, int spread) {
        board.load(page, reg, BoardModel::littleEndian16(unsigned(drifted(nominal, spread))));
    };
    // FPGA monitor readings keep their 12-bit value in the upper bits: 2458 shifted by 4 is 39328,
    // stored as A0 99.
    const auto setMonitor = [&](unsigned reg, int nominal, int spread) {
        board.load(page, reg,
            BoardModel::littleEndian16(unsigned(drifted(nominal, spread)) << kMonitorShift));
    };
    set16(kVin, kVinCounts, kVinSpread);
    set16(k1V8, kAdc1V8Counts, kRailSpread);
    set16(k1V0, kAdc1V0Counts, kRailSpread);
    set16(kMs3V3, kAdc3V3Counts, kRailSpread); // the DX card's +3.3 V on cards that hide rails
    // DX cards stop here: their 0xA5 holds the 3.3 V count, and they get no 1.2 V reading or FPGA
    // monitor values.
    if (kind == Kind::Dx) {
        set16(kDx3V3, kDx3V3Counts, kRailSpread);
        return;
    }
    set16(kMs1V2, kAdc1V2Counts, kRailSpread);
    setMonitor(kMsVccAux, kMonitor1V8Counts, kMonitorSpread);
    setMonitor(kMsVccInt, kMonitor1V0Counts, kMonitorSpread);
    setMonitor(kMsVccBram, kMonitor1V0Counts, kMonitorSpread);
    setMonitor(kMsJunctionTemperature, kJunctionCounts, kJunctionSpread);
}

void ExpansionCards::tickDx(BoardModel& board, unsigned page)
{
    // A card in remote mode runs the serial settings four registers on.
    const unsigned ownSettings
        = (board.registerValue(page, kRole) & kRoleBit) ? 0 : kDxRemoteSerialOffset;
    std::uint8_t tx = 0;
    std::uint8_t rx = 0;
    for (unsigned channel = 1; channel <= kDxChannels; ++channel) {
        // A zero configuration byte marks a disabled channel that never shows Tx or Rx; with the
        // setup table, channel 6 stays quiet.
        if (board.registerValue(page, dxSerialRegister(channel) + ownSettings) == 0)
            continue;
        // Channel c maps to bit c - 1; each enabled channel's Tx and Rx are drawn independently at
        // even odds.
        const std::uint8_t bit = std::uint8_t(1 << (channel - 1));
        tx |= chance(50) ? bit : 0;
        rx |= chance(50) ? bit : 0;
    }
    // Keeps only the ready and fault bits so that the channel bits can be rebuilt each tick.
    const std::uint8_t link = board.registerValue(page, kDxRxLinkStatus) & ~kDxChannelBits;
    // Both registers are active low: a channel sending or receiving clears its bit, so channels 1
    // and 3 sending give 0x3A in kDxTxStatus.
    board.load(page, kDxTxStatus, { std::uint8_t(~tx & kDxChannelBits) });
    board.load(page, kDxRxLinkStatus, { std::uint8_t(link | (~rx & kDxChannelBits)) });
    const std::uint8_t serial = tx | rx;
    const bool linkActive = !(link & kDxLinkReady);
    const bool faultActive = !(link & kDxLinkFault);
    std::uint8_t header = 0;
    // Panel layout: bit 0 link, bit 1 fault, bits 2 to 7 the activity of channels 1 to 6.
    // Otherwise bits 0 to 5 are the channels, bit 6 link and bit 7 fault. Fresh from fitDx with no
    // activity, the default layout reads 0xBF.
    if (board.registerValue(page, kDxLedConfiguration) & kDxLedPanel)
        header = std::uint8_t(
            activeLow(linkActive, 0x01) | activeLow(faultActive, 0x02) | (~(serial << 2) & 0xFC));
    else
        header = std::uint8_t((~serial & kDxChannelBits) | activeLow(linkActive, 0x40)
            | activeLow(faultActive, 0x80));
    board.load(page, kLedHeader, { header });
}

// Only a port with a link (a cable to a partner) negotiates; one that advertises nothing keeps
// what it had, as the settings screen never writes an empty choice for a linked port.
void ExpansionCards::renegotiateExPort(BoardModel& board, unsigned statusPage, unsigned port,
    std::optional<ExPortMode> best, std::optional<bool> master)
{
    // port is an index into kExPorts: 0 for CU1, 1 for CU2.
    const ExPort& registers = kExPorts[port];
    const bool alternative = usesAlternativePhy(board, statusPage);
    const unsigned link = alternative ? registers.linkAlt : registers.link;
    // A port without kExLinkUp in the register its card type uses is left untouched, whatever best
    // and master hold.
    if (!(board.registerValue(statusPage, link) & kExLinkUp))
        return;
    if (best) {
        // The usual cards keep speed and duplex in the link register itself, beside kExLinkUp,
        // which speedByte preserves.
        const unsigned speed = alternative ? registers.speedAlt : registers.link;
        board.load(statusPage, speed,
            { alternative ? alternativeSpeedByte(board.registerValue(statusPage, speed), *best)
                          : speedByte(board.registerValue(statusPage, speed), *best) });
    }
    // An empty master leaves the role register as it is; otherwise only kExMaster changes.
    if (master) {
        const std::uint8_t role = board.registerValue(statusPage, registers.masterSlave);
        board.load(statusPage, registers.masterSlave,
            { std::uint8_t(*master ? role | kExMaster : role & ~kExMaster) });
    }
}

void ExpansionCards::tickEx(BoardModel& board, unsigned page)
{
    const bool alternative = usesAlternativePhy(board, page);
    const std::uint8_t linkStatus = board.registerValue(page, kMsLinkStatus);
    // Link 2 is reported on the LED header register itself: keep its two bits.
    std::uint8_t header = board.registerValue(page, kLedHeader) & (kExLink2Ready | kExLink2Fault);
    // Both flags are active low in the status register and in the header, so a ready, fault-free
    // link clears kExLink1Led and sets kExFault1Led.
    header |= activeLow(!(linkStatus & kMsLinkReady), kExLink1Led);
    header |= activeLow(!(linkStatus & kMsLinkFault), kExFault1Led);
    // Packets are dropped only while the expansion link is down, so a healthy card's counters
    // stay where a reset left them.
    const bool linkDown = linkStatus & kMsLinkReady;
    for (const ExPort& port : kExPorts) {
        // Linked means kExLinkUp in the register set that the hardware code selects.
        const bool linked
            = board.registerValue(page, alternative ? port.linkAlt : port.link) & kExLinkUp;
        header |= activeLow(linked, port.linkLed);
        // A linked port's activity LED lights on about 60 ticks in 100.
        header |= activeLow(linked && chance(60), port.activityLed);
        // Packets are counted only while the expansion link is up; the buffers fill either way.
        tickPortStatistics(board, page, port, linked, !linkDown,
            [this](int nominal, int spread) { return drifted(nominal, spread); });
        // Each tick with the port linked and the expansion link down adds 2 Tx drops half the time
        // and 1 Rx drop 30 times in 100.
        if (linked && linkDown) {
            advance(board, page, port.txDropped, chance(50) ? 2 : 0);
            advance(board, page, port.rxDropped, chance(30) ? 1 : 0);
        }
    }
    // Link 1 losses grow by one on about one down tick in five; link 2's byte-wise counter is
    // never advanced here.
    if (linkDown)
        advance(board, page, kMsLinkLossCount, chance(20) ? 1 : 0);
    // Written last, replacing the whole register except the two link-2 bits kept above.
    board.load(page, kLedHeader, { header });
}

void ExpansionCards::tickVdx(BoardModel& board, unsigned page)
{
    std::uint8_t serial = 0;
    std::uint8_t activity = 0;
    // Unlike DX, every VDX channel draws activity whatever its configuration byte holds.
    for (unsigned channel = 1; channel <= kVdxChannels; ++channel) {
        const std::uint8_t bit = std::uint8_t(1 << (channel - 1));
        const bool rx = chance(50);
        const bool tx = chance(50);
        // Rx of channel c goes to bit c - 1 and Tx to bit c + 3, so Rx on channel 2 and Tx on
        // channel 1 give 0x12.
        activity |= (rx ? bit : 0) | (tx ? bit << kVdxTxShift : 0);
        serial |= rx || tx ? bit : 0;
    }
    board.load(page, kVdxSerialActivity, { activity });
    const std::uint8_t status = board.registerValue(page, kMsLinkStatus);
    // A set ready bit means the link is down; the loss counter then grows on about one tick in
    // five.
    if (status & kMsLinkReady)
        advance(board, page, kMsLinkLossCount, chance(20) ? 1 : 0);
    // Video bits are active low: a present signal clears its bit.
    const std::uint8_t video = std::uint8_t(activeLow(!(status & kVdxVideo1Absent), 0x01)
        | activeLow(!(status & kVdxVideo2Absent), 0x02));
    const std::uint8_t link = activeLow(!(status & kMsLinkReady), 0x01);
    const std::uint8_t fault = activeLow(!(status & kMsLinkFault), 0x01);
    std::uint8_t header = 0;
    // Option B: link bit 0, fault bit 1, video bits 2 and 3, channels 1 to 4 in bits 4 to 7.
    // Otherwise video in bits 0 and 1, channels in bits 2 to 5, link bit 6, fault bit 7. A ready,
    // fault-free link with both videos present and no serial activity reads 0xBC in the default
    // layout.
    if (board.registerValue(page, kVdxVideoConfiguration) & kVdxLedOptionB)
        header = std::uint8_t(link | fault << 1 | video << 2 | (~serial & 0x0F) << 4);
    else
        header = std::uint8_t(video | (~serial & 0x0F) << 2 | link << 6 | fault << 7);
    board.load(page, kLedHeader, { header });
}

void ExpansionCards::onRegisterWritten(
    BoardModel& board, unsigned page, unsigned reg, std::uint8_t before, std::uint8_t after)
{
    // Matches only 0x4B, 0x4D, 0x4F and 0x51; the even pages between them are status pages and are
    // ignored.
    const bool settingsPage = page >= kFirstMsSettingsPage && page <= kLastMsSettingsPage
        && (page - kFirstMsSettingsPage) % kMsPageStride == 0;
    // Acts only on a rising bit 0: writing 0x01 over 0x00 resets, while writing 0x01 over 0x01, or
    // any value with bit 0 clear, does nothing, so the bit must be cleared before the next reset.
    if (!settingsPage || (before & kResetBit) || !(after & kResetBit))
        return;
    // Example: bit 0 rising on register 0x87 of page 0x4D clears the counters of status page 0x4C
    // + 0x20 = 0x6C; writes to other registers are ignored.
    if (reg == kNearStatisticsReset)
        clearCounters(board, page - 1);
    else if (reg == kFarStatisticsReset)
        clearCounters(board, page - 1 + kFarSide);
}

void ExpansionCards::clearCounters(BoardModel& board, unsigned statusPage)
{
    // Pages with no fitted card, and DX cards, have no counters to clear.
    const auto card = cards.find(statusPage);
    if (card == cards.end() || card->second == Kind::Dx)
        return;
    // EX and VDX both zero link 1's loss counter; only EX goes on to link 2 and the port drop
    // counters. Tx packet counts and buffer fill are left alone.
    board.load(statusPage, kMsLinkLossCount, littleEndian32(0));
    if (card->second != Kind::Ex)
        return;
    for (unsigned reg : kExLink2LossCount)
        board.load(statusPage, reg, { 0 });
    for (const ExPort& port : kExPorts) {
        board.load(statusPage, port.txDropped, littleEndian32(0));
        board.load(statusPage, port.rxDropped, littleEndian32(0));
    }
}

void ExpansionCards::advance(BoardModel& board, unsigned page, unsigned reg, unsigned by)
{
    // A zero step skips the write; otherwise the sum wraps modulo 2^32, so 0xFFFFFFFF plus 1 reads
    // back as 0.
    if (by > 0)
        board.load(page, reg, littleEndian32(readLittleEndian32(board, page, reg) + by));
}

int ExpansionCards::drifted(int nominal, int spread)
{
    // Uniform over the closed range, both ends included: 2600 plus or minus 4 gives one of the
    // nine values 2596 to 2604.
    return std::uniform_int_distribution<int>(nominal - spread, nominal + spread)(random);
}

bool ExpansionCards::chance(unsigned percent)
{
    // Draws 0 to 99, so chance(20) holds for 20 of the 100 values; 0 never holds and 100 or more
    // always does.
    return std::uniform_int_distribution<unsigned>(0, 99)(random) < percent;
}

} // namespace unitsim
