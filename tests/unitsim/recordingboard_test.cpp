// A recorded unit served by the simulator: the pages of the recording's fixtures at chosen
// moments, the QMS2 and XFP replies, the moment following the unit's clock, and the recordings it
// refuses.
#include "boardscript.h"
#include "recordingboard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

using namespace unitsim;
using namespace unitsim::test;
using namespace std::chrono_literals;
using Bytes = BoardModel::Bytes;

std::string fixture(const char* name)
{
    return std::string(VAREN_UNITSIM_TEST_DATA_DIR) + "/" + name;
}

std::int64_t moment(const char* text)
{
    const auto ms = RecordingBoard::momentOf(text);
    EXPECT_TRUE(ms) << text;
    return ms.value_or(0);
}

std::unique_ptr<RecordingBoard> heldAt(
    const char* file, const char* at, const SimulatedClock& clock, BoardKind kind = BoardKind::Qmr)
{
    return std::make_unique<RecordingBoard>(
        RecordingBoard::open(fixture(file)), kind, clock, moment(at));
}

// One command at one moment of qmr-session.txt, which holds: from 11:40:00 the near readings
// (A2 96-105 only, Rx 0x0545) and a whole FPGA0 page (link 0x30, 2 link losses), the far A2 page
// written as not cached; from 11:40:10 the link down (0x00, 3 losses) and from 11:40:10.5 a weaker
// Rx (0x0277); from 11:40:20 to 11:40:50 the unit lost, and found again with nothing read until
// 11:41:00, when the link is up again.
struct Served
{
    const char* at;
    const char* command;
    bool ok;
    Bytes data;
};

void PrintTo(const Served& s, std::ostream* os)
{
    *os << s.at << " " << s.command;
}

class RecordedQmr : public testing::TestWithParam<Served>
{
};

TEST_P(RecordedQmr, AnswersAsTheUnitDidThen)
{
    const SimulatedClock clock;
    const auto board = heldAt("qmr-session.txt", GetParam().at, clock);
    const BoardModel::Reply reply = run(*board, GetParam().command);
    EXPECT_EQ(reply.ok, GetParam().ok);
    EXPECT_EQ(reply.data, GetParam().data);
}

constexpr const char* kStart = "2026-12-13 11:40:00";
constexpr const char* kLinkDown = "2026-12-13 11:40:10.250";
constexpr const char* kWeaker = "2026-12-13 11:40:10.500";
constexpr const char* kLost = "2026-12-13 11:40:30.000";
constexpr const char* kFoundAgain = "2026-12-13 11:40:55.000";
constexpr const char* kEnd = "2026-12-13 11:41:00.100";

INSTANTIATE_TEST_SUITE_P(Moments, RecordedQmr,
    testing::Values(Served { kStart, "v 42 06 01", true, { 0x30 } },
        Served { kStart, "v 42 28 01", true, { 0x02 } },
        Served { kStart, "v 42 00 0100", true,
            [] {
                Bytes page(256, 0);
                page[0x02] = 0xC2;
                page[0x06] = 0x30;
                page[0x28] = 0x02;
                return page;
            }() },
        Served { kStart, "v 39 68 02", true, { 0x05, 0x45 } },
        Served { kStart, "v 39 60 0A", true,
            { 0x23, 0x00, 0x80, 0xE8, 0x29, 0x04, 0x0C, 0x5A, 0x05, 0x45 } },
        // Registers and pages the recording never had fail like an unreadable page.
        Served { kStart, "v 39 5F 02", false, {} }, Served { kStart, "v 39 00 0100", false, {} },
        Served { kStart, "v 59 00 01", false, {} }, Served { kStart, "v 38 00 01", false, {} },
        // A QMR answers neither "i", "t" nor "z", and a recorded unit takes no writes.
        Served { kStart, "i", false, {} }, Served { kStart, "z", false, {} },
        Served { kStart, "w 42 06 01 30", false, {} }, Served { kStart, "u 77,01.", false, {} },
        Served { kLinkDown, "v 42 06 01", true, { 0x00 } },
        Served { kLinkDown, "v 42 28 01", true, { 0x03 } },
        Served { kLinkDown, "v 39 68 02", true, { 0x05, 0x45 } },
        Served { kWeaker, "v 39 68 02", true, { 0x02, 0x77 } },
        // While the unit is lost its pages stay as they were; found again, it has to be read
        // again, as the screens' cache starts empty then.
        Served { kLost, "v 42 06 01", true, { 0x00 } },
        Served { kFoundAgain, "v 42 06 01", false, {} },
        Served { kFoundAgain, "v 39 68 02", false, {} },
        Served { kEnd, "v 42 06 01", true, { 0x30 } },
        Served { kEnd, "v 42 28 01", true, { 0x03 } }));

TEST(RecordingBoard, QmsRepliesComeFromTheirPseudoPages)
{
    const SimulatedClock clock;
    const auto board = heldAt("qms2-session.txt", "2026-12-13 09:00:01", clock, BoardKind::Qms2);
    EXPECT_EQ(run(*board, "i").data, (Bytes { 0x77, 0x00, 0x02, 0x0B, 0x00, 0x00, 0x04 }));
    EXPECT_EQ(run(*board, "t").data.size(), 12u);
    EXPECT_EQ(run(*board, "t").data.at(0), 0x21);
    EXPECT_TRUE(run(*board, "u 77,01.").ok);
    EXPECT_FALSE(run(*board, "u 70,01.").ok) << "no multiplexer there";
    const Bytes serial = run(*board, "v 57 00 0A").data;
    EXPECT_EQ(std::string(serial.begin(), serial.end()), "QS2-000001");
    EXPECT_FALSE(run(*board, "v 55 00 07").ok) << "a pseudo-page is no page";
    EXPECT_FALSE(run(*board, "z").ok);
}

TEST(RecordingBoard, XfpAnswersItsProbeAndItsRecordedIdentity)
{
    const SimulatedClock clock;
    const auto board = heldAt("xfp-session.txt", "2026-12-13 10:00:00", clock, BoardKind::Xfp);
    const BoardModel::Reply identity = run(*board, "i");
    ASSERT_EQ(identity.data.size(), 63u);
    EXPECT_EQ(identity.data.at(0), 0x2A);
    EXPECT_EQ(run(*board, "z").data, Bytes { 0x01 });
    EXPECT_FALSE(run(*board, "t").ok) << "the recording has no telemetry";
}

// From the recording's start by the unit's clock, and held at the end once it is there.
TEST(RecordingBoard, MomentFollowsTheUnitsClock)
{
    const SimulatedClock::Clock::time_point now = SimulatedClock::Clock::now();
    const auto reader = [] { return RecordingBoard::open(fixture("qmr-session.txt")); };
    const SimulatedClock fifteenSecondsIn(1, now - 15s);
    RecordingBoard playing(reader(), BoardKind::Qmr, fifteenSecondsIn, std::nullopt);
    const std::int64_t start = moment(kStart);
    EXPECT_GE(playing.momentNow(), start + 15000);
    EXPECT_LT(playing.momentNow(), start + 45000) << "a very slow machine aside";
    EXPECT_EQ(run(playing, "v 42 06 01").data, Bytes { 0x00 });

    const SimulatedClock tenMinutesIn(60, now - 10s);
    RecordingBoard ended(reader(), BoardKind::Qmr, tenMinutesIn, std::nullopt);
    EXPECT_EQ(ended.momentNow(), moment(kEnd));
    EXPECT_EQ(run(ended, "v 42 28 01").data, Bytes { 0x03 });
}

TEST(RecordingBoard, LogsTheMomentOfEveryRead)
{
    const SimulatedClock clock;
    const auto board = heldAt("qmr-session.txt", kWeaker, clock);
    std::vector<std::string> reports;
    board->setReadObserver(
        [&reports](unsigned, const std::string& values) { reports.push_back(values); });
    run(*board, "v 42 06 01");
    run(*board, "v 38 00 01");
    EXPECT_EQ(
        reports, std::vector<std::string> { "recordingMs=" + std::to_string(moment(kWeaker)) })
        << "a failed read hands nothing over";
}

TEST(RecordingBoard, BoardComesFromTheSessionRecord)
{
    EXPECT_EQ(RecordingBoard::recordedBoard(*RecordingBoard::open(fixture("qmr-session.txt"))),
        BoardKind::Qmr);
    EXPECT_EQ(RecordingBoard::recordedBoard(*RecordingBoard::open(fixture("qms2-session.txt"))),
        BoardKind::Qms2);
    EXPECT_EQ(RecordingBoard::recordedBoard(*RecordingBoard::open(fixture("xfp-session.txt"))),
        BoardKind::Xfp);
}

// A recording written by a test into its own folder.
std::string recordingFile(const std::string& name, const std::string& lines)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << lines;
    return path;
}

constexpr const char* kHeader
    = R"({"description":"header","datetime":"2026-12-13 08:00:00.000","state":[]})"
      "\r\n";

TEST(RecordingBoard, PlainLogNamesNoBoard)
{
    const auto reader = RecordingBoard::open(recordingFile("plain-log.txt", kHeader));
    EXPECT_FALSE(RecordingBoard::recordedBoard(*reader));
}

TEST(RecordingBoard, RefusesWhatItCannotServe)
{
    const SimulatedClock clock;
    const auto refused = [](const std::function<void()>& start, const char* message) {
        try {
            start();
            ADD_FAILURE() << "accepted; expected " << message;
        } catch (const RecordingBoard::Error& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    };
    refused([] { RecordingBoard::open(fixture("no-such-recording.txt")); }, "Cannot read");
    refused(
        [] { RecordingBoard::open(std::string(VAREN_UNITSIM_SCENARIO_DIR) + "/default-qmr.json"); },
        "is not a recording");
    refused(
        [] {
            RecordingBoard::recordedBoard(*RecordingBoard::open(recordingFile("k99.txt",
                std::string(kHeader)
                    + R"({"description":"session","datetime":"2026-12-13 08:00:00.001",)"
                      R"("state":[],"board":"K99-ABC","port":"COM1","unit":""})"
                      "\r\n")));
        },
        "the recorded board 'K99-ABC' is not a K57-QMR, K57-QMS2 or K57-XFP");
    refused([&clock] { heldAt("qmr-session.txt", "2026-12-13 11:39:59.999", clock); },
        "--at 2026-12-13 11:39:59.999 lies outside the recording, which runs from 2026-12-13 "
        "11:40:00.000 to 2026-12-13 11:41:00.100");
    refused([&clock] { heldAt("qmr-session.txt", "2026-12-13 11:41:01", clock); },
        "lies outside the recording");
    refused([&clock] { heldAt("qmr-session.txt", kStart, clock, BoardKind::K68); },
        "a K68 module cannot be served from a recording");
}

TEST(RecordingBoard, MomentsAreRecordTimes)
{
    EXPECT_EQ(moment("2026-12-13 11:40:05.250") - moment("2026-12-13 11:40:05"), 250);
    EXPECT_EQ(moment("2026-12-13 11:41:00") - moment("2026-12-13 11:40:00.000"), 60000);
    for (const char* wrong : { "2026-12-13T11:40:05", "2026-13-01 00:00:00", "yesterday", "",
             "2026-12-13 11:40", "2026-12-13 11:40:05.25" })
        EXPECT_FALSE(RecordingBoard::momentOf(wrong)) << wrong;
}

} // namespace
