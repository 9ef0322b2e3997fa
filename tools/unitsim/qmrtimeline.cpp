/*
 * Turns a side's timeline into its effects at one moment, as plain arithmetic on the clock with no
 * state kept between calls.
 */
#include "qmrtimeline.h"

#include <algorithm>
#include <cmath>

namespace unitsim {

namespace {

constexpr double kSecondsPerHour = 3600;
constexpr double kPi = 3.14159265358979323846;

} // namespace

QmrTimeline::Effects QmrTimeline::at(double seconds, double steadyRxDbm) const
{
    Effects effects;
    if (receivedFall) {
        // Take a steady -10 dBm, a floor of -40 and a fall of 2 dB an hour: the loss reaches 30 dB
        // after 15 hours and stays there. A side already below its floor loses nothing.
        const double room = std::max(0.0, steadyRxDbm - receivedFall->floorDbm);
        effects.receivedLossDb
            += std::min(receivedFall->dbPerHour * seconds / kSecondsPerHour, room);
    }
    if (receivedDips && isOn(receivedDips->repeat, seconds))
        effects.receivedLossDb += receivedDips->depthDb;
    if (temperatureCycle)
        effects.temperatureC = temperatureCycle->amplitudeC
            * std::sin(2 * kPi * seconds / temperatureCycle->periodS);
    if (linkDrops && isOn(linkDrops->repeat, seconds)) {
        effects.linkDown = true;
        effects.dark = linkDrops->noLight;
    }
    return effects;
}

bool QmrTimeline::isOn(const Repeat& repeat, double seconds)
{
    if (repeat.everyS == 0 || seconds < repeat.everyS)
        return false;
    return std::fmod(seconds, repeat.everyS) < repeat.lengthS;
}

} // namespace unitsim
