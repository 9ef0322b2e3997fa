/*
 * Models how expansion cards put their stored settings into effect within a board's memory.
 * onRegisterWritten watches writes to the DX status pages and to the EX and VDX settings pages;
 * when a trigger bit goes from 0 to 1, it copies staged settings into the registers the card runs,
 * and also into the partner card's page 0x20 away. store copies what the fitted cards run back
 * into their settings registers, while apply does the reverse after a saved state was loaded.
 * Which cards exist comes from ExpansionCards::fitted, keyed by status page. All access uses
 * BoardModel::load and registerValue, so these copies set off no locks or write hooks.
 */
#include "cardsettings.h"

#include <optional>
#include <utility>

namespace unitsim {

namespace {

using Kind = ExpansionCards::Kind;
using Bytes = BoardModel::Bytes;

// A far card's status page is its near card's page plus 0x20, for example 0x46 and 0x66.
constexpr unsigned kFarSide = 0x20;
// Configuration and card-mode triggers fire on bit 0 only.
constexpr std::uint8_t kTriggerSet = 0x01;

// DX card page.
constexpr unsigned kFirstDxPage = 0x46;
// Only writes to 0x46-0x49 reach onDxWritten; the far DX pages 0x66-0x69 never fire triggers.
constexpr unsigned kLastDxPage = 0x49;
constexpr unsigned kDxConsoleReg = 0x09;
constexpr std::uint8_t kDxConsole = 0x01;
constexpr unsigned kDxSerialBase = 0x10;
constexpr unsigned kDxSerialStride = 8;
constexpr unsigned kDxLowerChannels = 3;
constexpr unsigned kDxUpperChannelOffset = 0x5A;
constexpr unsigned kDxRemoteSerialOffset = 4;
constexpr unsigned kDxSerialBlockLength = 4;
constexpr unsigned kDxChannels = 6;
constexpr unsigned kDxLedConfiguration = 0xB8;
constexpr std::uint8_t kDxLedPanel = 0x01;
constexpr unsigned kDxCardModeTrigger = 0xC0;
constexpr unsigned kDxCardMode = 0xC1;
constexpr std::uint8_t kDxCardModeConsole = 0x01;
constexpr std::uint8_t kDxCardModeRemote = 0xFE;
constexpr unsigned kDxSerialTrigger = 0xC6; // near channels and the LED option
constexpr unsigned kDxFarTriggerShift = 8;
constexpr unsigned kBitsPerRegister = 8;
// 0xC6 + 8 / 8 = 0xC7: the far channels' trigger bits sit one register above the near ones.
constexpr unsigned kDxFarSerialTrigger = kDxSerialTrigger + kDxFarTriggerShift / kBitsPerRegister;
// Bit 6 of the near serial trigger; bits 0-5 are the six channels.
constexpr std::uint8_t kDxLedTrigger = 0x40;
constexpr unsigned kDxConsoleSerialSettings = 0xC8; // the card's own channel settings
constexpr unsigned kDxRemoteSerialSettings = 0xCC; // its partner's
constexpr unsigned kDxLedMode = 0xF8;

// EX and VDX pages.
constexpr unsigned kFirstMsSettingsPage = 0x4B;
// The near settings pages are 0x4B, 0x4D, 0x4F and 0x51, one above status pages 0x4A, 0x4C, 0x4E
// and 0x50.
constexpr unsigned kLastMsSettingsPage = 0x51;
constexpr unsigned kMsPageStride = 2;
constexpr unsigned kMsSettingsPage = 1; // above the status page
constexpr unsigned kMsLinkStatus = 0x06;
constexpr std::uint8_t kMsRemote = 0x10;
constexpr unsigned kMsConfiguration = 0x09; // configuration bytes 1-3 as the card runs them
constexpr unsigned kMsConfigurationLength = 3;
constexpr std::uint8_t kConfigRemote = 0x01; // in configuration byte 1
constexpr unsigned kMsGroups = 0x84; // serial channels (VDX) or port configurations (EX)
constexpr unsigned kMsGroupLength = 3;
constexpr unsigned kMsGroupCount = 4;

// The registers one side's settings occupy on the settings page.
struct MsSide
{
    unsigned configuration; // bytes 1-3
    // Fires on bit 0; the group trigger has a bit per group and the timing trigger a bit per EX
    // port.
    unsigned configurationTrigger;
    unsigned groups; // kMsGroupCount groups of kMsGroupLength bytes
    unsigned groupTrigger;
    unsigned timing; // EX: a timing byte per port, kMsGroupLength apart
    unsigned timingTrigger;
};
// Both sides live on the near card's settings page at different offsets, so every trigger register
// is distinct and a write fires at most one side.
constexpr MsSide kMsNear = { 0x02, 0x05, 0x10, 0x0E, 0x38, 0x0C };
constexpr MsSide kMsFar = { 0x08, 0x0B, 0x20, 0x0F, 0x3E, 0x0D };

// EX ports: the first two groups, whose third byte is the port timing.
constexpr unsigned kExPorts = 2;
// The third group byte on the status page is the port timing (0x86 = 0x84 + 2), so a group apply
// must not copy over it.
constexpr unsigned kExPortSettingsLength = 2; // port byte, negotiation byte
// Stored in place of the third byte of an EX port group, whose timing is kept apart.
constexpr std::uint8_t kExPortFiller = 0xFF;
constexpr unsigned kExPortTiming = 0x86; // then kMsGroupLength apart
// The card's copies of each port's PHY registers 4 and 9.
constexpr unsigned kExPhyCopies[kExPorts] = { 0x66, 0x94 };
// Offsets from 0x66 or 0x94; offset 2 (register 9's low byte) is never touched.
constexpr unsigned kReg4Lsb = 0; // offsets from the port's copies
constexpr unsigned kReg4Msb = 1;
constexpr unsigned kReg9Msb = 3;
// Port byte bits, as the motherboard's Ethernet settings: a mode not advertised, the master
// preference and manual master/slave; the register 9 copy keeps the last two at the same bits.
constexpr std::uint8_t kNo10Full = 0x01;
constexpr std::uint8_t kNo100Full = 0x02;
constexpr std::uint8_t kNo1000Full = 0x04;
constexpr std::uint8_t kNo10Half = 0x20;
constexpr std::uint8_t kNo100Half = 0x40;
constexpr std::uint8_t kNo1000Half = 0x80;
constexpr std::uint8_t kMasterPreference = 0x08;
constexpr std::uint8_t kManualMasterSlave = 0x10;
constexpr std::uint8_t kReg4_10Half = 0x20;
constexpr std::uint8_t kReg4_10Full = 0x40;
constexpr std::uint8_t kReg4_100Half = 0x80;
constexpr std::uint8_t kReg4_100Full = 0x01;
constexpr std::uint8_t kReg9_1000Half = 0x01;
constexpr std::uint8_t kReg9_1000Full = 0x02;

struct AdvertisedMode
{
    std::uint8_t notAdvertised; // in the port byte
    unsigned copy; // kReg4Lsb, kReg4Msb or kReg9Msb
    std::uint8_t advertised; // in that copy
};
// Each entry pairs a "not advertised" bit of the port byte with the bit in a PHY copy that
// advertises that mode; the copy bit is set just when the port byte bit is clear.
constexpr AdvertisedMode kAdvertisedModes[] = {
    { kNo10Full, kReg4Lsb, kReg4_10Full },
    { kNo10Half, kReg4Lsb, kReg4_10Half },
    { kNo100Half, kReg4Lsb, kReg4_100Half },
    { kNo100Full, kReg4Msb, kReg4_100Full },
    { kNo1000Half, kReg9Msb, kReg9_1000Half },
    { kNo1000Full, kReg9Msb, kReg9_1000Full },
};

std::uint8_t withBits(std::uint8_t byte, std::uint8_t mask, bool set)
{
    // For example withBits(0x10, 0x01, true) is 0x11 and withBits(0x11, 0x01, false) is 0x10.
    return std::uint8_t(set ? byte | mask : byte & ~mask);
}

Bytes readBytes(const BoardModel& board, unsigned page, unsigned reg, unsigned count)
{
    Bytes bytes;
    for (unsigned k = 0; k < count; ++k)
        bytes.push_back(board.registerValue(page, reg + k));
    return bytes;
}

void copyRegisters(BoardModel& board, unsigned fromPage, unsigned fromReg, unsigned toPage,
    unsigned toReg, unsigned count)
{
    // The source is read completely before loading, so an overlapping copy still moves the
    // original bytes.
    board.load(toPage, toReg, readBytes(board, fromPage, fromReg, count));
}

bool isFarPage(unsigned page)
{
    // Any status page from 0x66 up counts as a far card.
    return page >= kFirstDxPage + kFarSide;
}

bool isNearMsSettingsPage(unsigned page)
{
    // For example 0x4D qualifies, since (0x4D - 0x4B) % 2 is 0; 0x4C and 0x53 do not.
    return page >= kFirstMsSettingsPage && page <= kLastMsSettingsPage
        && (page - kFirstMsSettingsPage) % kMsPageStride == 0;
}

// --- DX ---------------------------------------------------------------------------------------

bool isDxConsole(const BoardModel& board, unsigned page)
{
    // Bit 0 of register 0x09 marks the card as the console side.
    return board.registerValue(page, kDxConsoleReg) & kDxConsole;
}

unsigned dxBlock(unsigned channel, bool remoteView)
{
    // Channel 1 starts at 0x10 and channel 3 at 0x20; channels 4-6 skip 0x5A further, so channel 4
    // is at 0x82 and channel 6 at 0x92. The remote view is 4 bytes on, e.g. 0x14 for channel 1.
    const unsigned reg = kDxSerialBase + (channel - 1) * kDxSerialStride
        + (channel > kDxLowerChannels ? kDxUpperChannelOffset : 0);
    return reg + (remoteView ? kDxRemoteSerialOffset : 0);
}

// Where the card at `page` keeps its own settings of the channel, or its partner's.
unsigned dxBlockOf(const BoardModel& board, unsigned page, unsigned channel, bool own)
{
    // A console card keeps its own settings in the console view and its partner's in the remote
    // view; a remote card keeps them the other way round.
    return dxBlock(channel, own == !isDxConsole(board, page));
}

unsigned dxStaging(unsigned channel, bool own)
{
    // Own channel 1 is at 0xC8 and partner channel 1 at 0xCC; own channel 6 at 0xF0 and partner
    // channel 6 at 0xF4 end just below 0xF8.
    return (own ? kDxConsoleSerialSettings : kDxRemoteSerialSettings)
        + (channel - 1) * kDxSerialStride;
}

// The settings of one channel of the card at `page` (own) or of its partner, in both the block
// the card runs and its stored settings.
void placeDxChannel(
    BoardModel& board, unsigned page, unsigned channel, bool own, const Bytes& bytes)
{
    board.load(page, dxBlockOf(board, page, channel, own), bytes);
    board.load(page, dxStaging(channel, own), bytes);
}

void setDxRole(BoardModel& board, unsigned page, bool console)
{
    const std::uint8_t role = board.registerValue(page, kDxConsoleReg);
    // An unchanged role returns early; otherwise the two views of every channel are swapped, so
    // own and partner settings keep their meaning under the new role.
    if (isDxConsole(board, page) == console)
        return;
    board.load(page, kDxConsoleReg, { withBits(role, kDxConsole, console) });
    for (unsigned channel = 1; channel <= kDxChannels; ++channel) {
        const unsigned consoleView = dxBlock(channel, false);
        const unsigned remoteView = dxBlock(channel, true);
        Bytes first = readBytes(board, page, consoleView, kDxSerialBlockLength);
        copyRegisters(board, page, remoteView, page, consoleView, kDxSerialBlockLength);
        board.load(page, remoteView, first);
    }
}

void applyDxCardMode(BoardModel& board, unsigned page, std::optional<unsigned> partner)
{
    // The mode register's bit 0 picks this card's role; the partner takes the opposite role, and
    // its mode register is rewritten to 0x01 or 0xFE to match.
    const bool nearConsole = board.registerValue(page, kDxCardMode) & kDxConsole;
    setDxRole(board, page, nearConsole);
    if (!partner)
        return;
    setDxRole(board, *partner, !nearConsole);
    board.load(*partner, kDxCardMode, { nearConsole ? kDxCardModeRemote : kDxCardModeConsole });
}

// `rising` holds a bit per channel; `nearChannels` whether they are the near card's.
void applyDxChannels(BoardModel& board, unsigned page, std::optional<unsigned> partner,
    std::uint8_t rising, bool nearChannels)
{
    for (unsigned channel = 1; channel <= kDxChannels; ++channel) {
        // Channel n answers to bit n-1; bit 6, the LED trigger, lies beyond the six channels.
        if (!(rising & (1u << (channel - 1))))
            continue;
        // The data always comes from this card's staging, own or partner's; on the partner it
        // lands on the opposite side, so both cards agree.
        const Bytes bytes
            = readBytes(board, page, dxStaging(channel, nearChannels), kDxSerialBlockLength);
        placeDxChannel(board, page, channel, nearChannels, bytes);
        if (partner)
            placeDxChannel(board, *partner, channel, !nearChannels, bytes);
    }
}

void applyDxLedOption(BoardModel& board, unsigned page, std::optional<unsigned> partner)
{
    const std::uint8_t option = board.registerValue(page, kDxLedMode);
    // Covers this card and its partner if one is fitted: both get the LED mode byte, and their
    // panel bits follow its bit 0.
    for (const std::optional<unsigned> card : { std::optional<unsigned>(page), partner }) {
        if (!card)
            continue;
        board.load(*card, kDxLedMode, { option });
        const std::uint8_t configuration = board.registerValue(*card, kDxLedConfiguration);
        board.load(*card, kDxLedConfiguration,
            { withBits(configuration, kDxLedPanel, option & kDxLedPanel) });
    }
}

void storeDx(BoardModel& board, unsigned page, std::optional<unsigned> partner)
{
    // The stored mode and LED option are derived from what the card runs, not from their previous
    // stored values.
    board.load(
        page, kDxCardMode, { isDxConsole(board, page) ? kDxCardModeConsole : kDxCardModeRemote });
    board.load(page, kDxLedMode,
        { std::uint8_t(board.registerValue(page, kDxLedConfiguration) & kDxLedPanel) });
    for (unsigned channel = 1; channel <= kDxChannels; ++channel) {
        copyRegisters(board, page, dxBlockOf(board, page, channel, true), page,
            dxStaging(channel, true), kDxSerialBlockLength);
        const unsigned partnerBlock = dxBlockOf(board, page, channel, false);
        // With a partner fitted, this card's copy of the partner's settings is refreshed from the
        // partner's own block before it is staged.
        if (partner)
            copyRegisters(board, *partner, dxBlockOf(board, *partner, channel, true), page,
                partnerBlock, kDxSerialBlockLength);
        copyRegisters(
            board, page, partnerBlock, page, dxStaging(channel, false), kDxSerialBlockLength);
    }
}

void restoreDx(BoardModel& board, unsigned page)
{
    const std::uint8_t role = board.registerValue(page, kDxConsoleReg);
    const bool console = board.registerValue(page, kDxCardMode) & kDxConsole;
    // The role is set before the loop because dxBlockOf reads it; no swap is needed, since every
    // block is rewritten from staging.
    board.load(page, kDxConsoleReg, { withBits(role, kDxConsole, console) });
    for (unsigned channel = 1; channel <= kDxChannels; ++channel) {
        for (const bool own : { true, false })
            copyRegisters(board, page, dxStaging(channel, own), page,
                dxBlockOf(board, page, channel, own), kDxSerialBlockLength);
    }
    const std::uint8_t configuration = board.registerValue(page, kDxLedConfiguration);
    board.load(page, kDxLedConfiguration,
        { withBits(
            configuration, kDxLedPanel, board.registerValue(page, kDxLedMode) & kDxLedPanel) });
}

// --- EX and VDX -------------------------------------------------------------------------------

void applyMsConfiguration(
    BoardModel& board, unsigned settingsPage, const MsSide& side, unsigned statusPage)
{
    // The three configuration bytes go to 0x09-0x0B; then link status bit 0x10 follows the remote
    // bit of byte 1.
    copyRegisters(board, settingsPage, side.configuration, statusPage, kMsConfiguration,
        kMsConfigurationLength);
    const bool remote = board.registerValue(settingsPage, side.configuration) & kConfigRemote;
    board.load(statusPage, kMsLinkStatus,
        { withBits(board.registerValue(statusPage, kMsLinkStatus), kMsRemote, remote) });
}

// The PHY register copies of an EX port follow its port byte.
void applyExPhyCopies(BoardModel& board, unsigned statusPage, unsigned port)
{
    // Port 0's byte is at 0x84 and port 1's at 0x87.
    const std::uint8_t portByte
        = board.registerValue(statusPage, kMsGroups + port * kMsGroupLength);
    const unsigned copies = kExPhyCopies[port];
    // For example port byte 0x06 (no 100 full, no 1000 full) sets 10 half and full and 100 half,
    // clears 100 full and 1000 full, and sets 1000 half.
    for (const AdvertisedMode& mode : kAdvertisedModes) {
        const unsigned reg = copies + mode.copy;
        board.load(statusPage, reg,
            { withBits(board.registerValue(statusPage, reg), mode.advertised,
                !(portByte & mode.notAdvertised)) });
    }
    const unsigned reg9 = copies + kReg9Msb;
    const std::uint8_t masterSlave = kMasterPreference | kManualMasterSlave;
    // Bits 0x18 of the register 9 copy take the port byte's master bits; its other bits are kept.
    board.load(statusPage, reg9,
        { std::uint8_t(
            (board.registerValue(statusPage, reg9) & ~masterSlave) | (portByte & masterSlave)) });
}

// Best first: the mode auto-negotiation settles on is the first the port advertises.
struct NegotiatedMode
{
    std::uint8_t notAdvertised; // in the port byte
    ExpansionCards::ExPortMode mode;
};
constexpr NegotiatedMode kNegotiationOrder[] = {
    { kNo1000Full, { 1000, true } },
    { kNo1000Half, { 1000, false } },
    { kNo100Full, { 100, true } },
    { kNo100Half, { 100, false } },
    { kNo10Full, { 10, true } },
    { kNo10Half, { 10, false } },
};

// The port's link follows what it now advertises and how it picks master or slave.
void renegotiateExPort(BoardModel& board, unsigned statusPage, unsigned port)
{
    const std::uint8_t portByte
        = board.registerValue(statusPage, kMsGroups + port * kMsGroupLength);
    std::optional<ExpansionCards::ExPortMode> best;
    // The first clear bit in this order wins. Port byte 0x86 rules out 1000 full, 1000 half and
    // 100 full, so 100 half is chosen; with all six bits set nothing is advertised and best stays
    // empty.
    for (const NegotiatedMode& candidate : kNegotiationOrder) {
        if (!(portByte & candidate.notAdvertised)) {
            best = candidate.mode;
            break;
        }
    }
    std::optional<bool> master;
    // The master side is fixed only under manual master/slave; otherwise it stays empty.
    if (portByte & kManualMasterSlave)
        master = (portByte & kMasterPreference) != 0;
    ExpansionCards::renegotiateExPort(board, statusPage, port, best, master);
}

bool isExPort(Kind kind, unsigned group)
{
    // Only groups 0 and 1 of an EX card are ports; its groups 2 and 3, and every VDX group, copy
    // all three bytes.
    return kind == Kind::Ex && group < kExPorts;
}

void applyMsGroup(BoardModel& board, Kind kind, unsigned settingsPage, const MsSide& side,
    unsigned statusPage, unsigned group)
{
    const unsigned offset = group * kMsGroupLength;
    const unsigned length = isExPort(kind, group) ? kExPortSettingsLength : kMsGroupLength;
    copyRegisters(
        board, settingsPage, side.groups + offset, statusPage, kMsGroups + offset, length);
    // The PHY copies and the renegotiation both read the port byte just copied, so they must
    // follow the copy.
    if (isExPort(kind, group)) {
        applyExPhyCopies(board, statusPage, group);
        renegotiateExPort(board, statusPage, group);
    }
}

void applyExTiming(BoardModel& board, unsigned settingsPage, const MsSide& side,
    unsigned statusPage, unsigned port)
{
    const unsigned offset = port * kMsGroupLength;
    // One byte: the side's timing for the port goes to 0x86 or 0x89 on the status page.
    copyRegisters(board, settingsPage, side.timing + offset, statusPage, kExPortTiming + offset, 1);
}

void storeMs(
    BoardModel& board, Kind kind, unsigned settingsPage, const MsSide& side, unsigned statusPage)
{
    copyRegisters(board, statusPage, kMsConfiguration, settingsPage, side.configuration,
        kMsConfigurationLength);
    for (unsigned group = 0; group < kMsGroupCount; ++group) {
        const unsigned offset = group * kMsGroupLength;
        copyRegisters(board, statusPage, kMsGroups + offset, settingsPage, side.groups + offset,
            kMsGroupLength);
        // VDX groups and EX groups 2 and 3 need nothing beyond the three-byte copy.
        if (!isExPort(kind, group))
            continue;
        // This overwrites the timing byte just copied into the group, which is then stored on its
        // own below.
        board.load(settingsPage, side.groups + offset + kExPortSettingsLength, { kExPortFiller });
        copyRegisters(
            board, statusPage, kExPortTiming + offset, settingsPage, side.timing + offset, 1);
        applyExPhyCopies(board, statusPage, group);
    }
}

void restoreMs(
    BoardModel& board, Kind kind, unsigned settingsPage, const MsSide& side, unsigned statusPage)
{
    applyMsConfiguration(board, settingsPage, side, statusPage);
    for (unsigned group = 0; group < kMsGroupCount; ++group) {
        // The timing is applied after its group so that it is the last value written to the third
        // port byte.
        applyMsGroup(board, kind, settingsPage, side, statusPage, group);
        if (isExPort(kind, group))
            applyExTiming(board, settingsPage, side, statusPage, group);
    }
}

} // namespace

CardSettings::CardSettings(const ExpansionCards& cards)
    : cards(cards)
{
}

BoardModel::RegisterMap CardSettings::registerMap()
{
    // Several names share a value: the EX and VDX names cover the same registers, and
    // LED_Activity_Register equals EX_Config_Settings_3 (0x0B).
    return {
        { "console_reg", kDxConsoleReg },
        { "console_reg_CONSOLE", kDxConsole },
        { "DX_Card_Mode", kDxCardMode },
        { "DX_CARD_MODE_CONSOLE", kDxCardModeConsole },
        { "DX_CARD_MODE_REMOTE", kDxCardModeRemote },
        { "DX_Serial_Trigger", kDxSerialTrigger },
        { "DX_LED_TRIGGER", kDxLedTrigger },
        { "DX_FAR_TRIGGER_SHIFT", kDxFarTriggerShift },
        { "DX_Console_Serial_Settings", kDxConsoleSerialSettings },
        { "DX_Remote_Serial_Settings", kDxRemoteSerialSettings },
        { "LED_Mode", kDxLedMode },
        { "EX_Video_ExpLink1_Status", kMsLinkStatus },
        { "EX_Config_Settings_2", kMsConfiguration + 1 },
        { "EX_Config_Settings_3", kMsConfiguration + 2 },
        { "EX_Console_EEPROM6_REG1", kMsNear.configuration },
        { "EX_Console_Config_Trigger", kMsNear.configurationTrigger },
        { "EX_Remote_EEPROM6_REG1", kMsFar.configuration },
        { "EX_Remote_Config_Trigger", kMsFar.configurationTrigger },
        { "EX_CONFIG1_REMOTE", kConfigRemote },
        { "EX_Trigger_Block", kMsNear.timingTrigger },
        { "EX_Console_Phy_Trigger", kMsNear.groupTrigger },
        { "EX_Remote_Phy_Trigger", kMsFar.groupTrigger },
        { "EX_Console_CU1_Settings", kMsNear.groups },
        { "EX_Console_CU2_Settings", kMsNear.groups + kMsGroupLength },
        { "EX_Remote_CU1_Settings", kMsFar.groups },
        { "EX_Remote_CU2_Settings", kMsFar.groups + kMsGroupLength },
        { "EX_Console_CU1_Timing", kMsNear.timing },
        { "EX_Console_CU2_Timing", kMsNear.timing + kMsGroupLength },
        { "EX_Remote_CU1_Timing", kMsFar.timing },
        { "EX_Remote_CU2_Timing", kMsFar.timing + kMsGroupLength },
        { "EX_PORT_FILLER", kExPortFiller },
        { "EX_PHY1_CONFIG_1", kMsGroups },
        { "EX_PHY1_TIMING", kExPortTiming },
        { "EX_PHY2_CONFIG_1", kMsGroups + kMsGroupLength },
        { "EX_PHY2_TIMING", kExPortTiming + kMsGroupLength },
        { "EX_RESERVED_BLOCK", kMsGroups + kExPorts * kMsGroupLength },
        { "EX_PHY1_REG4_LSB", kExPhyCopies[0] + kReg4Lsb },
        { "EX_PHY1_REG4_MSB", kExPhyCopies[0] + kReg4Msb },
        { "EX_PHY1_REG9_MSB", kExPhyCopies[0] + kReg9Msb },
        { "EX_PHY2_REG4_LSB", kExPhyCopies[1] + kReg4Lsb },
        { "EX_PHY2_REG4_MSB", kExPhyCopies[1] + kReg4Msb },
        { "EX_PHY2_REG9_MSB", kExPhyCopies[1] + kReg9Msb },
        { "reg4_10BT_HALF", kReg4_10Half },
        { "reg4_10BT_FULL", kReg4_10Full },
        { "reg4_100BT_HALF", kReg4_100Half },
        { "reg4_100BT_FULL", kReg4_100Full },
        { "reg9_1000BT_HALF", kReg9_1000Half },
        { "reg9_1000BT_FULL", kReg9_1000Full },
        { "reg9_MASTER_PREFERENCE", kMasterPreference },
        { "reg9_MANUAL_MASTER_SLAVE", kManualMasterSlave },
        { "VDX_Console_Configs", kMsNear.configuration },
        { "VDX_Console_Config_Trigger", kMsNear.configurationTrigger },
        { "VDX_Remote_Configs", kMsFar.configuration },
        { "VDX_Remote_Config_Trigger", kMsFar.configurationTrigger },
        { "VDX_CONFIG_REMOTE", kConfigRemote },
        { "VDXConsoleTrigger", kMsNear.groupTrigger },
        { "VDXRemoteTrigger", kMsFar.groupTrigger },
        { "BaseSerialSettingsConfig", kMsNear.groups },
        { "BaseSerialSettingsConfigRemote", kMsFar.groups },
        { "LED_Activity_Register", kMsConfiguration + 2 },
    };
}

void CardSettings::onRegisterWritten(
    BoardModel& board, unsigned page, unsigned reg, std::uint8_t before, std::uint8_t after) const
{
    // Only bits going from 0 to 1 count: before 0x01 and after 0x03 give 0x02. Rewriting a set bit
    // does nothing, so a trigger must be cleared before it fires again.
    const std::uint8_t rising = after & ~before;
    if (!rising)
        return;
    // Writes on far pages, on EX or VDX status pages, and on any other page are ignored.
    if (page >= kFirstDxPage && page <= kLastDxPage && kindAt(page) == Kind::Dx)
        onDxWritten(board, page, reg, rising);
    else if (isNearMsSettingsPage(page))
        onMsWritten(board, page, reg, rising);
}

void CardSettings::onDxWritten(
    BoardModel& board, unsigned page, unsigned reg, std::uint8_t rising) const
{
    const std::optional<unsigned> partner = partnerOf(page, Kind::Dx);
    // The card mode trigger acts on bit 0 only; on the near serial trigger, bits 0-5 apply
    // channels and bit 6 the LED option.
    if (reg == kDxCardModeTrigger && (rising & kTriggerSet)) {
        applyDxCardMode(board, page, partner);
    } else if (reg == kDxSerialTrigger) {
        applyDxChannels(board, page, partner, rising, true);
        if (rising & kDxLedTrigger)
            applyDxLedOption(board, page, partner);
    } else if (reg == kDxFarSerialTrigger) {
        applyDxChannels(board, page, partner, rising, false);
    }
}

void CardSettings::onMsWritten(
    BoardModel& board, unsigned settingsPage, unsigned reg, std::uint8_t rising) const
{
    // The status page sits one below the settings page; nothing happens unless an EX or VDX card
    // is fitted there.
    const unsigned statusPage = settingsPage - kMsSettingsPage;
    const std::optional<Kind> kind = kindAt(statusPage);
    if (!kind || *kind == Kind::Dx)
        return;
    const std::pair<const MsSide&, std::optional<unsigned>> sides[]
        = { { kMsNear, statusPage }, { kMsFar, partnerOf(statusPage, *kind) } };
    for (const auto& [side, card] : sides) {
        if (!card)
            continue;
        if (reg == side.configurationTrigger && (rising & kTriggerSet))
            applyMsConfiguration(board, settingsPage, side, *card);
        for (unsigned group = 0; group < kMsGroupCount; ++group) {
            // Bit n stands for group n; on the timing trigger, only bits 0 and 1 of an EX card
            // count.
            if (!(rising & (1u << group)))
                continue;
            if (reg == side.groupTrigger)
                applyMsGroup(board, *kind, settingsPage, side, *card, group);
            else if (reg == side.timingTrigger && isExPort(*kind, group))
                applyExTiming(board, settingsPage, side, *card, group);
        }
    }
}

void CardSettings::store(BoardModel& board) const
{
    // Each DX card is stored on its own page, whether near or far. EX and VDX far cards are
    // skipped here, because the near card's settings page holds both sides.
    for (const auto& [page, kind] : cards.fitted()) {
        if (kind == Kind::Dx) {
            storeDx(board, page, partnerOf(page, kind));
        } else if (!isFarPage(page)) {
            storeMs(board, kind, page + kMsSettingsPage, kMsNear, page);
            // The far side still writes to the near card's settings page, reading the far card's
            // status page.
            if (const auto far = partnerOf(page, kind))
                storeMs(board, kind, page + kMsSettingsPage, kMsFar, *far);
        }
    }
}

void CardSettings::apply(BoardModel& board) const
{
    for (const auto& [page, kind] : cards.fitted()) {
        if (kind == Kind::Dx) {
            // restoreDx needs no partner, since each DX card keeps both sides' settings on its own
            // page.
            restoreDx(board, page);
        } else if (!isFarPage(page)) {
            restoreMs(board, kind, page + kMsSettingsPage, kMsNear, page);
            if (const auto far = partnerOf(page, kind))
                restoreMs(board, kind, page + kMsSettingsPage, kMsFar, *far);
        }
    }
}

std::optional<ExpansionCards::Kind> CardSettings::kindAt(unsigned statusPage) const
{
    const auto card = cards.fitted().find(statusPage);
    // A page with no fitted card gives nullopt.
    if (card == cards.fitted().end())
        return std::nullopt;
    return card->second;
}

std::optional<unsigned> CardSettings::partnerOf(unsigned statusPage, Kind kind) const
{
    // The partner is 0x20 away in either direction, 0x46 to 0x66 or 0x6A to 0x4A; when no card of
    // the same kind is fitted there, the result is nullopt.
    const unsigned partner = isFarPage(statusPage) ? statusPage - kFarSide : statusPage + kFarSide;
    if (kindAt(partner) != kind)
        return std::nullopt;
    return partner;
}

} // namespace unitsim
