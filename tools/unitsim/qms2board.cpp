/*
 * Simulates an optics board with two SFP channels and a board memory of identity texts behind a
 * multiplexer, answering the status ("i") and telemetry ("t") commands on the K57 console. The
 * constructor loads every page and reply once. After that, tick only redraws the telemetry counts
 * and the optical readings around their starting values and leaves the rest as a scenario set it.
 * A page behind the multiplexer answers only while selectMuxChannels has selected its bus, on top
 * of BoardModel's own reachability. Each tick draws in a fixed order: telemetry, then the first
 * channel, then the second.
 */
#include "qms2board.h"

#include <algorithm>
#include <cmath>

namespace unitsim {

namespace {

// Bits of the multiplexer's channel mask: 0x01 reaches the board memory, 0x02 the four optics
// pages, 0x03 both.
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
constexpr unsigned kPcbPartNumber = 0x30;
// Each text is padded with 0xFF to 16 bytes, exactly the gap between the fields at 0x00, 0x10,
// 0x20 and 0x30, so a text ends where the next begins.
constexpr std::size_t kIdentityWidth = 16;
constexpr std::uint8_t kUnprogrammed = 0xFF;

// First byte of the optics' A0 page: the module kind.
constexpr unsigned kModuleKind = 0x00;
constexpr std::uint8_t kOpticalSfp = 0x03;
constexpr std::uint8_t kDualTransmitter = 0x81;
constexpr std::uint8_t kDualReceiver = 0x82;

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
constexpr std::uint8_t kNonMsaMode = 0x01;

// Telemetry bytes, the answer to "t"; counts 16 bits little-endian.
constexpr std::size_t kTelemetryLength = 12;
constexpr std::size_t kFirmwareRevision = 0;
constexpr std::size_t kResetCause = 1;
constexpr std::uint8_t kPowerUp = 0x82;
// Counts take two bytes each: chip temperature 5-6, reference 7-8, input 9-10. Bytes 2-4 and 11
// stay zero.
constexpr std::size_t kChipTemperature = 5;
constexpr std::size_t kReferenceVoltage = 7;
constexpr std::size_t kInputVoltage = 9;
// Nominal counts: about 35 degrees C on the chip, a 3.29 V reference and a 12 V input.
constexpr int kChipTemperatureNominal = 219;
constexpr int kChipTemperatureSpread = 2;
constexpr int kReferenceVoltageNominal = 1020;
constexpr int kReferenceVoltageSpread = 1;
constexpr int kInputVoltageNominal = 512;
constexpr int kInputVoltageSpread = 2;

// How far the optical readings wander around their nominal values, in hundredths.
constexpr int kTemperatureWanderCentiC = 40;
// In tenths of a millivolt: 80 is ±8 mV on the supply.
constexpr int kSupplyWanderTenthMv = 80;
constexpr int kBiasWanderCentiMa = 30;
// ±0.10 dB, applied as one factor to both powers.
constexpr int kPowerWanderCentiDb = 10;

double milliwatts(double dBm)
{
    // dBm to milliwatts: -3 dBm is about 0.50 mW, -9 dBm about 0.126 mW.
    return std::pow(10.0, dBm / 10.0);
}

// The first channel sends about -3 dBm and receives -9 dBm; the second a little less of both.
const SfpTransceiver::Readings kFirstChannelNominal
    = { 38.0, 3.3, 12.0, milliwatts(-3.0), milliwatts(-9.0) };
const SfpTransceiver::Readings kSecondChannelNominal
    = { 39.5, 3.28, 13.5, milliwatts(-3.4), milliwatts(-10.2) };

void putCount(BoardModel::Bytes& bytes, std::size_t at, unsigned count)
{
    // Low byte first, so 219 goes in as 0xDB then 0x00. The caller keeps at + 2 within the buffer,
    // since std::copy does not grow it.
    const BoardModel::Bytes value = BoardModel::littleEndian16(count);
    std::copy(value.begin(), value.end(), bytes.begin() + at);
}

unsigned countAt(const BoardModel::Bytes& bytes, std::size_t at)
{
    return unsigned(bytes[at]) | unsigned(bytes[at + 1]) << 8;
}

// A healthy single-channel (MSA) console board: LEDs are active low, so the set bits are the
// LEDs that are off (diagnostic fault, link 2, video 2); the EEPROM is writable and the
// pull-down installed.
BoardModel::Bytes statusBytes()
{
    // Bytes not set below stay zero, the mode switches included, so the non-MSA bit is clear.
    BoardModel::Bytes bytes(kStatusLength, 0);
    bytes[kMuxAddressByte] = Qms2Board::kMuxAddress;
    bytes[kDiagnosticsByte] = kNoErrors;
    bytes[kVideoOutLeds] = kVideo2OutLed;
    // 0x01 | 0x04 | 0x10 gives 0x15.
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
    putCount(bytes, kReferenceVoltage, kReferenceVoltageNominal);
    putCount(bytes, kInputVoltage, kInputVoltageNominal);
    return bytes;
}

std::uint8_t busOf(unsigned page)
{
    // Pages on neither bus get 0, which isPageReachable takes as outside the multiplexer.
    if (page == kBoardEeprom)
        return kEepromBus;
    if (page == kFirstA0 || page == kFirstA2 || page == kSecondA0 || page == kSecondA2)
        return kOpticsBus;
    return 0;
}

} // namespace

Qms2Board::Qms2Board(std::uint32_t seed)
    : BoardModel(Dialect::K57, seed)
    , channels { Channel { SfpTransceiver(SfpTransceiver::Calibration::Internal, "QS2A24010001"),
                     kFirstA0, kFirstA2, kFirstChannelNominal },
        Channel { SfpTransceiver(SfpTransceiver::Calibration::External, "QS2B24010002"), kSecondA0,
            kSecondA2, kSecondChannelNominal } }
{
    // Both channels' pages are loaded, but only the first channel's pages and the board memory are
    // marked present here.
    for (const Channel& channel : channels) {
        load(channel.identificationPage, 0, channel.sfp.identificationPage());
        load(channel.diagnosticsPage, 0, channel.sfp.diagnosticsPage(channel.nominal));
    }
    for (unsigned page : { kFirstA0, kFirstA2, kBoardEeprom })
        setPagePresent(page, true);
    load(kBoardEeprom, kSerialNumber, paddedText("QS2-000001", kIdentityWidth, kUnprogrammed));
    load(kBoardEeprom, kDateCode, paddedText("20240115", kIdentityWidth, kUnprogrammed));
    load(kBoardEeprom, kAssemblyPartNumber, paddedText("K57-QMS2", kIdentityWidth, kUnprogrammed));
    load(kBoardEeprom, kPcbPartNumber, paddedText("PCB-3852-42", kIdentityWidth, kUnprogrammed));
    // driftTelemetry later edits the telemetry reply in place through infoReply.
    setInfoReply(ConsoleCommand::Kind::Identify, statusBytes());
    setInfoReply(ConsoleCommand::Kind::Telemetry, telemetryBytes());
}

void Qms2Board::tick()
{
    // Telemetry draws first, then each channel in order; another order gives each value a
    // different draw.
    driftTelemetry();
    for (const Channel& channel : channels)
        driftReadings(channel);
}

// The counts drift around what the board started with after its scenario, so that a scenario's
// own chip temperature or rails stay what it asked for.
void Qms2Board::driftTelemetry()
{
    Bytes* telemetry = infoReply(ConsoleCommand::Kind::Telemetry);
    if (!telemetry || telemetry->size() < kTelemetryLength)
        return; // a scenario took the telemetry away or shortened it
    // The starting counts are taken once, on the first tick that finds a full reply. Later edits
    // to these three counts are overwritten by the next drift.
    if (!telemetryNominal)
        telemetryNominal = std::array<unsigned, 3> { countAt(*telemetry, kChipTemperature),
            countAt(*telemetry, kReferenceVoltage), countAt(*telemetry, kInputVoltage) };
    const std::array<unsigned, 3>& nominal = *telemetryNominal;
    // Each tick redraws from the starting count, not from the last value: 219 gives 217-221 every
    // time, never a random walk.
    putCount(
        *telemetry, kChipTemperature, unsigned(drifted(int(nominal[0]), kChipTemperatureSpread)));
    putCount(
        *telemetry, kReferenceVoltage, unsigned(drifted(int(nominal[1]), kReferenceVoltageSpread)));
    putCount(*telemetry, kInputVoltage, unsigned(drifted(int(nominal[2]), kInputVoltageSpread)));
}

// Only the readings change: a scenario's changes to the rest of the pages stay.
void Qms2Board::driftReadings(const Channel& channel)
{
    // Nothing is written while the diagnostics page is absent.
    if (!isPagePresent(channel.diagnosticsPage))
        return;
    const SfpTransceiver::Readings& nominal = channel.nominal;
    // One factor serves both powers. A draw of 10 hundredths is 0.10 dB, a factor of about 1.023
    // on transmit and receive alike.
    const double powerFactor = milliwatts(drifted(0, kPowerWanderCentiDb) / 100.0);
    // Offsets are redrawn from the nominal each tick: temperature ±0.40 C, supply ±8 mV, bias
    // ±0.30 mA.
    const SfpTransceiver::Readings now
        = { nominal.temperatureC + drifted(0, kTemperatureWanderCentiC) / 100.0,
              nominal.supplyV + drifted(0, kSupplyWanderTenthMv) / 10000.0,
              nominal.biasMa + drifted(0, kBiasWanderCentiMa) / 100.0, nominal.txMw * powerFactor,
              nominal.rxMw * powerFactor };
    load(channel.diagnosticsPage, SfpTransceiver::kReadingsRegister, channel.sfp.readingBytes(now));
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
        { "QMS_PCB_PART_NUMBER", kPcbPartNumber },
        { "IDENTITY_TEXT_LENGTH", kIdentityWidth },
        { "sfpA0_IDENTIFIER", kModuleKind },
        { "DESCRIPTION_OPTICAL_SFP", kOpticalSfp },
        { "DESCRIPTION_DUAL_TRANSMITTER", kDualTransmitter },
        { "DESCRIPTION_DUAL_RECEIVER", kDualReceiver },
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
        { "SW7_4_NON_MSA", kNonMsaMode },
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
    // Both must hold: BoardModel finds the page reachable, and a page behind the multiplexer has
    // its bus bit selected. With a selection of 0x02 the board memory 0x57 cannot answer, while
    // 0x50 can.
    return BoardModel::isPageReachable(page) && (bus == 0 || (bus & selectedChannels));
}

bool Qms2Board::selectMuxChannels(unsigned address, std::uint8_t channels)
{
    // Another address is refused and the selection kept. Otherwise the mask replaces the old one
    // rather than adding to it, so selecting 0x01 drops the optics.
    if (address != kMuxAddress)
        return false;
    selectedChannels = channels;
    return true;
}

} // namespace unitsim
