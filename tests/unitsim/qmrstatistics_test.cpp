// The motherboards' internal statistics as the engineering screen reads them: levels that wander
// inside their buffers, clocks and packet counters that advance, error counters that hold still.
#include "boardscript.h"
#include "qmrboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <set>
#include <sstream>
#include <vector>

namespace {

using namespace unitsim;
using test::run;
using Side = QmrBoard::Side;

constexpr unsigned kNearStatus = 0x42;
constexpr unsigned kFarStatus = 0x62;
constexpr int kTicks = 60;

// A little-endian register of `width` bytes, read with a console command as the page reads it.
std::uint32_t readRegister(QmrBoard& board, unsigned page, unsigned reg, unsigned width)
{
    std::ostringstream line;
    line << std::uppercase << std::hex << std::setfill('0') << "v " << std::setw(2) << page << ' '
         << std::setw(2) << reg << ' ' << std::setw(2) << width;
    const BoardModel::Reply reply = run(board, line.str());
    EXPECT_TRUE(reply.ok) << line.str();
    std::uint32_t value = 0;
    for (unsigned byte = reply.data.size(); byte-- > 0;)
        value = (value << 8) | reply.data[byte];
    return value;
}

struct LevelCase
{
    const char* name;
    unsigned reg;
    unsigned low;
    unsigned high;
};

void PrintTo(const LevelCase& c, std::ostream* os)
{
    *os << c.name;
}

class FillLevel : public testing::TestWithParam<std::tuple<LevelCase, unsigned>>
{
};

// About half of each buffer, never empty or full, and never the same for a whole minute.
TEST_P(FillLevel, WandersAroundMidBuffer)
{
    const auto& [level, page] = GetParam();
    QmrBoard board(7);
    std::set<std::uint32_t> seen;
    for (int tick = 0; tick < kTicks; ++tick) {
        board.tick();
        const std::uint32_t value = readRegister(board, page, level.reg, 2);
        EXPECT_GE(value, level.low) << "tick " << tick;
        EXPECT_LE(value, level.high) << "tick " << tick;
        seen.insert(value);
    }
    EXPECT_GT(seen.size(), 5u) << "the level moves";
}

INSTANTIATE_TEST_SUITE_P(Qmr, FillLevel,
    testing::Combine(
        testing::Values(LevelCase { "VideoTx", 0x30, 900, 1150 },
            LevelCase { "VideoRx", 0x32, 900, 1150 },
            LevelCase { "VideoRxAfterWrite", 0x42, 900, 1160 },
            LevelCase { "SerialTx", 0x2C, 220, 290 }, LevelCase { "SerialRx", 0x2E, 220, 290 },
            LevelCase { "SerialRxAfterWrite", 0x40, 220, 300 },
            LevelCase { "EthernetTx", 0x3C, 1850, 2250 },
            LevelCase { "EthernetRx", 0x3E, 1850, 2250 }),
        testing::Values(kNearStatus, kFarStatus)));

struct CounterCase
{
    const char* name;
    unsigned reg;
    unsigned width;
    // Whether it still counts while the optical link is down.
    bool countsWithoutLink;
};

void PrintTo(const CounterCase& c, std::ostream* os)
{
    *os << c.name;
}

class Counter : public testing::TestWithParam<std::tuple<CounterCase, unsigned>>
{
};

std::uint32_t gained(std::uint32_t before, std::uint32_t after, unsigned width)
{
    const std::uint32_t mask = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    return (after - before) & mask;
}

// Each tick adds something while traffic flows (a 16-bit count wraps, and still has gained).
TEST_P(Counter, AdvancesEveryTickOnAHealthyLink)
{
    const auto& [counter, page] = GetParam();
    QmrBoard board(7);
    for (int tick = 0; tick < kTicks; ++tick) {
        const std::uint32_t before = readRegister(board, page, counter.reg, counter.width);
        board.tick();
        const std::uint32_t after = readRegister(board, page, counter.reg, counter.width);
        EXPECT_GT(gained(before, after, counter.width), 0u) << "tick " << tick;
    }
}

TEST_P(Counter, PacketsStopWhenTheLinkGoesDown)
{
    const auto& [counter, page] = GetParam();
    QmrBoard board(7);
    board.setOpticalLink(
        page == kNearStatus ? Side::Near : Side::Far, QmrBoard::LinkState::NoLight);
    const std::uint32_t before = readRegister(board, page, counter.reg, counter.width);
    for (int tick = 0; tick < 5; ++tick)
        board.tick();
    const std::uint32_t after = readRegister(board, page, counter.reg, counter.width);
    EXPECT_EQ(gained(before, after, counter.width) > 0, counter.countsWithoutLink);
}

INSTANTIATE_TEST_SUITE_P(Qmr, Counter,
    testing::Combine(testing::Values(CounterCase { "RemoteClockCount", 0x50, 2, true },
                         CounterCase { "ConsoleClockCount", 0x52, 2, true },
                         CounterCase { "VideoEopCount", 0xBA, 2, false },
                         CounterCase { "SerialEopCount", 0xB8, 2, false },
                         CounterCase { "SerialRxReadAllowed", 0xD2, 2, false },
                         CounterCase { "RxOpticsPackets", 0x48, 4, false },
                         CounterCase { "TxEthernetPackets", 0x4C, 4, false }),
        testing::Values(kNearStatus, kFarStatus)));

TEST(QmrStatistics, VideoPacketsStopWithoutVideo)
{
    QmrBoard board(7);
    board.load(kNearStatus, 0x06, { 0x10 | 0x20 | 0x01 }); // linked, Ethernet carried, no video
    const std::uint32_t video = readRegister(board, kNearStatus, 0xBA, 2);
    const std::uint32_t ethernet = readRegister(board, kNearStatus, 0x48, 4);
    board.tick();
    EXPECT_EQ(readRegister(board, kNearStatus, 0xBA, 2), video);
    EXPECT_NE(readRegister(board, kNearStatus, 0x48, 4), ethernet);
}

// Error counters count only on faults; the bytes the statistics share with other values (the
// level-B flags of the video output format, a byte of the CRC error count) stay the board's.
TEST(QmrStatistics, ErrorCountersAndSharedBytesHoldStill)
{
    QmrBoard board(7);
    struct Held
    {
        unsigned page;
        unsigned reg;
        unsigned width;
    };
    const std::vector<Held> held
        = { { kNearStatus, 0xC2, 2 }, { kFarStatus, 0xC2, 2 }, { kNearStatus, 0xD0, 2 },
              { kFarStatus, 0xD0, 2 }, { kNearStatus, 0x5F, 1 }, { kFarStatus, 0x5F, 1 } };
    std::vector<std::uint32_t> before;
    for (const Held& h : held)
        before.push_back(readRegister(board, h.page, h.reg, h.width));
    for (int tick = 0; tick < kTicks; ++tick)
        board.tick();
    for (std::size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(readRegister(board, held[i].page, held[i].reg, held[i].width), before[i])
            << std::hex << held[i].page << ":" << held[i].reg;
}

// The XO count is a small signed offset in the low 21 bits, sometimes below zero.
TEST(QmrStatistics, XoCountDriftsAroundZero)
{
    QmrBoard board(7);
    std::set<int> seen;
    for (int tick = 0; tick < kTicks; ++tick) {
        board.tick();
        for (unsigned page : { kNearStatus, kFarStatus }) {
            const std::uint32_t raw = readRegister(board, page, 0x5C, 4) & 0x1FFFFF;
            const int offset = raw & 0x100000 ? int(raw) - 0x200000 : int(raw);
            EXPECT_GE(offset, -20);
            EXPECT_LE(offset, 20);
            seen.insert(offset);
        }
    }
    EXPECT_GT(seen.size(), 5u);
    EXPECT_LT(*seen.begin(), 0) << "a signed drift";
}

} // namespace
