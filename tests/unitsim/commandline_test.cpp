// The simulator's command line.
#include "commandline.h"

#include <gtest/gtest.h>

namespace {

using namespace unitsim;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// Every option is given at once, in both the "--name value" and "--name=value" forms, so each
// field must be set by its own option without one overriding another; --help was not given and
// stays false.
TEST(CommandLine, TakesEveryOption)
{
    const SimulatorOptions o = CommandLine::parse({ "--board", "k68", "--com=12", "--port-dir",
        "/tmp/p", "--scenario", "s.json", "--state", "unit.state", "--baud", "9600", "--seed=9",
        "--silent", "--garbage", "--split", "--no-prompt", "--refuse-unlock", "--disconnect-after",
        "3", "--reply-delay=40", "--silent-after", "4", "--silent-for=6", "--log-commands",
        "--time-scale", "2.5", "--log-values", "--refuse-every", "2" });
    EXPECT_EQ(o.board, BoardKind::K68);
    EXPECT_EQ(o.comNumber, 12u);
    EXPECT_EQ(o.portDirectory, "/tmp/p");
    EXPECT_EQ(o.scenarioFile, "s.json");
    EXPECT_EQ(o.stateFile, "unit.state");
    EXPECT_EQ(o.baud, 9600u);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_TRUE(o.faults.silent && o.faults.garbage && o.faults.split && o.faults.noPrompt);
    EXPECT_TRUE(o.faults.refuseUnlock);
    EXPECT_EQ(o.faults.refuseEvery, 2u);
    EXPECT_EQ(o.faults.disconnectAfter, 3u);
    // The two time options take different units: --reply-delay 40 must become 40 ms, while
    // --silent-for 6 must become 6 s.
    EXPECT_EQ(o.faults.replyDelay, 40ms);
    EXPECT_EQ(o.faults.silentAfter, 4u);
    EXPECT_EQ(o.faults.silentFor, 6s);
    EXPECT_TRUE(o.logCommands);
    EXPECT_EQ(o.timeScale, 2.5);
    EXPECT_TRUE(o.logValues);
    EXPECT_FALSE(o.help);
}

// Only --com is required here, so every other setting must come out at its default.
TEST(CommandLine, DefaultsAreAHealthyUnitAtFullSpeed)
{
    const SimulatorOptions o = CommandLine::parse({ "--com", "1" });
    // These fields compare false when their option is absent, so they stay unset instead of taking
    // a fallback value.
    EXPECT_FALSE(o.board);
    EXPECT_FALSE(o.portDirectory);
    EXPECT_FALSE(o.scenarioFile);
    EXPECT_FALSE(o.stateFile);
    EXPECT_EQ(o.baud, 115200u);
    EXPECT_FALSE(o.faults.silent || o.faults.garbage || o.faults.split || o.faults.noPrompt
        || o.faults.refuseUnlock);
    // Unset reads false here, which differs from an explicit 0: --disconnect-after rejects 0 in
    // the mistakes table below.
    EXPECT_FALSE(o.faults.disconnectAfter);
    EXPECT_FALSE(o.faults.silentAfter);
    EXPECT_FALSE(o.logCommands);
    EXPECT_FALSE(o.logValues);
    EXPECT_EQ(o.timeScale, 1.0) << "the unit's clock keeps real time";
    EXPECT_FALSE(o.faults.replyDelay);
}

// A baud of 0 is accepted and kept as 0; it does not fall back to the 115200 default.
TEST(CommandLine, BaudZeroMeansUnpaced)
{
    EXPECT_EQ(CommandLine::parse({ "--com", "1", "--baud", "0" }).baud, 0u);
}

// --help parses on its own, without the --com that every other command line needs.
TEST(CommandLine, HelpNeedsNothingElse)
{
    EXPECT_TRUE(CommandLine::parse({ "--help" }).help);
}

// The page tests ask for the map without a port to serve.
TEST(CommandLine, RegisterMapNeedsNoPort)
{
    // --print-register-map is also accepted without --com; the second parse checks that it
    // defaults to false.
    const SimulatorOptions o = CommandLine::parse({ "--print-register-map" });
    EXPECT_TRUE(o.printRegisterMap);
    EXPECT_FALSE(CommandLine::parse({ "--com", "1" }).printRegisterMap);
}

// A recorded unit instead of a model, from its start or held at a moment in record time form.
TEST(CommandLine, TakesARecordingAndItsMoment)
{
    // --from-recording sets recordingFile, and without --at there is no moment. The same command
    // line also carries --time-scale and --board.
    const SimulatorOptions playing = CommandLine::parse({ "--com", "1", "--from-recording",
        "field.vdrec", "--time-scale", "60", "--board", "qms2" });
    EXPECT_EQ(playing.recordingFile, "field.vdrec");
    EXPECT_FALSE(playing.recordingMomentMs);
    // held parses an --at moment and returns it in milliseconds, or 0 if there is none. Only
    // differences between two moments are compared, so the absolute value and the local zone do
    // not matter.
    const auto held = [](const char* at) {
        return CommandLine::parse({ "--com", "1", "--from-recording", "f", "--at", at })
            .recordingMomentMs.value_or(0);
    };
    // A ".250" fraction adds 250 ms to the whole-second moment. The second check crosses midnight
    // into the next day, where the gap from .999 to the next whole second must still be exactly 1
    // ms.
    EXPECT_EQ(held("2026-12-13 11:40:05.250") - held("2026-12-13 11:40:05"), 250);
    EXPECT_EQ(held("2026-12-14 00:00:00") - held("2026-12-13 23:59:59.999"), 1);
}

// A command line that must be rejected, with a piece of text its error message must contain.
struct Wrong
{
    Args args;
    const char* message;
};

class WrongCommandLine : public testing::TestWithParam<Wrong>
{
};

// parse must throw CommandLine::Error, and returning normally counts as a failure. The message is
// matched as a substring, so an entry can give just the part that tells the cases apart.
TEST_P(WrongCommandLine, IsExplained)
{
    try {
        CommandLine::parse(GetParam().args);
        FAIL() << "accepted";
    } catch (const CommandLine::Error& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
}

// Cases covered: a missing --com, or one that is zero, negative, has trailing text, is too large
// or has no value; unknown options, including a bare word; values given to flag-only options; time
// scales outside 0.001 to 3600 or not numeric, including nan; --at without --from-recording, or
// with a partial or impossible moment; and --from-recording combined with --scenario or --state.
INSTANTIATE_TEST_SUITE_P(Mistakes, WrongCommandLine,
    testing::Values(Wrong { {}, "--com is required" },
        Wrong { { "--board", "qmr" }, "--com is required" },
        Wrong { { "--com", "0" }, "--com needs a whole number" },
        Wrong { { "--com", "-3" }, "--com needs" }, Wrong { { "--com", "3x" }, "--com needs" },
        Wrong { { "--com", "99999999999" }, "--com needs" }, Wrong { { "--com" }, "needs a value" },
        Wrong { { "--com", "1", "--board", "qmx" }, "--board must be" },
        Wrong { { "--com", "1", "--bord", "qmr" }, "unknown option '--bord'" },
        Wrong { { "--com", "1", "qmr" }, "unknown option 'qmr'" },
        Wrong { { "--com", "1", "--silent=yes" }, "--silent takes no value" },
        Wrong { { "--com", "1", "--disconnect-after", "0" }, "--disconnect-after needs" },
        Wrong { { "--com", "1", "--reply-delay", "soon" }, "--reply-delay needs" },
        Wrong { { "--com", "1", "--baud", "" }, "--baud needs" },
        Wrong { { "--com", "1", "--time-scale", "0" },
            "--time-scale needs a number from 0.001 to 3600, not '0'" },
        Wrong { { "--com", "1", "--time-scale", "-60" }, "--time-scale needs" },
        Wrong { { "--com", "1", "--time-scale", "3601" }, "--time-scale needs" },
        Wrong { { "--com", "1", "--time-scale", "60x" }, "--time-scale needs" },
        Wrong { { "--com", "1", "--time-scale", "fast" }, "--time-scale needs" },
        Wrong { { "--com", "1", "--time-scale", "nan" }, "--time-scale needs" },
        Wrong { { "--com", "1", "--time-scale", "" }, "--time-scale needs" },
        Wrong { { "--com", "1", "--log-values=yes" }, "--log-values takes no value" },
        Wrong { { "--com", "1", "--at", "2026-12-13 11:40:05" }, "--at needs --from-recording" },
        Wrong { { "--com", "1", "--from-recording", "f", "--at", "11:40:05" },
            "--at needs a moment \"YYYY-MM-DD hh:mm:ss[.mmm]\" in local time, not '11:40:05'" },
        Wrong { { "--com", "1", "--from-recording", "f", "--at", "2026-02-30 11:40:05" },
            "--at needs a moment" },
        Wrong { { "--com", "1", "--from-recording", "f", "--scenario", "s.json" },
            "--from-recording and --scenario exclude each other" },
        Wrong { { "--com", "1", "--from-recording", "f", "--state", "unit.state" },
            "--from-recording and --state exclude each other" }));

} // namespace
