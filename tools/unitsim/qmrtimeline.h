#pragma once
// What a scenario makes change with time on one side of a QMR link, and what that does at a given
// moment of the unit's clock. The faults a technician chases are the ones that come and go:
//
// - a slow fall of the received power (a connector getting dirty): so many dB an hour from the
//   start, until the power would pass a floor, where it stays;
// - short dips of the received power (a fibre bent each time a cabinet door closes): so many dB
//   for `lengthS` seconds, every `everyS` seconds, the first one `everyS` seconds after the start;
// - a temperature cycle of the transceiver (a cabinet in the afternoon sun): a sine of the given
//   amplitude and period around the side's usual temperature, rising first;
// - an intermittent link: the side's optical link is down (light without link, or no light at
//   all) for `lengthS` seconds every `everyS` seconds, the first time `everyS` seconds after the
//   start.
//
// Only the arithmetic lives here; the board model applies the result where the screens read it.
//
// Thread: any (plain values and a pure function). Owner: the board model that carries them.
#include <cstdint>
#include <optional>

namespace unitsim {

struct QmrTimeline
{
    struct Fall
    {
        double dbPerHour = 0;
        double floorDbm = -40;
    };
    // A repeated event: `lengthS` seconds long, starting every `everyS` seconds.
    struct Repeat
    {
        std::uint32_t lengthS = 0;
        std::uint32_t everyS = 0;
    };
    struct Dips
    {
        double depthDb = 0;
        Repeat repeat;
    };
    struct TemperatureCycle
    {
        double amplitudeC = 0;
        std::uint32_t periodS = 0;
    };
    struct LinkDrops
    {
        Repeat repeat;
        bool noLight = false; // else light without link
    };

    // What the timeline does to the side at one moment.
    struct Effects
    {
        double receivedLossDb = 0; // on top of the fibre's loss
        double temperatureC = 0; // on top of the usual temperature
        bool linkDown = false;
        bool dark = false; // the receiver sees no light
    };

    std::optional<Fall> receivedFall;
    std::optional<Dips> receivedDips;
    std::optional<TemperatureCycle> temperatureCycle;
    std::optional<LinkDrops> linkDrops;

    bool empty() const { return !receivedFall && !receivedDips && !temperatureCycle && !linkDrops; }

    // The effects `seconds` into the unit's clock, for a side that receives `steadyRxDbm` without
    // the timeline (where the fall's floor is measured from).
    Effects at(double seconds, double steadyRxDbm) const;

    // Whether a repeated event is on `seconds` into the clock.
    static bool isOn(const Repeat& repeat, double seconds);
};

} // namespace unitsim
