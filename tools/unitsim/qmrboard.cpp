#include "qmrboard.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace unitsim {

namespace {

// Page addresses of the near side; the far side adds kFarSide.
constexpr unsigned kFarSide = 0x20;
constexpr unsigned kSfpIdentification = 0x38; // A0
constexpr unsigned kSfpDiagnostics = 0x39; // A2
constexpr unsigned kSettingsMemory = 0x40; // EEPROM6
constexpr unsigned kIdentityMemory = 0x41; // EEPROM7
constexpr unsigned kStatusPage = 0x42; // FPGA0
constexpr unsigned kControlPage = 0x43; // FPGA1
constexpr unsigned kPhyReadWindow = 0x44;
constexpr unsigned kFirstDxPage = 0x46; // one page per low-speed position
constexpr unsigned kFirstMsPage = 0x4A; // a status and a settings page per medium-speed position
constexpr unsigned kMsPageStride = 2;
constexpr unsigned kMsSettingsPage = 1; // above the status page
constexpr unsigned kPositions = 4;
constexpr unsigned kLastDxPage = kFirstDxPage + kPositions - 1;
constexpr unsigned kLastCardPage
    = kFirstMsPage + kMsPageStride * (kPositions - 1) + kMsSettingsPage;

// Values the pages write to locks and triggers.
constexpr std::uint8_t kTriggerClear = 0x00;
constexpr std::uint8_t kTriggerSet = 0x01;

// Control page registers.
constexpr unsigned kSettingsValid = 0x01;
constexpr unsigned kLockRegister = 0x06;
constexpr unsigned kNearStatisticsReset = 0x07; // also on a card's settings page
constexpr unsigned kFarStatisticsReset = 0x87;
constexpr unsigned kFarSettingsWindow = 0x82;
constexpr unsigned kFarSettingsTrigger = 0x83;
// Override video generator: byte 1, byte 2 (volatile).
constexpr unsigned kOverrideGenerator1 = 0x08;
constexpr unsigned kOverrideGenerator2 = 0x10;
constexpr unsigned kMicroFirmware = 0x40;
// Supply measurements, 10-bit ADC counts of 3.3 V / 1023, 16 bits little-endian.
constexpr unsigned kRail1V0 = 0x43;
constexpr unsigned kRail1V2 = 0x45;
constexpr unsigned kRail2V5 = 0x47;
constexpr unsigned kRailVin = 0x49; // through a 2700/12700 divider
constexpr unsigned kRail3V3 = 0x51;

// Settings memory registers.
constexpr unsigned kConfiguration = 0x01; // where the far settings window lands
constexpr std::uint8_t kRemoteMode = 0x01;
constexpr std::uint8_t kVideoInput = 0x02;
// Default video generator: byte 1, byte 2.
constexpr unsigned kDefaultGenerator1 = 0x02;
constexpr unsigned kDefaultGenerator2 = 0x03;
// Ethernet settings: bits of modes not advertised, and the master/slave choice.
constexpr unsigned kNearEthernet = 0x08;
constexpr unsigned kFarEthernet = 0x09;
constexpr std::uint8_t kNo10Full = 0x01;
constexpr std::uint8_t kNo100Full = 0x02;
constexpr std::uint8_t kNo1000Full = 0x04;
constexpr std::uint8_t kPreferMaster = 0x08;
constexpr std::uint8_t kManualMasterSlave = 0x10;
constexpr std::uint8_t kNo10Half = 0x20;
constexpr std::uint8_t kNo100Half = 0x40;
constexpr std::uint8_t kNo1000Half = 0x80;
constexpr unsigned kNearAdvancedEthernet = 0x0C;
constexpr std::uint8_t kRemoteLinkSpeedSync = 0x03; // both bits
constexpr unsigned kFarAdvancedEthernet = 0x0D;
constexpr std::uint8_t kTradeHdForGbe = 0x08;
constexpr std::uint8_t kForcedEthernet = 0x10; // forced, not auto-negotiated
constexpr unsigned kNearLowSpeedCards = 0x0E; // one bit per low-speed position: set = DX
constexpr unsigned kFarLowSpeedCards = 0x0F;
constexpr std::uint8_t kAllPositionsDx = 0x0F;
constexpr unsigned kNearLedDirections = 0x0A; // one bit per LED header pin: set = output
constexpr unsigned kFarLedDirections = 0x0B;
// Serial channel configuration bytes of both sides, each followed by its 16-bit time-out.
constexpr unsigned kNearSerial1 = 0x10;
constexpr unsigned kNearSerial2 = 0x13;
constexpr unsigned kFarSerial1 = 0x20;
constexpr unsigned kFarSerial2 = 0x23;
constexpr std::uint8_t kSerialRs232 = 0x11; // RS-232 (bit 0) and the always-set bit 4
constexpr std::uint8_t kSerialRs422Terminated = 0x16;
constexpr std::uint8_t kSerialRs485OneMs = 0x38; // fixed turn-around (bit 5) of 1 ms (bit 3)
constexpr unsigned kFosSettings = 0x19;

// Identification memory: texts of 16 characters.
constexpr unsigned kSerialNumber = 0x00;
constexpr unsigned kDateCode = 0x10;
constexpr unsigned kAssemblyPartNumber = 0x20;
constexpr unsigned kPcbPartNumber = 0x30;
constexpr std::size_t kIdentityTextLength = 16;
constexpr std::uint8_t kIdentityPad = ' ';

// PHY read window registers.
constexpr unsigned kPhyPower = 0x01;
constexpr std::uint8_t kPhyPoweredDown = 0x08;
constexpr unsigned kPhyLink = 0x02;
constexpr std::uint8_t kPhyLinkUp = 0x04;
constexpr unsigned kPhyStatus = 0x3E;
constexpr std::uint8_t kPhy1000BaseT = 0x40;
constexpr std::uint8_t kPhy100BaseTx = 0x20;
constexpr std::uint8_t kPhy10BaseT = 0x10;
constexpr std::uint8_t kPhyFullDuplex = 0x08;
constexpr std::uint8_t kPhyMaster = 0x04;

// Status page registers.
constexpr unsigned kFpgaRevision = 0x02;
constexpr unsigned kFosStatus = 0x03;
constexpr unsigned kPcbaRevision = 0x05; // PCBA revision code and firmware number
constexpr unsigned kLinkStatus = 0x06;
constexpr std::uint8_t kNoVideo = 0x01; // bit 0: no video on the channel
constexpr unsigned kActivity = 0x07; // serial and low-speed channel activity, set = active
constexpr unsigned kEthernetConfig = 0x08; // bits 5-4: speed grade
constexpr std::uint8_t kEthernetConfigRemote = 0x01; // card mode on older firmware
constexpr unsigned kVideoConfig = 0x09;
constexpr std::uint8_t kVideoConfigInput = 0x01; // video direction on older firmware
constexpr unsigned kModeQualifier = 0x0E; // bit 0 qualifies the two bits above
constexpr std::uint8_t kSpeedGradeMask = 0x30; // 0: low speed
constexpr std::uint8_t kSpeedGradeH1 = 0x20;
constexpr unsigned kVideoInputFormat = 0x10; // mode byte, rate and lines byte, level B flags
constexpr unsigned kVideoOutputFormat = 0xC0;
constexpr std::size_t kVideoFormatLength = 3; // mode, rate and lines, level B flags
constexpr std::uint8_t kHd1080i5994[] = { 0x00, 0x60 };
constexpr unsigned kLedHeader = 0x1F; // J9:2 (bit 0) to J9:9 (bit 7), active low
// J9:2 optical link valid, J9:4 video present, J9:5 Ethernet link active; the others idle.
constexpr std::uint8_t kLedHeaderHealthy = 0xF2;
constexpr unsigned kLowSpeedActivity = 0x9C;
constexpr unsigned kDeviceDna = 0xA0; // 8 bytes
constexpr unsigned kVccInt = 0xAA; // FPGA monitor, like the junction temperature
constexpr unsigned kVccAux = 0xAC;
constexpr unsigned kVccBram = 0xAE;
constexpr std::uint8_t kNoLight = 0x08; // bit 3: no light on the receiving fibre
constexpr std::uint8_t kLinkUp = 0x10; // bit 4: optical link synchronised
constexpr std::uint8_t kEthernetCarried = 0x20; // bit 5: Ethernet frames cross the link
constexpr std::uint8_t kLinkBits = kNoLight | kLinkUp | kEthernetCarried;
constexpr unsigned kCrcErrors[] = { 0x13, 0x5F, 0x63, 0x67 }; // least significant byte first
constexpr unsigned kLinkLossCount = 0x28;
constexpr unsigned kFosErrorCount = 0x64;
constexpr unsigned kTxPacketsDropped = 0x80;
constexpr unsigned kRxPacketsDropped = 0x90;
constexpr unsigned kJunctionTemperature = 0xA8;
constexpr unsigned kMonitorShift = 4; // the FPGA monitor's 12 bits sit above 4 unused ones
constexpr unsigned kFirstLockingRevision = 0xA5;

// Cards.
constexpr unsigned kPartNumber = 0x01;
constexpr std::uint8_t kExPartNumber = 0x16;
constexpr std::uint8_t kVdxPartNumber = 0x17;
constexpr std::uint8_t kDxPartNumber = 0x18;
constexpr unsigned kCardRevision = 0x05;
constexpr unsigned kCardRole = 0x09;
constexpr std::uint8_t kCardRoleBit = 0x01;
constexpr unsigned kCardLockRegister = 0x06; // on an EX or VDX settings page
constexpr unsigned kDxLockRegister = 0xC5;
constexpr unsigned kFirstDxSetting = 0xC0;

// About 45 degrees C in the FPGA's 12-bit temperature counts.
constexpr int kJunctionNominal = 2586;
constexpr int kJunctionSpread = 3;

// The supply rails on their nominal values, in the counts of their converters, and how far a
// reading wanders: a count or two, well inside the alarm limits.
struct Rail
{
    unsigned page;
    unsigned reg;
    int nominal;
    unsigned shift;
};
const Rail kRails[] = {
    { kControlPage, kRailVin, 791, 0 }, // 12.0 V
    { kControlPage, kRail3V3, 1020, 0 }, // 3.29 V
    { kControlPage, kRail2V5, 775, 0 },
    { kControlPage, kRail1V2, 372, 0 },
    { kControlPage, kRail1V0, 310, 0 },
    { kStatusPage, kVccInt, 1365, kMonitorShift }, // 1.00 V in 3 V / 4096
    { kStatusPage, kVccAux, 2458, kMonitorShift }, // 1.80 V
    { kStatusPage, kVccBram, 1365, kMonitorShift },
};
constexpr int kRailSpread = 2;

struct DefaultRegister
{
    unsigned page;
    unsigned reg;
    BoardModel::Bytes bytes;
};

// A healthy console/remote pair on firmware with the write lock; screens fill in more later.
const DefaultRegister kBothSides[] = {
    { kStatusPage, kFpgaRevision, { 0xC2 } },
    { kStatusPage, kPcbaRevision, { 0x13 } }, // PCBA revision code 0x10, firmware number 3
    { kStatusPage, kLinkStatus, { kLinkUp | kEthernetCarried } }, // linked, video present
    { kStatusPage, kEthernetConfig, { kSpeedGradeH1 } },
    { kStatusPage, kVideoInputFormat, { kHd1080i5994[0], kHd1080i5994[1] } },
    { kStatusPage, kVideoOutputFormat, { kHd1080i5994[0], kHd1080i5994[1] } },
    { kStatusPage, kLedHeader, { kLedHeaderHealthy } },
    { kControlPage, kMicroFirmware, { 0xA0 } },
    { kSettingsMemory, kNearLowSpeedCards, { kAllPositionsDx } },
    { kSettingsMemory, kFarLowSpeedCards, { kAllPositionsDx } },
    { kIdentityMemory, kDateCode,
        BoardModel::paddedText("20240115", kIdentityTextLength, kIdentityPad) },
    { kIdentityMemory, kAssemblyPartNumber,
        BoardModel::paddedText("3852-ASY-00057", kIdentityTextLength, kIdentityPad) },
    { kIdentityMemory, kPcbPartNumber,
        BoardModel::paddedText("3852-PCB-00031", kIdentityTextLength, kIdentityPad) },
    { kPhyReadWindow, kPhyPower, { 0x00 } },
    { kPhyReadWindow, kPhyLink, { kPhyLinkUp } },
};
// Both sides' serial channels live in the near settings memory: RS-232 and a terminated RS-422
// near, RS-232 and RS-485 with the 1 ms turn-around far.
const DefaultRegister kNearOnly[] = {
    { kSettingsMemory, kNearSerial1, { kSerialRs232 } },
    { kSettingsMemory, kNearSerial2, { kSerialRs422Terminated } },
    { kSettingsMemory, kFarSerial1, { kSerialRs232 } },
    { kSettingsMemory, kFarSerial2, { kSerialRs485OneMs } },
    { kIdentityMemory, kSerialNumber,
        BoardModel::paddedText("QMR2401-0042", kIdentityTextLength, kIdentityPad) },
    { kStatusPage, kDeviceDna, { 0x5C, 0x21, 0x7A, 0x09, 0x44, 0xB3, 0x1D, 0x00 } },
    // 1000BASE-T full duplex; the near PHY is the master of the copper link.
    { kPhyReadWindow, kPhyStatus, { kPhy1000BaseT | kPhyFullDuplex | kPhyMaster } },
};
const DefaultRegister kFarOnly[] = {
    { kSettingsMemory, kConfiguration, { kRemoteMode } }, // the far card is the remote end
    { kIdentityMemory, kSerialNumber,
        BoardModel::paddedText("QMR2401-0043", kIdentityTextLength, kIdentityPad) },
    { kStatusPage, kDeviceDna, { 0x93, 0x0E, 0x41, 0x6B, 0x2C, 0xB3, 0x1D, 0x00 } },
    { kPhyReadWindow, kPhyStatus, { kPhy1000BaseT | kPhyFullDuplex } },
};

// The transceivers out of the box: about -5 dBm sent and a few dB lost on the fibre each way
// (Rx -8.7 dBm near, -8.3 dBm far).
const QmrBoard::TransceiverSetup kDefaultTransceivers[] = {
    { SfpTransceiver::Calibration::Internal, -5.0, true },
    { SfpTransceiver::Calibration::Internal, -4.8, true },
};
constexpr double kDefaultLossIntoDb[] = { 3.9, 3.3 };
const char* const kTransceiverSerials[] = { "KO2401150123", "KO2401150124" };

// What the transceivers measure besides the powers, near and far.
struct Health
{
    double temperatureC;
    double supplyV;
    double biasMa;
};
constexpr Health kTransceiverHealth[] = { { 35.0, 3.30, 21.0 }, { 33.5, 3.29, 19.5 } };

// How far a measured value may wander from its set-up, in hundredths of its unit. The powers stay
// within 0.04 dB, so a power shown to one decimal holds still while the finer figures move.
constexpr int kTxWanderCentiDb = 4;
constexpr int kTemperatureWanderCentiC = 25;
constexpr int kSupplyWanderTenthMv = 40;
constexpr int kBiasWanderCentiMa = 30;

// Part number, a current hardware revision code and the meaning of a set role bit.
struct CardModel
{
    std::uint8_t partNumber;
    std::uint8_t revision;
    QmrBoard::Role setRoleBit;
};
CardModel cardModel(QmrBoard::CardKind kind)
{
    switch (kind) {
    case QmrBoard::CardKind::Ex:
        return { kExPartNumber, 0x20, QmrBoard::Role::Remote };
    case QmrBoard::CardKind::Vdx:
        return { kVdxPartNumber, 0x30, QmrBoard::Role::Remote };
    case QmrBoard::CardKind::Dx:
        break;
    }
    return { kDxPartNumber, 0x70, QmrBoard::Role::Console };
}

// Status page of a card position: low-speed positions one page each, medium-speed positions a
// status and a settings page each.
unsigned cardStatusPage(QmrBoard::CardKind kind, unsigned position)
{
    if (position < 1 || position > kPositions)
        throw std::out_of_range("card position " + std::to_string(position) + " is not 1 to 4");
    return kind == QmrBoard::CardKind::Dx ? kFirstDxPage + (position - 1)
                                          : kFirstMsPage + kMsPageStride * (position - 1);
}

std::uint8_t linkBits(QmrBoard::LinkState state)
{
    switch (state) {
    case QmrBoard::LinkState::Up:
        return kLinkUp | kEthernetCarried;
    case QmrBoard::LinkState::Fault:
        return 0;
    case QmrBoard::LinkState::NoLight:
        break;
    }
    return kNoLight;
}

unsigned offsetOf(QmrBoard::Side side)
{
    return side == QmrBoard::Side::Near ? 0 : kFarSide;
}

std::size_t indexOf(QmrBoard::Side side)
{
    return side == QmrBoard::Side::Near ? 0 : 1;
}

QmrBoard::Side otherSide(QmrBoard::Side side)
{
    return side == QmrBoard::Side::Near ? QmrBoard::Side::Far : QmrBoard::Side::Near;
}

double milliwatts(double dBm)
{
    return std::pow(10.0, dBm / 10.0);
}

double dBm(double milliwatts)
{
    return milliwatts > 0 ? 10 * std::log10(milliwatts) : -std::numeric_limits<double>::infinity();
}

std::string decimal(double value, int places)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", places, value);
    return text;
}

// The link state as scenarios name it, from the link status bits.
const char* linkName(std::uint8_t linkStatus)
{
    if (linkStatus & kLinkUp)
        return "up";
    return (linkStatus & kNoLight) ? "noLight" : "fault";
}

// Counters on a side's status page that a statistics reset clears.
struct Counter
{
    unsigned reg;
    std::size_t width;
};
const Counter kErrorCounters[] = {
    { kCrcErrors[0], 1 },
    { kCrcErrors[1], 1 },
    { kCrcErrors[2], 1 },
    { kCrcErrors[3], 1 },
    { kLinkLossCount, 4 },
    { kFosErrorCount, 2 },
    { kTxPacketsDropped, 4 },
    { kRxPacketsDropped, 4 },
};

// What a unit in service has counted before the technician arrives, so that a statistics reset
// shows: a few link losses and CRC errors from past fibre work, a few dropped Ethernet packets.
struct CounterHistory
{
    unsigned linkLosses;
    unsigned crcErrors;
    unsigned txDropped;
    unsigned rxDropped;
};
constexpr CounterHistory kCounterHistory[] = { { 2, 17, 5, 3 }, { 3, 29, 4, 8 } };

// While a side's optical link is down its counters climb by a few counts a second; a healthy
// link adds nothing, so a reset counter stays at zero.
constexpr int kFaultCountNominal = 3;
constexpr int kFaultCountSpread = 2;

bool isCardSettingsPage(unsigned nearPage)
{
    return nearPage > kFirstMsPage && nearPage <= kLastCardPage
        && (nearPage - kFirstMsPage) % kMsPageStride == kMsSettingsPage;
}

bool isStatisticsReset(unsigned reg)
{
    return reg == kNearStatisticsReset || reg == kFarStatisticsReset;
}

bool bitZeroRises(std::uint8_t before, std::uint8_t after)
{
    return !(before & kTriggerSet) && (after & kTriggerSet);
}

std::uint8_t withBit0(std::uint8_t byte, bool set)
{
    return std::uint8_t((byte & ~0x01) | (set ? 0x01 : 0x00));
}

// The modes a PHY negotiates, fastest first: the bit that withholds each from the advertisement
// and how the PHY's status register reports it.
struct EthernetMode
{
    std::uint8_t notAdvertised;
    std::uint8_t phyStatus;
};
const EthernetMode kEthernetModes[] = {
    { kNo1000Full, kPhy1000BaseT | kPhyFullDuplex },
    { kNo1000Half, kPhy1000BaseT },
    { kNo100Full, kPhy100BaseTx | kPhyFullDuplex },
    { kNo100Half, kPhy100BaseTx },
    { kNo10Full, kPhy10BaseT | kPhyFullDuplex },
    { kNo10Half, kPhy10BaseT },
};

// Speed and duplex bits of the PHY status; nothing when the settings advertise no mode the PHY
// may take. Without `gigabit` the 1000BASE-T modes are left out, however advertised.
std::optional<std::uint8_t> negotiatedMode(std::uint8_t settings, bool gigabit)
{
    for (const EthernetMode& mode : kEthernetModes) {
        if (!(settings & mode.notAdvertised) && (gigabit || !(mode.phyStatus & kPhy1000BaseT)))
            return mode.phyStatus;
    }
    return std::nullopt;
}

// Video generator bytes: byte 1 bit 0 enabled, bits 7-6 signal type, bits 5-3 format code;
// byte 2 bit 0 the fractional (1/1.001) rate.
constexpr std::uint8_t kGeneratorEnabled = 0x01;
constexpr unsigned kGeneratorTypeShift = 6;
constexpr unsigned kGeneratorCodeShift = 3;
constexpr std::uint8_t kGeneratorCodeMask = 0x07;
constexpr std::uint8_t kGeneratorFractional = 0x01;
enum GeneratorType : unsigned { kGeneratorHd = 0, kGeneratorSd = 1, kGenerator3g = 2 };

// What the generator makes of its bytes, as the video format block reports it (mode byte, rate
// and lines byte, no level B): the formats the engineering page offers. Nothing for a
// combination the generator does not make.
struct GeneratedFormat
{
    GeneratorType type;
    std::uint8_t code;
    bool fractional;
    std::uint8_t mode;
    std::uint8_t rateAndLines;
};
constexpr std::uint8_t kFormatHd = 0x00;
constexpr std::uint8_t kFormatSd = 0x10;
constexpr std::uint8_t kFormat3g = 0x20;
constexpr std::uint8_t kFormatProgressive = 0x40;
const GeneratedFormat kGeneratedFormats[] = {
    { kGeneratorHd, 0, false, kFormatHd | kFormatProgressive, 0x91 }, // 720p 50 Hz
    { kGeneratorHd, 7, false, kFormatHd | kFormatProgressive, 0xB1 }, // 720p 60 Hz
    { kGeneratorHd, 7, true, kFormatHd | kFormatProgressive, 0xA1 }, // 720p 59.94 Hz
    { kGenerator3g, 5, false, kFormat3g | kFormatProgressive, 0x90 }, // 1080p 50 Hz
    { kGenerator3g, 4, false, kFormat3g | kFormatProgressive, 0xB0 }, // 1080p 60 Hz
    { kGenerator3g, 4, true, kFormat3g | kFormatProgressive, 0xA0 }, // 1080p 59.94 Hz
};
constexpr std::uint8_t kSdPalBit = 0x01; // of the format code; the other code bits are kept
constexpr std::uint8_t kSdNtsc = 0x08;
constexpr std::uint8_t kSdPal = 0x09;

std::optional<BoardModel::Bytes> generatedFormat(std::uint8_t byte1, std::uint8_t byte2)
{
    const unsigned type = byte1 >> kGeneratorTypeShift;
    const std::uint8_t code = (byte1 >> kGeneratorCodeShift) & kGeneratorCodeMask;
    const bool fractional = byte2 & kGeneratorFractional;
    if (type == kGeneratorSd)
        return BoardModel::Bytes { kFormatSd, (code & kSdPalBit) ? kSdPal : kSdNtsc, 0 };
    for (const GeneratedFormat& format : kGeneratedFormats) {
        if (format.type == type && format.code == code && format.fractional == fractional)
            return BoardModel::Bytes { format.mode, format.rateAndLines, 0 };
    }
    return std::nullopt;
}

} // namespace

BoardModel::RegisterMap QmrBoard::registerMap()
{
    RegisterMap map = {
        { "FAR_SIDE_OFFSET", kFarSide },
        { "consoleSFP_A0", kSfpIdentification },
        { "consoleSFP_A2", kSfpDiagnostics },
        { "consoleEEPROM6", kSettingsMemory },
        { "consoleFPGA0", kStatusPage },
        { "consoleFPGA1", kControlPage },
        { "remoteSFP_A0", kSfpIdentification + kFarSide },
        { "remoteSFP_A2", kSfpDiagnostics + kFarSide },
        { "remoteEEPROM6", kSettingsMemory + kFarSide },
        { "remoteFPGA0", kStatusPage + kFarSide },
        { "remoteFPGA1", kControlPage + kFarSide },
        { "EX_Console_Setting", kMsSettingsPage },
        { "VDX_Console_Setting", kMsSettingsPage },
        { "EX_Remote_Status", kFarSide },
        { "VDX_Remote_Status", kFarSide },
        { "WRITE_UNLOCK_VALUE", kWriteUnlockValue },
        { "TRIGGER_CLEAR", kTriggerClear },
        { "TRIGGER_SET", kTriggerSet },
        { "fpga1_SETTINGS_VALID", kSettingsValid },
        { "Unlock_Offs", kLockRegister },
        { "CONSOLE_STATS_RESET", kNearStatisticsReset },
        { "REMOTE_STATS_RESET", kFarStatisticsReset },
        { "remote_SETTINGS_REG", kFarSettingsWindow },
        { "remote_SETTINGS_TRIGGER", kFarSettingsTrigger },
        { "eeprom6_CONFIGURATIONS", kConfiguration },
        { "config_REMOTE", kRemoteMode },
        { "eeprom6_CONSOLE_LSE_SETTINGS", kNearLowSpeedCards },
        { "eeprom6_REMOTE_LSE_SETTINGS", kFarLowSpeedCards },
        { "fpga0_REVISION", kFpgaRevision },
        { "fpga0_PCBA_REV", kPcbaRevision },
        { "fpga0_LINK_STATUS", kLinkStatus },
        { "linkStatus_NO_LIGHT", kNoLight },
        { "linkStatus_LINK_UP", kLinkUp },
        { "linkStatus_ETHERNET", kEthernetCarried },
        { "fpga0_CRC_ERRORS_0", kCrcErrors[0] },
        { "fpga0_CRC_ERRORS_1", kCrcErrors[1] },
        { "fpga0_CRC_ERRORS_2", kCrcErrors[2] },
        { "fpga0_CRC_ERRORS_3", kCrcErrors[3] },
        { "fpga0_LINK_LOSS_COUNT", kLinkLossCount },
        { "fpga0_FOS_ERROR_COUNT", kFosErrorCount },
        { "fpga0_TX_PACKETS_DROPPED", kTxPacketsDropped },
        { "fpga0_RX_PACKETS_DROPPED", kRxPacketsDropped },
        { "fpga0_JUNCTION_TEMPERATURE", kJunctionTemperature },
        { "FPGA_MONITOR_SHIFT", kMonitorShift },
        { "fpga0_LOCKING_REVISION", kFirstLockingRevision },
        { "card_PART_NUMBER", kPartNumber },
        { "EX_PART_NUMBER", kExPartNumber },
        { "VDX_PART_NUMBER", kVdxPartNumber },
        { "DX_PART_NUMBER", kDxPartNumber },
        { "card_HW_REVISION", kCardRevision },
        { "card_ROLE", kCardRole },
        { "card_ROLE_BIT", kCardRoleBit },
        { "EX_Lock_Offset", kCardLockRegister },
        { "VDX_Lock_Offset", kCardLockRegister },
        { "DX_Unlock_Offs", kDxLockRegister },
        { "DX_Card_Mode_Trigger", kFirstDxSetting },
        // The motherboard status screen's registers.
        { "consoleEEPROM7", kIdentityMemory },
        { "remoteEEPROM7", kIdentityMemory + kFarSide },
        { "consolePHY_READ", kPhyReadWindow },
        { "remotePHY_READ", kPhyReadWindow + kFarSide },
        { "fpga1_MICRO_FIRMWARE", kMicroFirmware },
        { "fpga1_1V0", kRail1V0 },
        { "fpga1_1V2", kRail1V2 },
        { "fpga1_2V5", kRail2V5 },
        { "fpga1_VIN", kRailVin },
        { "fpga1_3V3", kRail3V3 },
        { "eeprom6_CONSOLE_LEDDIR", kNearLedDirections },
        { "eeprom6_REMOTE_LEDDIR", kFarLedDirections },
        { "eeprom6_CONSOLE_SERIAL1_CONFIG", kNearSerial1 },
        { "eeprom6_CONSOLE_SERIAL2_CONFIG", kNearSerial2 },
        { "eeprom6_REMOTE_SERIAL1_CONFIG", kFarSerial1 },
        { "eeprom6_REMOTE_SERIAL2_CONFIG", kFarSerial2 },
        { "eeprom6_FOS_SETTINGS", kFosSettings },
        { "eeprom7_SERIAL_NUMBER", kSerialNumber },
        { "eeprom7_DATE_CODE", kDateCode },
        { "eeprom7_ASSEMBLY_PART_NUMBER", kAssemblyPartNumber },
        { "eeprom7_PCB_PART_NUMBER", kPcbPartNumber },
        { "IDENTITY_TEXT_LENGTH", double(kIdentityTextLength) },
        { "statusFOS", kFosStatus },
        { "linkStatus_NO_VIDEO", kNoVideo },
        { "fpga0_ACTIVITY", kActivity },
        { "fpga0_LSE_ACTIVITY", kLowSpeedActivity },
        { "fpga0_ETHERNET_CONFIG", kEthernetConfig },
        { "fpga0_VIDEO_INPUT_FORMAT", kVideoInputFormat },
        { "fpga0_VIDEO_OUTPUT_FORMAT", kVideoOutputFormat },
        { "fpga0_LED_HEADER", kLedHeader },
        { "fpga0_DEVICE_DNA", kDeviceDna },
        { "fpga0_VCCINT", kVccInt },
        { "fpga0_VCCAUX", kVccAux },
        { "fpga0_VCCBRAM", kVccBram },
        { "phy_POWER", kPhyPower },
        { "phy_POWERED_DOWN", kPhyPoweredDown },
        { "phy_LINK", kPhyLink },
        { "phy_LINK_UP", kPhyLinkUp },
        { "phy_STATUS", kPhyStatus },
        { "phyStatus_1000BASE_T", kPhy1000BaseT },
        { "phyStatus_FULL_DUPLEX", kPhyFullDuplex },
        { "phyStatus_MASTER", kPhyMaster },
        // What the settings pages write and where the model shows it.
        { "config_VIDEO_INPUT", kVideoInput },
        { "ethernetConfig_REMOTE", kEthernetConfigRemote },
        { "fpga0_VIDEO_CONFIG", kVideoConfig },
        { "videoConfig_INPUT", kVideoConfigInput },
        { "fpga0_MODE_QUALIFIER", kModeQualifier },
        { "eeprom6_CONSOLE_ETHERNET", kNearEthernet },
        { "eeprom6_REMOTE_ETHERNET", kFarEthernet },
        { "ethernet_NO_10BT_FULL", kNo10Full },
        { "ethernet_NO_100BT_FULL", kNo100Full },
        { "ethernet_NO_1000BT_FULL", kNo1000Full },
        { "ethernet_PREFERENCE", kPreferMaster },
        { "ethernet_MANUAL_SET", kManualMasterSlave },
        { "ethernet_NO_10BT_HALF", kNo10Half },
        { "ethernet_NO_100BT_HALF", kNo100Half },
        { "ethernet_NO_1000BT_HALF", kNo1000Half },
        { "eeprom6_CONSOLE_ADV_ENET_SETTINGS", kNearAdvancedEthernet },
        { "advEthernet_RLSS", kRemoteLinkSpeedSync },
        { "eeprom6_REMOTE_ADV_ENET_SETTINGS", kFarAdvancedEthernet },
        { "advEthernet_TRADE_HD_FOR_GBE", kTradeHdForGbe },
        { "advEthernet_FORCED", kForcedEthernet },
        { "phyStatus_100BASE_TX", kPhy100BaseTx },
        { "phyStatus_10BASE_T", kPhy10BaseT },
        { "eeprom6_VIDEO_GENERATOR_1", kDefaultGenerator1 },
        { "eeprom6_VIDEO_GENERATOR_2", kDefaultGenerator2 },
        { "fpga1_VIDEO_GENERATOR_1", kOverrideGenerator1 },
        { "fpga1_VIDEO_GENERATOR_2", kOverrideGenerator2 },
    };
    // The card pages as the model finds them, position by position.
    static const char* const kDxPages[] = { "dx_page1", "dx_page2", "dx_page3", "dx_page4" };
    static const char* const kMsStatusPages[]
        = { "MS_status_page1", "MS_status_page2", "MS_status_page3", "MS_status_page4" };
    static const char* const kMsSettingsPages[]
        = { "MS_settings_page1", "MS_settings_page2", "MS_settings_page3", "MS_settings_page4" };
    for (unsigned position = 1; position <= kPositions; ++position) {
        const unsigned msStatus = cardStatusPage(CardKind::Ex, position);
        map.push_back({ kDxPages[position - 1], double(cardStatusPage(CardKind::Dx, position)) });
        map.push_back({ kMsStatusPages[position - 1], double(msStatus) });
        map.push_back({ kMsSettingsPages[position - 1], double(msStatus + kMsSettingsPage) });
    }
    const RegisterMap cards = ExpansionCards::registerMap();
    map.insert(map.end(), cards.begin(), cards.end());
    const RegisterMap cardSettingsMap = CardSettings::registerMap();
    map.insert(map.end(), cardSettingsMap.begin(), cardSettingsMap.end());
    const RegisterMap statisticsMap = QmrStatistics::registerMap();
    map.insert(map.end(), statisticsMap.begin(), statisticsMap.end());
    return map;
}

QmrBoard::QmrBoard(std::uint32_t seed)
    : BoardModel(Dialect::K57, seed)
    , expansionCards(seed)
    , cardSettings(expansionCards)
    , statistics(seed)
{
    loadDefaults(0);
    loadDefaults(kFarSide);
    for (const DefaultRegister& r : kNearOnly)
        load(r.page, r.reg, r.bytes);
    for (const DefaultRegister& r : kFarOnly)
        load(r.page + kFarSide, r.reg, r.bytes);
    for (Side side : { Side::Near, Side::Far }) {
        optics[indexOf(side)].lossIntoDb = kDefaultLossIntoDb[indexOf(side)];
        fitTransceiver(side, kDefaultTransceivers[indexOf(side)]);
    }
    // The FPGAs come up from the settings memories, as after a power cycle.
    applyConfiguration(0);
    applyConfiguration(kFarSide);
    applyEthernetSettings();
}

std::vector<BoardModel::RegisterRange> QmrBoard::persistentRegisters() const
{
    std::vector<RegisterRange> ranges;
    for (unsigned side : { 0u, kFarSide })
        ranges.push_back({ kSettingsMemory + side, 0, kPageSize });
    // The card settings without their locks and statistics resets.
    for (unsigned side : { 0u, kFarSide }) {
        for (unsigned position = 1; position <= kPositions; ++position) {
            const unsigned ms = cardStatusPage(CardKind::Ex, position) + kMsSettingsPage + side;
            ranges.push_back({ ms, 0, kCardLockRegister });
            ranges.push_back(
                { ms, kNearStatisticsReset + 1, kFarStatisticsReset - kNearStatisticsReset - 1 });
            ranges.push_back({ ms, kFarStatisticsReset + 1, kPageSize - kFarStatisticsReset - 1 });
            const unsigned dx = cardStatusPage(CardKind::Dx, position) + side;
            ranges.push_back({ dx, kFirstDxSetting, kDxLockRegister - kFirstDxSetting });
            ranges.push_back({ dx, kDxLockRegister + 1, kPageSize - kDxLockRegister - 1 });
        }
    }
    return ranges;
}

void QmrBoard::onStateRestored()
{
    cardSettings.apply(*this);
    applyConfiguration(0);
    applyConfiguration(kFarSide);
    applyEthernetSettings();
}

void QmrBoard::loadDefaults(unsigned side)
{
    // The motherboard answers for every card position, occupied or not: an empty position reads
    // as part number 0.
    for (unsigned page = kSettingsMemory; page <= kLastCardPage; ++page)
        setPagePresent(page + side, true);
    for (const DefaultRegister& r : kBothSides)
        load(r.page + side, r.reg, r.bytes);
    load(kStatusPage + side, kJunctionTemperature,
        littleEndian16(kJunctionNominal << kMonitorShift));
    for (const Rail& rail : kRails)
        load(rail.page + side, rail.reg, littleEndian16(unsigned(rail.nominal) << rail.shift));
    const CounterHistory& history = kCounterHistory[side == 0 ? 0 : 1];
    const unsigned status = kStatusPage + side;
    setCounter(status, kLinkLossCount, history.linkLosses);
    setCrcErrors(status, history.crcErrors);
    setCounter(status, kTxPacketsDropped, history.txDropped);
    setCounter(status, kRxPacketsDropped, history.rxDropped);
    statistics.fit(*this, status);
}

void QmrBoard::tick()
{
    ++secondsRunning;
    followTimeline(Side::Near);
    followTimeline(Side::Far);
    for (unsigned side : { 0u, kFarSide }) {
        driftJunctionTemperature(side);
        driftRails(side);
        showActivity(side);
        advanceErrorCounters(side);
        statistics.tick(*this, kStatusPage + side, traffic(side));
    }
    expansionCards.tick(*this);
    // Both sides wander before either is read: each receiver follows the other's transmitter.
    wander(Side::Near);
    wander(Side::Far);
    refreshReadings(Side::Near);
    refreshReadings(Side::Far);
}

void QmrBoard::fitCard(Side side, unsigned position, CardKind kind, std::optional<Role> role)
{
    const unsigned page = cardStatusPage(kind, position) + offsetOf(side);
    const CardModel model = cardModel(kind);
    const Role sideRole = side == Side::Near ? Role::Console : Role::Remote;
    load(page, kPartNumber, { model.partNumber });
    load(page, kCardRevision, { model.revision });
    load(page, kCardRole,
        { std::uint8_t(role.value_or(sideRole) == model.setRoleBit ? kCardRoleBit : 0) });
    static constexpr ExpansionCards::Kind kKinds[]
        = { ExpansionCards::Kind::Ex, ExpansionCards::Kind::Vdx, ExpansionCards::Kind::Dx };
    expansionCards.fit(*this, page, kKinds[int(kind)], side == Side::Far);
    cardSettings.store(*this);
}

void QmrBoard::storeCardSettings()
{
    cardSettings.store(*this);
}

void QmrBoard::setOpticalLink(Side side, LinkState state)
{
    const unsigned page = kStatusPage + offsetOf(side);
    const std::uint8_t others = registerValue(page, kLinkStatus) & ~kLinkBits;
    load(page, kLinkStatus, { std::uint8_t(others | linkBits(state)) });
}

std::optional<QmrBoard::TransceiverSetup> QmrBoard::transceiver(Side side) const
{
    const Optics& sideOptics = optics[indexOf(side)];
    if (!sideOptics.sfp)
        return std::nullopt;
    return sideOptics.setup;
}

void QmrBoard::fitTransceiver(Side side, const TransceiverSetup& setup)
{
    Optics& sideOptics = optics[indexOf(side)];
    sideOptics.setup = setup;
    sideOptics.sfp.emplace(
        setup.calibration, kTransceiverSerials[indexOf(side)], sideOptics.profile.limits);
    const unsigned offset = offsetOf(side);
    setPagePresent(kSfpIdentification + offset, true);
    setPagePresent(kSfpDiagnostics + offset, true);
    load(kSfpIdentification + offset, 0, sideOptics.sfp->identificationPage());
    load(kSfpDiagnostics + offset, 0, sideOptics.sfp->diagnosticsPage(readings(side)));
    refreshReadings(otherSide(side));
}

void QmrBoard::removeTransceiver(Side side)
{
    optics[indexOf(side)].sfp.reset();
    setPagePresent(kSfpIdentification + offsetOf(side), false);
    setPagePresent(kSfpDiagnostics + offsetOf(side), false);
    refreshReadings(otherSide(side));
}

void QmrBoard::emptyTransceiverCage(Side side)
{
    removeTransceiver(side);
    for (const unsigned page : { kSfpIdentification, kSfpDiagnostics }) {
        setPagePresent(page + offsetOf(side), true);
        load(page + offsetOf(side), 0, Bytes(kPageSize, 0));
    }
}

void QmrBoard::setTransceiverProfile(Side side, const TransceiverProfile& profile)
{
    Optics& sideOptics = optics[indexOf(side)];
    sideOptics.profile = profile;
    if (sideOptics.sfp)
        fitTransceiver(side, sideOptics.setup);
}

void QmrBoard::setFibreLoss(Side receivingSide, double dB)
{
    optics[indexOf(receivingSide)].lossIntoDb = dB;
    refreshReadings(receivingSide);
}

void QmrBoard::setTimeline(Side side, const QmrTimeline& timeline)
{
    optics[indexOf(side)].timeline = timeline;
}

// The fall's floor is measured from what the side receives without the timeline: the other
// side's transmitter as set up, less the fibre's loss.
void QmrBoard::followTimeline(Side side)
{
    Optics& receiver = optics[indexOf(side)];
    if (receiver.timeline.empty())
        return;
    const double steadyRxDbm = optics[indexOf(otherSide(side))].setup.txDbm - receiver.lossIntoDb;
    const QmrTimeline::Effects effects = receiver.timeline.at(double(secondsRunning), steadyRxDbm);
    if (effects.linkDown != receiver.effects.linkDown || effects.dark != receiver.effects.dark)
        showLinkDrop(side, effects);
    receiver.effects = effects;
}

void QmrBoard::showLinkDrop(Side side, const QmrTimeline::Effects& effects)
{
    const unsigned page = kStatusPage + offsetOf(side);
    std::optional<std::uint8_t>& before = optics[indexOf(side)].linkBeforeDrop;
    if (!isPagePresent(page))
        return;
    const std::uint8_t link = registerValue(page, kLinkStatus);
    if (effects.linkDown) {
        if (!before)
            before = std::uint8_t(link & kLinkBits);
        setOpticalLink(side, effects.dark ? LinkState::NoLight : LinkState::Fault);
    } else if (before) {
        load(page, kLinkStatus, { std::uint8_t((link & ~kLinkBits) | *before) });
        before.reset();
    }
}

void QmrBoard::wander(Side side)
{
    Wander& w = optics[indexOf(side)].wander;
    w.txDb = drifted(0, kTxWanderCentiDb) / 100.0;
    w.temperatureC = drifted(0, kTemperatureWanderCentiC) / 100.0;
    w.supplyV = drifted(0, kSupplyWanderTenthMv) / 10000.0;
    w.biasMa = drifted(0, kBiasWanderCentiMa) / 100.0;
}

SfpTransceiver::Readings QmrBoard::readings(Side side) const
{
    const Optics& sideOptics = optics[indexOf(side)];
    const Wander& w = sideOptics.wander;
    const Health& health = kTransceiverHealth[indexOf(side)];
    const TransceiverProfile& profile = sideOptics.profile;
    return { profile.temperatureC.value_or(health.temperatureC) + w.temperatureC
            + sideOptics.effects.temperatureC,
        profile.supplyV.value_or(health.supplyV) + w.supplyV,
        profile.biasMa.value_or(health.biasMa) + w.biasMa,
        milliwatts(sideOptics.setup.txDbm + w.txDb), receivedMilliwatts(side) };
}

// The light that arrives is what the other side sends, less the fibre's steady loss and what
// the timeline adds to it.
double QmrBoard::receivedMilliwatts(Side side) const
{
    const Optics& receiver = optics[indexOf(side)];
    const Optics& sender = optics[indexOf(otherSide(side))];
    if (!receiver.setup.receiving || !sender.sfp || receiver.effects.dark)
        return 0;
    return milliwatts(sender.setup.txDbm + sender.wander.txDb - receiver.lossIntoDb
        - receiver.effects.receivedLossDb);
}

void QmrBoard::refreshReadings(Side side)
{
    const Optics& sideOptics = optics[indexOf(side)];
    if (sideOptics.sfp)
        load(kSfpDiagnostics + offsetOf(side), SfpTransceiver::kReadingsRegister,
            sideOptics.sfp->readingBytes(readings(side)));
}

void QmrBoard::driftJunctionTemperature(unsigned side)
{
    const unsigned page = kStatusPage + side;
    if (isPagePresent(page)) {
        const int counts = drifted(kJunctionNominal, kJunctionSpread);
        load(page, kJunctionTemperature, littleEndian16(unsigned(counts) << kMonitorShift));
    }
}

void QmrBoard::driftRails(unsigned side)
{
    for (const Rail& rail : kRails) {
        if (isPagePresent(rail.page + side)) {
            const int counts = drifted(rail.nominal, kRailSpread);
            load(rail.page + side, rail.reg, littleEndian16(unsigned(counts) << rail.shift));
        }
    }
}

// Data crosses the serial and low-speed channels in bursts: their activity lamps flicker.
void QmrBoard::showActivity(unsigned side)
{
    const unsigned page = kStatusPage + side;
    if (!isPagePresent(page))
        return;
    load(page, kActivity, { std::uint8_t(drifted(0x80, 0x7F)) });
    load(page, kLowSpeedActivity, { std::uint8_t(drifted(8, 7) & 0x0F) });
}

void QmrBoard::advanceErrorCounters(unsigned side)
{
    const unsigned page = kStatusPage + side;
    if (!isPagePresent(page) || (registerValue(page, kLinkStatus) & kLinkUp))
        return;
    setCounter(page, kLinkLossCount, counter(page, kLinkLossCount) + 1);
    setCrcErrors(page, crcErrors(page) + unsigned(drifted(kFaultCountNominal, kFaultCountSpread)));
    setCounter(page, kRxPacketsDropped,
        counter(page, kRxPacketsDropped)
            + unsigned(drifted(kFaultCountNominal, kFaultCountSpread)));
}

QmrStatistics::Traffic QmrBoard::traffic(unsigned side) const
{
    const std::uint8_t link = registerValue(kStatusPage + side, kLinkStatus);
    const bool up = link & kLinkUp;
    return { up && !(link & kNoVideo), up, up && (link & kEthernetCarried) };
}

std::uint32_t QmrBoard::counter(unsigned page, unsigned reg) const
{
    std::uint32_t value = 0;
    for (unsigned byte = 4; byte-- > 0;)
        value = (value << 8) | registerValue(page, reg + byte);
    return value;
}

void QmrBoard::setCounter(unsigned page, unsigned reg, std::uint32_t value)
{
    for (unsigned byte = 0; byte < 4; ++byte)
        load(page, reg + byte, { std::uint8_t(value >> (8 * byte)) });
}

std::uint32_t QmrBoard::crcErrors(unsigned page) const
{
    std::uint32_t value = 0;
    for (unsigned byte = 4; byte-- > 0;)
        value = (value << 8) | registerValue(page, kCrcErrors[byte]);
    return value;
}

void QmrBoard::setCrcErrors(unsigned page, std::uint32_t value)
{
    for (unsigned byte = 0; byte < 4; ++byte)
        load(page, kCrcErrors[byte], { std::uint8_t(value >> (8 * byte)) });
}

std::string QmrBoard::valuesReport(unsigned page) const
{
    if (page != kSfpDiagnostics && page != kSfpDiagnostics + kFarSide)
        return {};
    return sideValues(Side::Near) + ' ' + sideValues(Side::Far);
}

// "near.rxDbm=-8.712 near.txDbm=-5.003 near.temperatureC=35.12 near.link=up
// near.linkLosses=2 near.crcErrors=17", leaving out what the side's pages do not show.
std::string QmrBoard::sideValues(Side side) const
{
    const std::string prefix = side == Side::Near ? "near." : "far.";
    std::vector<std::string> pairs;
    const Optics& sideOptics = optics[indexOf(side)];
    const unsigned diagnostics = kSfpDiagnostics + offsetOf(side);
    if (sideOptics.sfp && isPagePresent(diagnostics)) {
        Bytes bytes;
        for (unsigned reg = 0; reg < SfpTransceiver::kReadingsLength; ++reg)
            bytes.push_back(registerValue(diagnostics, SfpTransceiver::kReadingsRegister + reg));
        const SfpTransceiver::Readings shown = sideOptics.sfp->decodedReadings(bytes);
        pairs.push_back("rxDbm=" + decimal(dBm(shown.rxMw), 3));
        pairs.push_back("txDbm=" + decimal(dBm(shown.txMw), 3));
        pairs.push_back("temperatureC=" + decimal(shown.temperatureC, 2));
    }
    const unsigned status = kStatusPage + offsetOf(side);
    if (isPagePresent(status)) {
        pairs.push_back(std::string("link=") + linkName(registerValue(status, kLinkStatus)));
        pairs.push_back("linkLosses=" + std::to_string(counter(status, kLinkLossCount)));
        pairs.push_back("crcErrors=" + std::to_string(crcErrors(status)));
    }
    std::string text;
    for (const std::string& pair : pairs)
        text += (text.empty() ? "" : " ") + prefix + pair;
    return text;
}

bool QmrBoard::isWritable(unsigned page, unsigned reg) const
{
    const auto lock = lockGuarding(page, reg);
    return !lock || (!writeLocksShut && registerValue(lock->page, lock->reg) == kWriteUnlockValue);
}

void QmrBoard::keepWriteLocksShut()
{
    writeLocksShut = true;
}

std::optional<QmrBoard::LockRegister> QmrBoard::lockGuarding(unsigned page, unsigned reg) const
{
    const unsigned side = page >= kSfpIdentification + kFarSide ? kFarSide : 0;
    const unsigned nearPage = page - side;
    if (nearPage == kSettingsMemory || nearPage == kControlPage)
        return motherboardLock(side, nearPage, reg);
    if (isCardSettingsPage(nearPage) && reg != kCardLockRegister && !isStatisticsReset(reg))
        return LockRegister { page, kCardLockRegister };
    if (nearPage >= kFirstDxPage && nearPage <= kLastDxPage && reg >= kFirstDxSetting
        && reg != kDxLockRegister)
        return LockRegister { page, kDxLockRegister };
    return std::nullopt;
}

std::optional<QmrBoard::LockRegister> QmrBoard::motherboardLock(
    unsigned side, unsigned nearPage, unsigned reg) const
{
    if (registerValue(kStatusPage + side, kFpgaRevision) < kFirstLockingRevision)
        return std::nullopt;
    const bool open = nearPage == kControlPage
        && (reg == kLockRegister || reg == kSettingsValid || isStatisticsReset(reg));
    if (open)
        return std::nullopt;
    return LockRegister { kControlPage + side, kLockRegister };
}

void QmrBoard::onRegisterWritten(
    unsigned page, unsigned reg, std::uint8_t before, std::uint8_t after)
{
    expansionCards.onRegisterWritten(*this, page, reg, before, after);
    cardSettings.onRegisterWritten(*this, page, reg, before, after);
    const unsigned side = page >= kSfpIdentification + kFarSide ? kFarSide : 0;
    if (page - side == kSettingsMemory && reg == kConfiguration)
        applyConfiguration(side);
    if (page == kSettingsMemory
        && (reg == kNearEthernet || reg == kFarEthernet || reg == kNearAdvancedEthernet
            || reg == kFarAdvancedEthernet))
        applyEthernetSettings();
    if (page - side == kControlPage && (reg == kOverrideGenerator1 || reg == kOverrideGenerator2))
        applyOverrideGenerator(side);
    if (page != kControlPage)
        return;
    if (reg == kFarSettingsTrigger && before == kTriggerClear && after == kTriggerSet)
        copyFarSettingsWindow();
    else if (reg == kNearStatisticsReset && bitZeroRises(before, after))
        clearErrorCounters(kStatusPage);
    else if (reg == kFarStatisticsReset && bitZeroRises(before, after))
        clearErrorCounters(kStatusPage + kFarSide);
}

// Without a far motherboard the copy has nowhere to go, as on a unit whose fibre is unplugged.
void QmrBoard::copyFarSettingsWindow()
{
    const unsigned farSettings = kSettingsMemory + kFarSide;
    if (!isPagePresent(farSettings))
        return;
    load(farSettings, kConfiguration, { registerValue(kControlPage, kFarSettingsWindow) });
    applyConfiguration(kFarSide);
}

void QmrBoard::applyConfiguration(unsigned side)
{
    const unsigned status = kStatusPage + side;
    if (!isPagePresent(status))
        return;
    const std::uint8_t configuration = registerValue(kSettingsMemory + side, kConfiguration);
    const bool remote = configuration & kRemoteMode;
    const bool input = configuration & kVideoInput;
    load(status, kEthernetConfig, { withBit0(registerValue(status, kEthernetConfig), remote) });
    load(status, kVideoConfig, { withBit0(registerValue(status, kVideoConfig), input) });
    load(status, kModeQualifier, { withBit0(registerValue(status, kModeQualifier), input) });
}

void QmrBoard::applyEthernetSettings()
{
    const std::uint8_t nearSettings = registerValue(kSettingsMemory, kNearEthernet);
    const std::uint8_t farSettings = registerValue(kSettingsMemory, kFarEthernet);
    std::optional<std::uint8_t> modes[] = { negotiatedMode(nearSettings, carriesGigabit(0)),
        negotiatedMode(farSettings, carriesGigabit(kFarSide)) };
    const bool speedSync
        = (registerValue(kSettingsMemory, kNearAdvancedEthernet) & kRemoteLinkSpeedSync)
        == kRemoteLinkSpeedSync;
    if (speedSync && modes[0] && modes[1])
        modes[0] = modes[1];
    const std::uint8_t settings[] = { nearSettings, farSettings };
    for (std::size_t index = 0; index < 2; ++index) {
        const unsigned phy = kPhyReadWindow + (index == 0 ? 0 : kFarSide);
        if (!isPagePresent(phy))
            continue;
        const bool master = (settings[index] & kManualMasterSlave)
            ? (settings[index] & kPreferMaster) != 0
            : index == 0;
        const std::uint8_t link = registerValue(phy, kPhyLink);
        if (!modes[index]) {
            load(phy, kPhyStatus, { 0 });
            if (link & kPhyLinkUp) {
                load(phy, kPhyLink, { std::uint8_t(link & ~kPhyLinkUp) });
                phyLinkDroppedBySettings[index] = true;
            }
            continue;
        }
        load(phy, kPhyStatus, { std::uint8_t(*modes[index] | (master ? kPhyMaster : 0)) });
        if (phyLinkDroppedBySettings[index]) {
            load(phy, kPhyLink, { std::uint8_t(link | kPhyLinkUp) });
            phyLinkDroppedBySettings[index] = false;
        }
    }
}

// 1000BASE-T cannot be forced, only negotiated; and a low-speed motherboard has room for it on
// the fibre only when it gives up HD video for it.
bool QmrBoard::carriesGigabit(unsigned side) const
{
    const std::uint8_t advanced
        = registerValue(kSettingsMemory, side == 0 ? kNearAdvancedEthernet : kFarAdvancedEthernet);
    const bool lowSpeed
        = (registerValue(kStatusPage + side, kEthernetConfig) & kSpeedGradeMask) == 0;
    return !(advanced & kForcedEthernet) && (!lowSpeed || (advanced & kTradeHdForGbe));
}

void QmrBoard::applyOverrideGenerator(unsigned side)
{
    const unsigned status = kStatusPage + side;
    const unsigned control = kControlPage + side;
    std::optional<Bytes>& before = outputBeforeGenerator[side == 0 ? 0 : 1];
    const std::uint8_t byte1 = registerValue(control, kOverrideGenerator1);
    const auto format = (byte1 & kGeneratorEnabled)
        ? generatedFormat(byte1, registerValue(control, kOverrideGenerator2))
        : std::nullopt;
    const std::uint8_t linkStatus = registerValue(status, kLinkStatus);
    if (format) {
        if (!before) {
            before.emplace();
            for (unsigned i = 0; i < kVideoFormatLength; ++i)
                before->push_back(registerValue(status, kVideoOutputFormat + i));
            before->push_back(linkStatus & kNoVideo);
        }
        load(status, kVideoOutputFormat, *format);
        load(status, kLinkStatus, { std::uint8_t(linkStatus & ~kNoVideo) });
    } else if (before) {
        load(status, kVideoOutputFormat,
            Bytes(before->begin(), before->begin() + kVideoFormatLength));
        load(status, kLinkStatus, { std::uint8_t((linkStatus & ~kNoVideo) | before->back()) });
        before.reset();
    }
}

void QmrBoard::clearErrorCounters(unsigned statusPage)
{
    if (!isPagePresent(statusPage))
        return;
    for (const Counter& counter : kErrorCounters)
        load(statusPage, counter.reg, Bytes(counter.width, 0));
}

} // namespace unitsim
