// What the expansion cards of a QMR stack report on their status pages, and the statistics reset
// of the medium-speed cards.
#include "boardscript.h"
#include "qmrboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace unitsim;
using test::run;
using Side = QmrBoard::Side;
using Kind = QmrBoard::CardKind;

constexpr unsigned kFar = 0x20;

std::uint32_t count32(const BoardModel& board, unsigned page, unsigned reg)
{
    std::uint32_t value = 0;
    for (unsigned k = 4; k-- > 0;)
        value = (value << 8) | board.registerValue(page, reg + k);
    return value;
}

std::string text(const BoardModel& board, unsigned page, unsigned reg, std::size_t length)
{
    std::string result;
    for (std::size_t k = 0; k < length; ++k)
        result += char(board.registerValue(page, reg + unsigned(k)));
    return result;
}

// A card whose expansion link is down counts; `page` its status page.
void takeLinkDown(QmrBoard& board, unsigned page)
{
    board.load(page, 0x06, { std::uint8_t(board.registerValue(page, 0x06) | 0x04) });
}

// The counters a reset of an MS card clears: link losses and, on an EX, link 2 and the ports.
struct Counter
{
    const char* name;
    unsigned reg;
};
const Counter kExCounters[] = {
    { "link 1 losses", 0x14 },
    { "CU1 Tx dropped", 0xB5 },
    { "CU1 Rx dropped", 0x3E },
};

std::uint32_t exCounterSum(const QmrBoard& board, unsigned page)
{
    std::uint32_t sum = board.registerValue(page, 0xBD);
    for (const Counter& counter : kExCounters)
        sum += count32(board, page, counter.reg);
    return sum;
}

struct ResetCase
{
    const char* name;
    std::vector<std::string> commands;
    bool nearCleared;
    bool farCleared;
};

void PrintTo(const ResetCase& c, std::ostream* os)
{
    *os << c.name;
}

class CardStatisticsReset : public testing::TestWithParam<ResetCase>
{
};

TEST_P(CardStatisticsReset, ClearsThatCardsCounters)
{
    QmrBoard board(3);
    board.fitCard(Side::Near, 3, Kind::Ex, std::nullopt);
    board.fitCard(Side::Far, 3, Kind::Ex, std::nullopt);
    board.fitCard(Side::Near, 1, Kind::Ex, std::nullopt);
    for (unsigned page : { 0x4Eu, 0x4Eu + kFar, 0x4Au })
        ASSERT_GT(exCounterSum(board, page), 0u) << std::hex << page;
    for (const std::string& command : GetParam().commands)
        EXPECT_TRUE(run(board, command).ok) << command;
    EXPECT_EQ(exCounterSum(board, 0x4E) == 0, GetParam().nearCleared);
    EXPECT_EQ(exCounterSum(board, 0x4E + kFar) == 0, GetParam().farCleared);
    EXPECT_GT(exCounterSum(board, 0x4A), 0u) << "another position keeps its counts";
    // Healthy cards count nothing more, so cleared counters stay at zero.
    for (int k = 0; k < 20; ++k)
        board.tick();
    EXPECT_EQ(exCounterSum(board, 0x4E) == 0, GetParam().nearCleared);
}

INSTANTIATE_TEST_SUITE_P(Ex, CardStatisticsReset,
    testing::Values(
        ResetCase { "Near", { "w 43 01 01 01", "w 4F 01 00 07", "w 4F 01 01 07", "w 4F 01 00 07" },
            true, false },
        ResetCase { "Far", { "w 43 01 01 01", "w 4F 01 00 87", "w 4F 01 01 87", "w 4F 01 00 87" },
            false, true },
        ResetCase { "NoRisingEdge", { "w 4F 01 00 07", "w 4F 01 02 07" }, false, false },
        ResetCase { "OtherPosition", { "w 4D 01 00 07", "w 4D 01 01 07" }, false, false }));

TEST(ExpansionCards, VdxResetClearsItsLinkLosses)
{
    QmrBoard board(4);
    board.fitCard(Side::Far, 2, Kind::Vdx, std::nullopt);
    ASSERT_GT(count32(board, 0x6C, 0x14), 0u);
    for (const char* command : { "w 4D 01 00 87", "w 4D 01 01 87" })
        EXPECT_TRUE(run(board, command).ok);
    EXPECT_EQ(count32(board, 0x6C, 0x14), 0u);
}

TEST(ExpansionCards, ACardWithItsLinkDownCounts)
{
    QmrBoard board(5);
    board.fitCard(Side::Near, 1, Kind::Ex, std::nullopt);
    board.fitCard(Side::Near, 2, Kind::Vdx, std::nullopt);
    const std::uint32_t exBefore = exCounterSum(board, 0x4A);
    const std::uint32_t vdxBefore = count32(board, 0x4C, 0x14);
    for (int k = 0; k < 30; ++k)
        board.tick();
    EXPECT_EQ(exCounterSum(board, 0x4A), exBefore) << "a healthy card counts nothing";
    takeLinkDown(board, 0x4A);
    takeLinkDown(board, 0x4C);
    for (int k = 0; k < 30; ++k)
        board.tick();
    EXPECT_GT(exCounterSum(board, 0x4A), exBefore);
    EXPECT_GT(count32(board, 0x4C, 0x14), vdxBefore);
}

unsigned count16(const BoardModel& board, unsigned page, unsigned reg)
{
    return board.registerValue(page, reg) | board.registerValue(page, reg + 1) << 8;
}

// The engineering screen's EX port statistics: CU1 is linked, CU2 is not. A linked port's buffers
// run about half full (of 2048) and its Tx packets (0x2A CU1, 0x2C CU2) count while the expansion
// link carries them; an unlinked port's buffers are empty and its count holds.
TEST(ExpansionCards, ExPortStatisticsCountWhileTheirTrafficCrosses)
{
    QmrBoard board(9);
    board.fitCard(Side::Near, 1, Kind::Ex, std::nullopt);
    const unsigned cu1Before = count16(board, 0x4A, 0x2A);
    const unsigned cu2Before = count16(board, 0x4A, 0x2C);
    constexpr int kTicks = 5;
    for (int k = 0; k < kTicks; ++k) {
        board.tick();
        for (const unsigned fill : { 0x20u, 0x24u })
            EXPECT_NEAR(count16(board, 0x4A, fill), 1024, 96) << std::hex << fill;
        for (const unsigned fill : { 0x22u, 0x26u })
            EXPECT_EQ(count16(board, 0x4A, fill), 0u) << std::hex << fill;
    }
    EXPECT_GE(count16(board, 0x4A, 0x2A), cu1Before + kTicks * 600);
    EXPECT_LE(count16(board, 0x4A, 0x2A), cu1Before + kTicks * 1200);
    EXPECT_EQ(count16(board, 0x4A, 0x2C), cu2Before);
    takeLinkDown(board, 0x4A);
    const unsigned cu1Down = count16(board, 0x4A, 0x2A);
    board.tick();
    EXPECT_EQ(count16(board, 0x4A, 0x2A), cu1Down) << "nothing crosses a link that is down";
}

// Each card's page holds what its status screen shows.
TEST(ExpansionCards, PagesCarryIdentityModeAndChannels)
{
    QmrBoard board(6);
    board.fitCard(Side::Near, 1, Kind::Dx, std::nullopt);
    board.fitCard(Side::Far, 1, Kind::Dx, std::nullopt);
    board.fitCard(Side::Near, 2, Kind::Ex, std::nullopt);
    board.fitCard(Side::Far, 2, Kind::Ex, std::nullopt);
    board.fitCard(Side::Near, 3, Kind::Vdx, std::nullopt);
    board.fitCard(Side::Far, 3, Kind::Vdx, std::nullopt);

    EXPECT_EQ(text(board, 0x46, 0x50, 11), "K57-2018-00");
    EXPECT_EQ(text(board, 0x4C, 0xE0, 11), "K57-2016-00");
    EXPECT_NE(text(board, 0x4C, 0xC0, 16), text(board, 0x4C + kFar, 0xC0, 16));
    // Card mode: EX and VDX report it in bit 4 of 0x06, the far card remote.
    EXPECT_EQ(board.registerValue(0x4C, 0x06) & 0x10, 0);
    EXPECT_EQ(board.registerValue(0x4C + kFar, 0x06) & 0x10, 0x10);
    EXPECT_EQ(board.registerValue(0x4E + kFar, 0x06) & 0x10, 0x10);
    // A DX page holds its own channel 4 at 0x82 and the far card's at 0x86; RS-485 programmed.
    for (unsigned page : { 0x46u, 0x46u + kFar }) {
        for (unsigned reg : { 0x82u, 0x86u }) {
            EXPECT_EQ(board.registerValue(page, reg) & 0x56, 0x46);
            EXPECT_EQ(board.registerValue(page, reg + 3) & 0x02, 0x02);
        }
    }
    // VDX: both video channels enabled, in opposite directions at the two ends.
    EXPECT_EQ(board.registerValue(0x4E, 0x09) & 0x1E, 0x0E);
    EXPECT_EQ(board.registerValue(0x4E + kFar, 0x09) & 0x1E, 0x1A);
    EXPECT_EQ(board.registerValue(0x4E, 0x06) & 0x03, 0) << "both video signals present";
    EXPECT_EQ(board.registerValue(0x4E, 0x05) & 0xF0, 0x30);
}

struct LedCase
{
    const char* name;
    Kind kind;
    unsigned page;
    unsigned optionRegister;
    std::uint8_t optionBit;
    std::uint8_t linkBit; // LED header bit of the expansion link in that option
    std::uint8_t faultBit;
};

void PrintTo(const LedCase& c, std::ostream* os)
{
    *os << c.name;
}

class LedHeader : public testing::TestWithParam<LedCase>
{
};

// A linked card without a fault: the link pin active (clear), the fault pin inactive (set).
TEST_P(LedHeader, FollowsTheOption)
{
    const LedCase& c = GetParam();
    QmrBoard board(7);
    board.fitCard(Side::Near, 1, c.kind, std::nullopt);
    if (c.optionBit)
        board.load(c.page, c.optionRegister,
            { std::uint8_t(board.registerValue(c.page, c.optionRegister) | c.optionBit) });
    for (int k = 0; k < 5; ++k) {
        board.tick();
        EXPECT_EQ(board.registerValue(c.page, 0x03) & c.linkBit, 0);
        EXPECT_EQ(board.registerValue(c.page, 0x03) & c.faultBit, c.faultBit);
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, LedHeader,
    testing::Values(LedCase { "DxClassic", Kind::Dx, 0x46, 0xB8, 0x00, 0x40, 0x80 },
        LedCase { "DxOther", Kind::Dx, 0x46, 0xB8, 0x01, 0x01, 0x02 },
        LedCase { "VdxClassic", Kind::Vdx, 0x4A, 0x09, 0x00, 0x40, 0x80 },
        LedCase { "VdxOther", Kind::Vdx, 0x4A, 0x09, 0x40, 0x01, 0x02 },
        LedCase { "Ex", Kind::Ex, 0x4A, 0x09, 0x00, 0x10, 0x20 }));

// Rails wander by a count or two and never leave the screens' good band.
TEST(ExpansionCards, RailsDriftWithinTheirBand)
{
    QmrBoard board(8);
    board.fitCard(Side::Near, 1, Kind::Ex, std::nullopt);
    for (int k = 0; k < 50; ++k) {
        board.tick();
        const unsigned vin = board.registerValue(0x4A, 0xA9) | board.registerValue(0x4A, 0xAA) << 8;
        EXPECT_NEAR(vin * 0.015173238, 12.0, 0.1);
        const unsigned rail
            = board.registerValue(0x4A, 0xA5) | board.registerValue(0x4A, 0xA6) << 8;
        EXPECT_NEAR(rail * 3.3 / 1023, 1.2, 0.02);
    }
}

} // namespace
