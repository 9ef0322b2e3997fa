/*
 * Builds the two pages an SFP transceiver shows the simulator, the serial identification page (A0)
 * and the diagnostics page (A2), and converts between physical readings and the raw 16-bit counts
 * those pages hold. Each conversion uses identity scaling for the internally calibrated variant,
 * or the fixed slope and offset pairs and the receive-power polynomial for the externally
 * calibrated one. decodedReadings undoes readingBytes with the same choice. diagnosticsPage writes
 * thresholds and calibration constants, checksums them, and only then adds the live readings.
 * registerMap exports the register offsets, field widths, a flag bit and the per-count units by
 * name.
 */
#include "sfptransceiver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace unitsim {

namespace {

using Bytes = BoardModel::Bytes;

// Units of the readings and thresholds.
constexpr double kCountsPerDegree = 256;
// Size of one raw count in each unit; for example, an internally calibrated 3.3 V supply reads
// 33000 counts and a 25 mA bias reads 12500.
constexpr double kVoltsPerCount = 0.0001;
constexpr double kMilliamperesPerCount = 0.002;
constexpr double kMilliwattsPerCount = 0.0001;
// Upper bound of an unsigned 16-bit reading; countsFor and rxCountsExternal saturate to it.
constexpr double kLargestCount = 0xFFFF;

// A slope (unsigned 8.8) and offset (signed counts) pair: value = slope x counts + offset.
struct Linear
{
    // Applied as a double here, but slopeAndOffset stores it as slope times 256, rounded; for
    // example, 1.0625 is stored as 272.
    double slope;
    int offset;
};
constexpr Linear kIdentity = { 1.0, 0 };

// The constants of the externally calibrated variant. Temperature and bias keep slope 1 and offset
// 0, as many such modules do, so their raw thresholds mean the same calibrated or not.
constexpr Linear kExternalBias = kIdentity;
// Worked example: 0.5 mW is 5000 counts of value, and (5000 + 20) / 1.25 gives 4016 raw counts.
constexpr Linear kExternalTxPower = { 1.25, -20 };
constexpr Linear kExternalTemperature = kIdentity;
// Worked example: 3.3 V is 33000 counts of value, and (33000 + 100) / 1.0625 rounds to 31153 raw
// counts, which decodes back to about 3.30001 V.
constexpr Linear kExternalSupply = { 1.0625, -100 };
// Rx_PWR(4) down to Rx_PWR(0): a gently bent response with no dark offset, so a dark receiver
// reads zero power in both variants.
constexpr float kExternalRxPower[5] = { 0.0f, 0.0f, 4.0e-6f, 0.95f, 0.0f };

// Serial identification (A0).
constexpr std::uint8_t kSfpIdentifier = 0x03;
constexpr std::uint8_t kExtendedIdentifier = 0x04; // serial ID defined by two-wire interface
constexpr std::uint8_t kLcConnector = 0x07;
constexpr std::uint8_t kGigabitLx = 0x02; // transceiver code byte 6: 1000BASE-LX
constexpr std::uint8_t k8b10b = 0x01;
constexpr std::uint8_t kNominalRate = 0x0D; // 1.3 GBd in units of 100 MBd
constexpr unsigned kWavelengthNm = 1310;
// These bits are ORed into the diagnostic type byte (register 92) by identificationPage.
constexpr std::uint8_t kDiagnosticsImplemented = 0x40;
constexpr std::uint8_t kInternallyCalibrated = 0x20;
constexpr std::uint8_t kExternallyCalibrated = 0x10;
constexpr std::uint8_t kAveragePower = 0x08;
constexpr std::uint8_t kAlarmFlagsImplemented = 0x80;
constexpr std::uint8_t kCompliance = 0x08; // SFF-8472 revision 12.3

// Serial identification (A0) registers.
constexpr unsigned kIdentifierRegister = 0;
constexpr unsigned kWavelengthRegister = 60; // nm, 16 bits big-endian
constexpr unsigned kSerialNumberRegister = 68;
constexpr std::size_t kSerialNumberWidth = 16;
constexpr unsigned kDateCodeRegister = 84;
constexpr std::size_t kDateCodeWidth = 8;
constexpr unsigned kDiagnosticTypeRegister = 92;
// The base checksum covers registers 0 to 62, and the extended checksum covers 64 to 94.
constexpr unsigned kBaseCheckSum = 63;
constexpr unsigned kExtendedCheckSum = 95;

// Diagnostics (A2) registers. Each value has a block of four 16-bit thresholds, at these offsets
// in the order of the limit tables above.
constexpr unsigned kTemperatureThresholds = 0;
constexpr unsigned kSupplyThresholds = 8;
constexpr unsigned kBiasThresholds = 16;
constexpr unsigned kTxPowerThresholds = 24;
constexpr unsigned kRxPowerThresholds = 32;
// Within each eight-byte block, the order is high alarm, low alarm, high warning, low warning,
// matching index k of an SfpLimits::Set; for example, the supply low warning sits at 8 + 6 = 14.
constexpr unsigned kThresholdOffsets[4] = { 0, 2, 4, 6 };
// External calibration: Rx_PWR(4) down to Rx_PWR(0), then slope and offset pairs.
constexpr unsigned kRxPowerCoefficients[5] = { 56, 60, 64, 68, 72 };
// Each slope is followed by its 16-bit offset at kOffsetAfterSlope, so each pair takes four bytes
// and the pairs start at 76, 80, 84 and 88.
constexpr unsigned kBiasSlope = 76;
constexpr unsigned kTxPowerSlope = 80;
constexpr unsigned kTemperatureSlope = 84;
constexpr unsigned kSupplySlope = 88;
constexpr unsigned kOffsetAfterSlope = 2;
// Covers registers 0 to 94, meaning the thresholds and calibration constants.
constexpr unsigned kDiagnosticsCheckSum = 95;
// Readings, 16 bits big-endian each.
constexpr unsigned kTemperature = SfpTransceiver::kReadingsRegister;
constexpr unsigned kSupply = 98;
constexpr unsigned kBias = 100;
constexpr unsigned kTxPower = 102;
constexpr unsigned kRxPower = 104;
static_assert(kRxPower + 2 == kTemperature + SfpTransceiver::kReadingsLength);

// The caller must keep reg plus the size of `bytes` within the page.
void put(Bytes& page, unsigned reg, const Bytes& bytes)
{
    std::copy(bytes.begin(), bytes.end(), page.begin() + reg);
}

void putText(Bytes& page, unsigned reg, const std::string& text, std::size_t width)
{
    put(page, reg, BoardModel::paddedText(text, width, ' '));
}

// Copies the IEEE bit pattern with memcpy and emits it most significant byte first.
Bytes bigEndianSingle(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return { std::uint8_t(bits >> 24), std::uint8_t(bits >> 16), std::uint8_t(bits >> 8),
        std::uint8_t(bits) };
}

// The low byte of the sum of registers first to last, as SFF-8472 checks its fields.
std::uint8_t checkSum(const Bytes& page, unsigned first, unsigned last)
{
    // Sums as unsigned over the inclusive range, then keeps the low byte; for example, a sum of
    // 0x1A3 gives 0xA3.
    return std::uint8_t(std::accumulate(page.begin() + first, page.begin() + last + 1, 0u));
}

// The raw counts that `linear` turns into `value`, in steps of `unit`.
std::uint16_t countsFor(double value, double unit, const Linear& linear)
{
    // Rounds, then saturates to 0..65535, so negative or too-large values do not wrap.
    const double counts = std::round((value / unit - linear.offset) / linear.slope);
    return std::uint16_t(std::clamp(counts, 0.0, kLargestCount));
}

// What `linear` makes of raw counts, in steps of `unit`.
double valueOf(double counts, double unit, const Linear& linear)
{
    // The inverse of countsFor, apart from rounding.
    return (linear.slope * counts + linear.offset) * unit;
}

double rxPolynomial(double counts)
{
    // The result is in counts of kMilliwattsPerCount; float coefficients are widened to double.
    double sum = 0;
    for (float coefficient : kExternalRxPower)
        sum = sum * counts + coefficient;
    return sum;
}

// The polynomial rises with the counts, so the best counts are found by halving the range.
std::uint16_t rxCountsExternal(double milliwatts)
{
    // Binary search for the smallest count whose polynomial reaches the target. If the target is
    // beyond the polynomial at 65535, the search ends there; a target of zero or below gives 0.
    const double target = milliwatts / kMilliwattsPerCount;
    unsigned low = 0;
    unsigned high = unsigned(kLargestCount);
    while (low < high) {
        const unsigned middle = (low + high) / 2;
        if (rxPolynomial(middle) < target)
            low = middle + 1;
        else
            high = middle;
    }
    // Steps back one count when the value below is strictly closer, and ties go to the upper
    // count. Example: 0.1 mW is a target of 1000; the search stops at 1049 (about 1000.95), but
    // 1048 (about 999.99) is closer and is returned.
    const bool belowIsCloser
        = low > 0 && target - rxPolynomial(low - 1) < rxPolynomial(low) - target;
    return std::uint16_t(belowIsCloser ? low - 1 : low);
}

Bytes slopeAndOffset(const Linear& linear)
{
    // Unsigned 8.8 slope; the offset goes through int16 so that a negative offset such as -20 is
    // stored as 0xFFEC. The four bytes are the slope, then the offset.
    const unsigned slope = unsigned(std::lround(linear.slope * 256));
    Bytes bytes = BoardModel::bigEndian16(slope);
    const Bytes offset = BoardModel::bigEndian16(std::uint16_t(std::int16_t(linear.offset)));
    bytes.insert(bytes.end(), offset.begin(), offset.end());
    return bytes;
}

} // namespace

SfpTransceiver::SfpTransceiver(
    Calibration calibration, std::string serialNumber, const SfpLimits& limits)
    : calibrationKind(calibration)
    , serial(std::move(serialNumber))
    , limits(limits)
{
}

BoardModel::Bytes SfpTransceiver::identificationPage() const
{
    // The base checksum is written before register 64 onward is filled, which is harmless because
    // it covers only 0 to 62. The extended checksum must come last, after the serial number, date
    // code and diagnostic type.
    Bytes page(BoardModel::kPageSize, 0);
    put(page, kIdentifierRegister, { kSfpIdentifier, kExtendedIdentifier, kLcConnector });
    page[6] = kGigabitLx;
    page[11] = k8b10b;
    page[12] = kNominalRate;
    page[14] = 10; // single-mode reach, km
    page[15] = 100; // single-mode reach, 100 m
    putText(page, 20, "KESTREL OPTICS", 16);
    put(page, 37, { 0x02, 0x56, 0x52 }); // a locally administered OUI
    putText(page, 40, "KO-1310-LX10", 16);
    putText(page, 56, "A1", 4);
    put(page, kWavelengthRegister, BoardModel::bigEndian16(kWavelengthNm));
    page[kBaseCheckSum] = checkSum(page, 0, kBaseCheckSum - 1);
    put(page, 64, { 0x00, 0x1A }); // options: Rx LOS, Tx fault and Tx disable signals
    putText(page, kSerialNumberRegister, serial, kSerialNumberWidth);
    putText(page, kDateCodeRegister, "240115", kDateCodeWidth);
    // Exactly one calibration bit is set: the internal variant gives 0x40 | 0x08 | 0x20 = 0x68,
    // and the external variant gives 0x58.
    page[kDiagnosticTypeRegister] = kDiagnosticsImplemented | kAveragePower
        | (calibrationKind == Calibration::Internal ? kInternallyCalibrated
                                                    : kExternallyCalibrated);
    page[93] = kAlarmFlagsImplemented;
    page[94] = kCompliance;
    page[kExtendedCheckSum] = checkSum(page, 64, kExtendedCheckSum - 1);
    return page;
}

BoardModel::Bytes SfpTransceiver::diagnosticsPage(const Readings& readings) const
{
    // The checksum is taken over thresholds and constants alone; the readings are written
    // afterwards, so changing them does not alter the stored checksum.
    Bytes page(BoardModel::kPageSize, 0);
    putThresholds(page);
    putCalibrationConstants(page);
    page[kDiagnosticsCheckSum] = checkSum(page, 0, kDiagnosticsCheckSum - 1);
    put(page, kReadingsRegister, readingBytes(readings));
    return page;
}

BoardModel::Bytes SfpTransceiver::readingBytes(const Readings& readings) const
{
    Bytes bytes(kReadingsLength, 0);
    // Offsets are relative to kReadingsRegister, because `bytes` holds only the readings block.
    const auto reading = [&bytes](unsigned reg, std::uint16_t counts) {
        put(bytes, reg - kReadingsRegister, BoardModel::bigEndian16(counts));
    };
    reading(kTemperature, temperatureCounts(readings.temperatureC));
    reading(kSupply, supplyCounts(readings.supplyV));
    reading(kBias, biasCounts(readings.biasMa));
    reading(kTxPower, txPowerCounts(readings.txMw));
    reading(kRxPower, rxPowerCounts(readings.rxMw));
    return bytes;
}

SfpTransceiver::Readings SfpTransceiver::decodedReadings(const BoardModel::Bytes& bytes) const
{
    // bytes.at throws std::out_of_range if the block is shorter than the readings need.
    const auto counts = [&bytes](unsigned reg) {
        const unsigned at = reg - kReadingsRegister;
        return std::uint16_t(bytes.at(at) << 8 | bytes.at(at + 1));
    };
    const bool internal = calibrationKind == Calibration::Internal;
    Readings readings;
    // Temperature counts are read as signed at 1/256 °C each; for example, 0x1900 = 6400 counts
    // gives 25 °C.
    readings.temperatureC = valueOf(std::int16_t(counts(kTemperature)), 1 / kCountsPerDegree,
        internal ? kIdentity : kExternalTemperature);
    readings.supplyV
        = valueOf(counts(kSupply), kVoltsPerCount, internal ? kIdentity : kExternalSupply);
    readings.biasMa
        = valueOf(counts(kBias), kMilliamperesPerCount, internal ? kIdentity : kExternalBias);
    readings.txMw
        = valueOf(counts(kTxPower), kMilliwattsPerCount, internal ? kIdentity : kExternalTxPower);
    readings.rxMw = rxPowerMilliwatts(counts(kRxPower));
    return readings;
}

// Temperature is a signed count, so it is rounded and wrapped rather than clamped at zero.
std::uint16_t SfpTransceiver::temperatureCounts(double celsius) const
{
    const Linear& linear
        = calibrationKind == Calibration::Internal ? kIdentity : kExternalTemperature;
    // Negative temperatures go to two's complement: -10 °C is -2560 counts, stored as 0xF600.
    // Values outside the int16 range are clamped first.
    const long counts = std::lround((celsius * kCountsPerDegree - linear.offset) / linear.slope);
    return std::uint16_t(std::int16_t(std::clamp(counts, -32768L, 32767L)));
}

std::uint16_t SfpTransceiver::supplyCounts(double volts) const
{
    return countsFor(volts, kVoltsPerCount,
        calibrationKind == Calibration::Internal ? kIdentity : kExternalSupply);
}

std::uint16_t SfpTransceiver::biasCounts(double milliamperes) const
{
    return countsFor(milliamperes, kMilliamperesPerCount,
        calibrationKind == Calibration::Internal ? kIdentity : kExternalBias);
}

std::uint16_t SfpTransceiver::txPowerCounts(double milliwatts) const
{
    return countsFor(milliwatts, kMilliwattsPerCount,
        calibrationKind == Calibration::Internal ? kIdentity : kExternalTxPower);
}

std::uint16_t SfpTransceiver::rxPowerCounts(double milliwatts) const
{
    // The external variant has no linear inverse, so it searches the polynomial instead.
    if (calibrationKind == Calibration::Internal)
        return countsFor(milliwatts, kMilliwattsPerCount, kIdentity);
    return rxCountsExternal(milliwatts);
}

double SfpTransceiver::rxPowerMilliwatts(std::uint16_t counts) const
{
    if (calibrationKind == Calibration::Internal)
        return valueOf(counts, kMilliwattsPerCount, kIdentity);
    // Example: 1048 counts in the external variant gives about 999.99 x 0.0001, roughly 0.1 mW.
    return rxPolynomial(counts) * kMilliwattsPerCount;
}

void SfpTransceiver::putThresholds(BoardModel::Bytes& page) const
{
    // Thresholds go through the same count functions as readings, so a limit and a reading of
    // equal value get equal counts in either variant. A set must not exceed the four offsets in
    // kThresholdOffsets.
    const auto block = [&page](unsigned reg, const SfpLimits::Set& set, auto encode) {
        for (std::size_t k = 0; k < set.size(); ++k)
            put(page, reg + kThresholdOffsets[k], BoardModel::bigEndian16(encode(set[k])));
    };
    block(kTemperatureThresholds, limits.temperatureC,
        [this](double v) { return temperatureCounts(v); });
    block(kSupplyThresholds, limits.supplyV, [this](double v) { return supplyCounts(v); });
    block(kBiasThresholds, limits.biasMa, [this](double v) { return biasCounts(v); });
    block(kTxPowerThresholds, limits.txMw, [this](double v) { return txPowerCounts(v); });
    block(kRxPowerThresholds, limits.rxMw, [this](double v) { return rxPowerCounts(v); });
}

// An internally calibrated module leaves the constants unused; it stores zeros there.
void SfpTransceiver::putCalibrationConstants(BoardModel::Bytes& page) const
{
    if (calibrationKind == Calibration::Internal)
        return;
    // Five big-endian IEEE singles at 56 to 72, then four slope and offset pairs from 76 to 91.
    for (std::size_t k = 0; k < 5; ++k)
        put(page, kRxPowerCoefficients[k], bigEndianSingle(kExternalRxPower[k]));
    put(page, kBiasSlope, slopeAndOffset(kExternalBias));
    put(page, kTxPowerSlope, slopeAndOffset(kExternalTxPower));
    put(page, kTemperatureSlope, slopeAndOffset(kExternalTemperature));
    put(page, kSupplySlope, slopeAndOffset(kExternalSupply));
}

BoardModel::RegisterMap SfpTransceiver::registerMap()
{
    // The entries mix register offsets, field widths, the internal-calibration bit of the
    // diagnostic type byte and per-count units. Threshold entries give block bases and offsets
    // within a block, which are added together. Each *_OFFSET entry is its slope register plus
    // kOffsetAfterSlope.
    return {
        { "sfpA0_IDENTIFIER", kIdentifierRegister },
        { "sfpA0_WAVELENGTH", kWavelengthRegister },
        { "sfpA0_VENDOR_SN", kSerialNumberRegister },
        { "sfpA0_VENDOR_SN_LENGTH", kSerialNumberWidth },
        { "sfpA0_DATE_CODE", kDateCodeRegister },
        { "sfpA0_DATE_CODE_LENGTH", kDateCodeWidth },
        { "sfpA0_DIAGNOSTIC_TYPE", kDiagnosticTypeRegister },
        { "sfpA0_INTERNALLY_CALIBRATED", kInternallyCalibrated },
        { "sfpA2_TEMP_THRESHOLDS", kTemperatureThresholds },
        { "sfpA2_VOLTAGE_THRESHOLDS", kSupplyThresholds },
        { "sfpA2_BIAS_THRESHOLDS", kBiasThresholds },
        { "sfpA2_TX_POWER_THRESHOLDS", kTxPowerThresholds },
        { "sfpA2_RX_POWER_THRESHOLDS", kRxPowerThresholds },
        { "sfpA2_HIGH_ALARM", kThresholdOffsets[0] },
        { "sfpA2_LOW_ALARM", kThresholdOffsets[1] },
        { "sfpA2_HIGH_WARNING", kThresholdOffsets[2] },
        { "sfpA2_LOW_WARNING", kThresholdOffsets[3] },
        { "sfpA2_RX_PWR4", kRxPowerCoefficients[0] },
        { "sfpA2_RX_PWR3", kRxPowerCoefficients[1] },
        { "sfpA2_RX_PWR2", kRxPowerCoefficients[2] },
        { "sfpA2_RX_PWR1", kRxPowerCoefficients[3] },
        { "sfpA2_RX_PWR0", kRxPowerCoefficients[4] },
        { "sfpA2_BIAS_SLOPE", kBiasSlope },
        { "sfpA2_BIAS_OFFSET", kBiasSlope + kOffsetAfterSlope },
        { "sfpA2_TX_POWER_SLOPE", kTxPowerSlope },
        { "sfpA2_TX_POWER_OFFSET", kTxPowerSlope + kOffsetAfterSlope },
        { "sfpA2_TEMP_SLOPE", kTemperatureSlope },
        { "sfpA2_TEMP_OFFSET", kTemperatureSlope + kOffsetAfterSlope },
        { "sfpA2_VOLTAGE_SLOPE", kSupplySlope },
        { "sfpA2_VOLTAGE_OFFSET", kSupplySlope + kOffsetAfterSlope },
        { "sfpA2_TEMPERATURE", kTemperature },
        { "sfpA2_VOLTAGE", kSupply },
        { "sfpA2_BIAS", kBias },
        { "sfpA2_TX_POWER", kTxPower },
        { "sfpA2_RX_POWER", kRxPower },
        { "SFP_DEGREES_PER_COUNT", 1 / kCountsPerDegree },
        { "SFP_VOLTS_PER_COUNT", kVoltsPerCount },
        { "SFP_BIAS_MA_PER_COUNT", kMilliamperesPerCount },
        { "SFP_POWER_MW_PER_COUNT", kMilliwattsPerCount },
    };
}

} // namespace unitsim
