// The real varen-unitsim binary on a real pseudo-terminal, driven through its COM link as the
// application drives a unit. Every test gets its own port folder and COM number.
#include "hostport.h"
#include "simulatorprocess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace unitsim::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The prompt that ends each answer unless a case names another.
const std::string kK57Prompt = "ModelK57>";

// The expected answer as sent back: the echoed command, status line, data line and prompt, each
// after a CRLF. For example, answer("z", false, "") is "z\r\nCOMMAND FAILED\r\n\r\nModelK57>".
std::string answer(const std::string& command, bool ok, const std::string& data,
    const std::string& prompt = kK57Prompt)
{
    return command + "\r\n" + (ok ? "COMMAND SUCCESSFUL" : "COMMAND FAILED") + "\r\n" + data
        + "\r\n" + prompt;
}

// One simulator per test, on a COM number and in a port folder no other test uses.
// Thread: the test's thread. Owner: GoogleTest.
class Simulator : public testing::Test
{
protected:
    // The port folder is VAREN_PORT_DIR plus the suite and test name, cleared first so that an
    // earlier run's link or state file cannot leak in. The ASSERT ends the test if the variable is
    // unset or empty.
    void SetUp() override
    {
        const char* root = std::getenv("VAREN_PORT_DIR");
        ASSERT_TRUE(root && *root) << "VAREN_PORT_DIR is not set";
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        directory = fs::path(root) / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(directory);
        // The static counter starts at 101 and rises once per test, so no two tests in one process
        // share a COM number.
        com = nextCom++;
        link = directory / ("COM" + std::to_string(com));
    }

    // Starts a simulator for this test's port and waits until its port exists.
    void start(std::vector<std::string> arguments)
    {
        arguments.insert(
            arguments.end(), { "--com", std::to_string(com), "--port-dir", directory.string() });
        simulator = std::make_unique<SimulatorProcess>(arguments);
        readyLine = simulator->readLine();
        ASSERT_EQ(readyLine.rfind("ready COM" + std::to_string(com) + " ", 0), 0u) << readyLine;
        ASSERT_TRUE(fs::is_symlink(link));
    }

    // Each call opens another HostPort on the link path.
    std::unique_ptr<HostPort> openPort() { return std::make_unique<HostPort>(link.string()); }

    // Sends a command with the host's line end and returns the answer up to `ending`.
    static std::string exchange(
        HostPort& port, const std::string& command, const std::string& ending = kK57Prompt)
    {
        // Other boards pass their own prompt as the ending, since K68 answers end in "diag_mf00>"
        // or "ModelK68_BNK>".
        port.send(command + "\r\n");
        return port.receiveUntil(ending);
    }

    static inline unsigned nextCom = 101;
    fs::path directory;
    fs::path link;
    unsigned com = 0;
    std::unique_ptr<SimulatorProcess> simulator;
    std::string readyLine;
};

TEST_F(Simulator, ReadyLineNamesTheLinkedTerminal)
{
    start({ "--board", "qmr" });
    // The ready line must end with the terminal the link points to.
    EXPECT_EQ(readyLine, "ready COM" + std::to_string(com) + " " + fs::read_symlink(link).string());
    struct stat folder
    {
    };
    // Only the permission bits are compared, so the folder must be 0700 with no group or other
    // access.
    ASSERT_EQ(stat(directory.c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "the port folder is private";
}

// A leftover link to a path that no longer exists must not stop the start, and the ready line then
// names the new terminal.
TEST_F(Simulator, ReplacesAStaleLink)
{
    fs::create_directories(directory);
    fs::create_symlink("/dev/null-gone", link);
    start({ "--board", "qmr" });
    EXPECT_EQ("ready COM" + std::to_string(com) + " " + fs::read_symlink(link).string(), readyLine);
}

struct Conversation
{
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> exchanges; // command, whole answer
};

void PrintTo(const Conversation& c, std::ostream* os)
{
    *os << c.name;
}

class SimulatorConversation : public Simulator, public testing::WithParamInterface<Conversation>
{
};

// The exchanges run in order on one port, so a case's later answers can depend on its earlier
// writes. The Qmr case relies on this: its write to 0x40 fails until 3C is written to 0x43:0x06.
TEST_P(SimulatorConversation, AnswersByteForByte)
{
    start(GetParam().arguments);
    const auto port = openPort();
    for (const auto& [command, expected] : GetParam().exchanges) {
        // The prompt is whatever follows the expected answer's last newline. Each exchange
        // therefore stops at its own prompt even when a board changes prompt mid-session, as K68
        // does.
        const std::string& prompt = expected.substr(expected.rfind('\n') + 1);
        EXPECT_EQ(exchange(*port, command, prompt), expected) << command;
    }
}

// Split and ReplyDelay must still match byte for byte. The command "z" fails on Qmr but succeeds
// with 01 on Xfp.
INSTANTIATE_TEST_SUITE_P(Boards, SimulatorConversation,
    testing::Values(
        Conversation { "Qmr", { "--board", "qmr" },
            { { "VAREN_DIAGNOSTICS_START", answer("VAREN_DIAGNOSTICS_START", true, "") },
                { "v 42 01 0003", answer("v 42 01 0003", true, "00 C2 00 ") },
                { "w 40 01 05 01", answer("w 40 01 05 01", false, "") },
                { "w 43 01 3C 06", answer("w 43 01 3C 06", true, "") },
                { "w 40 01 05 01", answer("w 40 01 05 01", true, "") },
                { "v 40 01 01", answer("v 40 01 01", true, "05 ") },
                { "z", answer("z", false, "") },
                { "v 3A 00 0100", answer("v 3A 00 0100", false, "") } } },
        Conversation { "K68", { "--board", "k68" },
            { { "v 42 14 0001", answer("v 42 14 0001", true, "00 ", "diag_mf00>") },
                { "mf00r 00 00 08 00 04",
                    answer("mf00r 00 00 08 00 04", true, "00 00 00 00 ", "diag_mf00>") },
                { "i", answer("i", false, "", "ModelK68_BNK>") } } },
        Conversation { "Qms2", { "--board", "qms2", "--baud", "9600" },
            { { "t", answer("t", true, "21 82 00 00 00 DB 00 FC 03 00 02 00 ") },
                { "u 77,01.", answer("u 77,01.", true, "") },
                { "v 57 20 04", answer("v 57 20 04", true, "4B 35 37 2D ") } } },
        Conversation {
            "Xfp", { "--board", "xfp", "--baud", "0" }, { { "z", answer("z", true, "01 ") } } },
        Conversation { "ScenarioFile",
            { "--scenario", VAREN_UNITSIM_SCENARIO_DIR "/qmr-no-far-unit.json" },
            { { "v 60 00 0100", answer("v 60 00 0100", false, "") },
                { "v 42 06 01", answer("v 42 06 01", true, "08 ") } } },
        Conversation { "Split", { "--board", "qmr", "--split" },
            { { "v 42 02 01", answer("v 42 02 01", true, "C2 ") },
                { "bad", answer("bad", false, "") } } },
        Conversation { "ReplyDelay", { "--board", "qmr", "--reply-delay", "50" },
            { { "v 42 05 01", answer("v 42 05 01", true, "13 ") } } }));

// A 256-byte read: each byte is two hex digits and a space, so the data line is 768 characters,
// followed by CRLF and the 9-character prompt after the head.
TEST_F(Simulator, LongAnswerArrivesWholeAtLineSpeed)
{
    start({ "--board", "qmr", "--baud", "57600" });
    const auto port = openPort();
    const std::string received = exchange(*port, "v 42 00 0100");
    const std::string head = "v 42 00 0100\r\nCOMMAND SUCCESSFUL\r\n";
    ASSERT_EQ(received.size(), head.size() + 256 * 3 + 2 + kK57Prompt.size());
    // The first three data bytes pin the start of the page and agree with the 0003 read at offset
    // 01 in the Qmr conversation.
    EXPECT_EQ(received.substr(head.size(), 9), "00 00 C2 ");
}

// Without a prompt the answer ends at the data line's CRLF, and no more bytes may arrive in the
// next 300ms.
TEST_F(Simulator, NoPromptEndsWithTheDataLine)
{
    start({ "--board", "qmr", "--no-prompt" });
    const auto port = openPort();
    port->send("v 42 02 01\r\n");
    EXPECT_EQ(port->receiveUntil("C2 \r\n"), "v 42 02 01\r\nCOMMAND SUCCESSFUL\r\nC2 \r\n");
    EXPECT_EQ(port->receiveFor(300ms), "");
}

// The unlock written through the first port reads back as 3C on three later opens. Closing the
// port therefore neither restarts the unit nor clears its registers.
TEST_F(Simulator, PortClosedAndReopenedKeepsTheSession)
{
    start({ "--board", "qmr" });
    {
        const auto port = openPort();
        EXPECT_EQ(exchange(*port, "w 43 01 3C 06"), answer("w 43 01 3C 06", true, ""));
    }
    for (int reopen = 0; reopen < 3; ++reopen) {
        const auto port = openPort();
        port->flush();
        EXPECT_EQ(exchange(*port, "v 43 06 01"), answer("v 43 06 01", true, "3C "))
            << "reopen " << reopen;
    }
}

// Settings written in one run are there in the next, as a unit's EEPROM keeps them; the first run
// is killed outright, so what the second finds was saved as the writes came in.
TEST_F(Simulator, StateFileKeepsTheSettingsAcrossRuns)
{
    // The state file lives in the test's port folder, which SetUp emptied.
    fs::create_directories(directory);
    const std::string state = (directory / "unit.state").string();
    start({ "--board", "qmr", "--state", state });
    {
        const auto port = openPort();
        for (const char* command : { "w 43 01 3C 06", "w 43 01 01 01", "w 40 01 05 19",
                 "w 43 01 02 82", "w 43 01 00 83", "w 43 01 01 83" })
            EXPECT_EQ(exchange(*port, command), answer(command, true, ""));
    }
    // SIGKILL cannot be caught, so no shutdown code runs; the second run can only find settings
    // that were saved as each write arrived.
    simulator->stop(SIGKILL);
    // The second start reuses this test's COM number and folder.
    start({ "--board", "qmr", "--state", state });
    const auto port = openPort();
    EXPECT_EQ(exchange(*port, "v 40 19 01"), answer("v 40 19 01", true, "05 "));
    EXPECT_EQ(exchange(*port, "v 60 01 01"), answer("v 60 01 01", true, "02 "));
    EXPECT_EQ(exchange(*port, "v 62 09 01"), answer("v 62 09 01", true, "01 "))
        << "the far FPGA shows the saved video direction";
    // 0x43:0x06 held the unlock value 3C in the first run.
    EXPECT_EQ(exchange(*port, "v 43 06 01"), answer("v 43 06 01", true, "00 "))
        << "locked again after the power cycle";
}

// The next exchange must return exactly the answer to v 42 02 01, so nothing produced by the
// overlong line may come before it.
TEST_F(Simulator, OverlongLineIsIgnored)
{
    start({ "--board", "qmr" });
    const auto port = openPort();
    port->send(std::string(10000, 'v') + "\r\n");
    EXPECT_EQ(exchange(*port, "v 42 02 01"), answer("v 42 02 01", true, "C2 "));
}

TEST_F(Simulator, SilentUnitNeverAnswers)
{
    // Neither the start command nor the read gets any bytes within 500ms, yet the process still
    // exits with 0 on SIGTERM.
    start({ "--board", "qmr", "--silent" });
    const auto port = openPort();
    port->send("VAREN_DIAGNOSTICS_START\r\nv 42 02 01\r\n");
    EXPECT_EQ(port->receiveFor(500ms), "");
    EXPECT_EQ(simulator->stop(SIGTERM), 0);
}

TEST_F(Simulator, GarbageNeverFramesAnAnswer)
{
    start({ "--board", "qmr", "--garbage" });
    const auto port = openPort();
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + SimulatorProcess::kPatience;
    // Commands are resent until 200 bytes arrive or patience runs out. The bytes must hold neither
    // a status word nor a prompt's '>'.
    while (received.size() < 200 && std::chrono::steady_clock::now() < deadline) {
        port->send("v 42 02 01\r\n");
        received += port->receiveFor(100ms);
    }
    EXPECT_GE(received.size(), 200u);
    EXPECT_EQ(received.find("COMMAND"), std::string::npos);
    EXPECT_EQ(received.find('>'), std::string::npos);
}

TEST_F(Simulator, DisconnectAfterPullsTheCable)
{
    // After its second command the simulator exits 0 on its own, removes its link and hangs up the
    // terminal.
    start({ "--board", "qmr", "--disconnect-after", "2" });
    const auto port = openPort();
    EXPECT_EQ(exchange(*port, "v 42 02 01"), answer("v 42 02 01", true, "C2 "));
    EXPECT_EQ(exchange(*port, "bad"), answer("bad", false, ""));
    EXPECT_EQ(simulator->waitForExit(), 0);
    // symlink_status looks at the link itself, so even a link left pointing at a gone terminal
    // would count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(port->hungUp());
}

// The data bytes of a whole answer, from its data line.
std::vector<unsigned> dataBytes(const std::string& answer)
{
    // Finds the success line and parses hex words up to the next CRLF; a failed answer gives an
    // empty vector. For "…SUCCESSFUL\r\n00 C2 00 \r\nModelK57>" it returns 0x00, 0xC2, 0x00.
    const std::size_t status = answer.find("COMMAND SUCCESSFUL\r\n");
    if (status == std::string::npos)
        return {};
    // 20 is the length of "COMMAND SUCCESSFUL\r\n".
    const std::size_t start = status + 20;
    std::istringstream line(answer.substr(start, answer.find("\r\n", start) - start));
    std::vector<unsigned> bytes;
    for (unsigned byte; line >> std::hex >> byte;)
        bytes.push_back(byte);
    return bytes;
}

// The received power of an internally calibrated transceiver's diagnostics page, as a host decodes
// it (A2 104-105 in 0.1 uW).
double rxDbm(const std::vector<unsigned>& a2)
{
    // Bytes 104 and 105 form a big-endian count of 0.1 uW. Multiplying by 0.0001 gives mW, and 10
    // log10 of that gives dBm: 05 45 is 1349, or 0.1349 mW, about -8.70 dBm. at() throws if the
    // page is shorter than 106 bytes.
    return 10 * std::log10((a2.at(104) << 8 | a2.at(105)) * 0.0001);
}

// "values <date> <time> clock=... near.rxDbm=-9.123 ..." split into its named values.
std::map<std::string, std::string> valuesOf(const std::string& line)
{
    // Words without '=' (the leading word, date and time) are skipped. A word splits at its first
    // '=', and a repeated name keeps its last value.
    std::map<std::string, std::string> values;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        const std::size_t equals = word.find('=');
        if (equals != std::string::npos)
            values[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return values;
}

// An hour of a dirty connector plays in a second at 3600 times real time: without the scale the
// fall would take hours and the test would run out of patience. Each read of the diagnostics page
// gets its values line, which shows what the host decoded.
TEST_F(Simulator, TimeScaleShowsAnHourOfFallWithinSeconds)
{
    start({ "--scenario", VAREN_UNITSIM_SCENARIO_DIR "/qmr-dirty-connector.json", "--time-scale",
        "3600", "--baud", "0", "--log-values" });
    const auto port = openPort();
    const std::regex stamp(
        R"(values \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} clock=[0-9.]+ page=0x39 .*)");
    const auto deadline = std::chrono::steady_clock::now() + SimulatorProcess::kPatience;
    double rx = 0;
    std::map<std::string, std::string> logged;
    do {
        const std::vector<unsigned> a2 = dataBytes(exchange(*port, "v 39 00 0100"));
        // A short or failed read ends the test, since rxDbm needs bytes 104 and 105.
        ASSERT_EQ(a2.size(), 256u);
        rx = rxDbm(a2);
        const std::string line = simulator->readLine();
        ASSERT_TRUE(std::regex_match(line, stamp)) << line;
        logged = valuesOf(line);
        EXPECT_NEAR(std::stod(logged["near.rxDbm"]), rx, 0.0005) << line;
        EXPECT_NEAR(std::stod(logged["far.rxDbm"]), -8.3, 0.05) << "the far side stays";
    } while (rx > -15 && std::chrono::steady_clock::now() < deadline);
    EXPECT_LE(rx, -15) << "6.3 dB fall in 1.6 hours of the unit's clock";
    EXPECT_GE(rx, -22.05) << "the fall stops at its floor";
    // logged holds the line of the last read, so its clock shows how far the unit's clock ran
    // before Rx reached -15 dBm.
    EXPECT_GE(std::stod(logged["clock"]), 5600) << "the log shows the unit's clock";
}

// A recording brought back from the field served as a unit, held at two moments of it: the link
// up with the first Rx power, then the link down with the weaker one (see data/qmr-session.txt).
TEST_F(Simulator, ServesARecordingHeldAtAMoment)
{
    struct Moment
    {
        const char* at;
        const char* link;
        const char* rx;
    };
    // Times without and with milliseconds are both accepted. Rx 05 45 decodes to about -8.70 dBm,
    // and 02 77 (631) to about -12.0 dBm.
    for (const Moment& moment : { Moment { "2026-12-13 11:40:05", "30 ", "05 45 " },
             Moment { "2026-12-13 11:40:30.000", "00 ", "02 77 " } }) {
        SCOPED_TRACE(moment.at);
        start({ "--from-recording", VAREN_UNITSIM_TEST_DATA_DIR "/qmr-session.txt", "--at",
            moment.at });
        const auto port = openPort();
        EXPECT_EQ(exchange(*port, "v 42 06 01"), answer("v 42 06 01", true, moment.link));
        EXPECT_EQ(exchange(*port, "v 39 68 02"), answer("v 39 68 02", true, moment.rx));
        EXPECT_EQ(exchange(*port, "v 38 00 0100"), answer("v 38 00 0100", false, ""))
            << "a page the recording never had";
        EXPECT_EQ(exchange(*port, "w 42 06 01 30"), answer("w 42 06 01 30", false, ""));
        // Each moment's process must exit 0 before the next start reuses the same COM number and
        // link.
        EXPECT_EQ(simulator->stop(SIGTERM), 0);
    }
}

// The recording plays by the unit's clock: at 60 times real time its minute passes in a second
// and the unit ends as the recording does (link up again after three link losses). The values
// log names the moment each read was served from, never going back. (Between the unit found
// again and the next record of the page, the page is unknown and its reads fail.)
TEST_F(Simulator, PlaysARecordingByTheUnitsClock)
{
    start({ "--from-recording", VAREN_UNITSIM_TEST_DATA_DIR "/qmr-session.txt", "--time-scale",
        "60", "--baud", "0", "--log-values" });
    const auto port = openPort();
    const auto deadline = std::chrono::steady_clock::now() + SimulatorProcess::kPatience;
    const std::regex logged(R"(values .* page=0x42 recordingMs=(\d+))");
    const auto served = [](const std::string& answer) {
        return answer.find("COMMAND SUCCESSFUL") != std::string::npos;
    };
    // previousMs carries across passes, so the ordering check spans every values line of the run.
    long long previousMs = 0;
    std::string link;
    std::string losses;
    do {
        losses = exchange(*port, "v 42 28 01");
        link = exchange(*port, "v 42 06 01");
        // Only served reads write a values line, so each pass reads one line per successful
        // answer, between zero and two.
        for (int read = 0; read < int(served(losses)) + int(served(link)); ++read) {
            const std::string line = simulator->readLine();
            std::smatch match;
            ASSERT_TRUE(std::regex_match(line, match, logged)) << line;
            const long long ms = std::stoll(match[1]);
            EXPECT_GE(ms, previousMs) << line;
            previousMs = ms;
        }
    } while (
        (link != answer("v 42 06 01", true, "30 ") || losses != answer("v 42 28 01", true, "03 "))
        && std::chrono::steady_clock::now() < deadline);
    // The loop ends either at both targets or at the deadline; these checks tell the two apart.
    EXPECT_EQ(losses, answer("v 42 28 01", true, "03 "));
    EXPECT_EQ(link, answer("v 42 06 01", true, "30 "));
}

class StopSignal : public Simulator, public testing::WithParamInterface<int>
{
};

// After an exchange through the link, a stop by each of SIGTERM, SIGINT and SIGHUP must exit with
// 0 and leave no link.
TEST_P(StopSignal, RemovesTheLink)
{
    start({ "--board", "k68" });
    {
        const auto port = openPort();
        exchange(*port, "v 42 14 0001", "diag_mf00>");
    }
    EXPECT_EQ(simulator->stop(GetParam()), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, testing::Values(SIGTERM, SIGINT, SIGHUP));

// A link put in place of the simulator's own while it runs must still point at its own target
// after the stop.
TEST_F(Simulator, LeavesALinkTakenOverByAnotherUnit)
{
    start({ "--board", "qmr" });
    fs::remove(link);
    fs::create_symlink("/dev/another-unit", link);
    EXPECT_EQ(simulator->stop(SIGTERM), 0);
    EXPECT_EQ(fs::read_symlink(link), "/dev/another-unit");
}

struct BadStart
{
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const BadStart& b, std::ostream* os)
{
    *os << b.name;
}

class SimulatorRefuses : public Simulator, public testing::WithParamInterface<BadStart>
{
};

TEST_P(SimulatorRefuses, WithExitCodeTwoAndNoPort)
{
    // The port options are appended by hand because start() would assert a ready line, which these
    // runs must never print. Instead the output ends empty, the exit code is 2 and no link is
    // left.
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.insert(
        arguments.end(), { "--com", std::to_string(com), "--port-dir", directory.string() });
    SimulatorProcess process(arguments);
    EXPECT_EQ(process.readLine(), "");
    EXPECT_EQ(process.waitForExit(), 2);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

// The cases cover an unknown or missing board, a board that contradicts the scenario or recording,
// missing input files, /dev/null as the state file, a zero time scale, a scenario given as a
// recording and a moment outside the recording.
INSTANTIATE_TEST_SUITE_P(Mistakes, SimulatorRefuses,
    testing::Values(BadStart { "UnknownBoard", { "--board", "qmx" } }, BadStart { "NoBoard", {} },
        BadStart { "BoardDiffersFromScenario",
            { "--board", "k68", "--scenario",
                VAREN_UNITSIM_SCENARIO_DIR "/qmr-no-far-unit.json" } },
        BadStart { "MissingScenario", { "--board", "qmr", "--scenario", "/nonexistent.json" } },
        BadStart { "NotAStateFile", { "--board", "qmr", "--state", "/dev/null" } },
        BadStart { "StoppedClock", { "--board", "qmr", "--time-scale", "0" } },
        BadStart { "MissingRecording", { "--from-recording", "/nonexistent.vdrec" } },
        BadStart { "ScenarioIsNoRecording",
            { "--from-recording", VAREN_UNITSIM_SCENARIO_DIR "/default-qmr.json" } },
        BadStart { "MomentOutsideTheRecording",
            { "--from-recording", VAREN_UNITSIM_TEST_DATA_DIR "/qmr-session.txt", "--at",
                "2026-12-13 12:00:00" } },
        BadStart { "BoardDiffersFromRecording",
            { "--board", "qms2", "--from-recording",
                VAREN_UNITSIM_TEST_DATA_DIR "/qmr-session.txt" } }));

} // namespace
