/*
 * Keeps the engineering statistics on one QMR motherboard status page moving, reading and writing
 * through BoardModel's registers. fit gives a page the counts of a unit in service, and each tick
 * then moves it on. The fill levels are redrawn around mid-buffer and the clock counts advance on
 * every call. The packet counters advance only for the traffic passed in, and the XO offset is
 * redrawn. Every value comes from the one minstd_rand seeded at construction, so the same seed and
 * the same order of calls give the same registers.
 */
#include "qmrstatistics.h"

namespace unitsim {

namespace {

// Status page registers, 16 bits little-endian unless said otherwise.
constexpr unsigned kSerialTxFill = 0x2C;
constexpr unsigned kSerialRxFill = 0x2E;
constexpr unsigned kVideoTxFill = 0x30;
constexpr unsigned kVideoRxFill = 0x32;
constexpr unsigned kEthernetTxFill = 0x3C;
constexpr unsigned kEthernetRxFill = 0x3E;
constexpr unsigned kSerialRxAfterWrite = 0x40;
constexpr unsigned kVideoRxAfterWrite = 0x42;
constexpr unsigned kRxOpticsPackets = 0x48; // 32 bits
constexpr unsigned kTxEthernetPackets = 0x4C; // 32 bits
constexpr unsigned kRemoteClockCount = 0x50;
constexpr unsigned kConsoleClockCount = 0x52;
constexpr unsigned kXoCount = 0x5C; // low 21 bits signed; the top byte belongs to the CRC count
constexpr unsigned kSerialEopCount = 0xB8;
constexpr unsigned kVideoEopCount = 0xBA;
constexpr unsigned kRxErrorCount = 0xC2;
constexpr unsigned kSerialTxDisablePacketizer = 0xD0;
constexpr unsigned kSerialRxReadAllowed = 0xD2;

// A buffer's fill level: about half of its depth, give or take what a burst adds or drains.
struct FillLevel
{
    unsigned reg;
    int depth;
    int spread;
};
// With depth / 2 as the centre, the video levels land in 928-1120 (1024 ± 96), the serial ones in
// 232-280 and the Ethernet ones in 1888-2208.
const FillLevel kFillLevels[] = {
    { kVideoTxFill, 2048, 96 },
    { kVideoRxFill, 2048, 96 },
    { kSerialTxFill, 512, 24 },
    { kSerialRxFill, 512, 24 },
    { kEthernetTxFill, 4096, 160 },
    { kEthernetRxFill, 4096, 160 },
};
// Right after a write the receive buffer holds the level it follows plus the entries written.
struct AfterWrite
{
    unsigned reg;
    unsigned follows;
};
const AfterWrite kAfterWrites[] = {
    { kVideoRxAfterWrite, kVideoRxFill },
    { kSerialRxAfterWrite, kSerialRxFill },
};
// An after-write level sits 1 to 7 entries (4 ± 3) above the level it follows, and it reads that
// level after it was redrawn.
constexpr int kWrittenEntries = 4;
constexpr int kWrittenSpread = 3;

// What a counter gains in a tick, give or take: the clocks always run, the packet counters only
// while their traffic crosses the link.
struct Step
{
    int nominal;
    int spread;
};
// A clock count gains 2747-2753 a tick, so its 16 bits wrap about every 24 ticks (65536 / 2750 ≈
// 23.8).
constexpr Step kClockStep { 2750, 3 };
constexpr Step kVideoPackets { 60, 1 };
constexpr Step kSerialPackets { 40, 30 };
constexpr Step kEthernetPackets { 1500, 400 };

// The XO offset in counts, a few either side of its partner's oscillator.
constexpr int kXoNominal = -4;
constexpr int kXoSpread = 9;
constexpr unsigned kXoBits = 21;
constexpr std::uint8_t kXoTopBits = 0x1F; // of the third byte: bits 16-20

// Counts a unit in service has gathered before the simulator started.
constexpr Step kPacketHistory { 0x00A31F42, 0x10000 };
constexpr Step kEopHistory { 0x4000, 0x3000 };

unsigned read16(const BoardModel& board, unsigned page, unsigned reg)
{
    // Reads the board's bytes each time, so counts a scenario loaded are what the next tick adds
    // to.
    return board.registerValue(page, reg) | board.registerValue(page, reg + 1) << 8;
}

void write16(BoardModel& board, unsigned page, unsigned reg, unsigned value)
{
    // The mask makes counters wrap: 0xFFF0 + 0x20 is stored as 0x0010.
    board.load(page, reg, BoardModel::littleEndian16(value & 0xFFFF));
}

std::uint32_t read32(const BoardModel& board, unsigned page, unsigned reg)
{
    return read16(board, page, reg) | std::uint32_t(read16(board, page, reg + 2)) << 16;
}

void write32(BoardModel& board, unsigned page, unsigned reg, std::uint32_t value)
{
    write16(board, page, reg, value);
    write16(board, page, reg + 2, value >> 16);
}

} // namespace

QmrStatistics::QmrStatistics(std::uint32_t seed)
    : random(seed)
{
}

BoardModel::RegisterMap QmrStatistics::registerMap()
{
    return {
        { "fpga0_SERIAL_TxFILL_LEVEL", kSerialTxFill },
        { "fpga0_SERIAL_RxFILL_LEVEL", kSerialRxFill },
        { "fpga0_VIDEOTx_FILL_LEVEL", kVideoTxFill },
        { "fpga0_VIDEORx_FILL_LEVEL", kVideoRxFill },
        { "fpga0_ETHERNET_TxFILL_LEVEL", kEthernetTxFill },
        { "fpga0_ETHERNET_RxFILL_LEVEL", kEthernetRxFill },
        { "fpga0_SERIAL_RxFILL_AFTERWRITE", kSerialRxAfterWrite },
        { "fpga0_RxFILL_AFTERWRITE", kVideoRxAfterWrite },
        { "fpga0_RxOPTICS_PACKET_COUNT", kRxOpticsPackets },
        { "fpga0_TxETHERNET_PACKET_COUNT", kTxEthernetPackets },
        { "fpga0_REMOTE_CLOCKCOUNT", kRemoteClockCount },
        { "fpga0_CONSOLE_CLOCKCOUNT", kConsoleClockCount },
        { "fpga0_XO_COUNT", kXoCount },
        { "fpga0_SERIAL_EOP_COUNT", kSerialEopCount },
        { "fpga0_EOP_OFFSET", kVideoEopCount },
        { "fpga0_RxERR_COUNT", kRxErrorCount },
        { "fpga0_SERIAL_TxDISABLE_PACKETIZER", kSerialTxDisablePacketizer },
        { "fpga0_SERIAL_RxREAD_ALLOWED", kSerialRxReadAllowed },
    };
}

void QmrStatistics::fit(BoardModel& board, unsigned statusPage)
{
    // A side whose status page is absent is left untouched, here and in tick.
    if (!board.isPagePresent(statusPage))
        return;
    // Each 32-bit packet counter gets its own draw, within 0x10000 of the history's nominal.
    for (unsigned reg : { kRxOpticsPackets, kTxEthernetPackets })
        write32(board, statusPage, reg,
            std::uint32_t(drifted(kPacketHistory.nominal, kPacketHistory.spread)));
    // Each of the five counts gets its own draw in 0x1000-0x7000, so RxReadAllowed starts apart
    // from the serial EOP count and keeps that gap once tick advances both by the same amount.
    for (unsigned reg : { kSerialEopCount, kVideoEopCount, kSerialRxReadAllowed, kRemoteClockCount,
             kConsoleClockCount })
        write16(board, statusPage, reg, unsigned(drifted(kEopHistory.nominal, kEopHistory.spread)));
    wanderLevels(board, statusPage);
    driftXo(board, statusPage);
}

void QmrStatistics::tick(BoardModel& board, unsigned statusPage, const Traffic& traffic)
{
    if (!board.isPagePresent(statusPage))
        return;
    // Levels first, then counters, then the XO: another order hands each value a different random
    // draw for the same seed.
    wanderLevels(board, statusPage);
    advanceCounters(board, statusPage, traffic);
    driftXo(board, statusPage);
}

void QmrStatistics::wanderLevels(BoardModel& board, unsigned page)
{
    for (const FillLevel& level : kFillLevels)
        write16(board, page, level.reg, unsigned(drifted(level.depth / 2, level.spread)));
    for (const AfterWrite& after : kAfterWrites)
        write16(board, page, after.reg,
            read16(board, page, after.follows)
                + unsigned(drifted(kWrittenEntries, kWrittenSpread)));
}

void QmrStatistics::advanceCounters(BoardModel& board, unsigned page, const Traffic& traffic)
{
    const auto advance16 = [&](unsigned reg, const Step& step) {
        write16(board, page, reg,
            read16(board, page, reg) + unsigned(drifted(step.nominal, step.spread)));
    };
    const auto advance32 = [&](unsigned reg, const Step& step) {
        write32(board, page, reg,
            read32(board, page, reg) + std::uint32_t(drifted(step.nominal, step.spread)));
    };
    advance16(kRemoteClockCount, kClockStep);
    advance16(kConsoleClockCount, kClockStep);
    if (traffic.video)
        advance16(kVideoEopCount, kVideoPackets);
    // One draw of 10-70 goes to both counts, so the serial EOP count and RxReadAllowed rise in
    // step.
    if (traffic.serial) {
        // Each packet that ends lets the receiver read it out.
        const unsigned packets = unsigned(drifted(kSerialPackets.nominal, kSerialPackets.spread));
        write16(board, page, kSerialEopCount, read16(board, page, kSerialEopCount) + packets);
        write16(
            board, page, kSerialRxReadAllowed, read16(board, page, kSerialRxReadAllowed) + packets);
    }
    if (traffic.ethernet) {
        // Receive and transmit each take their own draw of 1100-1900, so the two drift apart over
        // time.
        advance32(kRxOpticsPackets, kEthernetPackets);
        advance32(kTxEthernetPackets, kEthernetPackets);
    }
}

void QmrStatistics::driftXo(BoardModel& board, unsigned page)
{
    // drifted gives -13 to +5, and the mask keeps the low 21 bits in two's complement. For example
    // -4 becomes 0x1FFFFC, stored as 0xFC, 0xFF and 0x1F in the low five bits of the third byte.
    const std::uint32_t offset
        = std::uint32_t(drifted(kXoNominal, kXoSpread)) & ((1u << kXoBits) - 1);
    // Bits 5-7 of the third byte keep what the board holds, and only three bytes are loaded, so
    // 0x5F is never written.
    const std::uint8_t third = board.registerValue(page, kXoCount + 2) & ~kXoTopBits;
    board.load(page, kXoCount,
        { std::uint8_t(offset), std::uint8_t(offset >> 8),
            std::uint8_t(third | ((offset >> 16) & kXoTopBits)) });
}

int QmrStatistics::drifted(int nominal, int spread)
{
    // Inclusive at both ends: drifted(60, 1) returns 59, 60 or 61, each equally likely.
    return std::uniform_int_distribution<int>(nominal - spread, nominal + spread)(random);
}

} // namespace unitsim
