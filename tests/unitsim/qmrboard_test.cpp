// The QMR's write locks, the triggers behind its control registers, its cards and its fibre link.
#include "boardscript.h"
#include "qmrboard.h"
#include "sfpdecoding.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

using namespace unitsim;
using test::run;
using test::Step;
using namespace unitsim::test;
using Bytes = BoardModel::Bytes;

// Formats a value as uppercase hex of at least two digits, zero-padded: 5 gives 05, 0xA5 gives A5.
// setw is only a minimum, so values above 0xFF give more digits.
std::string hex(unsigned value)
{
    std::ostringstream text;
    text << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << value;
    return text.str();
}

// The unlock command exactly as the pages build it, from the simulator's own constant.
std::string unlock(const std::string& page, const std::string& reg)
{
    // Builds w <page> 01 <value> <register>, a one-register write whose value field comes before
    // the register, so unlock("43", "06") writes the unlock value to register 06 of page 43.
    return "w " + page + " 01 " + hex(QmrBoard::kWriteUnlockValue) + " " + reg;
}

// The unlocks the scripts use: near motherboard page 43 and far motherboard page 63 at register
// 06, MS1 at page 4B register 06, and LS1 at page 46 register C5.
const std::string kUnlockMotherboard = unlock("43", "06");
const std::string kUnlockFarMotherboard = unlock("63", "06");
const std::string kUnlockMs1 = unlock("4B", "06");
const std::string kUnlockLs1 = unlock("46", "C5");

// A script run in order on one board, each step a command and whether it must succeed.
struct LockCase
{
    const char* name;
    std::vector<Step> script;
};

void PrintTo(const LockCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriteLock : public testing::TestWithParam<LockCase>
{
};

// Each case gets a fresh board, so every script starts from the power-up lock state and carries
// its lock changes from step to step.
TEST_P(WriteLock, GuardsTheSettings)
{
    QmrBoard board(1);
    test::runScript(board, GetParam().script);
}

// Guarded writes fail until the page's unlock value reaches its lock register; any other value
// written there, 00 included, is accepted but leaves or puts the lock shut. The valid flag 43:01
// and the reset registers 07 and 87 stay writable while locked. A block touching one guarded
// register is refused whole. The far motherboard and each card keep their own locks, which the
// near unlock does not open; page 46 registers 10, BE and BF are open, but a block reaching C0 is
// refused.
INSTANTIATE_TEST_SUITE_P(Qmr, WriteLock,
    testing::Values(LockCase { "SettingsRefusedAfterPowerUp",
                        { { "w 40 01 05 01", false }, { "x 40 02 40 E8,03.", false },
                            { "w 43 01 03 82", false }, { "w 43 01 01 83", false },
                            { "w 43 01 39 08", false }, { "w 60 01 01 01", false } } },
        LockCase { "ValidFlagAndStatisticsResetNeedNoUnlock",
            { { "w 43 01 01 01", true }, { "w 43 01 00 07", true }, { "w 43 01 01 07", true },
                { "w 43 01 00 87", true }, { "w 4F 01 01 87", true }, { "w 4F 01 00 07", true },
                { "w 43 01 00 06", true } } },
        LockCase { "UnlockOpensAndLockCloses",
            { { kUnlockMotherboard.c_str(), true }, { "w 40 01 05 01", true },
                { "x 40 02 40 E8,03.", true }, { "w 43 01 03 82", true }, { "w 43 01 00 06", true },
                { "w 40 01 06 01", false } } },
        LockCase { "AnyOtherValueKeepsItLocked",
            { { "w 43 01 3B 06", true }, { "w 40 01 05 01", false }, { "w 43 01 FF 06", true },
                { "w 40 01 05 01", false } } },
        LockCase { "OneGuardedRegisterRefusesTheWholeBlock",
            { { "x 43 02 00 AA,01.", false }, { "v 43 01 01", true } } },
        LockCase { "FarMotherboardHasItsOwnLock",
            { { kUnlockMotherboard.c_str(), true }, { "w 60 01 01 01", false },
                { kUnlockFarMotherboard.c_str(), true }, { "w 60 01 01 01", true },
                { "w 63 01 01 82", true } } },
        LockCase { "CardLocksAreTheirOwn",
            { { kUnlockMotherboard.c_str(), true }, { "x 4B 04 02 01,02,03,00.", false },
                { "w 46 01 01 C1", false }, { kUnlockMs1.c_str(), true },
                { kUnlockLs1.c_str(), true }, { "x 4B 04 02 01,02,03,00.", true },
                { "w 46 01 01 C1", true }, { "x 46 02 C6 FF,FF.", true },
                { "w 4D 01 01 05", false }, // MS2 stays locked
                { "w 47 01 01 C1", false }, // LS2 stays locked
                { "w 4B 01 00 06", true }, { "w 4B 01 01 05", false }, { "w 46 01 00 C5", true },
                { "w 46 01 01 C0", false } } },
        LockCase { "DxStatusRegistersAreNotGuarded",
            { { "w 46 01 01 10", true }, { "x 46 02 BE 01,02.", true },
                { "x 46 03 BE 01,02,03.", false } } },
        LockCase { "MotherboardLockDoesNotOpenCards",
            { { kUnlockMotherboard.c_str(), true }, { "w 51 01 01 02", false },
                { "w 49 01 01 F8", false } } }));

// The refused block leaves both 43:00 and 43:01 at zero, so not even the unguarded valid flag in
// it is written.
TEST(QmrBoard, OneGuardedRegisterLeavesTheBlockUnwritten)
{
    QmrBoard board(1);
    ASSERT_FALSE(run(board, "x 43 02 00 AA,01.").ok);
    EXPECT_EQ(board.registerValue(0x43, 0x00), 0x00);
    EXPECT_EQ(board.registerValue(0x43, 0x01), 0x00);
}

// Firmware older than FPGA revision 0xA5 has no motherboard lock; the pages then send no unlock.
TEST(QmrBoard, LockArrivesWithRevisionA5)
{
    for (const auto& [revision, writable] : { std::pair(0xA4, true), std::pair(0xA5, false) }) {
        QmrBoard board(1);
        // The revision byte at 42:02 decides: A4 leaves page 40 writable, A5 locks it, while pages
        // 60 and 4B refuse in both cases.
        board.load(0x42, 0x02, { std::uint8_t(revision) });
        EXPECT_EQ(run(board, "w 40 01 05 01").ok, writable) << std::hex << revision;
        EXPECT_FALSE(run(board, "w 60 01 05 01").ok) << "the far side has its own revision";
        EXPECT_FALSE(run(board, "w 4B 01 01 02").ok) << "cards always lock";
    }
}

// Save sequences of the motherboard and engineering settings and of a stack configuration load.
struct FarCopy
{
    const char* name;
    std::vector<std::string> commands;
    std::uint8_t farConfiguration; // 0x60:0x01 afterwards
};

void PrintTo(const FarCopy& c, std::ostream* os)
{
    *os << c.name;
}

class FarSettingsWindow : public testing::TestWithParam<FarCopy>
{
};

// Each command must itself be accepted, so a refused unlock fails the case before 60:01 is
// checked.
TEST_P(FarSettingsWindow, ReachesTheFarMotherboardOnlyThroughTheTrigger)
{
    QmrBoard board(1);
    for (const std::string& command : GetParam().commands)
        ASSERT_TRUE(run(board, command).ok) << command;
    EXPECT_EQ(board.registerValue(0x60, 0x01), GetParam().farConfiguration);
}

// Only a 0 to 1 change of the trigger 43:83 copies the window 43:82 into 60:01; a window written
// without a trigger leaves the remote's default 01. Trace of TriggerMustRiseFromZero: 83 rises and
// falls, the window takes 05, 83 rises and copies 05, the window takes 07, but 83 is then written
// 1 while already 1, so 60:01 stays 05. A trigger value of 2 copies nothing.
INSTANTIATE_TEST_SUITE_P(Sequences, FarSettingsWindow,
    testing::Values(FarCopy { "SettingsPageSave",
                        { kUnlockMotherboard, "w 43 01 01 01", "w 43 01 03 82", "w 43 01 00 83",
                            "w 43 01 01 83", "w 43 01 00 06" },
                        0x03 },
        FarCopy { "StackConfigurationLoad",
            { kUnlockMotherboard, "w 43 01 01 01", "x 43 02 82 12,00.", "w 43 01 01 83",
                "w 43 01 00 06" },
            0x12 },
        FarCopy { "WindowWrittenWithoutTrigger", { kUnlockMotherboard, "w 43 01 03 82" }, 0x01 },
        FarCopy { "TriggerMustRiseFromZero",
            { kUnlockMotherboard, "w 43 01 01 83", "w 43 01 00 83", "w 43 01 05 82",
                "w 43 01 01 83", "w 43 01 07 82", "w 43 01 01 83" },
            0x05 },
        FarCopy { "TriggerValueOtherThanOneCopiesNothing",
            { kUnlockMotherboard, "w 43 01 03 82", "w 43 01 00 83", "w 43 01 02 83" }, 0x01 }));

TEST(QmrBoard, FarSettingsWindowIsOneRegister)
{
    QmrBoard board(1);
    // The block puts 09 in 43:82 and 00 in 43:83, 84 takes 55, and the trigger then copies only
    // register 82: 60:01 becomes 09 while 60:00, 60:02 and 60:03 stay zero.
    for (const char* command :
        { "w 43 01 3C 06", "x 43 02 82 09,00.", "w 43 01 55 84", "w 43 01 01 83" })
        ASSERT_TRUE(run(board, command).ok) << command;
    EXPECT_EQ(board.registerValue(0x60, 0x01), 0x09);
    EXPECT_EQ(board.registerValue(0x60, 0x00), 0x00);
    EXPECT_EQ(board.registerValue(0x60, 0x02), 0x00);
    EXPECT_EQ(board.registerValue(0x60, 0x03), 0x00);
}

TEST(QmrBoard, TriggerWithoutFarStackCopiesNothing)
{
    QmrBoard board(1);
    // With page 60 marked absent the trigger is still accepted but copies nothing: the register
    // keeps 01 and a console read of page 60 fails.
    board.setPagePresent(0x60, false);
    for (const char* command :
        { "w 43 01 3C 06", "w 43 01 03 82", "w 43 01 00 83", "w 43 01 01 83" })
        ASSERT_TRUE(run(board, command).ok) << command;
    EXPECT_EQ(board.registerValue(0x60, 0x01), 0x01);
    EXPECT_FALSE(run(board, "v 60 01 01").ok);
}

// The error counters of one side, as the status screens read them.
struct CounterBlock
{
    unsigned reg;
    Bytes value;
};
// Each block is a start register and the nonzero bytes loaded there, so a clear shows as zeros.
// The single bytes at 13, 5F, 63 and 67 make one scattered count, which readCounters joins lowest
// byte first.
const CounterBlock kCounters[] = { { 0x13, { 1 } }, { 0x5F, { 2 } }, { 0x63, { 3 } },
    { 0x67, { 4 } }, { 0x28, { 5, 6, 7, 8 } }, { 0x64, { 9, 10 } }, { 0x80, { 1, 2, 3, 4 } },
    { 0x90, { 4, 3, 2, 1 } } };

void loadCounters(BoardModel& board, unsigned page)
{
    for (const CounterBlock& c : kCounters)
        board.load(page, c.reg, c.value);
}

// True only if every byte of every block reads zero; the first nonzero byte returns false, and
// bytes outside the blocks are not checked.
bool countersCleared(BoardModel& board, unsigned page)
{
    for (const CounterBlock& c : kCounters) {
        for (std::size_t i = 0; i < c.value.size(); ++i) {
            if (board.registerValue(page, c.reg + unsigned(i)) != 0)
                return false;
        }
    }
    return true;
}

struct Reset
{
    const char* name;
    std::vector<std::string> commands;
    bool nearCleared;
    bool farCleared;
};

void PrintTo(const Reset& r, std::ostream* os)
{
    *os << r.name;
}

class StatisticsReset : public testing::TestWithParam<Reset>
{
};

// Both sides are loaded before the commands run, so each expectation shows whether that side alone
// was cleared.
TEST_P(StatisticsReset, ClearsTheSidesCounters)
{
    QmrBoard board(1);
    loadCounters(board, 0x42);
    loadCounters(board, 0x62);
    for (const std::string& command : GetParam().commands)
        ASSERT_TRUE(run(board, command).ok) << command;
    EXPECT_EQ(countersCleared(board, 0x42), GetParam().nearCleared);
    EXPECT_EQ(countersCleared(board, 0x62), GetParam().farCleared);
}

// Register 07 resets the near side and 87 the far side through the 0, 1, 0 sequence after the
// valid flag; NoRisingEdge takes 07 from 0 to 2 and clears nothing.
INSTANTIATE_TEST_SUITE_P(Sides, StatisticsReset,
    testing::Values(
        Reset { "Near", { "w 43 01 01 01", "w 43 01 00 07", "w 43 01 01 07", "w 43 01 00 07" },
            true, false },
        Reset { "Far", { "w 43 01 01 01", "w 43 01 00 87", "w 43 01 01 87", "w 43 01 00 87" },
            false, true },
        Reset { "NoRisingEdge", { "w 43 01 00 07", "w 43 01 02 07" }, false, false }));

TEST(QmrBoard, BitAlreadySetDoesNotClearAgain)
{
    QmrBoard board(1);
    // 07 is already 1 when the counters are loaded, so writing 1 again is no rising edge and the
    // loaded counts remain.
    ASSERT_TRUE(run(board, "w 43 01 01 07").ok);
    loadCounters(board, 0x42);
    ASSERT_TRUE(run(board, "w 43 01 01 07").ok);
    EXPECT_FALSE(countersCleared(board, 0x42));
}

using Side = QmrBoard::Side;
using Calibration = SfpTransceiver::Calibration;

// Part number, role byte and revision of a card status page.
struct CardFit
{
    const char* name;
    Side side;
    unsigned position;
    QmrBoard::CardKind kind;
    std::optional<QmrBoard::Role> role;
    // Hex text of the status page for the console commands; partNumber is expected at register 01
    // and roleBit at bit 0 of register 09.
    const char* statusPage;
    std::uint8_t partNumber;
    std::uint8_t roleBit;
};

void PrintTo(const CardFit& c, std::ostream* os)
{
    *os << c.name;
}

class CardPosition : public testing::TestWithParam<CardFit>
{
};

TEST_P(CardPosition, ShowsTheCardAndItsRole)
{
    const CardFit& fit = GetParam();
    QmrBoard board(1);
    board.fitCard(fit.side, fit.position, fit.kind, fit.role);
    const std::string page = fit.statusPage;
    EXPECT_EQ(run(board, "v " + page + " 01 01").data, Bytes { fit.partNumber });
    EXPECT_EQ(run(board, "v " + page + " 09 01").data.at(0) & 0x01, fit.roleBit);
    // Register 05 must read nonzero for each fitted card.
    EXPECT_NE(run(board, "v " + page + " 05 01").data.at(0), 0) << "a current hardware revision";
}

// Near DX positions 1 and 3 sit at 46 and 48, far DX position 4 at 69; near EX and VDX positions 2
// and 4 at 4C and 50, far positions 1 and 2 at 6A and 6C. Part numbers are 18 for DX, 16 for EX
// and 17 for VDX. Among these cases bit 0 of 09 is set only for the near DX and the far EX, and it
// clears when a near DX is set as remote.
INSTANTIATE_TEST_SUITE_P(Qmr, CardPosition,
    testing::Values(CardFit { "NearDxIsConsole", Side::Near, 1, QmrBoard::CardKind::Dx,
                        std::nullopt, "46", 0x18, 1 },
        CardFit {
            "FarDxIsRemote", Side::Far, 4, QmrBoard::CardKind::Dx, std::nullopt, "69", 0x18, 0 },
        CardFit {
            "NearExIsConsole", Side::Near, 2, QmrBoard::CardKind::Ex, std::nullopt, "4C", 0x16, 0 },
        CardFit {
            "FarExIsRemote", Side::Far, 2, QmrBoard::CardKind::Ex, std::nullopt, "6C", 0x16, 1 },
        CardFit {
            "NearVdxInMs4", Side::Near, 4, QmrBoard::CardKind::Vdx, std::nullopt, "50", 0x17, 0 },
        CardFit { "NearDxSetAsRemote", Side::Near, 3, QmrBoard::CardKind::Dx,
            QmrBoard::Role::Remote, "48", 0x18, 0 },
        CardFit { "FarVdxSetAsConsole", Side::Far, 1, QmrBoard::CardKind::Vdx,
            QmrBoard::Role::Console, "6A", 0x17, 0 }));

TEST(QmrBoard, EmptyPositionsAnswerPartNumberZero)
{
    QmrBoard board(1);
    board.fitCard(Side::Near, 2, QmrBoard::CardKind::Ex, std::nullopt);
    // Only the near EX at position 2 is fitted, so every listed near and far page answers part
    // number 0.
    for (const char* page : { "46", "47", "48", "49", "4A", "4E", "50", "66", "6A", "6C", "70" })
        EXPECT_EQ(run(board, std::string("v ") + page + " 01 01").data, Bytes { 0 }) << page;
    // Positions 0 and 5 are rejected with out_of_range.
    EXPECT_THROW(
        board.fitCard(Side::Near, 5, QmrBoard::CardKind::Dx, std::nullopt), std::out_of_range);
    EXPECT_THROW(
        board.fitCard(Side::Near, 0, QmrBoard::CardKind::Ex, std::nullopt), std::out_of_range);
}

TEST(QmrBoard, DefaultsAreAHealthyConsoleRemotePair)
{
    QmrBoard board(1);
    // Both sides' 06 read 30, the Up value in LinkStatesSetTheLinkBitsOnly.
    EXPECT_EQ(run(board, "v 42 06 01").data, Bytes { 0x30 });
    EXPECT_EQ(run(board, "v 62 06 01").data, Bytes { 0x30 });
    EXPECT_EQ(run(board, "v 40 01 01").data, Bytes { 0x00 }) << "near is the console";
    EXPECT_EQ(run(board, "v 60 01 01").data, Bytes { 0x01 }) << "far is the remote";
    EXPECT_EQ(run(board, "v 40 0E 02").data, (Bytes { 0x0F, 0x0F })) << "LS positions for DX";
    // The transceivers are read at 38 for the near side and 58 for the far side; each must give a
    // full 256-byte a2 page.
    const SfpPages nearSfp = readSfp(board, 0x38);
    const SfpPages farSfp = readSfp(board, 0x58);
    ASSERT_EQ(nearSfp.a2.size(), 256u);
    ASSERT_EQ(farSfp.a2.size(), 256u);
    EXPECT_TRUE(internallyCalibrated(nearSfp));
    EXPECT_NEAR(txDbm(nearSfp), -5.0, 0.01);
    EXPECT_NEAR(rxDbm(nearSfp), -8.7, 0.01);
    EXPECT_NEAR(txDbm(farSfp), -4.8, 0.01);
    EXPECT_NEAR(rxDbm(farSfp), -8.3, 0.01);
    EXPECT_NE(text(nearSfp, 68, 16), text(farSfp, 68, 16)) << "each has its own serial number";
}

struct LinkCase
{
    QmrBoard::LinkState state;
    std::uint8_t value; // FPGA0 0x06 from the default 0x30
};

TEST(QmrBoard, LinkStatesSetTheLinkBitsOnly)
{
    // Fault clears the link bits of 06, NoLight leaves 08, Up sets 30; a change on one side leaves
    // the other at 30.
    for (const LinkCase& c : { LinkCase { QmrBoard::LinkState::Fault, 0x00 },
             LinkCase { QmrBoard::LinkState::NoLight, 0x08 },
             LinkCase { QmrBoard::LinkState::Up, 0x30 } }) {
        QmrBoard board(1);
        board.setOpticalLink(Side::Far, c.state);
        EXPECT_EQ(board.registerValue(0x62, 0x06), c.value);
        EXPECT_EQ(board.registerValue(0x42, 0x06), 0x30) << "the near side keeps its link";
        board.load(0x42, 0x06, { 0x01 }); // no video, link bits clear
        board.setOpticalLink(Side::Near, c.state);
        // Worked: with 01 loaded first, NoLight gives 09 and Up gives 31, so bit 0 survives.
        EXPECT_EQ(board.registerValue(0x42, 0x06), c.value | 0x01) << "other bits are kept";
    }
}

// Both directions of the fibre, read as a host reads them after each tick.
struct LinkReading
{
    double nearTx, nearRx, farTx, farRx;
};

// Reads both transceivers afresh through the board, so each call reflects the latest tick.
LinkReading readLink(BoardModel& board)
{
    const SfpPages nearSfp = readSfp(board, 0x38);
    const SfpPages farSfp = readSfp(board, 0x58);
    return { txDbm(nearSfp), rxDbm(nearSfp), txDbm(farSfp), rxDbm(farSfp) };
}

class FibreLink : public testing::TestWithParam<Calibration>
{
};

TEST_P(FibreLink, LossHoldsStillWhilePowersWander)
{
    QmrBoard board(7);
    board.fitTransceiver(Side::Near, { GetParam(), -4.0, true });
    board.fitTransceiver(Side::Far, { GetParam(), -6.0, true });
    // setFibreLoss names the receiving side: the far loss of 3 dB shows in nearTx minus farRx, so
    // a near transmitter at about -4 dBm gives a far RX of about -7.
    board.setFibreLoss(Side::Far, 3.0);
    board.setFibreLoss(Side::Near, 4.5);
    std::set<double> nearTxSeen;
    for (int tick = 0; tick < 200; ++tick) {
        board.tick();
        const LinkReading r = readLink(board);
        EXPECT_NEAR(r.nearTx, -4.0, 0.05);
        EXPECT_NEAR(r.farTx, -6.0, 0.05);
        // The transmitters wander by up to 0.05 dB, yet each difference stays within 0.01, so each
        // receiver follows the other transmitter's wander tick by tick.
        EXPECT_NEAR(r.nearTx - r.farRx, 3.0, 0.01) << "near to far";
        EXPECT_NEAR(r.farTx - r.nearRx, 4.5, 0.01) << "far to near";
        nearTxSeen.insert(r.nearTx);
    }
    // More than three distinct near TX values over 200 ticks shows the powers really move.
    EXPECT_GT(nearTxSeen.size(), 3u) << "the powers wander";
}

TEST_P(FibreLink, HealthStaysWithinTheWarningLimits)
{
    QmrBoard board(11);
    board.fitTransceiver(Side::Near, { GetParam(), -5.0, true });
    for (int tick = 0; tick < 200; ++tick) {
        board.tick();
        const SfpPages sfp = readSfp(board, 0x38);
        const auto within = [](double value, double lowWarning, double highWarning) {
            return value > lowWarning && value < highWarning;
        };
        // Each reading must lie strictly between thresholds stored in the same page: the low
        // warning comes from a2 offsets 6, 14, 22, 30 and 38, the high warning from two bytes
        // before each.
        EXPECT_TRUE(within(temperatureC(sfp), temperatureC(sfp, 6), temperatureC(sfp, 4)));
        EXPECT_TRUE(within(supplyV(sfp), supplyV(sfp, 14), supplyV(sfp, 12)));
        EXPECT_TRUE(within(biasMa(sfp), biasMa(sfp, 22), biasMa(sfp, 20)));
        EXPECT_TRUE(within(txDbm(sfp), dBm(txMilliwatts(sfp, unsigned16(sfp.a2, 30))),
            dBm(txMilliwatts(sfp, unsigned16(sfp.a2, 28)))));
        EXPECT_TRUE(within(rxDbm(sfp), dBm(rxMilliwatts(sfp, unsigned16(sfp.a2, 38))),
            dBm(rxMilliwatts(sfp, unsigned16(sfp.a2, 36)))));
    }
}

INSTANTIATE_TEST_SUITE_P(Calibrations, FibreLink,
    testing::Values(Calibration::Internal, Calibration::External),
    [](const testing::TestParamInfo<Calibration>& info) {
        // Both calibrations run every FibreLink test; the generator names the instances Internal
        // and External instead of by index.
        return info.param == Calibration::Internal ? "Internal" : "External";
    });

TEST(QmrBoard, ReceiverFollowsTheOtherTransmitter)
{
    QmrBoard board(1);
    const double farRxBefore = readLink(board).farRx;
    // The near transmitter goes from its default -5.0 dBm to -2.0, and far RX rises by the same 3
    // dB at once, without a tick.
    board.fitTransceiver(Side::Near, { Calibration::Internal, -2.0, true });
    EXPECT_NEAR(readLink(board).farRx, farRxBefore + 3.0, 0.01);
}

TEST(QmrBoard, DarkReceiversReadZeroPower)
{
    QmrBoard board(1);
    board.fitTransceiver(Side::Far, { Calibration::External, -4.8, false });
    board.tick();
    // a2 bytes 104 and 105 hold the received power: refitted with its flag false, the far
    // transceiver reads 0 there after a tick, while the near one still reads power.
    EXPECT_EQ(unsigned16(readSfp(board, 0x58).a2, 104), 0u) << "far receives nothing";
    EXPECT_GT(unsigned16(readSfp(board, 0x38).a2, 104), 0u) << "near still receives";

    // Removing the far transceiver makes pages 58 and 59 refuse reads, and the near side then
    // receives nothing.
    board.removeTransceiver(Side::Far);
    board.tick();
    EXPECT_FALSE(run(board, "v 58 00 0100").ok);
    EXPECT_FALSE(run(board, "v 59 00 0100").ok);
    EXPECT_EQ(unsigned16(readSfp(board, 0x38).a2, 104), 0u) << "nothing sends to the near side";
}

// The counters of a side as the motherboard screen reads them over the console.
struct SideCounters
{
    // The four counts a status screen shows for one side, each decoded to 32 bits.
    std::uint32_t linkLosses;
    std::uint32_t crcErrors;
    std::uint32_t txDropped;
    std::uint32_t rxDropped;
};

std::uint32_t little32(const Bytes& bytes)
{
    // Joins four bytes lowest first: {1, 2, 3, 4} gives 0x04030201. The top byte is widened to
    // uint32 before its shift by 24, so values of 0x80 and above stay unsigned; at throws on fewer
    // than four bytes.
    return bytes.at(0) | bytes.at(1) << 8 | bytes.at(2) << 16 | std::uint32_t(bytes.at(3)) << 24;
}

SideCounters readCounters(BoardModel& board, unsigned page)
{
    std::ostringstream command;
    // Reads the whole 0x100-register page in one command; the page is unpadded uppercase hex, so
    // 0x42 gives 42.
    command << "v " << std::hex << std::uppercase << page << " 00 0100";
    const Bytes status = run(board, command.str()).data;
    // Link losses come from 28 to 2B, CRC errors from the scattered bytes 13, 5F, 63 and 67 in
    // that order, TX dropped from 80 to 83 and RX dropped from 90 to 93.
    return { little32(Bytes(status.begin() + 0x28, status.begin() + 0x2C)),
        little32({ status.at(0x13), status.at(0x5F), status.at(0x63), status.at(0x67) }),
        little32(Bytes(status.begin() + 0x80, status.begin() + 0x84)),
        little32(Bytes(status.begin() + 0x90, status.begin() + 0x94)) };
}

bool allZero(const SideCounters& c)
{
    return c.linkLosses == 0 && c.crcErrors == 0 && c.txDropped == 0 && c.rxDropped == 0;
}

TEST(QmrBoard, ResetCountersStayAtZeroOnAHealthyLink)
{
    QmrBoard board(1);
    for (unsigned page : { 0x42u, 0x62u }) {
        const SideCounters history = readCounters(board, page);
        EXPECT_GT(history.linkLosses, 0u) << "a unit in service has counted before";
        EXPECT_GT(history.crcErrors, 0u);
    }
    // The far reset sequence; five healthy ticks afterwards must add nothing to the zeroed far
    // counts.
    runScript(board,
        { { "w 43 01 01 01", true }, { "w 43 01 00 87", true }, { "w 43 01 01 87", true },
            { "w 43 01 00 87", true } });
    for (int second = 0; second < 5; ++second)
        board.tick();
    EXPECT_TRUE(allZero(readCounters(board, 0x62)));
    EXPECT_FALSE(allZero(readCounters(board, 0x42))) << "the near side keeps its counts";
}

TEST(QmrBoard, ASideWithoutLinkCountsEveryTick)
{
    QmrBoard board(1);
    // With the far link at Fault, each of the two ticks adds exactly one far link loss and at
    // least one CRC error and RX drop, while the near side, still linked, counts nothing.
    board.setOpticalLink(Side::Far, QmrBoard::LinkState::Fault);
    const SideCounters nearBefore = readCounters(board, 0x42);
    const SideCounters farBefore = readCounters(board, 0x62);
    board.tick();
    board.tick();
    const SideCounters farAfter = readCounters(board, 0x62);
    EXPECT_EQ(farAfter.linkLosses, farBefore.linkLosses + 2);
    EXPECT_GE(farAfter.crcErrors, farBefore.crcErrors + 2);
    EXPECT_GE(farAfter.rxDropped, farBefore.rxDropped + 2);
    const SideCounters nearAfter = readCounters(board, 0x42);
    EXPECT_EQ(nearAfter.linkLosses, nearBefore.linkLosses);
    EXPECT_EQ(nearAfter.crcErrors, nearBefore.crcErrors);

    // Counting on from zero after a reset carries into the higher bytes of the scattered count.
    board.load(0x62, 0x13, { 0xFF });
    board.load(0x62, 0x5F, { 0x00 });
    board.load(0x62, 0x63, { 0x00 });
    board.load(0x62, 0x67, { 0x00 });
    board.tick();
    // The scattered count starts at 255 (13 holds FF, the rest 0); a tick adds at least one, and
    // the total passes 0xFF only if the carry reaches 5F.
    EXPECT_GT(readCounters(board, 0x62).crcErrors, 0xFFu);
}

TEST(QmrBoard, MotherboardsReportWhatTheStatusScreenShows)
{
    QmrBoard board(1);
    board.tick();
    // Page 41 holds the assembly text at 0x20 to 0x2D, and its first 0x10 bytes differ between the
    // two motherboards.
    const Bytes identity = run(board, "v 41 00 0100").data;
    EXPECT_EQ(std::string(identity.begin() + 0x20, identity.begin() + 0x2E), "3852-ASY-00057");
    EXPECT_NE(run(board, "v 41 00 10").data, run(board, "v 61 00 10").data)
        << "each motherboard has its own serial number";
    EXPECT_EQ(run(board, "v 44 3E 01").data, Bytes { 0x4C }) << "1000BASE-T full duplex master";
    EXPECT_EQ(run(board, "v 64 3E 01").data, Bytes { 0x48 }) << "the far PHY is the slave";
    EXPECT_EQ(run(board, "v 64 02 01").data, Bytes { 0x04 }) << "linked";
    EXPECT_EQ(run(board, "v 42 C0 02").data, (Bytes { 0x00, 0x60 })) << "HD 1080i 59.94 Hz";
    // Rails wander by a count or two around their nominal values (VIN 791 counts = 12.0 V).
    for (int second = 0; second < 20; ++second) {
        board.tick();
        const Bytes vin = run(board, "v 63 49 02").data;
        // VIN is read from the far page 63 at 49 and 4A, low byte first.
        EXPECT_NEAR(vin.at(0) | vin.at(1) << 8, 791, 2);
        const Bytes vccint = run(board, "v 42 AA 02").data;
        // VCCINT at 42:AA is read as a 16-bit word and shifted right by 4, keeping its upper 12
        // bits, which must stay within 2 of 1365.
        EXPECT_NEAR((vccint.at(0) | vccint.at(1) << 8) >> 4, 1365, 2);
    }
}

} // namespace
