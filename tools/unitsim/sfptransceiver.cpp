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
constexpr double kVoltsPerCount = 0.0001;
constexpr double kMilliamperesPerCount = 0.002;
constexpr double kMilliwattsPerCount = 0.0001;
constexpr double kLargestCount = 0xFFFF;

// A slope (unsigned 8.8) and offset (signed counts) pair: value = slope x counts + offset.
struct Linear
{
    double slope;
    int offset;
};
constexpr Linear kIdentity = { 1.0, 0 };

// The constants of the externally calibrated variant. Temperature and bias keep slope 1 and offset
// 0, as many such modules do, so their raw thresholds mean the same calibrated or not.
constexpr Linear kExternalBias = kIdentity;
constexpr Linear kExternalTxPower = { 1.25, -20 };
constexpr Linear kExternalTemperature = kIdentity;
constexpr Linear kExternalSupply = { 1.0625, -100 };
// Rx_PWR(4) down to Rx_PWR(0): a gently bent response with no dark offset, so a dark receiver
// reads zero power in both variants.
constexpr float kExternalRxPower[5] = { 0.0f, 0.0f, 4.0e-6f, 0.95f, 0.0f };

// Alarm and warning thresholds: high alarm, low alarm, high warning, low warning.
constexpr double kTemperatureLimits[4] = { 80, -10, 75, -5 };
constexpr double kSupplyLimits[4] = { 3.6, 3.0, 3.5, 3.1 };
constexpr double kBiasLimits[4] = { 60, 2, 50, 4 };
constexpr double kTxPowerLimits[4] = { 1.0, 0.1, 0.7943, 0.1259 }; // 0, -10, -1, -9 dBm
constexpr double kRxPowerLimits[4] = { 1.0, 0.01, 0.7943, 0.0158 }; // 0, -20, -1, -18 dBm

// Serial identification (A0).
constexpr std::uint8_t kSfpIdentifier = 0x03;
constexpr std::uint8_t kExtendedIdentifier = 0x04; // serial ID defined by two-wire interface
constexpr std::uint8_t kLcConnector = 0x07;
constexpr std::uint8_t kGigabitLx = 0x02; // transceiver code byte 6: 1000BASE-LX
constexpr std::uint8_t k8b10b = 0x01;
constexpr std::uint8_t kNominalRate = 0x0D; // 1.3 GBd in units of 100 MBd
constexpr unsigned kWavelengthNm = 1310;
constexpr std::uint8_t kDiagnosticsImplemented = 0x40;
constexpr std::uint8_t kInternallyCalibrated = 0x20;
constexpr std::uint8_t kExternallyCalibrated = 0x10;
constexpr std::uint8_t kAveragePower = 0x08;
constexpr std::uint8_t kAlarmFlagsImplemented = 0x80;
constexpr std::uint8_t kCompliance = 0x08; // SFF-8472 revision 12.3

constexpr unsigned kBaseCheckSum = 63;
constexpr unsigned kExtendedCheckSum = 95;
constexpr unsigned kDiagnosticsCheckSum = 95;
constexpr unsigned kCalibrationConstants = 56;
constexpr unsigned kReadingCount = 10;

void put(Bytes& page, unsigned reg, const Bytes& bytes)
{
    std::copy(bytes.begin(), bytes.end(), page.begin() + reg);
}

void putText(Bytes& page, unsigned reg, const std::string& text, std::size_t width)
{
    put(page, reg, BoardModel::paddedText(text, width, ' '));
}

Bytes bigEndian16(unsigned value)
{
    return { std::uint8_t((value >> 8) & 0xFF), std::uint8_t(value & 0xFF) };
}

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
    return std::uint8_t(std::accumulate(page.begin() + first, page.begin() + last + 1, 0u));
}

// The raw counts that `linear` turns into `value`, in steps of `unit`.
std::uint16_t countsFor(double value, double unit, const Linear& linear)
{
    const double counts = std::round((value / unit - linear.offset) / linear.slope);
    return std::uint16_t(std::clamp(counts, 0.0, kLargestCount));
}

double rxPolynomial(double counts)
{
    double sum = 0;
    for (float coefficient : kExternalRxPower)
        sum = sum * counts + coefficient;
    return sum;
}

// The polynomial rises with the counts, so the best counts are found by halving the range.
std::uint16_t rxCountsExternal(double milliwatts)
{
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
    const bool belowIsCloser
        = low > 0 && target - rxPolynomial(low - 1) < rxPolynomial(low) - target;
    return std::uint16_t(belowIsCloser ? low - 1 : low);
}

Bytes slopeAndOffset(const Linear& linear)
{
    const unsigned slope = unsigned(std::lround(linear.slope * 256));
    Bytes bytes = bigEndian16(slope);
    const Bytes offset = bigEndian16(std::uint16_t(std::int16_t(linear.offset)));
    bytes.insert(bytes.end(), offset.begin(), offset.end());
    return bytes;
}

} // namespace

SfpTransceiver::SfpTransceiver(Calibration calibration, std::string serialNumber)
    : calibrationKind(calibration)
    , serial(std::move(serialNumber))
{
}

BoardModel::Bytes SfpTransceiver::identificationPage() const
{
    Bytes page(BoardModel::kPageSize, 0);
    put(page, 0, { kSfpIdentifier, kExtendedIdentifier, kLcConnector });
    page[6] = kGigabitLx;
    page[11] = k8b10b;
    page[12] = kNominalRate;
    page[14] = 10; // single-mode reach, km
    page[15] = 100; // single-mode reach, 100 m
    putText(page, 20, "KESTREL OPTICS", 16);
    put(page, 37, { 0x02, 0x56, 0x52 }); // a locally administered OUI
    putText(page, 40, "KO-1310-LX10", 16);
    putText(page, 56, "A1", 4);
    put(page, 60, bigEndian16(kWavelengthNm));
    page[kBaseCheckSum] = checkSum(page, 0, kBaseCheckSum - 1);
    put(page, 64, { 0x00, 0x1A }); // options: Rx LOS, Tx fault and Tx disable signals
    putText(page, 68, serial, 16);
    putText(page, 84, "240115", 8);
    page[92] = kDiagnosticsImplemented | kAveragePower
        | (calibrationKind == Calibration::Internal ? kInternallyCalibrated
                                                    : kExternallyCalibrated);
    page[93] = kAlarmFlagsImplemented;
    page[94] = kCompliance;
    page[kExtendedCheckSum] = checkSum(page, 64, kExtendedCheckSum - 1);
    return page;
}

BoardModel::Bytes SfpTransceiver::diagnosticsPage(const Readings& readings) const
{
    Bytes page(BoardModel::kPageSize, 0);
    put(page, 0, thresholds());
    put(page, kCalibrationConstants, calibrationConstants());
    page[kDiagnosticsCheckSum] = checkSum(page, 0, kDiagnosticsCheckSum - 1);
    put(page, kReadingsRegister, readingBytes(readings));
    return page;
}

BoardModel::Bytes SfpTransceiver::readingBytes(const Readings& readings) const
{
    Bytes bytes;
    bytes.reserve(kReadingCount);
    for (std::uint16_t counts : { temperatureCounts(readings.temperatureC),
             supplyCounts(readings.supplyV), biasCounts(readings.biasMa),
             txPowerCounts(readings.txMw), rxPowerCounts(readings.rxMw) }) {
        const Bytes value = bigEndian16(counts);
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    return bytes;
}

// Temperature is a signed count, so it is rounded and wrapped rather than clamped at zero.
std::uint16_t SfpTransceiver::temperatureCounts(double celsius) const
{
    const Linear& linear
        = calibrationKind == Calibration::Internal ? kIdentity : kExternalTemperature;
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
    if (calibrationKind == Calibration::Internal)
        return countsFor(milliwatts, kMilliwattsPerCount, kIdentity);
    return rxCountsExternal(milliwatts);
}

BoardModel::Bytes SfpTransceiver::thresholds() const
{
    Bytes bytes;
    const auto add = [&bytes](const double(&limits)[4], auto encode) {
        for (double limit : limits) {
            const Bytes value = bigEndian16(encode(limit));
            bytes.insert(bytes.end(), value.begin(), value.end());
        }
    };
    add(kTemperatureLimits, [this](double v) { return temperatureCounts(v); });
    add(kSupplyLimits, [this](double v) { return supplyCounts(v); });
    add(kBiasLimits, [this](double v) { return biasCounts(v); });
    add(kTxPowerLimits, [this](double v) { return txPowerCounts(v); });
    add(kRxPowerLimits, [this](double v) { return rxPowerCounts(v); });
    return bytes;
}

// An internally calibrated module leaves the constants unused; it stores zeros there.
BoardModel::Bytes SfpTransceiver::calibrationConstants() const
{
    if (calibrationKind == Calibration::Internal)
        return {};
    Bytes bytes;
    for (float coefficient : kExternalRxPower) {
        const Bytes single = bigEndianSingle(coefficient);
        bytes.insert(bytes.end(), single.begin(), single.end());
    }
    for (const Linear& linear :
        { kExternalBias, kExternalTxPower, kExternalTemperature, kExternalSupply }) {
        const Bytes pair = slopeAndOffset(linear);
        bytes.insert(bytes.end(), pair.begin(), pair.end());
    }
    return bytes;
}

} // namespace unitsim
