// The unit's own clock: scaled from real time, and the real moments of its seconds.
#include "simulatedclock.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace unitsim;
using namespace std::chrono_literals;
using Clock = SimulatedClock::Clock;

// One case: a clock at `scale` that has run for `real` since its start must read `simulated`; for
// instance scale 60 with 1s of real time gives 60s.
struct Scaled
{
    double scale;
    Clock::duration real;
    SimulatedClock::Duration simulated;
};

class ScaledClock : public testing::TestWithParam<Scaled>
{
};

TEST_P(ScaledClock, RunsScaleTimesAsFastBothWays)
{
    const Scaled& s = GetParam();
    const Clock::time_point start = Clock::now();
    const SimulatedClock clock(s.scale, start);
    // Both directions are checked on the same row, so each row must map exactly both ways: 2.5
    // times 10ms is 25ms, and realTimeAt(25ms) must land on start plus 10ms again.
    EXPECT_EQ(clock.elapsed(start + s.real), s.simulated);
    EXPECT_EQ(clock.realTimeAt(s.simulated), start + s.real);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledClock,
    testing::Values(Scaled { 1, 1500ms, 1500ms }, Scaled { 60, 1s, 60s }, Scaled { 60, 60s, 3600s },
        Scaled { 3600, 2s, 7200s }, Scaled { 0.5, 4s, 2s }, Scaled { 2.5, 10ms, 25ms }));

TEST(SimulatedClock, StandsAtZeroBeforeItsStart)
{
    const Clock::time_point start = Clock::now();
    const SimulatedClock clock(60, start);
    // Real times before the start clamp to zero rather than reading negative.
    EXPECT_EQ(clock.elapsed(start - 5s), SimulatedClock::Duration::zero());
    EXPECT_EQ(clock.elapsed(start), SimulatedClock::Duration::zero());
}

TEST(SimulatedClock, RefusesAScaleItCannotKeep)
{
    // Each scale must make the one-argument constructor throw; the scale is streamed so that a
    // failure names it.
    for (const double scale : { 0.0, -1.0, 0.0009, 3600.5 })
        EXPECT_THROW(SimulatedClock clock(scale), std::invalid_argument) << scale;
}

} // namespace
