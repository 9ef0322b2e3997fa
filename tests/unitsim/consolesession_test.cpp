// The console as a byte stream: line assembly, answer framing, prompts and the faults that change
// what the unit says.
#include "boardfactory.h"
#include "consolesession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using namespace unitsim;
using namespace std::chrono_literals;

// Pairs a board from makeBoard with a ConsoleSession over it, so a test can feed raw console bytes
// and compare the text that comes back.
struct Session
{
    // The faults argument defaults to a value-initialised FaultOptions; the fault tests below set
    // one field of their own before building the session.
    explicit Session(BoardKind kind, FaultOptions faults = {})
        : board(makeBoard(kind, 1))
        , session(*board, faults, 1)
    {
    }

    // Passes the bytes to receive with the given time, or the clock's current time, and keeps only
    // each answer's text; a test that needs commandLength calls session.receive directly.
    std::vector<std::string> answers(
        std::string_view input, ConsoleSession::Clock::time_point at = ConsoleSession::Clock::now())
    {
        std::vector<std::string> texts;
        for (const ConsoleSession::Answer& answer : session.receive(input, at))
            texts.push_back(answer.text);
        return texts;
    }

    // Declared before session, so it is built first and *board already exists when session is
    // constructed, and it is destroyed only after session.
    std::unique_ptr<BoardModel> board;
    ConsoleSession session;
};

struct Framing
{
    const char* name;
    BoardKind board;
    const char* input;
    const char* answer;
};

// Names each instance in test output by its case name instead of a dump of its fields.
void PrintTo(const Framing& f, std::ostream* os)
{
    *os << f.name;
}

class AnswerFraming : public testing::TestWithParam<Framing>
{
};

// Every input holds one complete line, so exactly one answer is expected, matched byte for byte.
TEST_P(AnswerFraming, IsExact)
{
    Session s(GetParam().board);
    EXPECT_EQ(s.answers(GetParam().input), std::vector<std::string> { GetParam().answer });
}

// Each answer is the line as sent plus CRLF, a status line, a data line of two-digit uppercase hex
// bytes each followed by a space (empty on a failure or a write), then a prompt with no line end.
// The K68 prompt differs: diag_mf00> after success, ModelK68_BNK> after failure. The
// unknown-command echo keeps its double space and tab.
INSTANTIATE_TEST_SUITE_P(Boards, AnswerFraming,
    testing::Values(Framing { "K57Read", BoardKind::Qmr, "v 42 02 01\r\n",
                        "v 42 02 01\r\nCOMMAND SUCCESSFUL\r\nC2 \r\nModelK57>" },
        Framing { "UpperCaseDigits", BoardKind::Qmr, "v 42 A8 02\r\n",
            "v 42 A8 02\r\nCOMMAND SUCCESSFUL\r\nA0 A1 \r\nModelK57>" },
        Framing { "K57AbsentPage", BoardKind::Qmr, "v 3A 00 0100\r\n",
            "v 3A 00 0100\r\nCOMMAND FAILED\r\n\r\nModelK57>" },
        Framing { "K57Write", BoardKind::Qmr, "w 43 01 01 01\r\n",
            "w 43 01 01 01\r\nCOMMAND SUCCESSFUL\r\n\r\nModelK57>" },
        Framing { "K57Start", BoardKind::Qmr, "VAREN_DIAGNOSTICS_START\r\n",
            "VAREN_DIAGNOSTICS_START\r\nCOMMAND SUCCESSFUL\r\n\r\nModelK57>" },
        Framing { "UnknownCommandEchoedAsSent", BoardKind::Qmr, "v  42\tzz\r\n",
            "v  42\tzz\r\nCOMMAND FAILED\r\n\r\nModelK57>" },
        Framing {
            "XfpProbe", BoardKind::Xfp, "z\r\n", "z\r\nCOMMAND SUCCESSFUL\r\n01 \r\nModelK57>" },
        Framing { "Qms2Identify", BoardKind::Qms2, "i\r\n",
            "i\r\nCOMMAND SUCCESSFUL\r\n77 00 02 15 01 00 00 \r\nModelK57>" },
        Framing { "K68Success", BoardKind::K68, "v 42 14 0001\r\n",
            "v 42 14 0001\r\nCOMMAND SUCCESSFUL\r\n00 \r\ndiag_mf00>" },
        Framing { "K68ModuleRead", BoardKind::K68, "mf00r 00 00 08 00 02\r\n",
            "mf00r 00 00 08 00 02\r\nCOMMAND SUCCESSFUL\r\n00 00 \r\ndiag_mf00>" },
        Framing { "K68Failure", BoardKind::K68, "VAREN_DIAGNOSTICS_START\r\n",
            "VAREN_DIAGNOSTICS_START\r\nCOMMAND FAILED\r\n\r\nModelK68_BNK>" },
        Framing { "K68FailedRead", BoardKind::K68, "mf00r 00 00 78 00 100\r\n",
            "mf00r 00 00 78 00 100\r\nCOMMAND FAILED\r\n\r\nModelK68_BNK>" }));

TEST(ConsoleSession, WholePageIsThreeCharactersPerRegister)
{
    Session s(BoardKind::Qmr);
    const auto answers = s.answers("v 42 00 0100\r\n");
    ASSERT_EQ(answers.size(), 1u);
    const std::string head = "v 42 00 0100\r\nCOMMAND SUCCESSFUL\r\n";
    ASSERT_EQ(answers[0].compare(0, head.size(), head), 0);
    // Worked length: head, then 256 registers at three characters each (two hex digits and a
    // space, 768), then the data line's CRLF (2) and the prompt ModelK57> (9).
    EXPECT_EQ(answers[0].size(), head.size() + 256 * 3 + 2 + 9);
    // Register 02 reads C2 here, as in the single-register read of the framing cases.
    EXPECT_EQ(answers[0].substr(head.size(), 9), "00 00 C2 ");
}

struct LineEnds
{
    const char* input;
    std::size_t answers;
};

class LineEnding : public testing::TestWithParam<LineEnds>
{
};

// Whichever terminator ended the line, the echo is z followed by CRLF, so every answer is the same
// string.
TEST_P(LineEnding, EndsACommand)
{
    Session s(BoardKind::Xfp);
    const auto answers = s.answers(GetParam().input);
    ASSERT_EQ(answers.size(), GetParam().answers) << testing::PrintToString(GetParam().input);
    for (const std::string& answer : answers)
        EXPECT_EQ(answer, "z\r\nCOMMAND SUCCESSFUL\r\n01 \r\nModelK57>");
}

// CR, LF, CRLF and LF-CR each end exactly one command; a line with no terminator stays unanswered,
// and empty lines between terminators produce no answer.
INSTANTIATE_TEST_SUITE_P(Forms, LineEnding,
    testing::Values(LineEnds { "z\r\n", 1 }, LineEnds { "z\r", 1 }, LineEnds { "z\n", 1 },
        LineEnds { "z\n\r", 1 }, LineEnds { "z", 0 }, LineEnds { "\r\n\r\n\n\r", 0 },
        LineEnds { "z\r\n\r\nz\r\n", 2 }, LineEnds { "z\rz\nz\r\n", 3 }));

// Bytes accumulate across separate receive calls; nothing is answered until the CR, and the LF
// that follows yields no second answer.
TEST(ConsoleSession, AnswersWhenTheLineEndArrives)
{
    Session s(BoardKind::Qmr);
    for (char byte : std::string("v 42 02 01"))
        EXPECT_TRUE(s.answers(std::string(1, byte)).empty()) << "after " << byte;
    EXPECT_EQ(s.answers("\r").size(), 1u);
    EXPECT_EQ(s.answers("\n").size(), 0u) << "CR already ended the line";
}

// Three lines in one chunk give three answers in arrival order; the failing middle line does not
// disturb its neighbours, and register 05 reads 13.
TEST(ConsoleSession, AnswersInOrder)
{
    Session s(BoardKind::Qmr);
    const auto answers = s.answers("v 42 02 01\r\nbad\r\nv 42 05 01\r\n");
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_NE(answers[0].find("C2 "), std::string::npos);
    EXPECT_NE(answers[1].find("COMMAND FAILED"), std::string::npos);
    EXPECT_NE(answers[2].find("13 "), std::string::npos);
}

// commandLength counts the line and its single terminator: i plus CR is 2, and v 42 02 01 (10
// bytes) plus CR is 11. The two trailing bare CRs are empty lines and add no answers.
TEST(ConsoleSession, CountsTheCommandsBytesOnTheWire)
{
    Session s(BoardKind::Qmr);
    const auto answers = s.session.receive("i\rv 42 02 01\r\r\r");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].commandLength, 2u);
    EXPECT_EQ(answers[1].commandLength, 11u);
}

// A line may be as long as kMaxLineLength; one byte more and it is thrown away unanswered.
TEST(ConsoleSession, OverlongLineIsDiscardedUpToItsEnd)
{
    const std::size_t limit = ConsoleSession::kMaxLineLength;
    Session s(BoardKind::Xfp);
    // A line of exactly kMaxLineLength bytes plus CR still gets its one answer.
    EXPECT_EQ(s.answers(std::string(limit, 'q') + "\r").size(), 1u);
    // One byte over the limit, with no terminator, yields nothing, and the next 100000 bytes
    // continue that same discarded line.
    EXPECT_TRUE(s.answers(std::string(limit + 1, 'q')).empty());
    EXPECT_TRUE(s.answers(std::string(100000, 'z')).empty());
    // This line end closes the overlong line, so its z is dropped with the rest; only the next
    // line is answered.
    EXPECT_TRUE(s.answers("z\r\n").empty()) << "the tail of the long line";
    EXPECT_EQ(s.answers("z\r\n"),
        std::vector<std::string> { "z\r\nCOMMAND SUCCESSFUL\r\n01 \r\nModelK57>" });
}

// With noPrompt the answer stops after the data line's CRLF; on the K68, where z fails, the empty
// data line leaves a bare CRLF at the end.
TEST(ConsoleSession, NoPromptFaultEndsWithTheDataLine)
{
    FaultOptions faults;
    faults.noPrompt = true;
    Session k57(BoardKind::Qmr, faults), k68(BoardKind::K68, faults);
    EXPECT_EQ(k57.answers("v 42 02 01\r\n"),
        std::vector<std::string> { "v 42 02 01\r\nCOMMAND SUCCESSFUL\r\nC2 \r\n" });
    EXPECT_EQ(k68.answers("z\r\n"), std::vector<std::string> { "z\r\nCOMMAND FAILED\r\n\r\n" });
}

TEST(ConsoleSession, SilentFaultNeverAnswers)
{
    FaultOptions faults;
    faults.silent = true;
    Session s(BoardKind::Qmr, faults);
    // Reads, the start command and unknown commands alike get no answer, not even a failure.
    EXPECT_TRUE(s.answers("v 42 02 01\r\nVAREN_DIAGNOSTICS_START\r\nbad\r\n").empty());
}

// A power cycle: answers, silence for the set time whatever arrives, then answers again.
TEST(ConsoleSession, SilentAfterFaultAnswersAgainOnceTheSilenceIsOver)
{
    FaultOptions faults;
    faults.silentAfter = 2;
    faults.silentFor = std::chrono::seconds(5);
    Session s(BoardKind::Qmr, faults);
    // Times are passed as start plus an offset rather than read from the clock, so the steps do
    // not depend on how fast the test runs.
    const auto start = ConsoleSession::Clock::now();
    // Each step sends two commands. Both are answered at 0 ms, silence holds at 1000 and 4999 ms,
    // and at 5000 ms answers resume, so that boundary already answers; four seconds later the pair
    // is still answered.
    const struct
    {
        std::chrono::milliseconds at;
        std::size_t answers;
    } steps[] = { { 0ms, 2 }, { 1000ms, 0 }, { 4999ms, 0 }, { 5000ms, 2 }, { 9000ms, 2 } };
    for (const auto& step : steps) {
        EXPECT_EQ(s.answers("v 42 02 01\r\nv 42 02 01\r\n", start + step.at).size(), step.answers)
            << "at " << step.at.count() << " ms";
    }
}

// A console gone wrong refuses every Nth command, with no data, whatever the command.
TEST(ConsoleSession, RefuseEveryFaultRefusesEveryNthCommand)
{
    const std::string refused = "v 42 02 01\r\nCOMMAND FAILED\r\n\r\nModelK57>";
    // A fresh session per case counts commands from one: every 1 refuses all four, every 2 the
    // second and fourth, every 3 only the third.
    const struct
    {
        unsigned every;
        std::vector<bool> refused;
    } cases[] = { { 1, { true, true, true, true } }, { 2, { false, true, false, true } },
        { 3, { false, false, true, false } } };
    for (const auto& c : cases) {
        FaultOptions faults;
        faults.refuseEvery = c.every;
        Session s(BoardKind::Qmr, faults);
        std::vector<bool> answers;
        // at(0) throws if a command goes unanswered, turning a missing answer into a test failure
        // instead of a read past an empty vector.
        for (int i = 0; i < 4; ++i)
            answers.push_back(s.answers("v 42 02 01\r\n").at(0) == refused);
        EXPECT_EQ(answers, c.refused) << "every " << c.every;
    }
}

TEST(ConsoleSession, GarbageFaultNeverFramesAnAnswer)
{
    FaultOptions faults;
    faults.garbage = true;
    Session s(BoardKind::K68, faults);
    std::string all;
    for (int i = 0; i < 500; ++i) {
        const auto answers = s.answers("v 42 14 0001\r\n");
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].empty());
        all += answers[0];
    }
    // Across 500 answers none carries any framing text, not even a bare >.
    for (const char* framing : { "COMMAND", "Model", "diag_mf00>", ">" })
        EXPECT_EQ(all.find(framing), std::string::npos) << framing;
    // No uppercase letter anywhere, so not even the uppercase hex data of a real answer gets
    // through.
    EXPECT_EQ(
        std::count_if(all.begin(), all.end(), [](char c) { return c >= 'A' && c <= 'Z'; }), 0);
}

// Whatever arrives, the session keeps going and a good command afterwards is answered normally.
TEST(ConsoleSession, SurvivesRandomInput)
{
    // A fixed seed gives the same noise on every run: chunks of 1 to 600 bytes of any value, which
    // can hold line ends and so provoke answers.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> byte(0, 255), length(1, 600);
    for (BoardKind kind : { BoardKind::Qmr, BoardKind::Qms2, BoardKind::Xfp, BoardKind::K68 }) {
        Session s(kind);
        for (int round = 0; round < 300; ++round) {
            std::string noise(std::size_t(length(random)), '\0');
            for (char& c : noise)
                c = char(byte(random));
            // Any answer the noise provokes still has its echo followed by CRLF and a COMMAND
            // status line.
            for (const std::string& answer : s.answers(noise))
                EXPECT_NE(answer.find("\r\nCOMMAND "), std::string::npos);
        }
        // The first line end closes whatever the noise left open.
        const auto answers = s.answers("\rVAREN_DIAGNOSTICS_START\r\n");
        ASSERT_FALSE(answers.empty());
        // The leading CR may answer whatever noise line it closes, so only the last answer is
        // checked; it must start with this echo, with nothing of the noise carried into the line.
        EXPECT_EQ(answers.back().find("VAREN_DIAGNOSTICS_START\r\nCOMMAND "), 0u);
    }
}

} // namespace
