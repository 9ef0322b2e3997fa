#pragma once
// The lines of --log-values: what the unit handed the host on a read that shows measured values,
// with the wall-clock time (local, as a recording stamps its records) and the unit's own clock,
// so that a test can hold a screen or a recording against what the unit had at that moment:
//
//   values 2026-12-13 11:40:00.123 clock=125.372 page=0x39 near.rxDbm=-8.712 ...
//
// Thread: the simulator's single thread. Owner: the simulator's entry point.
#include "simulatedclock.h"

#include <chrono>
#include <ostream>
#include <string>

namespace unitsim {

class ValuesLog
{
public:
    ValuesLog(std::ostream& out, const SimulatedClock& clock);

    // One line for a read of `page` that showed `values` ("name=value" pairs), stamped now.
    void record(unsigned page, const std::string& values);

    // "YYYY-MM-DD hh:mm:ss.mmm" in local time.
    static std::string localTime(std::chrono::system_clock::time_point time);

private:
    std::ostream& out;
    const SimulatedClock& clock;
};

} // namespace unitsim
