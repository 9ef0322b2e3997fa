// A scenario's changes over time on the QMR model: what a host reads at chosen moments of the
// unit's clock, the counters a link drop makes climb, and the values the simulator logs.
#include "boardscript.h"
#include "qmrboard.h"
#include "scenario.h"
#include "sfpdecoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>

namespace {

using namespace unitsim;
using namespace unitsim::test;
using Bytes = BoardModel::Bytes;

// Negative infinity is what rxDbm gives for a receiver that gets no light; expectPower compares it
// exactly, never with a tolerance.
constexpr double kDark = -std::numeric_limits<double>::infinity();
// The transmitters wander by up to 0.04 dB, the temperatures by up to 0.25 degrees C.
constexpr double kPowerTolerance = 0.05;
// Just above the 0.25 degree wander, so a reading that has wandered as far as it can still passes.
constexpr double kTemperatureTolerance = 0.26;
// Out of the box: Rx -8.7 dBm near and -8.3 dBm far, the near transceiver at 35 degrees C, both
// links up (FPGA0 0x06 = 0x30).
constexpr double kNearRx = -8.7;
constexpr double kFarRx = -8.3;
constexpr double kNearTemperature = 35;
// The FPGA0 link byte that both sides read when nothing is changed; the cases below give 0x00 or
// 0x08 only for the moments a link is down or dark.
constexpr int kLinkUp = 0x30;

// Always builds a QMR board, whatever the scenario names, so the JSON cases here need no "board"
// key.
std::unique_ptr<BoardModel> boardOf(const Scenario& scenario)
{
    auto board = makeBoard(BoardKind::Qmr, 1);
    scenario.applyTo(*board);
    return board;
}

// "test.json" is only the name that error messages start with; nothing is read from disk.
std::unique_ptr<BoardModel> boardFromJson(const std::string& json)
{
    std::istringstream stream(json);
    return boardOf(Scenario::fromJson(stream, "test.json"));
}

// Each tick is one second of the unit's clock here, so N ticks put the board at second N. For
// example, 1800 ticks of a 4 dB/hour fall lower Rx by 2 dB.
void runFor(BoardModel& board, unsigned seconds)
{
    for (unsigned second = 0; second < seconds; ++second)
        board.tick();
}

// Reads register 0x06 of the FPGA0 status page, 0x42 for the near side or 0x62 for the far side;
// page 0x42 becomes "v 42 06 01". data.at(0) throws if the page answers with nothing, and gtest
// reports that as a failure.
int linkByte(BoardModel& board, unsigned statusPage)
{
    char command[16];
    std::snprintf(command, sizeof command, "v %02X 06 01", statusPage);
    return run(board, command).data.at(0);
}

// An infinite expectation needs its own branch: EXPECT_NEAR with -inf on both sides takes inf -
// inf, which is NaN, and would fail.
void expectPower(double actual, double expected, const char* what)
{
    if (std::isinf(expected))
        EXPECT_EQ(actual, expected) << what;
    else
        EXPECT_NEAR(actual, expected, kPowerTolerance) << what;
}

// What a host reads after `seconds` ticks of a scenario. Every case checks every value, so that
// a change on one side or of one kind is seen to leave the others alone.
struct Moment
{
    const char* name;
    const char* scenario;
    unsigned seconds;
    // These defaults are the out-of-the-box readings, so a case lists only what differs. Because
    // the fields are filled in order, a case that sets farLink must still give every field before
    // it.
    double nearRxDbm = kNearRx;
    double farRxDbm = kFarRx;
    double nearTemperatureC = kNearTemperature;
    int nearLink = kLinkUp;
    int farLink = kLinkUp;
};

// gtest uses this to name a failing case after its `name` instead of dumping the struct's bytes.
void PrintTo(const Moment& m, std::ostream* os)
{
    *os << m.name;
}

class TimelineMoment : public testing::TestWithParam<Moment>
{
};

// Reads both transceivers at the chosen second. No overTime section here changes a transmitter or
// the far temperature, so those readings are fixed values.
TEST_P(TimelineMoment, ShowsWhereTheScreensRead)
{
    const Moment& expected = GetParam();
    const auto board = boardFromJson(expected.scenario);
    runFor(*board, expected.seconds);
    // 0x38 is the near transceiver and 0x58 the far one; readSfp fills both of its pages, a0 and
    // a2.
    const SfpPages nearSfp = readSfp(*board, 0x38);
    const SfpPages farSfp = readSfp(*board, 0x58);
    expectPower(rxDbm(nearSfp), expected.nearRxDbm, "near Rx");
    expectPower(rxDbm(farSfp), expected.farRxDbm, "far Rx");
    EXPECT_NEAR(txDbm(nearSfp), -5.0, kPowerTolerance) << "the near transmitter is untouched";
    EXPECT_NEAR(txDbm(farSfp), -4.8, kPowerTolerance) << "the far transmitter is untouched";
    EXPECT_NEAR(temperatureC(nearSfp), expected.nearTemperatureC, kTemperatureTolerance);
    EXPECT_EQ(linkByte(*board, 0x42), expected.nearLink);
    EXPECT_EQ(linkByte(*board, 0x62), expected.farLink);
}

// 4 dB per hour with no floor: 2 dB down after 1800 s, and 12 dB down (-20.7 dBm) after three
// hours.
constexpr const char* kFall = R"({"overTime": {"near": {"rxFall": {"dbPerHour": 4}}}})";
// Without the floor, two hours would be 8 dB down, at -16.7 dBm; the fall stops at -15 instead.
constexpr const char* kFallToFloor
    = R"({"overTime": {"near": {"rxFall": {"dbPerHour": 4, "floorDbm": -15}}}})";
// The first dip starts at second 180, not at 0, and covers seconds 180 to 199. It is gone at 200.
// The second dip covers 360 to 379, so second 365 falls inside it.
constexpr const char* kDips
    = R"({"overTime": {"near": {"rxDips": {"depthDb": 10, "lengthS": 20, "everyS": 180}}}})";
// A 5 s dip every 60 s covers seconds 60 to 64, so second 62 is inside the first far dip.
constexpr const char* kFarDips
    = R"({"overTime": {"far": {"rxDips": {"depthDb": 6.5, "lengthS": 5, "everyS": 60}}}})";
// At second 180 the fall has reached 4 * 180 / 3600 = 0.2 dB, and the dip's 10 dB adds to it.
constexpr const char* kFallAndDips = R"({"overTime": {"near": {"rxFall": {"dbPerHour": 4},
    "rxDips": {"depthDb": 10, "lengthS": 20, "everyS": 180}}}})";
// At a period of 400 s the temperature is 20 degrees up a quarter of the way in (100 s), back at
// its start halfway (200 s), and 20 degrees down at 300 s.
constexpr const char* kCycle
    = R"({"overTime": {"near": {"temperatureCycle": {"amplitudeC": 20, "periodS": 400}}}})";
// With no "state", a drop reads 0x00 while the light keeps arriving. It covers seconds 120 to 127,
// and the link is up again at 128.
constexpr const char* kDrops
    = R"({"overTime": {"near": {"linkDrops": {"lengthS": 8, "everyS": 120}}}})";
// A "noLight" drop sets the link byte to 0x08 and also takes the near Rx to -inf for its length.
constexpr const char* kDarkDrops = R"({"overTime": {"near": {"linkDrops":
    {"lengthS": 8, "everyS": 120, "state": "noLight"}}}})";
// The fixed noLight link reads 0x08, a drop turns it to 0x00, and afterwards it goes back to 0x08,
// not to up. The fixed link state does not change the near Rx.
constexpr const char* kDropsOnAFaultyLink = R"({"link": {"near": "noLight"},
    "overTime": {"near": {"linkDrops": {"lengthS": 8, "everyS": 120}}}})";

INSTANTIATE_TEST_SUITE_P(Qmr, TimelineMoment,
    testing::Values(Moment { "FallAtTheStart", kFall, 0 },
        Moment { "FallAfterHalfAnHour", kFall, 1800, kNearRx - 2 },
        Moment { "FallAfterThreeHours", kFall, 3 * 3600, kNearRx - 12 },
        Moment { "FallStopsAtItsFloor", kFallToFloor, 2 * 3600, -15 },
        Moment { "NoDipBeforeTheFirst", kDips, 179 },
        Moment { "DipBegins", kDips, 180, kNearRx - 10 },
        Moment { "DipLastsItsLength", kDips, 199, kNearRx - 10 },
        Moment { "DipIsOver", kDips, 200 }, Moment { "SecondDip", kDips, 365, kNearRx - 10 },
        Moment { "FarDipLeavesTheNearSide", kFarDips, 62, kNearRx, kFarRx - 6.5 },
        Moment { "DipOnAFall", kFallAndDips, 180, kNearRx - 0.2 - 10 },
        Moment { "CycleRisesFirst", kCycle, 100, kNearRx, kFarRx, kNearTemperature + 20 },
        Moment { "CycleHalfWay", kCycle, 200 },
        Moment { "CycleAtItsLowest", kCycle, 300, kNearRx, kFarRx, kNearTemperature - 20 },
        Moment { "NoDropBeforeTheFirst", kDrops, 119 },
        Moment { "LinkDropsWithLight", kDrops, 120, kNearRx, kFarRx, kNearTemperature, 0x00 },
        Moment { "LinkDropLastsItsLength", kDrops, 127, kNearRx, kFarRx, kNearTemperature, 0x00 },
        Moment { "LinkComesBack", kDrops, 128 },
        Moment { "LinkDropsWithoutLight", kDarkDrops, 121, kDark, kFarRx, kNearTemperature, 0x08 },
        Moment { "LightComesBack", kDarkDrops, 128 },
        Moment { "DropOnAFaultyLink", kDropsOnAFaultyLink, 120, kNearRx, kFarRx, kNearTemperature,
            0x00 },
        Moment { "FaultyLinkIsGivenBack", kDropsOnAFaultyLink, 128, kNearRx, kFarRx,
            kNearTemperature, 0x08 }));

// The counters the motherboard screen reads: a link loss and a few CRC errors a second while down,
// nothing once the link is back.
TEST(QmrTimeline, LinkDropMakesTheSidesCountersClimbWhileDown)
{
    // Uses kDrops: near-side drops of 8 s every 120 s, with light still arriving.
    const auto board = boardFromJson(kDrops);
    const auto counts = [&board](unsigned page) {
        // A count of "0100" reads the whole 256-byte status page in one go.
        const Bytes status = run(*board, page == 0x42 ? "v 42 00 0100" : "v 62 00 0100").data;
        // Puts the listed registers together lowest byte first. For example, bytes 02 00 00 00 at
        // 0x28..0x2B give 2 link losses. The CRC count's four bytes are spread over 0x13, 0x5F,
        // 0x63 and 0x67.
        const auto little32 = [&status](std::initializer_list<unsigned> regs) {
            std::uint32_t value = 0;
            unsigned shift = 0;
            for (unsigned reg : regs) {
                value |= std::uint32_t(status.at(reg)) << shift;
                shift += 8;
            }
            return value;
        };
        return std::pair { little32({ 0x28, 0x29, 0x2A, 0x2B }),
            little32({ 0x13, 0x5F, 0x63, 0x67 }) };
    };
    // 119 ticks stop one second before the first drop at 120.
    runFor(*board, 119);
    const auto [nearLossesBefore, nearCrcBefore] = counts(0x42);
    const auto farBefore = counts(0x62);
    // Nine more ticks reach second 128. Eight of them, seconds 120 to 127, fall inside the drop.
    runFor(*board, 9);
    const auto [nearLossesAfter, nearCrcAfter] = counts(0x42);
    EXPECT_EQ(nearLossesAfter, nearLossesBefore + 8) << "one a second for the 8 s it was down";
    EXPECT_GE(nearCrcAfter, nearCrcBefore + 8);
    EXPECT_EQ(counts(0x62), farBefore) << "the far side kept its link";
    // A hundred more ticks end at second 228, before the next drop at 240, so neither count may
    // move.
    runFor(*board, 100);
    EXPECT_EQ(counts(0x42), std::pair(nearLossesAfter, nearCrcAfter)) << "still once it is back";
}

// The shipped scenarios keep the promises of their descriptions.
struct ShippedMoment
{
    const char* file;
    unsigned seconds;
    double nearRxDbm;
    double nearTemperatureC;
    int nearLink;
};

void PrintTo(const ShippedMoment& m, std::ostream* os)
{
    *os << m.file << " at " << m.seconds << " s";
}

class ShippedTimeline : public testing::TestWithParam<ShippedMoment>
{
};

// Loads the scenario files the simulator ships from the build's scenario folder. The near readings
// are checked at the given second, and the far Rx must stay at its default.
TEST_P(ShippedTimeline, ShowsWhatItsDescriptionPromises)
{
    const ShippedMoment& expected = GetParam();
    const auto board = boardOf(
        Scenario::fromFile(std::string(VAREN_UNITSIM_SCENARIO_DIR) + "/" + expected.file));
    runFor(*board, expected.seconds);
    const SfpPages nearSfp = readSfp(*board, 0x38);
    expectPower(rxDbm(nearSfp), expected.nearRxDbm, "near Rx");
    EXPECT_NEAR(temperatureC(nearSfp), expected.nearTemperatureC, kTemperatureTolerance);
    EXPECT_EQ(linkByte(*board, 0x42), expected.nearLink);
    EXPECT_NEAR(rxDbm(readSfp(*board, 0x58)), kFarRx, kPowerTolerance) << "the far side stays";
}

constexpr unsigned kHour = 3600;

// 2 h 20 min at 4 dB/hour is 9.33 dB below -8.7, giving -18.03. Four hours would be 16 dB down,
// but the floor holds it at -22. The temperature-cycle file starts at 55 and reads 22 degrees
// above that at 6 h and 22 below it at 18 h.
INSTANTIATE_TEST_SUITE_P(Files, ShippedTimeline,
    testing::Values(ShippedMoment { "qmr-dirty-connector.json", 0, kNearRx, 35, kLinkUp },
        // Past the -18 dBm low warning 2 h 20 min in, and at its -22 dBm floor after 4 h.
        ShippedMoment { "qmr-dirty-connector.json", 2 * kHour + 20 * 60, -18.03, 35, kLinkUp },
        ShippedMoment { "qmr-dirty-connector.json", 4 * kHour, -22, 35, kLinkUp },
        ShippedMoment { "qmr-bent-fibre.json", 179, kNearRx, 35, kLinkUp },
        ShippedMoment { "qmr-bent-fibre.json", 190, kNearRx - 10, 35, kLinkUp },
        ShippedMoment { "qmr-bent-fibre.json", 200, kNearRx, 35, kLinkUp },
        ShippedMoment { "qmr-temperature-cycle.json", 0, kNearRx, 55, kLinkUp },
        ShippedMoment { "qmr-temperature-cycle.json", 6 * kHour, kNearRx, 77, kLinkUp },
        ShippedMoment { "qmr-temperature-cycle.json", 18 * kHour, kNearRx, 33, kLinkUp },
        ShippedMoment { "qmr-intermittent-link.json", 119, kNearRx, 35, kLinkUp },
        ShippedMoment { "qmr-intermittent-link.json", 120, kNearRx, 35, 0x00 },
        ShippedMoment { "qmr-intermittent-link.json", 128, kNearRx, 35, kLinkUp }));

// "near.rxDbm=-8.712 far.link=up ..." as name and value.
std::map<std::string, std::string> pairsOf(const std::string& report)
{
    std::map<std::string, std::string> pairs;
    std::istringstream words(report);
    for (std::string word; words >> word;) {
        const std::size_t equals = word.find('=');
        EXPECT_NE(equals, std::string::npos) << word;
        pairs[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return pairs;
}

// The values log reports, on each read of a diagnostics page, exactly what a host decodes from
// the pages at that moment, in either calibration.
TEST(QmrTimeline, ValuesReportShowsWhatTheHostReads)
{
    // Both calibrations must report the same decoded values. That shows the report follows the
    // calibration the pages hold, not the raw counts.
    for (const char* calibration : { "internal", "external" }) {
        SCOPED_TRACE(calibration);
        const auto board = boardFromJson(std::string(R"({"sfp": {"near": {"calibration": ")")
            + calibration + R"("}, "far": {"calibration": ")" + calibration + R"("}},
            "overTime": {"near": {"rxFall": {"dbPerHour": 4}}}})");
        std::vector<std::pair<unsigned, std::string>> reports;
        // Records each read that reports, with the page it came from, in the order the reads
        // happened.
        board->setReadObserver([&reports](unsigned page, const std::string& values) {
            reports.emplace_back(page, values);
        });
        runFor(*board, 1800);
        // Neither the FPGA0 page nor the A0 page 0x38 may report; only the A2 pages 0x39 and 0x59
        // do.
        EXPECT_TRUE(run(*board, "v 42 00 0100").ok);
        EXPECT_TRUE(run(*board, "v 38 00 0100").ok);
        EXPECT_TRUE(reports.empty()) << "only the diagnostics pages report";
        // Each readSfp reads its transceiver's A2 page, so these two calls produce the first two
        // reports: near 0x39, then far 0x59.
        const SfpPages nearSfp = readSfp(*board, 0x38);
        const SfpPages farSfp = readSfp(*board, 0x58);
        EXPECT_TRUE(run(*board, "v 59 68 02").ok) << "a partial read reports too";
        ASSERT_EQ(reports.size(), 3u);
        EXPECT_EQ(reports[0].first, 0x39u);
        EXPECT_EQ(reports[1].first, 0x59u);
        EXPECT_EQ(reports[2].first, 0x59u);
        auto values = pairsOf(reports[0].second);
        // The report prints the decimals shown in "-8.712", so it should match the decoded page to
        // within half its last digit. Temperature is printed to one decimal fewer, hence 0.005.
        EXPECT_NEAR(std::stod(values["near.rxDbm"]), rxDbm(nearSfp), 0.0005);
        // 1800 ticks of a 4 dB/hour fall: 2 dB under the start.
        EXPECT_NEAR(std::stod(values["near.rxDbm"]), kNearRx - 2, kPowerTolerance);
        EXPECT_NEAR(std::stod(values["far.rxDbm"]), rxDbm(farSfp), 0.0005);
        EXPECT_NEAR(std::stod(values["near.txDbm"]), txDbm(nearSfp), 0.0005);
        EXPECT_NEAR(std::stod(values["far.temperatureC"]), temperatureC(farSfp), 0.005);
        EXPECT_EQ(values["near.link"], "up");
        EXPECT_EQ(values["far.link"], "up");
        // Only the presence of the counters is checked; their values depend on the model's own
        // counting.
        EXPECT_EQ(values.count("near.linkLosses"), 1u);
        EXPECT_EQ(values.count("far.crcErrors"), 1u);
    }
}

TEST(QmrTimeline, ValuesReportLeavesOutWhatDoesNotAnswer)
{
    // There is no far transceiver and no far FPGA0 page, so the report can have no far values.
    // With nothing sending, the near receiver reads -inf.
    const auto board = boardFromJson(R"({"sfp": {"far": {"present": false}},
        "pages": {"absent": ["0x62"]}, "link": {"near": "noLight"}})");
    std::string report;
    board->setReadObserver([&report](unsigned, const std::string& values) { report = values; });
    // A 10-byte read from 0x60 of the near A2 page is enough to make the report.
    EXPECT_TRUE(run(*board, "v 39 60 0A").ok);
    const auto values = pairsOf(report);
    EXPECT_EQ(values.at("near.rxDbm"), "-inf") << "nothing sends to the near side";
    EXPECT_EQ(values.at("near.link"), "noLight");
    EXPECT_EQ(values.count("far.rxDbm"), 0u);
    EXPECT_EQ(values.count("far.link"), 0u);
}

} // namespace
