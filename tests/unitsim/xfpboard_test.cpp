// The simulated XFP module's answer to "i" as its screen reads it.
#include "boardscript.h"
#include "scenario.h"
#include "xfpboard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace unitsim;
using test::run;
using Bytes = BoardModel::Bytes;

std::string identity(const Bytes& status, std::size_t first)
{
    return std::string(status.begin() + first, status.begin() + first + 16);
}

TEST(XfpBoard, IdentityTextsArePaddedWithStars)
{
    XfpBoard board(1);
    const Bytes status = run(board, "i").data;
    ASSERT_EQ(status.size(), 63u);
    EXPECT_EQ(identity(status, 13), "VAREN***********");
    EXPECT_EQ(identity(status, 29), "K57-XFP*********");
    EXPECT_EQ(identity(status, 45), "XF000001********");
}

// A hot module stays hot: the temperature drifts around the scenario's value, not the default.
TEST(XfpBoard, OutOfRangeScenarioKeepsItsTemperatureAndRail)
{
    const Scenario scenario
        = Scenario::fromFile(std::string(VAREN_UNITSIM_SCENARIO_DIR) + "/xfp-out-of-range.json");
    const auto board = makeBoard(*scenario.board(), 1);
    scenario.applyTo(*board);
    for (int i = 0; i < 50; ++i) {
        board->tick();
        const Bytes status = run(*board, "i").data;
        EXPECT_NEAR(status.at(0), 110, 1);
        EXPECT_EQ(status.at(9), 0x03);
        EXPECT_EQ(status.at(10), 0x31);
    }
}

} // namespace
