#pragma once
// The simulated unit's own clock. It starts at zero when the simulator starts and runs `scale`
// times as fast as real time, so that an hour of a scenario's drifts, counters and faults plays in
// a minute at scale 60. The line's pacing stays in real time; only what the unit measures and
// counts follows this clock.
//
// Real times are passed in, so the clock can be tested without waiting.
//
// Thread: the simulator's single thread. Owner: the simulator's entry point, lent to the event
// loop and to whoever reports or serves by the unit's time.
#include <chrono>

namespace unitsim {

class SimulatedClock
{
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::nanoseconds;

    static constexpr double kMinimumScale = 0.001;
    // An hour a second: each simulated second still gets its own board tick.
    static constexpr double kMaximumScale = 3600;

    // Throws std::invalid_argument for a scale outside kMinimumScale to kMaximumScale.
    explicit SimulatedClock(double scale = 1, Clock::time_point start = Clock::now());

    double scale() const { return factor; }
    // Simulated time since the start; zero before it.
    Duration elapsed(Clock::time_point now) const;
    // The real moment at which the clock reads `simulated`.
    Clock::time_point realTimeAt(Duration simulated) const;

private:
    double factor;
    Clock::time_point start;
};

} // namespace unitsim
