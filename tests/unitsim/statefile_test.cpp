// The simulator's state file: a QMR's settings memories and card settings kept across runs, and
// nothing volatile (locks, triggers, the override generator) with them.
#include "boardscript.h"
#include "qmrboard.h"
#include "statefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace {

using namespace unitsim;
using test::run;
using Bytes = BoardModel::Bytes;

// Two uppercase hex digits, zero-padded: 5 gives "05" and 0xC5 gives "C5". setw is only a minimum,
// so values above 0xFF give more digits.
std::string hex(unsigned value)
{
    std::ostringstream text;
    text << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << value;
    return text.str();
}

// The unlock value as the console commands spell it, spliced into the lock-register writes below.
const std::string kUnlockValue = hex(QmrBoard::kWriteUnlockValue);

class StateFileTest : public testing::Test
{
protected:
    // Each test gets its own file under the test temp folder. Any file an earlier run left behind
    // is removed first, so a test that expects no file finds none.
    void SetUp() override
    {
        // Parameterised tests have a "/" in their names.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        path = testing::TempDir() + "unitsim-state-" + name + ".txt";
        std::remove(path.c_str());
    }
    void TearDown() override { std::remove(path.c_str()); }

    void write(const std::string& text) const { std::ofstream(path) << text; }
    std::string contents() const
    {
        std::ifstream in(path);
        // An absent file reads as an empty string.
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    std::string path;
};

// ASSERT_TRUE in a helper returns only from the helper. A refused command stops the rest of the
// list, but the test goes on to its checks; the command is streamed to name it.
void runAll(BoardModel& board, const std::vector<std::string>& commands)
{
    for (const std::string& command : commands)
        ASSERT_TRUE(run(board, command).ok) << command;
}

// A technician's session: motherboard settings both sides, a card setting behind each card lock,
// the override generator, and every lock left open.
const std::vector<std::string> kSession = {
    "w 43 01 " + kUnlockValue + " 06",
    "w 43 01 01 01",
    "w 40 01 13 01", // near remote, video input, equaliser boost
    "x 40 02 40 E8,03.",
    "w 40 01 84 08", // near advertises no 1000BASE-T
    "w 43 01 02 82",
    "w 43 01 00 83",
    "w 43 01 01 83", // far console, video input
    "w 4B 01 " + kUnlockValue + " 06",
    "w 4B 01 21 08",
    "w 46 01 " + kUnlockValue + " C5",
    "w 46 01 5A C6",
    "w 43 01 39 08",
    "w 43 01 01 10",
};

TEST_F(StateFileTest, SettingsSurviveAPowerCycle)
{
    QmrBoard before(1);
    runAll(before, kSession);
    StateFile(path).saveIfChanged(before);

    QmrBoard after(2);
    ASSERT_TRUE(StateFile(path).restore(after));
    // The stored settings, on the motherboard pages and behind the MS1 and LS1 locks, must read
    // the same on a board built with another argument.
    for (const auto& [page, reg] : { std::pair(0x40u, 0x01u), std::pair(0x40u, 0x40u),
             std::pair(0x40u, 0x41u), std::pair(0x40u, 0x08u), std::pair(0x60u, 0x01u),
             std::pair(0x4Bu, 0x08u), std::pair(0x46u, 0xC6u) })
        EXPECT_EQ(after.registerValue(page, reg), before.registerValue(page, reg))
            << std::hex << page << ":" << reg;
    // What the FPGAs and PHYs derive from the settings comes up with them.
    EXPECT_EQ(after.registerValue(0x42, 0x08) & 0x01, 0x01) << "near remote";
    EXPECT_EQ(after.registerValue(0x62, 0x09) & 0x01, 0x01) << "far video input";
    EXPECT_EQ(after.registerValue(0x62, 0x08) & 0x01, 0x00) << "far console";
    EXPECT_EQ(after.registerValue(0x44, 0x3E), 0x2C) << "near PHY at 100BASE-Tx";
}

TEST_F(StateFileTest, LocksAndGeneratorStartAfreshAfterAPowerCycle)
{
    QmrBoard before(1);
    runAll(before, kSession);
    StateFile(path).saveIfChanged(before);

    // The restore result is not checked here because the previous test asserts it.
    QmrBoard after(1);
    StateFile(path).restore(after);
    // Each of these writes succeeded during the session once its lock was open, so a refusal here
    // shows the locks did not come back.
    EXPECT_FALSE(run(after, "w 40 01 00 01").ok) << "motherboard locked";
    EXPECT_FALSE(run(after, "w 4B 01 00 08").ok) << "MS1 locked";
    EXPECT_FALSE(run(after, "w 46 01 00 C6").ok) << "LS1 locked";
    // The session wrote 0x39 to 0x43:0x08; reading zero shows that the generator register was not
    // saved.
    EXPECT_EQ(after.registerValue(0x43, 0x08), 0x00) << "override generator off";
    EXPECT_EQ(after.registerValue(0x42, 0xC1), 0x60) << "the output shows the live video";
}

// The same cards on both sides, as the scenario of a run sets them up.
void fitCards(QmrBoard& board)
{
    // Called on both boards, before the save and before the restore, so the restored board carries
    // the same cards as the saved one.
    for (const auto side : { QmrBoard::Side::Near, QmrBoard::Side::Far }) {
        board.fitCard(side, 1, QmrBoard::CardKind::Vdx, std::nullopt);
        board.fitCard(side, 2, QmrBoard::CardKind::Ex, std::nullopt);
        board.fitCard(side, 1, QmrBoard::CardKind::Dx, std::nullopt);
    }
}

// Card settings come up on the status pages the screens read, both sides, as a card runs the
// settings it stored.
TEST_F(StateFileTest, CardSettingsComeBackOnTheStatusPages)
{
    QmrBoard before(1);
    fitCards(before);
    // Each card page's setting writes follow the unlock write on that page.
    runAll(before,
        { "w 46 01 " + kUnlockValue + " C5", "x 46 04 D4 6F,A6,0E,02.", "x 46 02 C6 00,00.",
            "x 46 02 C6 00,02.", "w 46 01 01 F8", "w 46 01 40 C6",
            "w 4B 01 " + kUnlockValue + " 06", "x 4B 03 20 96,02,00.", "w 4B 01 01 0F",
            "w 4D 01 " + kUnlockValue + " 06", "x 4D 04 02 0F,08,00,00.", "w 4D 01 01 05",
            "w 4D 01 E7 13", "w 4D 01 02 0E" });
    StateFile(path).saveIfChanged(before);

    QmrBoard after(2);
    fitCards(after);
    ASSERT_TRUE(StateFile(path).restore(after));
    const std::pair<unsigned, unsigned> shown[] = {
        { 0x66, 0x1C }, { 0x46, 0x1C }, { 0x66, 0xB8 }, { 0x46, 0xB8 }, // DX far channel 2, LEDs
        { 0x6A, 0x84 }, { 0x6A, 0x85 }, { 0x4A, 0x84 }, // VDX far channel 1, near channel 1
        { 0x4C, 0x09 }, { 0x4C, 0x06 }, { 0x4C, 0x87 }, { 0x4C, 0x94 }, { 0x4C, 0x97 }, // EX
    };
    for (const auto& [page, reg] : shown) {
        EXPECT_EQ(after.registerValue(page, reg), before.registerValue(page, reg))
            << std::hex << page << ":" << reg;
    }
    // The loop alone would pass if both boards kept their factory values; this line pins far DX
    // channel 2 to the byte 6F written by the x command.
    EXPECT_EQ(after.registerValue(0x66, 0x1C), 0x6F) << "the saved setting, not the factory one";
    EXPECT_EQ(after.registerValue(0x4C, 0x06) & 0x10, 0x10) << "near EX now remote";
}

// An absent file is not an error: restore returns false without throwing, and 0x60:0x01 keeps its
// factory 0x01.
TEST_F(StateFileTest, MissingFileLeavesTheFactorySettings)
{
    QmrBoard board(1);
    EXPECT_FALSE(StateFile(path).restore(board));
    EXPECT_EQ(board.registerValue(0x60, 0x01), 0x01);
}

// The file was removed in SetUp, so the first save writes. The second save finds the same text and
// skips.
TEST_F(StateFileTest, WritesOnlyWhenTheSettingsChanged)
{
    QmrBoard board(1);
    StateFile state(path);
    EXPECT_TRUE(state.saveIfChanged(board)) << "first save";
    EXPECT_FALSE(state.saveIfChanged(board));
    runAll(board, { "w 43 01 " + kUnlockValue + " 06", "w 43 01 05 07", "w 43 01 39 08" });
    // Page 0x43 writes (the unlock, 0x07 and the generator register) leave the saved text
    // unchanged.
    EXPECT_FALSE(state.saveIfChanged(board)) << "FPGA registers are not kept";
    runAll(board, { "w 40 01 05 19" });
    EXPECT_TRUE(state.saveIfChanged(board));
    // After a save the file holds exactly text(board), and no path.tmp is left beside it.
    EXPECT_EQ(contents(), StateFile::text(board));
    std::ifstream leftover(path + ".tmp");
    EXPECT_FALSE(leftover.good()) << "the temporary file was renamed";
}

// The observer fires once per accepted write command, not once per byte. The unlock write and the
// two-byte x write make two calls, and each call saves.
TEST_F(StateFileTest, ConsoleWritesReachTheFileThroughTheObserver)
{
    QmrBoard board(1);
    StateFile state(path);
    int calls = 0;
    board.setWriteObserver([&] {
        ++calls;
        state.saveIfChanged(board);
    });
    // This write is refused because the motherboard lock is still closed.
    EXPECT_FALSE(run(board, "w 40 01 05 19").ok);
    EXPECT_TRUE(run(board, "v 40 00 10").ok);
    EXPECT_EQ(calls, 0) << "refused writes and reads change nothing";
    runAll(board, { "w 43 01 " + kUnlockValue + " 06", "x 40 02 19 05,00." });
    EXPECT_EQ(calls, 2);
    QmrBoard reloaded(1);
    StateFile(path).restore(reloaded);
    // A second board restored from the file sees 0x05 at 0x40:0x19, so the save made by the
    // observer reached the file.
    EXPECT_EQ(reloaded.registerValue(0x40, 0x19), 0x05);
}

// One malformed file: its name becomes the test's suffix and its text becomes the file's contents.
struct BadState
{
    const char* name;
    std::string text;
};

// Lets GoogleTest print a case by its name instead of dumping the whole file text.
void PrintTo(const BadState& c, std::ostream* os)
{
    *os << c.name;
}

class BadStateFile : public StateFileTest, public testing::WithParamInterface<BadState>
{
};

// Restore must throw StateFile::Error and apply nothing. The board's text has to equal its factory
// text, and the bit that a restored remote setting would raise in 0x42:0x08 must stay clear.
TEST_P(BadStateFile, IsRefusedAndLeavesTheBoardAlone)
{
    write(GetParam().text);
    QmrBoard board(1);
    const std::string factory = StateFile::text(board);
    EXPECT_THROW(StateFile(path).restore(board), StateFile::Error);
    EXPECT_EQ(StateFile::text(board), factory) << "not even the lines before the fault";
    EXPECT_EQ(board.registerValue(0x42, 0x08) & 0x01, 0x00);
}

// The state of a near card set up as remote, for breaking in one place: a partly read file would
// show in 0x40:0x01.
std::string goodState()
{
    QmrBoard board(1);
    // Sets 0x40:0x01 straight on the board rather than through a console command. If a broken copy
    // were partly applied, it would show there and in 0x42:0x08.
    board.load(0x40, 0x01, { 0x01 });
    return StateFile::text(board);
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // Replaces only the first match. `from` must occur in the text, since a miss yields npos and
    // replace then throws std::out_of_range while the cases are built.
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Each case breaks the good text in one place. Truncated stops just before the line starting "60
// ", OtherBoardsRange renames that line's page to 61, ExtraByte adds a byte to it, and
// TrailingLines appends a line after the end. The lambda turns each name into the test suffix, so
// names must stay letters and digits.
INSTANTIATE_TEST_SUITE_P(StateFile, BadStateFile,
    testing::Values(BadState { "Empty", "" }, BadState { "WrongHeader", "hello\n" },
        BadState { "Truncated", goodState().substr(0, goodState().find("\n60 ")) },
        BadState { "OtherBoardsRange", replaced(goodState(), "\n60 00 0100", "\n61 00 0100") },
        BadState { "NotHexadecimal", replaced(goodState(), "\n40 00 0100 00", "\n40 00 0100 ZZ") },
        BadState { "ValueAboveFF", replaced(goodState(), "\n40 00 0100 00", "\n40 00 0100 100") },
        BadState { "ExtraByte", replaced(goodState(), "\n60 00 0100", "\n60 00 0100 00") },
        BadState { "TrailingLines", goodState() + "40 00 0001 00\n" }),
    [](const testing::TestParamInfo<BadState>& info) { return std::string(info.param.name); });

} // namespace
