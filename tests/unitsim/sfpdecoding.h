#pragma once
// Reads a simulated transceiver the way a host does: the A0 and A2 pages over the console, turned
// into physical values with the SFF-8472 formulas. Written apart from the simulator's encoder so
// that the tests check one against the other.
#include "boardmodel.h"
#include "boardscript.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace unitsim::test {

struct SfpPages
{
    BoardModel::Bytes a0;
    BoardModel::Bytes a2;
};

// Both pages of the transceiver at `a0Page` (A2 follows it); empty pages when it does not answer.
inline SfpPages readSfp(BoardModel& board, unsigned a0Page)
{
    const auto page = [&board](unsigned address) {
        char command[16];
        std::snprintf(command, sizeof command, "v %02X 00 0100", address);
        return run(board, command).data;
    };
    return { page(a0Page), page(a0Page + 1) };
}

inline unsigned unsigned16(const BoardModel::Bytes& page, unsigned reg)
{
    return unsigned(page.at(reg)) << 8 | page.at(reg + 1);
}

inline int signed16(const BoardModel::Bytes& page, unsigned reg)
{
    return std::int16_t(std::uint16_t(unsigned16(page, reg)));
}

inline float single(const BoardModel::Bytes& page, unsigned reg)
{
    const std::uint32_t bits
        = std::uint32_t(unsigned16(page, reg)) << 16 | unsigned16(page, reg + 2);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline bool internallyCalibrated(const SfpPages& sfp)
{
    return sfp.a0.at(92) & 0x20;
}

// ((slope x counts) + offset), with the slope and offset pair at `constants` when externally
// calibrated.
inline double calibrated(const SfpPages& sfp, double counts, unsigned constants)
{
    if (internallyCalibrated(sfp))
        return counts;
    const double slope = sfp.a2.at(constants) + sfp.a2.at(constants + 1) / 256.0;
    return slope * counts + signed16(sfp.a2, constants + 2);
}

inline double txMilliwatts(const SfpPages& sfp, unsigned counts)
{
    return calibrated(sfp, counts, 80) * 0.0001;
}

inline double rxMilliwatts(const SfpPages& sfp, unsigned counts)
{
    if (internallyCalibrated(sfp))
        return counts * 0.0001;
    double sum = 0;
    for (unsigned reg : { 56u, 60u, 64u, 68u, 72u }) // R4 down to R0
        sum = sum * counts + single(sfp.a2, reg);
    return sum * 0.0001;
}

inline double dBm(double milliwatts)
{
    return milliwatts > 0 ? 10 * std::log10(milliwatts) : -std::numeric_limits<double>::infinity();
}

inline double txDbm(const SfpPages& sfp)
{
    return dBm(txMilliwatts(sfp, unsigned16(sfp.a2, 102)));
}

inline double rxDbm(const SfpPages& sfp)
{
    return dBm(rxMilliwatts(sfp, unsigned16(sfp.a2, 104)));
}

inline double temperatureC(const SfpPages& sfp, unsigned reg = 96)
{
    return calibrated(sfp, signed16(sfp.a2, reg), 84) / 256;
}

inline double supplyV(const SfpPages& sfp, unsigned reg = 98)
{
    return calibrated(sfp, unsigned16(sfp.a2, reg), 88) * 0.0001;
}

inline double biasMa(const SfpPages& sfp, unsigned reg = 100)
{
    return calibrated(sfp, unsigned16(sfp.a2, reg), 76) * 0.002;
}

// ASCII field of the identification page, as stored (padding included).
inline std::string text(const SfpPages& sfp, unsigned reg, unsigned width)
{
    return std::string(sfp.a0.begin() + reg, sfp.a0.begin() + reg + width);
}

} // namespace unitsim::test
