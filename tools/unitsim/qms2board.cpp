#include "qms2board.h"

#include <algorithm>

namespace unitsim {

namespace {

constexpr unsigned kMuxAddress = 0x77;
constexpr std::uint8_t kEepromBus = 0x01;
constexpr std::uint8_t kOpticsBus = 0x02;

constexpr unsigned kFirstA0 = 0x50;
constexpr unsigned kFirstA2 = 0x51;
constexpr unsigned kBoardEeprom = 0x57;
constexpr unsigned kSecondA0 = 0x58;
constexpr unsigned kSecondA2 = 0x59;

// Board memory: identity texts.
constexpr unsigned kSerialNumber = 0x00;
constexpr unsigned kDateCode = 0x10;
constexpr unsigned kAssemblyPartNumber = 0x20;
constexpr std::size_t kIdentityWidth = 16;
constexpr std::uint8_t kUnprogrammed = 0xFF;

// First byte of the optics' A0 page: the module kind.
constexpr unsigned kModuleKind = 0x00;
constexpr std::uint8_t kOpticalSfp = 0x03;

// Status bytes, the answer to "i".
constexpr std::size_t kStatusLength = 7;
constexpr std::size_t kMuxAddressByte = 0;
constexpr std::size_t kDiagnosticsByte = 1;
constexpr std::uint8_t kNoErrors = 0x00;
constexpr std::size_t kVideoOutLeds = 2;
constexpr std::uint8_t kVideo2OutLed = 0x02;
constexpr std::size_t kHeaderLeds = 3;
constexpr std::uint8_t kDiagnosticFaultLed = 0x01;
constexpr std::uint8_t kLink2Led = 0x04;
constexpr std::uint8_t kVideo2Led = 0x10;
constexpr std::size_t kDirectionSwitches = 4;
constexpr std::uint8_t kVideo1Input = 0x01;
constexpr std::size_t kModeSwitches = 5;

// Telemetry bytes, the answer to "t"; counts 16 bits little-endian.
constexpr std::size_t kTelemetryLength = 12;
constexpr std::size_t kFirmwareRevision = 0;
constexpr std::size_t kResetCause = 1;
constexpr std::uint8_t kPowerUp = 0x82;
constexpr std::size_t kChipTemperature = 5;
constexpr std::size_t kReferenceVoltage = 7;
constexpr std::size_t kInputVoltage = 9;
constexpr int kChipTemperatureNominal = 0x0330;
constexpr int kChipTemperatureSpread = 2;

void putCount(BoardModel::Bytes& bytes, std::size_t at, unsigned count)
{
    const BoardModel::Bytes value = BoardModel::littleEndian16(count);
    std::copy(value.begin(), value.end(), bytes.begin() + at);
}

// A healthy single-channel (MSA) console board: LEDs are active low, so the set bits are the
// LEDs that are off (diagnostic fault, link 2, video 2); the EEPROM is writable and the
// pull-down installed.
BoardModel::Bytes statusBytes()
{
    BoardModel::Bytes bytes(kStatusLength, 0);
    bytes[kMuxAddressByte] = kMuxAddress;
    bytes[kDiagnosticsByte] = kNoErrors;
    bytes[kVideoOutLeds] = kVideo2OutLed;
    bytes[kHeaderLeds] = kDiagnosticFaultLed | kLink2Led | kVideo2Led;
    bytes[kDirectionSwitches] = kVideo1Input; // a console board
    return bytes;
}

BoardModel::Bytes telemetryBytes()
{
    BoardModel::Bytes bytes(kTelemetryLength, 0);
    bytes[kFirmwareRevision] = 0x21;
    bytes[kResetCause] = kPowerUp;
    putCount(bytes, kChipTemperature, kChipTemperatureNominal);
    putCount(bytes, kReferenceVoltage, 0x0600);
    putCount(bytes, kInputVoltage, 0x0A00);
    return bytes;
}

std::uint8_t busOf(unsigned page)
{
    if (page == kBoardEeprom)
        return kEepromBus;
    if (page == kFirstA0 || page == kFirstA2 || page == kSecondA0 || page == kSecondA2)
        return kOpticsBus;
    return 0;
}

} // namespace

Qms2Board::Qms2Board(std::uint32_t seed)
    : BoardModel(Dialect::K57, seed)
{
    for (unsigned page : { kFirstA0, kFirstA2, kBoardEeprom })
        setPagePresent(page, true);
    load(kFirstA0, kModuleKind, { kOpticalSfp });
    load(kBoardEeprom, kSerialNumber, paddedText("QS2-000001", kIdentityWidth, kUnprogrammed));
    load(kBoardEeprom, kDateCode, paddedText("20240115", kIdentityWidth, kUnprogrammed));
    load(kBoardEeprom, kAssemblyPartNumber, paddedText("K57-QMS2", kIdentityWidth, kUnprogrammed));
    setInfoReply(ConsoleCommand::Kind::Identify, statusBytes());
    setInfoReply(ConsoleCommand::Kind::Telemetry, telemetryBytes());
}

void Qms2Board::tick()
{
    Bytes* telemetry = infoReply(ConsoleCommand::Kind::Telemetry);
    if (!telemetry || telemetry->size() < kChipTemperature + 2)
        return; // a scenario took the telemetry away or shortened it
    putCount(*telemetry, kChipTemperature,
        unsigned(drifted(kChipTemperatureNominal, kChipTemperatureSpread)));
}

BoardModel::RegisterMap Qms2Board::registerMap()
{
    return {
        { "QMS_MUX_ADDRESS", kMuxAddress },
        { "QMS_MUX_EEPROM", kEepromBus },
        { "QMS_MUX_OPTICS", kOpticsBus },
        { "A0Addr", kFirstA0 },
        { "A2Addr", kFirstA2 },
        { "QMS_EEPROM", kBoardEeprom },
        { "B0Addr", kSecondA0 },
        { "B2Addr", kSecondA2 },
        { "QMS_SERIAL_NUMBER", kSerialNumber },
        { "QMS_DATE_CODE", kDateCode },
        { "QMS_ASSEMBLY_PART_NUMBER", kAssemblyPartNumber },
        { "IDENTITY_TEXT_LENGTH", kIdentityWidth },
        { "sfpA0_IDENTIFIER", kModuleKind },
        { "DESCRIPTION_OPTICAL_SFP", kOpticalSfp },
        { "i_MUX_ADDRESS", kMuxAddressByte },
        { "i_DIAGNOSTIC_STATUS", kDiagnosticsByte },
        { "uC_NO_ERRORS", kNoErrors },
        { "i_VIDEO_OUT_LEDS", kVideoOutLeds },
        { "LED_D7_VIDEO2_OUT", kVideo2OutLed },
        { "i_HEADER_LEDS", kHeaderLeds },
        { "LED_J7_5_DIAGNOSTIC_FAULT", kDiagnosticFaultLed },
        { "LED_J7_6_LINK2", kLink2Led },
        { "LED_J7_9_VIDEO2", kVideo2Led },
        { "i_DIRECTION_SWITCHES", kDirectionSwitches },
        { "SW2_1_VIDEO1_INPUT", kVideo1Input },
        { "i_MODE_SWITCHES", kModeSwitches },
        { "t_FIRMWARE_REVISION", kFirmwareRevision },
        { "t_RESET_CAUSE_1", kResetCause },
        { "RESET_POWER_UP", kPowerUp },
        { "t_CHIP_TEMPERATURE", kChipTemperature },
        { "t_REFERENCE_VOLTAGE", kReferenceVoltage },
        { "t_INPUT_VOLTAGE", kInputVoltage },
    };
}

bool Qms2Board::isPageReachable(unsigned page) const
{
    const std::uint8_t bus = busOf(page);
    return BoardModel::isPageReachable(page) && (bus == 0 || (bus & selectedChannels));
}

bool Qms2Board::selectMuxChannels(unsigned address, std::uint8_t channels)
{
    if (address != kMuxAddress)
        return false;
    selectedChannels = channels;
    return true;
}

} // namespace unitsim
