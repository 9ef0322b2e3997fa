// Scenario files: the format, its mistakes, and the scenarios shipped with the simulator.
#include "boardscript.h"
#include "scenario.h"
#include "sfpdecoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>

namespace {

using namespace unitsim;
using namespace unitsim::test;
using Bytes = BoardModel::Bytes;

// The name "test.json" is the prefix that every parse error starts with, which
// IsReportedWithItsPlace checks.
Scenario parse(const std::string& json)
{
    std::istringstream stream(json);
    return Scenario::fromJson(stream, "test.json");
}

std::string scenarioFile(const char* name)
{
    return std::string(VAREN_UNITSIM_SCENARIO_DIR) + "/" + name;
}

TEST(Scenario, EverySectionIsApplied)
{
    // Pages and registers are given as hex strings or plain numbers: 66 is page 0x42 and 32 is
    // register 0x20. Bytes may be separated by spaces or commas. A reply of "" succeeds with no
    // data, while "FAILED" makes the command fail.
    const Scenario scenario = parse(R"({
        "board": "qmr",
        "description": "all of it",
        "pages": {"present": ["0x62", "0x3A"], "absent": ["0x60-0x63"]},
        "registers": [
            {"page": "0x42", "register": "0x10", "bytes": "01 02,03"},
            {"page": "0x41", "register": 32, "text": "K57-QMR"},
            {"page": 66, "register": "0xFF", "bytes": "EE"}
        ],
        "replies": {"z": "01 02 ", "i": "", "t": "FAILED"},
        "faults": {"silent": true, "garbage": false, "split": true, "noPrompt": true,
                   "refuseUnlock": true, "disconnectAfter": 3, "replyDelayMs": 250}
    })");
    EXPECT_EQ(scenario.board(), BoardKind::Qmr);
    EXPECT_EQ(scenario.description(), "all of it");
    const FaultOptions& faults = scenario.faults();
    EXPECT_TRUE(faults.silent);
    EXPECT_FALSE(faults.garbage);
    EXPECT_TRUE(faults.split);
    EXPECT_TRUE(faults.noPrompt);
    EXPECT_TRUE(faults.refuseUnlock);
    EXPECT_EQ(faults.disconnectAfter, 3u);
    EXPECT_EQ(faults.replyDelay, std::chrono::milliseconds(250));

    const auto board = makeBoard(BoardKind::Qmr, 1);
    scenario.applyTo(*board);
    // The absent range 0x60-0x63 covers four pages, but the present list puts 0x62 back.
    EXPECT_FALSE(run(*board, "v 60 00 01").ok);
    EXPECT_FALSE(run(*board, "v 61 00 01").ok);
    EXPECT_TRUE(run(*board, "v 62 00 01").ok) << "present wins over absent";
    EXPECT_FALSE(run(*board, "v 63 00 01").ok);
    EXPECT_TRUE(run(*board, "v 3A 00 01").ok);
    // The bytes around the override keep the model's own values (0x13 holds a CRC count).
    const auto untouched = makeBoard(BoardKind::Qmr, 1);
    // Reads 0x0F to 0x13. 0x0F reads 0x00, the three overridden bytes follow, and 0x13 is compared
    // with a fresh board because the model fills it itself.
    EXPECT_EQ(run(*board, "v 42 0F 05").data,
        (Bytes { 0x00, 0x01, 0x02, 0x03, run(*untouched, "v 42 13 01").data.at(0) }));
    const Bytes text = run(*board, "v 41 20 07").data;
    EXPECT_EQ(std::string(text.begin(), text.end()), "K57-QMR");
    EXPECT_EQ(run(*board, "v 42 FF 01").data, Bytes { 0xEE });
    EXPECT_EQ(run(*board, "z").data, (Bytes { 0x01, 0x02 }));
    const BoardModel::Reply identify = run(*board, "i");
    EXPECT_TRUE(identify.ok);
    EXPECT_TRUE(identify.data.empty());
    EXPECT_FALSE(run(*board, "t").ok);
}

TEST(Scenario, EmptyScenarioChangesNothing)
{
    // An empty object names no board and changes nothing; the QMS2's "i" reply keeps its 7 bytes.
    const Scenario scenario = parse("{}");
    EXPECT_FALSE(scenario.board());
    const auto board = makeBoard(BoardKind::Qms2, 1);
    scenario.applyTo(*board);
    EXPECT_EQ(run(*board, "i").data.size(), 7u);
}

struct Mistake
{
    const char* json;
    // Only part of the message is matched, so wording around the fragment can change without
    // breaking the cases.
    const char* message; // part of the error text
};

class ScenarioMistake : public testing::TestWithParam<Mistake>
{
};

TEST_P(ScenarioMistake, IsReportedWithItsPlace)
{
    try {
        parse(GetParam().json);
        FAIL() << "accepted " << GetParam().json;
    } catch (const Scenario::Error& error) {
        const std::string text = error.what();
        // rfind at position 0 tests that the text starts with the file name.
        EXPECT_EQ(text.rfind("test.json: ", 0), 0u) << text;
        EXPECT_NE(text.find(GetParam().message), std::string::npos) << text;
    }
}

// Messages start with the path of the faulty value, such as "pages.absent" or "registers[0]".
// These cases set the limits: pages go up to 127 and registers up to 255, and written bytes must
// fit within the 256-byte page, so two bytes at 0xFF fail and an empty list fails too. Each byte
// takes two hex digits, so "1" is refused. disconnectAfter starts at 1.
INSTANTIATE_TEST_SUITE_P(Format, ScenarioMistake,
    testing::Values(Mistake { "{", "line" }, Mistake { R"({"slots": []})", "unknown key 'slots'" },
        Mistake { R"({"board": "qmx"})", "board: 'qmx'" },
        Mistake { R"({"pages": {"gone": []}})", "pages: unknown key 'gone'" },
        Mistake { R"({"pages": {"absent": "0x60"}})", "pages.absent: must be a list" },
        Mistake { R"({"pages": {"absent": ["0x80"]}})", "'0x80' is above 127" },
        Mistake { R"({"pages": {"absent": ["0x61-0x60"]}})", "runs backwards" },
        Mistake { R"({"pages": {"absent": ["sixty"]}})", "'sixty' is not a number" },
        Mistake { R"({"pages": {"absent": ["0x"]}})", "'0x' is not a number" },
        Mistake { R"({"registers": {"page": "0x42"}})", "registers: must be a list" },
        Mistake { R"({"registers": [{"page": "0x42", "register": "0x01"}]})",
            "registers[0]: needs either" },
        Mistake {
            R"({"registers": [{"page": "0x42", "register": "1", "bytes": "01", "text": "a"}]})",
            "registers[0]: needs either" },
        Mistake {
            R"({"registers": [{"register": "0x01", "bytes": "01"}]})", "\"page\" is missing" },
        Mistake {
            R"({"registers": [{"page": "0x42", "bytes": "01"}]})", "\"register\" is missing" },
        Mistake { R"({"registers": [{"page": "0x42", "register": "0x100", "bytes": "01"}]})",
            "is above 255" },
        Mistake { R"({"registers": [{"page": "0x42", "register": "0xFF", "bytes": "01 02"}]})",
            "must fit" },
        Mistake {
            R"({"registers": [{"page": "0x42", "register": "0", "bytes": ""}]})", "must fit" },
        Mistake { R"({"registers": [{"page": "0x42", "register": "0", "bytes": "1 2"}]})",
            "'1' is not a byte" },
        Mistake { R"({"registers": [{"page": "0x42", "register": "0", "bytes": "0G"}]})",
            "not a number" },
        Mistake { R"({"registers": [{"page": "0x42", "register": "0", "bytes": "01", "x": 1}]})",
            "registers[0]: unknown key 'x'" },
        Mistake { R"({"replies": {"u": "01"}})", "replies: unknown key 'u'" },
        Mistake { R"({"replies": {"z": "001"}})", "replies.z" },
        Mistake { R"({"faults": {"silent": "yes"}})", "faults.silent: must be true or false" },
        Mistake { R"({"faults": {"disconnectAfter": 0}})", "must be at least 1" },
        Mistake { R"({"faults": {"replyDelayMs": "-5"}})", "faults.replyDelayMs" },
        Mistake { R"({"faults": {"stall": true}})", "faults: unknown key 'stall'" }));

// Cards go only in MS1-MS4 and LS1-LS4: EX cards go only in MS and DX cards only in LS. Powers
// must lie between -40 and 10 dBm and supply between 0 and 6 V, and each limits entry takes
// exactly four values. An absent or empty transceiver takes no other setting. A link must be up,
// fault or noLight. A board named as anything but qmr rejects these sections while the file is
// still being parsed.
INSTANTIATE_TEST_SUITE_P(QmrSections, ScenarioMistake,
    testing::Values(Mistake { R"({"cards": {"middle": {}}})", "cards: unknown key 'middle'" },
        Mistake { R"({"cards": {"near": "EX"}})", "cards.near: must be an object" },
        Mistake { R"({"cards": {"near": {"MS5": "EX"}}})", "'MS5' is not a position" },
        Mistake { R"({"cards": {"near": {"HS1": "EX"}}})", "'HS1' is not a position" },
        Mistake { R"({"cards": {"near": {"MS1": "AX"}}})", "cards.near.MS1: 'AX' is not EX" },
        Mistake { R"({"cards": {"near": {"LS1": "EX"}}})", "a EX card does not fit LS1" },
        Mistake { R"({"cards": {"far": {"MS1": "DX"}}})", "a DX card does not fit MS1" },
        Mistake { R"({"cards": {"far": {"LS1": {"role": "remote"}}}})", "\"kind\" is missing" },
        Mistake { R"({"cards": {"far": {"LS1": {"kind": "DX", "role": "far"}}}})",
            "role 'far' is not console or remote" },
        Mistake {
            R"({"cards": {"far": {"LS1": {"kind": "DX", "slot": 1}}}})", "unknown key 'slot'" },
        Mistake {
            R"({"sfp": {"near": {"txDbm": -5, "power": 1}}})", "sfp.near: unknown key 'power'" },
        Mistake { R"({"sfp": {"near": {"calibration": "factory"}}})",
            "calibration 'factory' is not internal or external" },
        Mistake { R"({"sfp": {"near": {"txDbm": "loud"}}})", "sfp.near.txDbm: 'loud'" },
        Mistake { R"({"sfp": {"near": {"rxDbm": "-8.5dB"}}})", "sfp.near.rxDbm" },
        Mistake { R"({"sfp": {"near": {"txDbm": 20}}})", "not a power from -40 to 10 dBm" },
        Mistake { R"({"sfp": {"near": {"present": false, "txDbm": -5}}})",
            "an absent transceiver takes no other setting" },
        Mistake { R"({"sfp": {"near": {"present": "no"}}})", "must be true or false" },
        Mistake { R"({"sfp": {"far": {"receiving": false, "rxDbm": -9}}})", "contradict" },
        Mistake { R"({"sfp": {"near": {"empty": true, "supplyV": 3.3}}})",
            "an absent transceiver takes no other setting" },
        Mistake { R"({"sfp": {"near": {"supplyV": 9}}})",
            "sfp.near.supplyV: '9' is not a number from 0 to 6" },
        Mistake { R"({"sfp": {"near": {"biasMa": "much"}}})", "sfp.near.biasMa: 'much'" },
        Mistake { R"({"sfp": {"near": {"limits": {"supplyV": [3.6, 3.0, 3.5]}}}})",
            "sfp.near.limits.supplyV: takes four limits" },
        Mistake { R"({"sfp": {"near": {"limits": {"rxDbm": [0, -20, -1, -18, -30]}}}})",
            "sfp.near.limits.rxDbm: takes four limits" },
        Mistake { R"({"sfp": {"near": {"limits": {"humidity": [1, 2, 3, 4]}}}})",
            "sfp.near.limits: unknown key 'humidity'" },
        Mistake { R"({"sfp": {"near": {"limits": {"txDbm": [0, -50, -1, -9]}}}})",
            "'-50' is not a number from -40 to 10" },
        Mistake { R"({"sfp": {"near": {}, "near": {}}})", "'near' is given twice" },
        Mistake {
            R"({"link": {"near": "down"}})", "link.near: 'down' is not up, fault or noLight" },
        Mistake { R"({"board": "qms2", "link": {"near": "up"}})", "apply only to a qmr board" }));

// The changes over time, "overTime" (their good values are in qmrtimeline_test.cpp).
INSTANTIATE_TEST_SUITE_P(OverTime, ScenarioMistake,
    testing::Values(Mistake { R"({"overTime": {"middle": {}}})", "overTime: unknown key 'middle'" },
        Mistake { R"({"overTime": {"near": {}}})", "overTime.near: names nothing that changes" },
        Mistake {
            R"({"overTime": {"near": {"rxRise": {}}}})", "overTime.near: unknown key 'rxRise'" },
        Mistake {
            R"({"overTime": {"near": {"rxFall": 4}}})", "overTime.near.rxFall: must be an object" },
        Mistake { R"({"overTime": {"near": {"rxFall": {}}}})",
            "overTime.near.rxFall: \"dbPerHour\" is missing" },
        Mistake { R"({"overTime": {"near": {"rxFall": {"dbPerHour": 0}}}})",
            "overTime.near.rxFall.dbPerHour: '0' is not a number above 0 and at most 60" },
        Mistake { R"({"overTime": {"near": {"rxFall": {"dbPerHour": -2}}}})",
            "rxFall.dbPerHour: '-2' is not a number above 0" },
        Mistake { R"({"overTime": {"near": {"rxFall": {"dbPerHour": 61}}}})",
            "rxFall.dbPerHour: '61' is not a number above 0 and at most 60" },
        Mistake { R"({"overTime": {"near": {"rxFall": {"dbPerHour": "fast"}}}})",
            "rxFall.dbPerHour: 'fast'" },
        Mistake { R"({"overTime": {"near": {"rxFall": {"dbPerHour": 1, "floorDbm": -50}}}})",
            "overTime.near.rxFall.floorDbm: '-50' is not a power from -40 to 10 dBm" },
        Mistake { R"({"overTime": {"near": {"rxFall": {"dbPerHour": 1, "untilDbm": -20}}}})",
            "overTime.near.rxFall: unknown key 'untilDbm'" },
        Mistake {
            R"({"overTime": {"far": {"rxDips": {"depthDb": 0, "lengthS": 5, "everyS": 60}}}})",
            "overTime.far.rxDips.depthDb: '0' is not a number above 0 and at most 50" },
        Mistake {
            R"({"overTime": {"far": {"rxDips": {"depthDb": 3, "lengthS": 0, "everyS": 60}}}})",
            "overTime.far.rxDips.lengthS: '0' is not a whole number of seconds from 1 to 604800" },
        Mistake {
            R"({"overTime": {"far": {"rxDips": {"depthDb": 3, "lengthS": 2.5, "everyS": 60}}}})",
            "rxDips.lengthS: '2.5' is not a whole number of seconds" },
        Mistake {
            R"({"overTime": {"far": {"rxDips": {"depthDb": 3, "lengthS": 5, "everyS": 604801}}}})",
            "rxDips.everyS: '604801' is not a whole number of seconds from 2 to 604800" },
        Mistake { R"({"overTime": {"far": {"rxDips": {"depthDb": 3, "lengthS": 5}}}})",
            "overTime.far.rxDips: \"everyS\" is missing" },
        Mistake {
            R"({"overTime": {"far": {"rxDips": {"depthDb": 3, "lengthS": 60, "everyS": 60}}}})",
            "overTime.far.rxDips: \"lengthS\" must be shorter than \"everyS\"" },
        Mistake {
            R"({"overTime": {"near": {"temperatureCycle": {"amplitudeC": 10, "periodS": 1}}}})",
            "temperatureCycle.periodS: '1' is not a whole number of seconds from 2" },
        Mistake {
            R"({"overTime": {"near": {"temperatureCycle": {"amplitudeC": 91, "periodS": 60}}}})",
            "temperatureCycle.amplitudeC: '91' is not a number above 0 and at most 90" },
        Mistake { R"({"overTime": {"near": {"temperatureCycle": {"periodS": 60}}}})",
            "temperatureCycle: \"amplitudeC\" is missing" },
        Mistake { R"({"overTime": {"near": {"linkDrops": {"lengthS": 5, "everyS": 60,
            "state": "down"}}}})",
            "overTime.near.linkDrops.state: 'down' is not fault or noLight" },
        Mistake { R"({"overTime": {"near": {"linkDrops": {"lengthS": 5, "everyS": 4}}}})",
            "overTime.near.linkDrops: \"lengthS\" must be shorter than \"everyS\"" },
        Mistake { R"({"overTime": {"near": {"linkDrops": {"lengthS": 5, "everyS": 60, "on": 1}}}})",
            "overTime.near.linkDrops: unknown key 'on'" },
        Mistake { R"({"overTime": {"far": {}, "far": {}}})", "'far' is given twice" },
        Mistake { R"({"board": "xfp", "overTime": {"near": {"rxFall": {"dbPerHour": 1}}}})",
            "apply only to a qmr board" }));

// Without a "board" key the file parses, and the QMR-only section is refused only when it is
// applied to a QMS2.
TEST(Scenario, QmrSectionsNeedAQmrBoard)
{
    const Scenario scenario = parse(R"({"cards": {"near": {"MS1": "EX"}}})");
    EXPECT_THROW(scenario.applyTo(*makeBoard(BoardKind::Qms2, 1)), Scenario::Error);
}

// The near Rx is light sent by the far transmitter, so asking for it with the far transceiver
// absent fails when applied, not when parsed.
TEST(Scenario, ReceivedPowerNeedsASender)
{
    const Scenario scenario
        = parse(R"({"sfp": {"far": {"present": false}, "near": {"rxDbm": -9}}})");
    EXPECT_THROW(scenario.applyTo(*makeBoard(BoardKind::Qmr, 1)), Scenario::Error);
}

// Page 0x47 is near LS2 (0x46 + 2 - 1). The register entry replaces the DX part code (0x18) that
// the card section wrote there.
TEST(Scenario, RegistersOverrideTheSections)
{
    const Scenario scenario = parse(R"({
        "cards": {"near": {"LS2": {"kind": "DX", "role": "remote"}}},
        "link": {"near": "fault", "far": "noLight"},
        "registers": [{"page": "0x47", "register": "0x01", "bytes": "17"}]
    })");
    const auto board = makeBoard(BoardKind::Qmr, 1);
    scenario.applyTo(*board);
    EXPECT_EQ(run(*board, "v 47 01 01").data, Bytes { 0x17 });
    // For a DX a clear bit 0 in register 0x09 means remote, the opposite of the other cards (see
    // warningsOf).
    EXPECT_EQ(run(*board, "v 47 09 01").data, Bytes { 0x00 }) << "a DX set up as remote";
    // A "fault" link reads 0x00 and a "noLight" link reads 0x08.
    EXPECT_EQ(run(*board, "v 42 06 01").data, Bytes { 0x00 });
    EXPECT_EQ(run(*board, "v 62 06 01").data, Bytes { 0x08 });
}

TEST(Scenario, TransceiverEntryChangesOnlyWhatItNames)
{
    const Scenario scenario = parse(R"({"sfp": {"near": {"calibration": "external"},
        "far": {"txDbm": -3.0, "rxDbm": -7.25}}})");
    const auto board = makeBoard(BoardKind::Qmr, 1);
    scenario.applyTo(*board);
    const SfpPages nearSfp = readSfp(*board, 0x38);
    const SfpPages farSfp = readSfp(*board, 0x58);
    EXPECT_FALSE(internallyCalibrated(nearSfp));
    EXPECT_TRUE(internallyCalibrated(farSfp));
    EXPECT_NEAR(txDbm(nearSfp), -5.0, 0.01) << "the default transmitter";
    EXPECT_NEAR(txDbm(farSfp), -3.0, 0.01);
    EXPECT_NEAR(rxDbm(farSfp), -7.25, 0.01);
    // The default fibre loss is 3.9 dB (far Tx -4.8 gives near Rx -8.7), so a far Tx of -3.0
    // arrives at -6.9.
    EXPECT_NEAR(rxDbm(nearSfp), -3.0 - 3.9, 0.01) << "the default fibre loss, from the new sender";
}

TEST(Scenario, MissingFileIsReported)
{
    EXPECT_THROW(Scenario::fromFile(scenarioFile("no-such-scenario.json")), Scenario::Error);
}

TEST(Scenario, EveryShippedFileReads)
{
    std::size_t count = 0;
    // Each shipped .json must parse, describe itself, name a board and apply to a fresh board of
    // that kind. A throw is turned into a failure for that file, so the other files are still
    // checked.
    for (const auto& entry : std::filesystem::directory_iterator(VAREN_UNITSIM_SCENARIO_DIR)) {
        if (entry.path().extension() != ".json")
            continue;
        ++count;
        try {
            const Scenario scenario = Scenario::fromFile(entry.path().string());
            EXPECT_FALSE(scenario.description().empty()) << entry.path();
            ASSERT_TRUE(scenario.board()) << entry.path() << " names no board";
            scenario.applyTo(*makeBoard(*scenario.board(), 1));
        } catch (const std::exception& error) {
            ADD_FAILURE() << entry.path() << ": " << error.what();
        }
    }
    // At least five files must be found, so an empty or wrong scenario folder cannot pass
    // unnoticed.
    EXPECT_GE(count, 5u);
}

// Dereferences board(), so it only serves files that name their board.
std::unique_ptr<BoardModel> boardFrom(const char* file)
{
    const Scenario scenario = Scenario::fromFile(scenarioFile(file));
    auto board = makeBoard(*scenario.board(), 1);
    scenario.applyTo(*board);
    return board;
}

TEST(ShippedScenario, DefaultQmrIdentifiesBothMotherboards)
{
    const auto board = boardFrom("default-qmr.json");
    const Bytes nearSerial = run(*board, "v 41 00 09").data;
    const Bytes farSerial = run(*board, "v 61 00 09").data;
    EXPECT_EQ(std::string(nearSerial.begin(), nearSerial.end()), "VQ0001234");
    EXPECT_EQ(std::string(farSerial.begin(), farSerial.end()), "VQ0001235");
    EXPECT_TRUE(run(*board, "v 60 00 0100").ok);
}

TEST(ShippedScenario, NoFarUnitLeavesOnlyTheNearStack)
{
    const auto board = boardFrom("qmr-no-far-unit.json");
    // Every page from 0x58 to 0x71, the far transceiver and the far motherboard and card pages,
    // must fail.
    for (unsigned page = 0x58; page <= 0x71; ++page) {
        char command[16];
        std::snprintf(command, sizeof command, "v %02X 00 0100", page);
        EXPECT_FALSE(run(*board, command).ok) << command;
    }
    for (const char* near : { "v 38 00 0100", "v 40 00 0100", "v 46 00 0100", "v 51 00 0100" })
        EXPECT_TRUE(run(*board, near).ok) << near;
    const std::uint8_t link = run(*board, "v 42 06 01").data.at(0);
    EXPECT_TRUE(link & 0x08) << "optical link absent";
    EXPECT_FALSE(link & 0x10) << "optical link fault";
}

TEST(ShippedScenario, OldFirmwareTakesSettingsWithoutUnlock)
{
    const auto board = boardFrom("qmr-old-firmware.json");
    // The motherboard pages 0x40 and 0x60 take writes without an unlock, but a card page such as
    // 0x4B still refuses them.
    EXPECT_TRUE(run(*board, "w 40 01 05 01").ok);
    EXPECT_TRUE(run(*board, "w 60 01 05 01").ok);
    EXPECT_FALSE(run(*board, "w 4B 01 01 02").ok) << "the cards still lock";
}

// What the stack view and the page header make of a QMR scenario's registers.
constexpr double kNoAnswer = std::numeric_limits<double>::quiet_NaN();
// The dark value matches the one rxDbm gives; kNoAnswer is NaN and marks an absent far transceiver
// in farTx.
constexpr double kDark = -std::numeric_limits<double>::infinity();

struct QmrPicture
{
    const char* file;
    // Near MS1-MS4, near LS1-LS4, far MS1-MS4, far LS1-LS4: 0 none, 1 EX, 2 VDX, 3 DX; "-" for
    // a card page that does not answer.
    const char* stack;
    std::set<std::string> warnings; // element ids of the stack view's warnings
    int nearLink; // FPGA0 0x06, -1 when the page does not answer
    int farLink;
    double nearTx, nearRx, farTx, farRx; // dBm
    bool external; // both transceivers externally calibrated
    // Whether the "z" command succeeds.
    bool answersZ;
};

void PrintTo(const QmrPicture& p, std::ostream* os)
{
    *os << p.file;
}

// nullopt when the page does not answer, as opposed to a byte that reads 0.
std::optional<std::uint8_t> byteAt(BoardModel& board, unsigned page, unsigned reg)
{
    char command[16];
    std::snprintf(command, sizeof command, "v %02X %02X 01", page, reg);
    const BoardModel::Reply reply = run(board, command);
    if (!reply.ok)
        return std::nullopt;
    return reply.data.at(0);
}

// MS positions sit two pages apart from 0x4A, LS positions one apart from 0x46, and the far side
// adds 0x20. For example, near MS2 is 0x4C, near LS4 is 0x49 and far MS1 is 0x6A.
unsigned cardPage(bool far, bool lowSpeed, unsigned position)
{
    return (far ? 0x20 : 0) + (lowSpeed ? 0x46 + position - 1 : 0x4A + 2 * (position - 1));
}

// Register 0x01 holds the card's part code. On LS, 0x18 means DX; on MS, 0x16 means EX and 0x17
// VDX. Any other code reads as no card, and a page that does not answer reads as '-'.
char cardCharacter(BoardModel& board, bool far, bool lowSpeed, unsigned position)
{
    const auto part = byteAt(board, cardPage(far, lowSpeed, position), 0x01);
    if (!part)
        return '-';
    if (lowSpeed)
        return *part == 0x18 ? '3' : '0';
    return *part == 0x16 ? '1' : *part == 0x17 ? '2' : '0';
}

// The 16 characters follow the order of QmrPicture::stack: near MS, near LS, far MS, far LS,
// positions 1 to 4 in each.
std::string stackOf(BoardModel& board)
{
    std::string stack;
    for (bool far : { false, true })
        for (bool lowSpeed : { false, true })
            for (unsigned position = 1; position <= 4; ++position)
                stack += cardCharacter(board, far, lowSpeed, position);
    return stack;
}

// Cards set up for the wrong end, DX positions set up for AX, and positions that differ.
std::set<std::string> warningsOf(BoardModel& board, const std::string& stack)
{
    std::set<std::string> warnings;
    for (bool far : { false, true }) {
        const std::string side = far ? "remote" : "local";
        // Bit 0 of motherboard register 0x01 marks a remote unit. The near unit must have it clear
        // and the far unit set; a page that does not answer raises no warning.
        const auto motherboard = byteAt(board, far ? 0x60 : 0x40, 0x01);
        if (motherboard && bool(*motherboard & 0x01) != far)
            warnings.insert(side + "QMRCFGmsg");
        // The LS types are a bitmask on the near motherboard page for both sides, 0x0E for near
        // and 0x0F for far, with bit n-1 for LSn. It is dereferenced only once a card is found at
        // an LS position.
        const auto lsTypes = byteAt(board, 0x40, far ? 0x0F : 0x0E);
        for (bool lowSpeed : { false, true }) {
            for (unsigned n = 1; n <= 4; ++n) {
                const char card = stack[(far ? 8 : 0) + (lowSpeed ? 4 : 0) + n - 1];
                if (card == '0' || card == '-')
                    continue;
                const std::string position = (lowSpeed ? "LS" : "MS") + std::to_string(n);
                const bool setBit = *byteAt(board, cardPage(far, lowSpeed, n), 0x09) & 0x01;
                // A DX reads bit 0 the other way round, so a clear bit means remote.
                const bool remote = card == '3' ? !setBit : setBit;
                if (remote != far)
                    warnings.insert(side + position + "CFGmsg");
                // A DX whose position is not marked in the LS-type mask is set up for AX.
                if (card == '3' && !(*lsTypes & (1u << (n - 1))))
                    warnings.insert(side + position + "AXmsg");
            }
        }
    }
    // Compares each near position with the same far one, skipping far positions that do not
    // answer. For example, "0100300000000000" gives MS2msg (i = 1) and LS1msg (i = 4).
    for (unsigned i = 0; i < 8; ++i) {
        if (stack[i] != stack[i + 8] && stack[i + 8] != '-')
            warnings.insert((i < 4 ? "MS" : "LS") + std::to_string(i % 4 + 1) + "msg");
    }
    return warnings;
}

// These reads come before any tick, so the readings are held to 0.01 dB.
void expectPower(double actual, double expected, const char* what)
{
    if (std::isinf(expected))
        EXPECT_EQ(actual, expected) << what;
    else
        EXPECT_NEAR(actual, expected, 0.01) << what;
}

class ShippedQmrScenario : public testing::TestWithParam<QmrPicture>
{
};

TEST_P(ShippedQmrScenario, ShowsWhatItsDescriptionPromises)
{
    const QmrPicture& expected = GetParam();
    const auto board = boardFrom(expected.file);
    const std::string stack = stackOf(*board);
    EXPECT_EQ(stack, expected.stack);
    EXPECT_EQ(warningsOf(*board, stack), expected.warnings);
    // -1 stands for an FPGA0 page that does not answer.
    const auto linkByte = [&board](unsigned page) {
        const auto value = byteAt(*board, page, 0x06);
        return value ? int(*value) : -1;
    };
    EXPECT_EQ(linkByte(0x42), expected.nearLink);
    EXPECT_EQ(linkByte(0x62), expected.farLink);
    EXPECT_EQ(run(*board, "z").ok, expected.answersZ);

    const SfpPages nearSfp = readSfp(*board, 0x38);
    const SfpPages farSfp = readSfp(*board, 0x58);
    ASSERT_FALSE(nearSfp.a2.empty());
    EXPECT_EQ(internallyCalibrated(nearSfp), !expected.external);
    expectPower(txDbm(nearSfp), expected.nearTx, "near Tx");
    expectPower(rxDbm(nearSfp), expected.nearRx, "near Rx");
    // A NaN far Tx means the far transceiver must not answer at all, so its pages read empty and
    // the far checks are skipped.
    if (std::isnan(expected.farTx)) {
        EXPECT_TRUE(farSfp.a0.empty() && farSfp.a2.empty()) << "the far transceiver answers";
        return;
    }
    EXPECT_EQ(internallyCalibrated(farSfp), !expected.external);
    expectPower(txDbm(farSfp), expected.farTx, "far Tx");
    expectPower(rxDbm(farSfp), expected.farRx, "far Rx");
    // Each direction's loss is what the sending side transmits minus what the other side receives.
    for (const double loss : { txDbm(nearSfp) - rxDbm(farSfp), txDbm(farSfp) - rxDbm(nearSfp) })
        EXPECT_GT(loss, 0) << "light is lost on the fibre, never gained";
}

const std::set<std::string> kNoWarning;
// Near and far alike: EX in MS2 and DX in LS1.
constexpr const char* kMatched = "0100300001003000";

// In dx-as-ax both sides have DX in LS3, but only the near LS-type mask leaves LS3 out, so only
// localLS3AXmsg appears.
INSTANTIATE_TEST_SUITE_P(Files, ShippedQmrScenario,
    testing::Values(QmrPicture { "default-qmr.json", kMatched, kNoWarning, 0x30, 0x30, -5.0, -8.7,
                        -4.8, -8.3, false, false },
        QmrPicture { "qmr-matched-stacks.json", kMatched, kNoWarning, 0x30, 0x30, -5.0, -8.7, -4.8,
            -8.3, false, false },
        QmrPicture { "qmr-far-stack-empty.json", "0100300000000000", { "MS2msg", "LS1msg" }, 0x30,
            0x30, -5.0, -8.7, -4.8, -8.3, false, false },
        QmrPicture { "qmr-no-far-unit.json", "00000000--------", kNoWarning, 0x08, -1, -5.0, kDark,
            kNoAnswer, kNoAnswer, false, false },
        QmrPicture { "qmr-dx-as-ax.json", "0100303001003030", { "localLS3AXmsg" }, 0x30, 0x30, -5.0,
            -8.7, -4.8, -8.3, false, false },
        QmrPicture { "qmr-near-as-remote.json", kMatched, { "localQMRCFGmsg" }, 0x30, 0x30, -5.0,
            -8.7, -4.8, -8.3, false, false },
        QmrPicture { "qmr-far-receives-nothing.json", kMatched, kNoWarning, 0x30, 0x08, -5.0, -8.7,
            -4.8, kDark, false, false },
        QmrPicture { "qmr-link-fault.json", kMatched, kNoWarning, 0x00, 0x30, -5.0, -8.7, -4.8,
            -8.3, false, false },
        QmrPicture { "qmr-answers-z.json", kMatched, kNoWarning, 0x30, 0x30, -5.0, -8.7, -4.8, -8.3,
            false, true },
        QmrPicture { "qmr-external-calibration.json", kMatched, kNoWarning, 0x30, 0x30, -4.6, -8.9,
            -5.3, -8.1, true, false }));

// Near: temperature and supply between warning and alarm, bias beyond its alarm; far: its own
// tighter supply limits, and no light received.
TEST(ShippedScenario, SfpAlarmsSetReadingsAndOwnLimits)
{
    const auto board = boardFrom("qmr-sfp-alarms.json");
    // One tick comes before the reads. The second argument of the decoders is an A2 offset into
    // the SFF-8472 threshold table.
    board->tick();
    const SfpPages nearSfp = readSfp(*board, 0x38);
    const SfpPages farSfp = readSfp(*board, 0x58);
    // Temperature 77 lies between its 75-degree high warning (offset 4) and the alarm. Supply 3.53
    // V is above its 3.5 V warning (offset 12). Bias 64 mA is past its 60 mA alarm (offset 16).
    EXPECT_NEAR(temperatureC(nearSfp), 77, 0.3);
    EXPECT_NEAR(supplyV(nearSfp), 3.53, 0.005);
    EXPECT_NEAR(biasMa(nearSfp), 64, 0.35);
    EXPECT_NEAR(temperatureC(nearSfp, 4), 75, 0.01) << "near keeps the usual limits";
    EXPECT_NEAR(supplyV(nearSfp, 12), 3.5, 0.0001);
    EXPECT_NEAR(biasMa(nearSfp, 16), 60, 0.01);
    EXPECT_NEAR(supplyV(farSfp), 3.30, 0.005);
    // Offsets 8, 10, 12 and 14 hold the supply's high alarm, low alarm, high warning and low
    // warning.
    const double farSupplyLimits[] = { 3.4, 3.2, 3.35, 3.25 };
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_NEAR(supplyV(farSfp, 8 + 2 * k), farSupplyLimits[k], 0.0001) << "limit " << k;
    EXPECT_EQ(rxDbm(farSfp), kDark);
    EXPECT_GT(rxDbm(nearSfp), -10) << "the far transmitter still sends";
}

TEST(ShippedScenario, EmptyNearCageReadsZeros)
{
    const auto board = boardFrom("qmr-near-sfp-absent.json");
    board->tick();
    const SfpPages nearSfp = readSfp(*board, 0x38);
    // The empty cage still answers, with 256 zero bytes on each page.
    EXPECT_EQ(nearSfp.a0, Bytes(256, 0));
    EXPECT_EQ(nearSfp.a2, Bytes(256, 0));
    EXPECT_EQ(rxDbm(readSfp(*board, 0x58)), kDark) << "nothing reaches the far receiver";
    // With one transceiver gone, both links read 0x08.
    EXPECT_EQ(byteAt(*board, 0x42, 0x06), std::optional<std::uint8_t>(0x08));
    EXPECT_EQ(byteAt(*board, 0x62, 0x06), std::optional<std::uint8_t>(0x08));
}

TEST(ShippedScenario, AnswersZRepliesAsAnXfpDoes)
{
    const auto board = boardFrom("qmr-answers-z.json");
    EXPECT_EQ(run(*board, "z").data, Bytes { 0x01 });
}

TEST(ShippedScenario, DualChannelQms2HasItsSecondTransceiver)
{
    const auto board = boardFrom("qms2-dual-channel.json");
    EXPECT_TRUE(run(*board, "i").data.at(5) & 0x01) << "non-MSA mode";
    // Until "u 77,02." selects the second channel, page 0x58 does not answer.
    EXPECT_FALSE(run(*board, "v 58 00 0100").ok) << "behind the multiplexer";
    ASSERT_TRUE(run(*board, "u 77,02.").ok);
    EXPECT_EQ(run(*board, "v 58 00 01").data, Bytes { 0x82 }) << "a dual receiver";
    EXPECT_TRUE(run(*board, "v 59 00 0100").ok);
}

TEST(ShippedScenario, FlakyLineCarriesItsFaults)
{
    const FaultOptions faults = Scenario::fromFile(scenarioFile("flaky-line-qmr.json")).faults();
    EXPECT_TRUE(faults.split);
    EXPECT_TRUE(faults.noPrompt);
    EXPECT_EQ(faults.replyDelay, std::chrono::milliseconds(20));
    EXPECT_FALSE(faults.silent);
    // disconnectAfter tests false when the file sets no disconnect.
    EXPECT_FALSE(faults.disconnectAfter);
}

TEST(FaultOptions, CommandLineAddsToTheScenario)
{
    // Booleans set on either side end up set. disconnectAfter comes from the scenario because the
    // command line leaves it unset. The command line's 0 ms delay replaces the scenario's 20 ms.
    FaultOptions scenario;
    scenario.split = true;
    scenario.disconnectAfter = 4;
    scenario.replyDelay = std::chrono::milliseconds(20);
    FaultOptions commandLine;
    commandLine.noPrompt = true;
    commandLine.refuseUnlock = true;
    commandLine.replyDelay = std::chrono::milliseconds(0);
    const FaultOptions merged = scenario.mergedWith(commandLine);
    EXPECT_TRUE(merged.split);
    EXPECT_TRUE(merged.noPrompt);
    EXPECT_TRUE(merged.refuseUnlock);
    EXPECT_FALSE(merged.silent);
    EXPECT_EQ(merged.disconnectAfter, 4u);
    EXPECT_EQ(merged.replyDelay, std::chrono::milliseconds(0));
}

} // namespace
