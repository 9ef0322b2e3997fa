// The QMR takes its settings like a unit: the save sequences of the settings pages on firmware
// with and without the write lock and on a unit whose lock stays shut, and what the status
// screens read back afterwards (FPGA configuration bits, the PHY's negotiated mode and whether
// it may take gigabit, FOS mode and fibre, the override video generator's output).
#include "boardscript.h"
#include "qmrboard.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <optional>
#include <sstream>

namespace {

using namespace unitsim;
using test::run;
using Bytes = BoardModel::Bytes;

std::string hex(unsigned value)
{
    std::ostringstream text;
    text << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << value;
    return text.str();
}

const std::string kUnlock = "w 43 01 " + hex(QmrBoard::kWriteUnlockValue) + " 06";
const std::string kUnlockFar = "w 63 01 " + hex(QmrBoard::kWriteUnlockValue) + " 06";
const std::string kValid = "w 43 01 01 01";
const std::string kLock = "w 43 01 00 06";

void runAll(QmrBoard& board, const std::vector<std::string>& commands)
{
    for (const std::string& command : commands)
        ASSERT_TRUE(run(board, command).ok) << command;
}

// The settings write of the motherboard settings page, wrapped in unlock and lock when the
// firmware locks (as the page decides from the console FPGA revision).
std::vector<std::string> saveSequence(bool locking, const std::vector<std::string>& writes)
{
    std::vector<std::string> commands;
    if (locking)
        commands.push_back(kUnlock);
    commands.push_back(kValid);
    commands.insert(commands.end(), writes.begin(), writes.end());
    if (locking)
        commands.push_back(kLock);
    return commands;
}

// Card mode and video direction as the motherboard status screen decodes them.
struct ModeShown
{
    bool remote;
    bool input;
};

ModeShown modeShown(const QmrBoard& board, unsigned side)
{
    const unsigned fpga0 = 0x42 + side;
    const unsigned revision = board.registerValue(fpga0, 0x02);
    const unsigned firmware = board.registerValue(fpga0, 0x05) & 0x0F;
    const bool newLayout = (firmware >= 3 && revision >= 0xC2)
        || (firmware == 0 && revision >= 0xB2) || firmware == 4;
    const std::uint8_t configuration = board.registerValue(0x40 + side, 0x01);
    const bool qualifier = board.registerValue(fpga0, 0x0E) & 0x01;
    if (newLayout)
        return { (configuration & 0x01) != 0, (configuration & 0x02) != 0 };
    const bool remoteBit = board.registerValue(fpga0, 0x08) & 0x01;
    const bool inputBit = board.registerValue(fpga0, 0x09) & 0x01;
    return { revision >= 0xA0 ? remoteBit && !qualifier : remoteBit, inputBit && qualifier };
}

struct SettingsSave
{
    const char* name;
    std::vector<std::string> writes;
    // Registers of the settings memories and what they hold after the save.
    std::vector<std::pair<unsigned, unsigned>> registers;
    Bytes values;
};

void PrintTo(const SettingsSave& c, std::ostream* os)
{
    *os << c.name;
}

// The same save on firmware that locks (FPGA revision 0xC2, the default) and on the old firmware
// of the qmr-old-firmware scenario (0xA0), where the page sends no unlock.
class SaveOnFirmware : public testing::TestWithParam<std::tuple<SettingsSave, unsigned>>
{
};

TEST_P(SaveOnFirmware, StoresEverySetting)
{
    const auto& [save, revision] = GetParam();
    QmrBoard board(1);
    board.load(0x42, 0x02, { std::uint8_t(revision) });
    board.load(0x62, 0x02, { std::uint8_t(revision) });
    runAll(board, saveSequence(revision >= 0xA5, save.writes));
    for (std::size_t i = 0; i < save.registers.size(); ++i) {
        const auto [page, reg] = save.registers[i];
        EXPECT_EQ(
            run(board, "v " + hex(page) + " " + hex(reg) + " 01").data, Bytes { save.values[i] })
            << std::hex << page << ":" << reg;
    }
    if (revision >= 0xA5) {
        EXPECT_FALSE(run(board, "w 40 01 00 19").ok) << "locked again";
    }
}

const SettingsSave kSaves[] = {
    { "NearCardModeAndDirection", { "w 40 01 03 01" }, { { 0x40, 0x01 } }, { 0x03 } },
    { "FarCardModeThroughTheTrigger", { "w 43 01 02 82", "w 43 01 00 83", "w 43 01 01 83" },
        { { 0x60, 0x01 }, { 0x40, 0x01 } }, { 0x02, 0x00 } },
    { "FosAndLedHeaders", { "w 40 01 07 19", "w 40 01 CF 0A" }, { { 0x40, 0x19 }, { 0x40, 0x0A } },
        { 0x07, 0xCF } },
    { "ThresholdAndCustomTimeout", { "x 40 02 40 E8,03.", "w 40 01 10 10", "x 40 02 11 83,0E." },
        { { 0x40, 0x40 }, { 0x40, 0x41 }, { 0x40, 0x10 }, { 0x40, 0x11 }, { 0x40, 0x12 } },
        { 0xE8, 0x03, 0x10, 0x83, 0x0E } },
    { "LowSpeedCardsBothRegisters", { "x 40 02 0E 04,04." }, { { 0x40, 0x0E }, { 0x40, 0x0F } },
        { 0x04, 0x04 } },
    { "EqualisationAndDefaultGenerator", { "w 40 01 31 01", "w 40 01 A1 02", "w 40 01 00 03" },
        { { 0x40, 0x01 }, { 0x40, 0x02 }, { 0x40, 0x03 } }, { 0x31, 0xA1, 0x00 } },
};

INSTANTIATE_TEST_SUITE_P(Qmr, SaveOnFirmware,
    testing::Combine(testing::ValuesIn(kSaves), testing::Values(0xC2u, 0xA0u)),
    [](const testing::TestParamInfo<SaveOnFirmware::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_Rev" + hex(std::get<1>(info.param));
    });

TEST(QmrSettings, LockingFirmwareRefusesASaveWithoutUnlock)
{
    QmrBoard board(1);
    EXPECT_TRUE(run(board, kValid).ok);
    EXPECT_FALSE(run(board, "w 40 01 03 01").ok);
    EXPECT_FALSE(run(board, "w 43 01 02 82").ok);
    EXPECT_EQ(board.registerValue(0x40, 0x01), 0x00);
    EXPECT_EQ(board.registerValue(0x42, 0x08) & 0x01, 0x00) << "nothing reached the FPGA";
}

// A unit that keeps its lock shut takes the unlock, the settings-valid flag and the lock, and
// refuses every settings write between them; what it held before stays.
class SaveOnLockedUnit : public testing::TestWithParam<SettingsSave>
{
};

TEST_P(SaveOnLockedUnit, RefusesEverySetting)
{
    const SettingsSave& save = GetParam();
    QmrBoard board(1);
    const QmrBoard untouched(1);
    board.keepWriteLocksShut();
    EXPECT_TRUE(run(board, kUnlock).ok);
    EXPECT_TRUE(run(board, kValid).ok);
    for (const std::string& write : save.writes)
        EXPECT_FALSE(run(board, write).ok) << write;
    EXPECT_TRUE(run(board, kLock).ok);
    for (const auto& [page, reg] : save.registers) {
        EXPECT_EQ(board.registerValue(page, reg), untouched.registerValue(page, reg))
            << std::hex << page << ":" << reg;
    }
}

INSTANTIATE_TEST_SUITE_P(Qmr, SaveOnLockedUnit, testing::ValuesIn(kSaves),
    [](const testing::TestParamInfo<SettingsSave>& info) { return std::string(info.param.name); });

TEST(QmrSettings, LockedUnitStillTakesTheSettingsValidFlagAndTheStatisticsReset)
{
    QmrBoard board(1);
    board.keepWriteLocksShut();
    runAll(board, { kUnlock, kValid, "w 43 01 00 07", "w 43 01 01 07" });
    EXPECT_EQ(board.registerValue(0x43, 0x01), 0x01);
    EXPECT_EQ(board.registerValue(0x42, 0x28), 0x00) << "near link losses cleared";
}

struct ModeCase
{
    const char* name;
    unsigned revision;
    std::vector<std::string> commands;
    unsigned side; // 0 near, 0x20 far
    Bytes fpgaBits; // FPGA0 0x08, 0x09, 0x0E afterwards
    ModeShown shown;
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConfigurationReadback : public testing::TestWithParam<ModeCase>
{
};

// Whichever way the status screen decodes the mode (settings memory on newer firmware, FPGA bits
// on older), it shows what was saved.
TEST_P(ConfigurationReadback, ReachesTheFpgaBits)
{
    const ModeCase& c = GetParam();
    QmrBoard board(1);
    board.load(0x42, 0x02, { std::uint8_t(c.revision) });
    board.load(0x62, 0x02, { std::uint8_t(c.revision) });
    runAll(board, c.commands);
    const std::string page = hex(0x42 + c.side);
    const Bytes bits = { run(board, "v " + page + " 08 01").data.at(0),
        run(board, "v " + page + " 09 01").data.at(0),
        run(board, "v " + page + " 0E 01").data.at(0) };
    EXPECT_EQ(bits, c.fpgaBits);
    const ModeShown shown = modeShown(board, c.side);
    EXPECT_EQ(shown.remote, c.shown.remote);
    EXPECT_EQ(shown.input, c.shown.input);
}

INSTANTIATE_TEST_SUITE_P(Qmr, ConfigurationReadback,
    testing::Values(ModeCase { "NearRemote", 0xC2, saveSequence(true, { "w 40 01 01 01" }), 0,
                        { 0x21, 0x00, 0x00 }, { true, false } },
        ModeCase { "NearInput", 0xC2, saveSequence(true, { "w 40 01 02 01" }), 0,
            { 0x20, 0x01, 0x01 }, { false, true } },
        ModeCase { "NearRemoteOnOldFirmware", 0xA0, saveSequence(false, { "w 40 01 01 01" }), 0,
            { 0x21, 0x00, 0x00 }, { true, false } },
        ModeCase { "NearInputOnOldFirmware", 0xA0, saveSequence(false, { "w 40 01 02 01" }), 0,
            { 0x20, 0x01, 0x01 }, { false, true } },
        ModeCase { "NearRemoteBeforeTheQualifier", 0x90, saveSequence(false, { "w 40 01 01 01" }),
            0, { 0x21, 0x00, 0x00 }, { true, false } },
        ModeCase { "FarConsoleWithInputThroughTheTrigger", 0xA0,
            saveSequence(false, { "w 43 01 02 82", "w 43 01 00 83", "w 43 01 01 83" }), 0x20,
            { 0x20, 0x01, 0x01 }, { false, true } },
        ModeCase { "FarWindowWithoutTriggerLeavesTheFarRemote", 0xA0,
            saveSequence(false, { "w 43 01 02 82" }), 0x20, { 0x21, 0x00, 0x00 }, { true, false } },
        ModeCase { "FarWrittenDirectlyBehindItsOwnLock", 0xC2,
            { kUnlockFar, "w 60 01 00 01", "w 63 01 00 06" }, 0x20, { 0x20, 0x00, 0x00 },
            { false, false } }));

struct EthernetCase
{
    const char* name;
    std::uint8_t nearSettings; // 0x40:0x08
    std::uint8_t farSettings; // 0x40:0x09
    std::uint8_t advanced; // 0x40:0x0C
    Bytes nearPhy; // PHY 0x02 and 0x3E
    Bytes farPhy;
};

void PrintTo(const EthernetCase& c, std::ostream* os)
{
    *os << c.name;
}

class EthernetReadback : public testing::TestWithParam<EthernetCase>
{
};

// PHY status 0x3E: 0x40 1000BASE-T, 0x20 100BASE-Tx, 0x10 10BASE-T, 0x08 full duplex, 0x04
// master; 0x02 bit 2: link.
TEST_P(EthernetReadback, PhyNegotiatesWhatIsAdvertised)
{
    const EthernetCase& c = GetParam();
    QmrBoard board(1);
    runAll(board,
        saveSequence(true,
            { "w 40 01 " + hex(c.nearSettings) + " 08", "w 40 01 " + hex(c.farSettings) + " 09",
                "w 40 01 " + hex(c.advanced) + " 0C" }));
    EXPECT_EQ((Bytes { run(board, "v 44 02 01").data.at(0), run(board, "v 44 3E 01").data.at(0) }),
        c.nearPhy);
    EXPECT_EQ((Bytes { run(board, "v 64 02 01").data.at(0), run(board, "v 64 3E 01").data.at(0) }),
        c.farPhy);
}

INSTANTIATE_TEST_SUITE_P(Qmr, EthernetReadback,
    testing::Values(
        EthernetCase { "EverythingAdvertised", 0x00, 0x00, 0x00, { 0x04, 0x4C }, { 0x04, 0x48 } },
        EthernetCase { "No1000Full", 0x04, 0x00, 0x00, { 0x04, 0x44 }, { 0x04, 0x48 } },
        EthernetCase { "No1000AtAll", 0x84, 0x84, 0x00, { 0x04, 0x2C }, { 0x04, 0x28 } },
        EthernetCase { "Only100Half", 0xA7, 0x00, 0x00, { 0x04, 0x24 }, { 0x04, 0x48 } },
        EthernetCase { "Only10Half", 0xC7, 0xC7, 0x00, { 0x04, 0x14 }, { 0x04, 0x10 } },
        EthernetCase { "Only10Full", 0xE6, 0x00, 0x00, { 0x04, 0x1C }, { 0x04, 0x48 } },
        EthernetCase { "ManualPreferences", 0x10, 0x18, 0x00, { 0x04, 0x48 }, { 0x04, 0x4C } },
        EthernetCase { "NothingAdvertisedNear", 0xE7, 0x00, 0x00, { 0x00, 0x00 }, { 0x04, 0x48 } },
        EthernetCase { "SpeedSyncFollowsTheFar", 0x00, 0xE5, 0x03, { 0x04, 0x2C }, { 0x04, 0x28 } },
        EthernetCase {
            "OneSyncBitIsNotSpeedSync", 0x00, 0xE5, 0x01, { 0x04, 0x4C }, { 0x04, 0x28 } }));

TEST(QmrSettings, AdvertisingAgainBringsTheLinkBackButNotAnUnpluggedCable)
{
    QmrBoard board(1);
    board.load(0x64, 0x02, { 0x00 }); // the far cable unplugged, as a scenario sets it
    runAll(board, { kUnlock, "w 40 01 E7 08", "w 40 01 84 09" });
    EXPECT_EQ(board.registerValue(0x44, 0x02), 0x00);
    runAll(board, { "w 40 01 00 08", "w 40 01 00 09" });
    EXPECT_EQ(board.registerValue(0x44, 0x02), 0x04) << "near link back";
    EXPECT_EQ(board.registerValue(0x44, 0x3E), 0x4C);
    EXPECT_EQ(board.registerValue(0x64, 0x02), 0x00) << "far cable still unplugged";
}

struct GeneratorCase
{
    const char* name;
    std::uint8_t byte1;
    std::uint8_t byte2;
    Bytes output; // FPGA0 0xC0-0xC2 and 0x06 bit 0 afterwards
};

void PrintTo(const GeneratorCase& c, std::ostream* os)
{
    *os << c.name;
}

class OverrideGenerator : public testing::TestWithParam<GeneratorCase>
{
};

// The output block as the status screen decodes it: mode bits 5-4 (0 HD, 1 SD, 2 3G), bit 6
// progressive; rate and lines: low nibble 1 = 720, 0 = 1080 (8 NTSC, 9 PAL), high nibble rate
// (9 50 Hz, 10 59.94 Hz, 11 60 Hz).
TEST_P(OverrideGenerator, DrivesTheVideoOutput)
{
    const GeneratorCase& c = GetParam();
    for (unsigned side : { 0u, 0x20u }) {
        QmrBoard board(1);
        board.load(0x42 + side, 0x06, { 0x31 }); // no video before the generator
        const std::string control = hex(0x43 + side);
        runAll(board,
            { "w " + control + " 01 " + hex(QmrBoard::kWriteUnlockValue) + " 06",
                "w " + control + " 01 " + hex(c.byte1) + " 08",
                "w " + control + " 01 " + hex(c.byte2) + " 10" });
        Bytes output = run(board, "v " + hex(0x42 + side) + " C0 03").data;
        output.push_back(board.registerValue(0x42 + side, 0x06) & 0x01);
        EXPECT_EQ(output, c.output) << "side " << side;
        const unsigned other = 0x62 - side;
        EXPECT_EQ(board.registerValue(other, 0xC1), 0x60) << "the other side keeps its output";
    }
}

INSTANTIATE_TEST_SUITE_P(Qmr, OverrideGenerator,
    testing::Values(GeneratorCase { "Hd720p5994", 0x39, 0x01, { 0x40, 0xA1, 0x00, 0x00 } },
        GeneratorCase { "Hd720p5994Checkfield", 0x3B, 0x01, { 0x40, 0xA1, 0x00, 0x00 } },
        GeneratorCase { "Hd720p60", 0x39, 0x00, { 0x40, 0xB1, 0x00, 0x00 } },
        GeneratorCase { "Hd720p50", 0x01, 0x00, { 0x40, 0x91, 0x00, 0x00 } },
        GeneratorCase { "ThreeG1080p60", 0xA1, 0x00, { 0x60, 0xB0, 0x00, 0x00 } },
        GeneratorCase { "ThreeG1080p5994", 0xA1, 0x01, { 0x60, 0xA0, 0x00, 0x00 } },
        GeneratorCase { "ThreeG1080p50", 0xA9, 0x00, { 0x60, 0x90, 0x00, 0x00 } },
        GeneratorCase { "SdNtsc", 0x41, 0x00, { 0x10, 0x08, 0x00, 0x00 } },
        GeneratorCase { "SdPal", 0x49, 0x00, { 0x10, 0x09, 0x00, 0x00 } },
        GeneratorCase { "NotEnabled", 0x38, 0x01, { 0x00, 0x60, 0x00, 0x01 } },
        GeneratorCase { "FormatItDoesNotMake", 0x11, 0x00, { 0x00, 0x60, 0x00, 0x01 } },
        GeneratorCase { "FractionalHd720p50IsNoFormat", 0x01, 0x01, { 0x00, 0x60, 0x00, 0x01 } }));

TEST(QmrSettings, SwitchingTheGeneratorOffGivesTheOutputBack)
{
    QmrBoard board(1);
    board.load(0x42, 0xC0, { 0x40, 0xA0, 0x10 });
    board.load(0x42, 0x06, { 0x31 });
    runAll(board, { kUnlock, "w 43 01 A1 08", "w 43 01 01 10", "w 43 01 39 08" });
    EXPECT_EQ(run(board, "v 42 C0 03").data, (Bytes { 0x40, 0xA1, 0x00 })) << "still overriding";
    runAll(board, { "w 43 01 38 08" });
    EXPECT_EQ(run(board, "v 42 C0 03").data, (Bytes { 0x40, 0xA0, 0x10 }));
    EXPECT_EQ(board.registerValue(0x42, 0x06), 0x31);
}

TEST(QmrSettings, GeneratorIsNotKeptThroughAPowerCycle)
{
    const auto ranges = QmrBoard(1).persistentRegisters();
    for (const BoardModel::RegisterRange& range : ranges) {
        EXPECT_NE(range.page, 0x43u) << "FPGA1 is volatile";
        EXPECT_NE(range.page, 0x63u);
    }
}

struct GigabitCase
{
    const char* name;
    std::uint8_t nearGrade; // FPGA0 0x08 bits 5-4: 0x00 low speed, 0x20 H1
    std::uint8_t farGrade;
    std::vector<std::string> writes; // between unlock and lock
    Bytes nearPhy; // PHY 0x02 and 0x3E
    Bytes farPhy;
};

void PrintTo(const GigabitCase& c, std::ostream* os)
{
    *os << c.name;
}

class GigabitReadback : public testing::TestWithParam<GigabitCase>
{
};

// Everything advertised: 1000BASE-T full duplex (0x48, near master 0x4C) unless the advanced
// Ethernet settings (0x0C near, 0x0D far) or a low-speed motherboard leave gigabit out.
TEST_P(GigabitReadback, PhyTakesGigabitOnlyWhereTheMotherboardCarriesIt)
{
    const GigabitCase& c = GetParam();
    QmrBoard board(1);
    board.load(0x42, 0x08, { c.nearGrade });
    board.load(0x62, 0x08, { c.farGrade });
    runAll(board, saveSequence(true, c.writes));
    EXPECT_EQ(
        (Bytes { board.registerValue(0x44, 0x02), board.registerValue(0x44, 0x3E) }), c.nearPhy);
    EXPECT_EQ(
        (Bytes { board.registerValue(0x64, 0x02), board.registerValue(0x64, 0x3E) }), c.farPhy);
}

INSTANTIATE_TEST_SUITE_P(Qmr, GigabitReadback,
    testing::Values(GigabitCase { "HighSpeedTakesGigabit", 0x20, 0x20, { "w 40 01 00 0C" },
                        { 0x04, 0x4C }, { 0x04, 0x48 } },
        GigabitCase { "LowSpeedWithoutTradeTakes100", 0x00, 0x20, { "w 40 01 00 0C" },
            { 0x04, 0x2C }, { 0x04, 0x48 } },
        GigabitCase { "LowSpeedTradingHdTakesGigabit", 0x00, 0x20, { "w 40 01 08 0C" },
            { 0x04, 0x4C }, { 0x04, 0x48 } },
        GigabitCase { "FarLowSpeedTradingThroughItsOwnRegister", 0x20, 0x00, { "w 40 01 08 0D" },
            { 0x04, 0x4C }, { 0x04, 0x48 } },
        GigabitCase { "FarLowSpeedWithoutTrade", 0x20, 0x00, { "w 40 01 00 0D" }, { 0x04, 0x4C },
            { 0x04, 0x28 } },
        GigabitCase {
            "ForcedNearTakes100", 0x20, 0x20, { "w 40 01 10 0C" }, { 0x04, 0x2C }, { 0x04, 0x48 } },
        GigabitCase {
            "ForcedFarTakes100", 0x20, 0x20, { "w 40 01 10 0D" }, { 0x04, 0x4C }, { 0x04, 0x28 } },
        GigabitCase { "ForcedOutweighsTheTrade", 0x00, 0x20, { "w 40 01 18 0C" }, { 0x04, 0x2C },
            { 0x04, 0x48 } },
        GigabitCase { "AutomaticAgainGivesGigabitBack", 0x20, 0x20,
            { "w 40 01 10 0C", "w 40 01 00 0C" }, { 0x04, 0x4C }, { 0x04, 0x48 } },
        GigabitCase { "ForcedWithOnlyGigabitAdvertisedDropsTheLink", 0x20, 0x20,
            { "w 40 01 63 08", "w 40 01 10 0C" }, { 0x00, 0x00 }, { 0x04, 0x48 } }));

struct FosCase
{
    const char* name;
    std::uint8_t fosSwitch; // FPGA0 0x03: bit 7 manual, bit 6 manual fibre A
    std::uint8_t saved; // 0x40:0x19
    const char* mode;
    const char* fibre;
};

void PrintTo(const FosCase& c, std::ostream* os)
{
    *os << c.name;
}

class FosReadback : public testing::TestWithParam<FosCase>
{
};

// What the motherboard status screen shows as FOS mode and fibre: the unit's switch in manual
// mode outranks the settings, which never move it.
TEST_P(FosReadback, StatusScreenShowsTheSavedSwitchUnlessItIsManual)
{
    const FosCase& c = GetParam();
    QmrBoard board(1);
    board.load(0x42, 0x03, { c.fosSwitch });
    runAll(board, saveSequence(true, { "w 40 01 " + hex(c.saved) + " 19" }));
    const std::uint8_t status = board.registerValue(0x42, 0x03);
    const std::uint8_t settings = board.registerValue(0x40, 0x19);
    EXPECT_EQ(status, c.fosSwitch);
    const bool manual = status & 0x80;
    const std::string mode = manual ? "MANUAL" : (settings & 0x02) ? "AUTOMATIC" : "OVERRIDE";
    const bool fibreA = manual ? (status & 0x40) != 0 : (settings & 0x04) != 0;
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(fibreA ? "FIBER A" : "FIBER B", std::string(c.fibre));
}

INSTANTIATE_TEST_SUITE_P(Qmr, FosReadback,
    testing::Values(FosCase { "AutomaticOnFibreA", 0x00, 0x07, "AUTOMATIC", "FIBER A" },
        FosCase { "OverrideOnFibreB", 0x00, 0x01, "OVERRIDE", "FIBER B" },
        FosCase { "ManualSwitchOutranksTheSettings", 0xC0, 0x03, "MANUAL", "FIBER A" },
        FosCase { "ManualSwitchOnFibreB", 0x80, 0x07, "MANUAL", "FIBER B" }));

} // namespace
