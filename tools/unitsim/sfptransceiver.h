#pragma once
// One SFP transceiver as its two-wire memory shows it: the serial-identification page (A0) and the
// diagnostics page (A2) of the SFF-8472 diagnostic monitoring interface.
//
// The transceiver is either internally calibrated (the A2 readings are the calibrated values:
// 1/256 degree C, 100 uV, 2 uA, 0.1 uW) or externally calibrated (the readings are raw A/D counts,
// and the host turns them into values with the constants the module stores in A2 56-91: the
// received-power polynomial R4..R0 as big-endian IEEE singles, and slope (unsigned 8.8) and
// offset (signed) pairs for bias, transmitted power, temperature and supply). This class turns the
// intended physical values into whatever counts make a host's formulas give them back, so a screen
// shows the same powers whichever calibration a scenario picks. The alarm and warning thresholds
// (A2 0-39) are stored in the same units as the readings, as the standard has it.
//
// Thread: any (a value type). Owner: the board model that carries it.
#include "boardmodel.h"

#include <array>
#include <string>

namespace unitsim {

// A transceiver's alarm and warning limits for each value it measures, in physical units, each
// as high alarm, low alarm, high warning, low warning. Out of the box those of a typical
// 1000BASE-LX module.
struct SfpLimits
{
    using Set = std::array<double, 4>;
    Set temperatureC { 80, -10, 75, -5 };
    Set supplyV { 3.6, 3.0, 3.5, 3.1 };
    Set biasMa { 60, 2, 50, 4 };
    Set txMw { 1.0, 0.1, 0.7943, 0.1259 }; // 0, -10, -1, -9 dBm
    Set rxMw { 1.0, 0.01, 0.7943, 0.0158 }; // 0, -20, -1, -18 dBm
};

class SfpTransceiver
{
public:
    enum class Calibration { Internal, External };

    // What the transceiver measures, in physical units.
    struct Readings
    {
        double temperatureC = 0;
        double supplyV = 0;
        double biasMa = 0;
        double txMw = 0;
        double rxMw = 0;
    };

    // A2 registers 96-105: temperature, supply, bias, Tx power, Rx power, 16 bits big-endian each.
    static constexpr unsigned kReadingsRegister = 96;
    static constexpr unsigned kReadingsLength = 10;

    SfpTransceiver(Calibration calibration, std::string serialNumber, const SfpLimits& limits = {});

    // The registers, bits and units of both pages as the pages name them.
    static BoardModel::RegisterMap registerMap();

    Calibration calibration() const { return calibrationKind; }

    // A0, all 256 registers, check sums included.
    BoardModel::Bytes identificationPage() const;
    // A2, all 256 registers: thresholds, calibration constants, their check sum and the readings.
    BoardModel::Bytes diagnosticsPage(const Readings& readings) const;
    // The ten bytes of A2 96-105.
    BoardModel::Bytes readingBytes(const Readings& readings) const;
    // What a host makes of those ten bytes with this transceiver's calibration: the values as a
    // screen shows them, rounded to the steps of the counts.
    Readings decodedReadings(const BoardModel::Bytes& bytes) const;

private:
    std::uint16_t temperatureCounts(double celsius) const;
    std::uint16_t supplyCounts(double volts) const;
    std::uint16_t biasCounts(double milliamperes) const;
    std::uint16_t txPowerCounts(double milliwatts) const;
    std::uint16_t rxPowerCounts(double milliwatts) const;
    double rxPowerMilliwatts(std::uint16_t counts) const;
    void putThresholds(BoardModel::Bytes& page) const;
    void putCalibrationConstants(BoardModel::Bytes& page) const;

    Calibration calibrationKind;
    std::string serial;
    SfpLimits limits;
};

} // namespace unitsim
