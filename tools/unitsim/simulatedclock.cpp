/*
 * Maps real steady-clock instants to the unit's scaled time and back, both counted from the start
 * instant given at construction; at scale 60, two real seconds read as 120 simulated ones.
 */
#include "simulatedclock.h"

#include <stdexcept>
#include <string>

namespace unitsim {

SimulatedClock::SimulatedClock(double scale, Clock::time_point start)
    : factor(scale)
    , start(start)
{
    // The range test is negated so that a NaN scale, which fails every comparison, is rejected
    // too.
    if (!(scale >= kMinimumScale && scale <= kMaximumScale))
        throw std::invalid_argument(
            "a time scale must lie between 0.001 and 3600, not " + std::to_string(scale));
}

SimulatedClock::Duration SimulatedClock::elapsed(Clock::time_point now) const
{
    if (now <= start)
        return Duration::zero();
    return std::chrono::duration_cast<Duration>((now - start) * factor);
}

SimulatedClock::Clock::time_point SimulatedClock::realTimeAt(Duration simulated) const
{
    return start + std::chrono::duration_cast<Clock::duration>(simulated / factor);
}

} // namespace unitsim
