// The simulated QMS2 card as its screens read it: both optical channels decoded with the
// SFF-8472 formulas of either calibration, the telemetry counts turned into volts and degrees,
// and the card types its shipped scenarios set up.
#include "boardscript.h"
#include "qms2board.h"
#include "scenario.h"
#include "sfpdecoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace unitsim;
using test::run;
using Bytes = BoardModel::Bytes;

std::unique_ptr<BoardModel> boardFrom(const std::string& file)
{
    const Scenario scenario
        = Scenario::fromFile(std::string(VAREN_UNITSIM_SCENARIO_DIR) + "/" + file);
    auto board = makeBoard(*scenario.board(), 1);
    scenario.applyTo(*board);
    return board;
}

unsigned count(const Bytes& telemetry, std::size_t at)
{
    return telemetry.at(at) | telemetry.at(at + 1) << 8;
}

// The card's own conversions of its telemetry counts.
double inputVolts(unsigned counts)
{
    return counts * (3.3 / 1023) / (750.0 / 5450);
}

double chipDegrees(unsigned counts)
{
    const double volts = counts * 0.003125;
    return 25 - (volts - 0.7012) / (volts >= 0.7012 ? 0.001646 : 0.001769);
}

TEST(Qms2Board, TelemetryReadsAsAHealthyCard)
{
    const auto board = makeBoard(BoardKind::Qms2, 3);
    for (int pass = 0; pass < 2; ++pass, board->tick()) {
        const Bytes t = run(*board, "t").data;
        EXPECT_NEAR(inputVolts(count(t, 9)), 12.0, 0.2);
        EXPECT_NEAR(count(t, 7) * 3.3 / 1023, 3.29, 0.02);
        EXPECT_NEAR(chipDegrees(count(t, 5)), 35, 4);
    }
}

// Channel one is internally calibrated, channel two externally; each reads back the values the
// model meant, through its own formulas, before and after the readings drift.
TEST(Qms2Board, BothChannelsDecodeWhateverTheirCalibration)
{
    const auto board = boardFrom("qms2-dual-channel.json");
    ASSERT_TRUE(run(*board, "u 77,02.").ok);
    for (int pass = 0; pass < 2; ++pass, board->tick()) {
        const test::SfpPages first = test::readSfp(*board, 0x50);
        const test::SfpPages second = test::readSfp(*board, 0x58);
        ASSERT_EQ(first.a2.size(), 256u);
        ASSERT_EQ(second.a2.size(), 256u);
        EXPECT_TRUE(test::internallyCalibrated(first));
        EXPECT_FALSE(test::internallyCalibrated(second));
        EXPECT_NEAR(test::txDbm(first), -3.0, 0.2);
        EXPECT_NEAR(test::rxDbm(first), -9.0, 0.2);
        EXPECT_NEAR(test::txDbm(second), -3.4, 0.2);
        EXPECT_NEAR(test::rxDbm(second), -10.2, 0.2);
        EXPECT_NEAR(test::temperatureC(second), 39.5, 0.6);
        EXPECT_NEAR(test::supplyV(second), 3.28, 0.02);
        EXPECT_NEAR(test::biasMa(second), 13.5, 0.5);
        EXPECT_EQ(test::text(second, 68, 12), "QS2B24010002");
    }
}

TEST(Qms2Board, EepromHoldsThePcbPartNumber)
{
    Qms2Board board(1);
    ASSERT_TRUE(run(board, "u 77,01.").ok);
    const Bytes pcb = run(board, "v 57 30 10").data;
    EXPECT_EQ(std::string(pcb.begin(), pcb.begin() + 11), "PCB-3852-42");
    EXPECT_EQ(pcb.at(11), 0xFF) << "unprogrammed after the text";
}

// What each shipped QMS2 scenario makes of the "i" bytes 4 and 5, the optics' description byte
// and the second channel.
struct CardSetUp
{
    const char* file;
    std::uint8_t directions;
    std::uint8_t mode;
    std::uint8_t description;
    bool secondChannel;
};

class ShippedQms2 : public testing::TestWithParam<CardSetUp>
{
};

TEST_P(ShippedQms2, SetsUpItsCard)
{
    const CardSetUp& c = GetParam();
    const auto board = boardFrom(c.file);
    const Bytes i = run(*board, "i").data;
    ASSERT_EQ(i.size(), 7u);
    EXPECT_EQ(i.at(4), c.directions);
    EXPECT_EQ(i.at(5), c.mode);
    ASSERT_TRUE(run(*board, "u 77,02.").ok);
    EXPECT_EQ(run(*board, "v 50 00 01").data, Bytes { c.description });
    EXPECT_EQ(run(*board, "v 58 00 0100").ok, c.secondChannel);
    EXPECT_EQ(run(*board, "v 59 00 0100").ok, c.secondChannel);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ShippedQms2,
    testing::Values(CardSetUp { "qms2-console-msa.json", 0x01, 0x00, 0x03, false },
        CardSetUp { "qms2-remote-msa.json", 0x00, 0x00, 0x03, false },
        CardSetUp { "qms2-dual-channel.json", 0x03, 0x01, 0x82, true },
        CardSetUp { "qms2-remote-dual.json", 0x00, 0x01, 0x81, true },
        CardSetUp { "qms2-second-channel-absent.json", 0x00, 0x01, 0x81, false },
        CardSetUp { "qms2-undetermined.json", 0x01, 0x01, 0x03, false }),
    [](const testing::TestParamInfo<CardSetUp>& info) {
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

// A scenario's own reset bytes survive the telemetry's drift.
TEST(ShippedQms2Reset, CauseBytesStayAsTheScenarioSetsThem)
{
    const auto board = boardFrom("qms2-reset-sw-power-up.json");
    board->tick();
    const Bytes t = run(*board, "t").data;
    EXPECT_EQ(t.at(1), 0xFF);
    EXPECT_EQ(t.at(2), 0x04);
}

} // namespace
