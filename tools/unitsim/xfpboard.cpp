#include "xfpboard.h"

#include <algorithm>

namespace unitsim {

namespace {

// The answer to "i": 63 bytes of measurements and identity.
constexpr std::size_t kStatusLength = 63;
constexpr std::size_t kCoreTemperature = 0; // whole degrees C
constexpr std::size_t kRxPower = 1; // counts, 16 bits big-endian
constexpr std::size_t kTxPower = 3;
constexpr std::size_t kGain = 5; // dB, 16 bits big-endian
constexpr std::size_t kPumpCurrent = 7; // two bytes whose hex digits read as "whole.fraction"
constexpr std::size_t kRailVoltage = 9; // the same form
constexpr std::size_t kResetCause = 11;
constexpr std::size_t kVendorName = 13;
constexpr std::size_t kVendorPartNumber = 29;
constexpr std::size_t kVendorSerialNumber = 45;
constexpr std::size_t kIdentityWidth = 16;
constexpr std::uint8_t kIdentityPad = '*';
constexpr std::size_t kApplicationFirmware = 61;

// A power count of this many reads as 0 dBm.
constexpr unsigned kPowerReferenceCount = 500;
constexpr int kCoreTemperatureNominal = 40;
constexpr int kCoreTemperatureSpread = 1;

void put(BoardModel::Bytes& bytes, std::size_t at, const BoardModel::Bytes& value)
{
    std::copy(value.begin(), value.end(), bytes.begin() + at);
}

BoardModel::Bytes statusBytes()
{
    BoardModel::Bytes bytes(kStatusLength, 0);
    bytes[kCoreTemperature] = kCoreTemperatureNominal;
    put(bytes, kRxPower, BoardModel::bigEndian16(2 * kPowerReferenceCount)); // +3.01 dBm
    put(bytes, kTxPower, BoardModel::bigEndian16(2 * kPowerReferenceCount));
    put(bytes, kGain, BoardModel::bigEndian16(20));
    put(bytes, kPumpCurrent, { 0x01, 0x50 }); // 1.50 mA
    put(bytes, kRailVoltage, { 0x03, 0x30 }); // 3.3 V
    put(bytes, kVendorName, BoardModel::paddedText("VAREN", kIdentityWidth, kIdentityPad));
    put(bytes, kVendorPartNumber, BoardModel::paddedText("K57-XFP", kIdentityWidth, kIdentityPad));
    put(bytes, kVendorSerialNumber,
        BoardModel::paddedText("XF000001", kIdentityWidth, kIdentityPad));
    bytes[kApplicationFirmware] = 0x12;
    return bytes;
}

} // namespace

BoardModel::RegisterMap XfpBoard::registerMap()
{
    return {
        { "xfp_CORE_TEMPERATURE", kCoreTemperature },
        { "xfp_RX_POWER", kRxPower },
        { "xfp_TX_POWER", kTxPower },
        { "xfp_GAIN", kGain },
        { "xfp_PUMP_CURRENT", kPumpCurrent },
        { "xfp_RAIL_VOLTAGE", kRailVoltage },
        { "xfp_RESET_CAUSE", kResetCause },
        { "xfp_VENDOR_NAME", kVendorName },
        { "xfp_VENDOR_PART_NUMBER", kVendorPartNumber },
        { "xfp_VENDOR_SERIAL_NUMBER", kVendorSerialNumber },
        { "xfp_IDENTITY_LENGTH", kIdentityWidth },
        { "xfp_IDENTITY_END", kIdentityPad },
        { "xfp_APPLICATION_FIRMWARE", kApplicationFirmware },
        { "XFP_POWER_REFERENCE_COUNT", kPowerReferenceCount },
    };
}

XfpBoard::XfpBoard(std::uint32_t seed)
    : BoardModel(Dialect::K57, seed)
{
    setInfoReply(ConsoleCommand::Kind::Identify, statusBytes());
    setInfoReply(ConsoleCommand::Kind::Probe, { kProbeAnswer });
}

// The temperature drifts around what the board started with after its scenario, so that a
// scenario's hot module stays hot.
void XfpBoard::tick()
{
    Bytes* status = infoReply(ConsoleCommand::Kind::Identify);
    if (!status || status->size() <= kCoreTemperature)
        return;
    if (!temperatureNominal)
        temperatureNominal = (*status)[kCoreTemperature];
    (*status)[kCoreTemperature]
        = std::uint8_t(drifted(int(*temperatureNominal), kCoreTemperatureSpread));
}

} // namespace unitsim
