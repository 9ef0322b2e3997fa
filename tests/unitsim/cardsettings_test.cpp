// The expansion cards take their settings like cards do: the write lists of the card settings
// pages, behind each card's lock, reach the status registers the screens read on both sides; a
// locked card refuses them; and a stack configuration written the way the advanced page writes it
// leaves a second unit's settings equal to the first's.
#include "boardscript.h"
#include "qmrboard.h"
#include "scenario.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace unitsim;
using test::run;
using Bytes = BoardModel::Bytes;
using Kind = QmrBoard::CardKind;
using Side = QmrBoard::Side;

std::string hex(unsigned value)
{
    std::ostringstream text;
    text << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << value;
    return text.str();
}

std::string byteList(const Bytes& bytes)
{
    std::string list;
    for (const std::uint8_t byte : bytes)
        list += (list.empty() ? "" : ",") + hex(byte);
    return list + ".";
}

Bytes readBytes(BoardModel& board, unsigned page, unsigned reg, unsigned count)
{
    const BoardModel::Reply reply
        = run(board, "v " + hex(page) + " " + hex(reg) + " " + hex(count));
    EXPECT_TRUE(reply.ok) << std::hex << page << ":" << reg;
    return reply.data;
}

const std::string kUnlockValue = hex(QmrBoard::kWriteUnlockValue);
const std::string kSettingsValid = "w 43 01 01 01";

// Every card of the tables sits in position 1 of its slot on both sides: DX page 0x46 (far 0x66),
// EX or VDX status page 0x4A (far 0x6A) with the settings page 0x4B.
struct Expected
{
    unsigned page;
    unsigned reg;
    Bytes bytes;
};

struct CardSave
{
    const char* name;
    Kind kind;
    std::vector<std::string> writes; // between the card's unlock and lock
    std::vector<Expected> expected;
};

void PrintTo(const CardSave& c, std::ostream* os)
{
    *os << c.name;
}

std::unique_ptr<QmrBoard> boardWith(Kind kind)
{
    auto board = std::make_unique<QmrBoard>(1);
    board->fitCard(Side::Near, 1, kind, std::nullopt);
    board->fitCard(Side::Far, 1, kind, std::nullopt);
    return board;
}

// The page and lock register a card settings page unlocks.
std::pair<std::string, std::string> cardLock(Kind kind)
{
    return kind == Kind::Dx ? std::pair("46", "C5") : std::pair("4B", "06");
}

std::vector<std::string> framed(Kind kind, const std::vector<std::string>& writes)
{
    const auto [page, lock] = cardLock(kind);
    std::vector<std::string> commands
        = { "w " + page + " 01 " + kUnlockValue + " " + lock, kSettingsValid };
    commands.insert(commands.end(), writes.begin(), writes.end());
    commands.push_back("w " + page + " 01 00 " + lock);
    return commands;
}

class CardSettingsSave : public testing::TestWithParam<CardSave>
{
};

TEST_P(CardSettingsSave, ReachesTheStatusRegistersOnBothSides)
{
    const CardSave& save = GetParam();
    const auto board = boardWith(save.kind);
    for (const std::string& command : framed(save.kind, save.writes))
        ASSERT_TRUE(run(*board, command).ok) << command;
    for (const Expected& e : save.expected) {
        EXPECT_EQ(readBytes(*board, e.page, e.reg, unsigned(e.bytes.size())), e.bytes)
            << std::hex << e.page << ":" << e.reg;
    }
}

// Each channel's serial block: configuration byte, time-out count low and high, RS-485 mode byte.
// The near card (console) keeps its own channel c at 0x10 + 8(c - 1) (+ 0x5A from channel 4) and
// the far card's four registers on; the far card (remote) the same, seen from its side.
const CardSave kCardSaves[] = {
    { "DxNearChannel2Rs485OneMsTerminated", Kind::Dx,
        { "x 46 04 D0 6F,00,01,01.", "x 46 02 C6 00,00.", "x 46 02 C6 02,00." },
        {
            { 0x46, 0xD0, { 0x6F, 0x00, 0x01, 0x01 } }, // the settings read back
            { 0x46, 0x18, { 0x6F, 0x00, 0x01, 0x01 } }, // the near card runs them
            { 0x66, 0x18, { 0x6F, 0x00, 0x01, 0x01 } }, // the far card's copy
            { 0x66, 0xD4, { 0x6F, 0x00, 0x01, 0x01 } },
            { 0x66, 0x1C, { 0x45, 0x00, 0x00, 0x00 } }, // the far card's own channel 2 stays
            { 0x46, 0x10, { 0x48, 0x00, 0x00, 0x00 } }, // channel 1 was not triggered
        } },
    { "DxFarChannel4Rs232", Kind::Dx,
        { "x 46 04 E4 48,00,00,00.", "x 46 02 C6 00,00.", "x 46 02 C6 00,08." },
        {
            { 0x66, 0x86, { 0x48, 0x00, 0x00, 0x00 } }, // far channel 4, where its screen reads
            { 0x46, 0x86, { 0x48, 0x00, 0x00, 0x00 } },
            { 0x66, 0xC8 + 3 * 8, { 0x48, 0x00, 0x00, 0x00 } }, // the far card's own settings
            { 0x46, 0x82, { 0x4E, 0x77, 0x01, 0x02 } }, // near channel 4 stays
        } },
    { "DxStagedWithoutTriggerStaysStaged", Kind::Dx, { "x 46 04 C8 5C,00,00,00." },
        { { 0x46, 0xC8, { 0x5C, 0x00, 0x00, 0x00 } },
            { 0x46, 0x10, { 0x48, 0x00, 0x00, 0x00 } } } },
    { "DxLedPanelOption", Kind::Dx,
        { "w 46 01 01 F8", "w 46 01 00 C6", "w 46 01 40 C6", "w 46 01 00 C6" },
        { { 0x46, 0xB8, { 0x01 } }, { 0x66, 0xB8, { 0x01 } }, { 0x66, 0xF8, { 0x01 } } } },
    // The far card always takes the other role; each card's settings move with its role.
    // The far card always takes the other role; each card's settings move with its role. Far
    // channel 1 is made TTL first, so that the two cards' settings differ.
    { "DxNearCardRemote", Kind::Dx,
        { "x 46 04 CC 5C,00,00,00.", "x 46 02 C6 00,00.", "x 46 02 C6 00,01.", "w 46 01 FE C1",
            "w 46 01 00 C0", "w 46 01 01 C0" },
        {
            { 0x46, 0x09, { 0x00 } },
            { 0x66, 0x09, { 0x01 } },
            { 0x46, 0x10, { 0x5C, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00 } },
            { 0x66, 0x10, { 0x5C, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00 } },
            { 0x66, 0xC1, { 0x01 } },
            { 0x66, 0xC8, { 0x5C, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00 } },
        } },
    { "DxStackConfigurationBlock", Kind::Dx,
        { "x 46 02 C0 00,01.", "w 46 01 01 C0",
            "x 46 33 C6 00,00,45,00,00,00,48,00,00,00,6E,A6,0E,02,5C,00,00,00,48,00,00,00,48,00,"
            "00,00,48,00,00,00,48,00,00,00,48,00,00,00,48,00,00,00,48,00,00,00,48,00,00,00,01.",
            "x 46 02 C6 FF,FF." },
        { { 0x46, 0x10, { 0x45, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00 } },
            { 0x66, 0x14, { 0x48, 0x00, 0x00, 0x00 } }, { 0x46, 0x18, { 0x6E, 0xA6, 0x0E, 0x02 } },
            { 0x66, 0x1C, { 0x5C, 0x00, 0x00, 0x00 } }, { 0x66, 0x96, { 0x48, 0x00, 0x00, 0x00 } },
            { 0x46, 0xB8, { 0x01 } }, { 0x66, 0xB8, { 0x01 } } } },

    // EX: configuration bytes 1-3 show on the status page at 0x09-0x0B, the remote bit in 0x06
    // bit 4; a port's byte and negotiation byte at CONFIG_1 and CONFIG_2 (0x84-0x85 CU1,
    // 0x87-0x88 CU2), and its advertising and master/slave in the PHY register 4 and 9 copies
    // (0x66-0x67 and 0x69 CU1, 0x94-0x95 and 0x97 CU2). CU1 has a link (1000BASE-T full duplex,
    // the near card master): it negotiates again to the best mode it advertises, shown in its
    // link status register 0x6F, and takes a manual role in 0x6B; CU2 has none and stays down
    // (0x9D).
    { "ExNearSingleExpansion", Kind::Ex,
        { "w 4B 01 0E 02", "x 4B 02 03 08,00.", "w 4B 01 00 05", "w 4B 01 01 05" },
        { { 0x4A, 0x09, { 0x0E, 0x08, 0x00 } }, { 0x4A, 0x06, { 0x08 } },
            { 0x4B, 0x02, { 0x0E, 0x08, 0x00 } }, { 0x6A, 0x09, { 0x1F, 0x08, 0x00 } } } },
    { "ExFarConsoleDual", Kind::Ex,
        { "w 4B 01 1E 08", "x 4B 02 09 08,00.", "w 4B 01 00 0B", "w 4B 01 01 0B" },
        { { 0x6A, 0x09, { 0x1E, 0x08, 0x00 } }, { 0x6A, 0x06, { 0x08 } },
            { 0x4A, 0x06, { 0x08 } } } },
    { "ExCu2RemoteLinkSpeedSync", Kind::Ex,
        { "w 4B 01 00 13", "w 4B 01 C0 14", "w 4B 01 00 0E", "w 4B 01 02 0E", "w 4B 01 00 23",
            "w 4B 01 00 24", "w 4B 01 00 0F", "w 4B 01 02 0F" },
        { { 0x4A, 0x87, { 0x00, 0xC0 } }, { 0x6A, 0x87, { 0x00, 0x00 } },
            { 0x4A, 0x84, { 0x00, 0xC0 } }, { 0x4B, 0x13, { 0x00, 0xC0 } },
            { 0x4A, 0x9D, { 0x00 } } } },
    { "ExFarCu1Without1000Full", Kind::Ex,
        { "w 4B 01 04 20", "w 4B 01 00 21", "w 4B 01 00 0F", "w 4B 01 01 0F" },
        { { 0x6A, 0x84, { 0x04, 0x00 } }, { 0x6A, 0x66, { 0xE1, 0x01 } }, { 0x6A, 0x69, { 0x01 } },
            { 0x4A, 0x69, { 0x03 } }, { 0x6A, 0x6F, { 0x84 } }, { 0x4A, 0x6F, { 0xA4 } } } },
    { "ExNearCu1Without1000ManualSlave", Kind::Ex,
        { "w 4B 01 94 10", "w 4B 01 00 11", "w 4B 01 00 0E", "w 4B 01 01 0E" },
        { { 0x4A, 0x6F, { 0x64 } }, { 0x4A, 0x6B, { 0x00 } }, { 0x6A, 0x6F, { 0xA4 } } } },
    { "ExNearCu1Only10HalfManualMaster", Kind::Ex,
        { "w 4B 01 DF 10", "w 4B 01 00 11", "w 4B 01 00 0E", "w 4B 01 01 0E" },
        { { 0x4A, 0x6F, { 0x04 } }, { 0x4A, 0x6B, { 0x40 } } } },
    { "ExNearCu1ForcedToAutomaticNothingHalfManualMaster", Kind::Ex,
        { "w 4B 01 F8 10", "w 4B 01 00 11", "w 4B 01 00 0E", "w 4B 01 01 0E" },
        { { 0x4A, 0x84, { 0xF8, 0x00 } }, { 0x4A, 0x66, { 0x41, 0x01 } },
            { 0x4A, 0x69, { 0x1A } } } },
    { "ExNothingAdvertised", Kind::Ex,
        { "w 4B 01 E7 13", "w 4B 01 02 14", "w 4B 01 00 0E", "w 4B 01 02 0E" },
        { { 0x4A, 0x87, { 0xE7, 0x02 } }, { 0x4A, 0x94, { 0x01, 0x00 } },
            { 0x4A, 0x97, { 0x00 } } } },
    { "ExStackConfigurationPortsAndTiming", Kind::Ex,
        { "x 4B 0C 10 84,00,FF,18,02,FF,01,02,03,04,05,06.",
            "x 4B 0C 20 21,00,FF,04,00,FF,11,12,13,14,15,16.", "w 4B 01 15 38", "w 4B 01 33 3B",
            "w 4B 01 25 3E", "w 4B 01 43 41", "x 4B 04 0C 00,00,00,00.",
            "x 4B 04 0C 03,03,0F,0F." },
        { { 0x4A, 0x84,
              { 0x84, 0x00, 0x15, 0x18, 0x02, 0x33, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06 } },
            { 0x6A, 0x84,
                { 0x21, 0x00, 0x25, 0x04, 0x00, 0x43, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16 } },
            { 0x4A, 0x69, { 0x00 } }, { 0x4A, 0x97, { 0x1B } }, { 0x6A, 0x66, { 0x81, 0x01 } } } },

    // VDX: configuration bytes 1-3 at 0x09-0x0B, the remote bit in 0x06 bit 4; serial channel c
    // at 0x84 + 3(c - 1).
    { "VdxNearChannel3Rs422Terminated", Kind::Vdx,
        { "x 4B 03 16 96,02,00.", "w 4B 01 00 0E", "w 4B 01 04 0E" },
        { { 0x4A, 0x8A, { 0x96, 0x02, 0x00 } }, { 0x4B, 0x16, { 0x96, 0x02, 0x00 } },
            { 0x4A, 0x84, { 0x11, 0x00, 0x00 } }, { 0x6A, 0x8A, { 0x38, 0x00, 0x00 } } } },
    { "VdxNearConsoleVideo1Input", Kind::Vdx,
        { "x 4B 03 02 26,08,00.", "w 4B 01 00 05", "w 4B 01 01 05" },
        { { 0x4A, 0x09, { 0x26, 0x08, 0x00 } }, { 0x4A, 0x06, { 0x08 } } } },
    { "VdxFarRemoteOptionBAllTx", Kind::Vdx,
        { "x 4B 03 08 6B,08,AA.", "w 4B 01 00 0B", "w 4B 01 01 0B" },
        { { 0x6A, 0x09, { 0x6B, 0x08, 0xAA } }, { 0x6A, 0x06, { 0x18 } },
            { 0x4A, 0x09, { 0x2E, 0x08, 0x00 } } } },
    { "VdxFarChannel1CustomTimeout", Kind::Vdx,
        { "x 4B 03 20 90,A1,07.", "w 4B 01 00 0F", "w 4B 01 01 0F" },
        { { 0x6A, 0x84, { 0x90, 0xA1, 0x07 } }, { 0x4A, 0x84, { 0x11, 0x00, 0x00 } } } },
    { "VdxStackConfigurationSerialBlocks", Kind::Vdx,
        { "x 4B 0C 10 91,00,00,92,00,00,B0,00,00,90,D1,07.",
            "x 4B 0C 20 D2,00,00,96,00,00,B8,00,00,94,A1,07.", "x 4B 02 0E 00,00.",
            "x 4B 02 0E 0F,0F." },
        { { 0x4A, 0x84,
              { 0x91, 0x00, 0x00, 0x92, 0x00, 0x00, 0xB0, 0x00, 0x00, 0x90, 0xD1, 0x07 } },
            { 0x6A, 0x84,
                { 0xD2, 0x00, 0x00, 0x96, 0x00, 0x00, 0xB8, 0x00, 0x00, 0x94, 0xA1, 0x07 } } } },
};

INSTANTIATE_TEST_SUITE_P(Cards, CardSettingsSave, testing::ValuesIn(kCardSaves),
    [](const testing::TestParamInfo<CardSave>& info) { return std::string(info.param.name); });

// The card pages whole, both sides: what a refused save must leave alone.
std::vector<Bytes> cardPages(BoardModel& board)
{
    std::vector<Bytes> pages;
    for (const unsigned page : { 0x46u, 0x66u, 0x4Au, 0x4Bu, 0x6Au, 0x6Bu })
        pages.push_back(readBytes(board, page, 0x00, 0x100));
    return pages;
}

class LockedCard : public testing::TestWithParam<CardSave>
{
};

// A unit whose locks stay shut takes the unlock and the settings-valid flag but no setting.
TEST_P(LockedCard, RefusesEverySettingAndKeepsItsRegisters)
{
    const CardSave& save = GetParam();
    const auto board = boardWith(save.kind);
    board->keepWriteLocksShut();
    const std::vector<Bytes> before = cardPages(*board);
    const std::vector<std::string> commands = framed(save.kind, save.writes);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const bool framing = i < 2 || i + 1 == commands.size();
        EXPECT_EQ(run(*board, commands[i]).ok, framing) << commands[i];
    }
    EXPECT_EQ(cardPages(*board), before);
}

TEST_P(LockedCard, RefusesASaveThatNeverUnlocked)
{
    const CardSave& save = GetParam();
    const auto board = boardWith(save.kind);
    const std::vector<Bytes> before = cardPages(*board);
    for (const std::string& write : save.writes)
        EXPECT_FALSE(run(*board, write).ok) << write;
    EXPECT_EQ(cardPages(*board), before);
}

INSTANTIATE_TEST_SUITE_P(Cards, LockedCard, testing::ValuesIn(kCardSaves),
    [](const testing::TestParamInfo<CardSave>& info) { return std::string(info.param.name); });

// --- Stack configuration ---------------------------------------------------------------------

std::unique_ptr<BoardModel> boardFrom(const std::string& scenario)
{
    auto board = makeBoard(BoardKind::Qmr, 1);
    Scenario::fromFile(std::string(VAREN_UNITSIM_SCENARIO_DIR) + "/" + scenario).applyTo(*board);
    return board;
}

// The commands the advanced page sends to load a stack configuration, built from the registers
// of the unit the configuration was saved from, with the stack's cards in the positions given.
struct StackCard
{
    Kind kind;
    unsigned position;
};

std::vector<std::string> qmrCommands(BoardModel& source)
{
    return { "w 43 01 " + kUnlockValue + " 06", kSettingsValid,
        "x 40 46 00 " + byteList(readBytes(source, 0x40, 0x00, 0x46)),
        "x 43 02 82 " + hex(source.registerValue(0x60, 0x01)) + ",00.", "w 43 01 01 83",
        "w 43 01 00 06" };
}

Bytes concatenated(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<std::string> msCommands(BoardModel& source, Kind kind, unsigned position)
{
    const unsigned status = 0x4A + 2 * (position - 1);
    const std::string p = hex(status + 1);
    const auto configuration = [&](unsigned page) {
        return byteList(concatenated({ readBytes(source, page, 0x09, 3), { 0x00 } }));
    };
    std::vector<std::string> commands = { "w " + p + " 01 " + kUnlockValue + " 06",
        "x " + p + " 04 02 " + configuration(status), "w " + p + " 01 01 05",
        "x " + p + " 04 08 " + configuration(status + 0x20), "w " + p + " 01 01 0B" };
    for (const auto& [reg, page] : { std::pair(0x10u, status), std::pair(0x20u, status + 0x20) }) {
        const Bytes block = kind == Kind::Vdx
            ? readBytes(source, page, 0x84, 12)
            : concatenated({ readBytes(source, page, 0x84, 2), { 0xFF },
                readBytes(source, page, 0x87, 2), { 0xFF }, readBytes(source, page, 0x8A, 6) });
        commands.push_back("x " + p + " 0C " + hex(reg) + " " + byteList(block));
    }
    if (kind == Kind::Ex) {
        const std::pair<unsigned, unsigned> timings[] = { { status, 0x86 }, { status, 0x89 },
            { status + 0x20, 0x86 }, { status + 0x20, 0x89 } };
        unsigned target = 0x38;
        for (const auto& [page, reg] : timings) {
            commands.push_back(
                "w " + p + " 01 " + hex(source.registerValue(page, reg)) + " " + hex(target));
            target += 3;
        }
        commands.push_back("x " + p + " 04 0C 00,00,00,00.");
        commands.push_back("x " + p + " 04 0C 03,03,0F,0F.");
    } else {
        commands.push_back("x " + p + " 02 0E 00,00.");
        commands.push_back("x " + p + " 02 0E 0F,0F.");
    }
    commands.push_back("w " + p + " 01 00 06");
    return commands;
}

std::vector<std::string> dxCommands(BoardModel& source, unsigned position)
{
    const unsigned page = 0x46 + position - 1;
    const std::string p = hex(page);
    Bytes block = { 0x00, 0x00 };
    for (unsigned channel = 1; channel <= 6; ++channel) {
        const unsigned reg = 0x10 + 8 * (channel - 1) + (channel > 3 ? 0x5A : 0);
        block = concatenated(
            { block, readBytes(source, page, reg, 4), readBytes(source, page + 0x20, reg + 4, 4) });
    }
    block.push_back(source.registerValue(page, 0xB8));
    return { "w " + p + " 01 " + kUnlockValue + " C5",
        "x " + p + " 02 C0 00," + hex(source.registerValue(page, 0x09)) + ".",
        "w " + p + " 01 01 C0", "x " + p + " 33 C6 " + byteList(block), "x " + p + " 02 C6 FF,FF.",
        "w " + p + " 01 00 C5" };
}

const StackCard kStackCards[] = {
    { Kind::Vdx, 1 },
    { Kind::Ex, 2 },
    { Kind::Dx, 1 },
    { Kind::Dx, 3 },
};

std::vector<std::string> stackConfigurationLoad(BoardModel& source)
{
    std::vector<std::string> commands = qmrCommands(source);
    for (const StackCard& card : kStackCards) {
        const auto more = card.kind == Kind::Dx ? dxCommands(source, card.position)
                                                : msCommands(source, card.kind, card.position);
        commands.insert(commands.end(), more.begin(), more.end());
    }
    return commands;
}

// The settings a stack configuration carries and what the status screens decode from them:
// page, first register, count.
std::vector<Bytes> stackSettings(BoardModel& board)
{
    std::vector<BoardModel::RegisterRange> ranges = { { 0x40, 0x00, 0x46 }, { 0x60, 0x01, 1 } };
    for (const StackCard& card : kStackCards) {
        for (const unsigned side : { 0x00u, 0x20u }) {
            if (card.kind == Kind::Dx) {
                const unsigned page = 0x46 + card.position - 1 + side;
                ranges.insert(ranges.end(),
                    { { page, 0x09, 1 }, { page, 0x10, 0x18 }, { page, 0x82, 0x18 },
                        { page, 0xB8, 1 } });
                continue;
            }
            const unsigned page = 0x4A + 2 * (card.position - 1) + side;
            ranges.insert(
                ranges.end(), { { page, 0x06, 1 }, { page, 0x09, 3 }, { page, 0x84, 12 } });
            if (card.kind == Kind::Ex)
                ranges.insert(ranges.end(),
                    { { page, 0x66, 2 }, { page, 0x69, 1 }, { page, 0x94, 2 }, { page, 0x97, 1 } });
        }
    }
    std::vector<Bytes> settings;
    for (const BoardModel::RegisterRange& range : ranges)
        settings.push_back(readBytes(board, range.page, range.reg, range.count));
    return settings;
}

struct StackLoad
{
    const char* from;
    const char* into;
};

void PrintTo(const StackLoad& c, std::ostream* os)
{
    *os << c.from << " into " << c.into;
}

class StackConfiguration : public testing::TestWithParam<StackLoad>
{
};

TEST_P(StackConfiguration, LeavesTheSecondUnitsSettingsEqualToTheFirsts)
{
    const auto source = boardFrom(GetParam().from);
    const auto target = boardFrom(GetParam().into);
    ASSERT_NE(stackSettings(*target), stackSettings(*source)) << "the scenarios must differ";
    for (const std::string& command : stackConfigurationLoad(*source))
        ASSERT_TRUE(run(*target, command).ok) << command;
    EXPECT_EQ(stackSettings(*target), stackSettings(*source));
    EXPECT_FALSE(run(*target, "w 4D 01 00 02").ok) << "the EX card locked again";
    EXPECT_FALSE(run(*target, "w 46 01 00 C1").ok) << "the DX card locked again";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, StackConfiguration,
    testing::Values(StackLoad { "qmr-stack-config-a.json", "qmr-stack-config-b.json" },
        StackLoad { "qmr-stack-config-b.json", "qmr-stack-config-a.json" }),
    [](const testing::TestParamInfo<StackLoad>& info) {
        // qmr-stack-config-a.json into qmr-stack-config-b.json: aIntob
        const auto letter = [](const std::string& file) { return file.substr(file.size() - 6, 1); };
        return letter(info.param.from) + "Into" + letter(info.param.into);
    });

} // namespace
