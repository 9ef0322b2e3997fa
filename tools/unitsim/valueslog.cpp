/*
 * Builds each values line from two clocks: the unit's simulated seconds since its start, read from
 * SimulatedClock, and the wall clock in local time.
 */
#include "valueslog.h"

#include <cstdio>
#include <ctime>

namespace unitsim {

ValuesLog::ValuesLog(std::ostream& out, const SimulatedClock& clock)
    : out(out)
    , clock(clock)
{
}

void ValuesLog::record(unsigned page, const std::string& values)
{
    using namespace std::chrono;
    const double unitSeconds
        = duration<double>(clock.elapsed(SimulatedClock::Clock::now())).count();
    char stamp[64];
    // The page prints as two uppercase hex digits, 57 as 0x39, and the unit's clock to the
    // millisecond.
    std::snprintf(stamp, sizeof stamp, " clock=%.3f page=0x%02X ", unitSeconds, page);
    // Flushed at once: a test reads the lines while the unit runs.
    out << "values " << localTime(system_clock::now()) << stamp << values << std::endl;
}

std::string ValuesLog::localTime(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    // Splitting off the whole seconds lets strftime write the date and time while snprintf appends
    // the remainder, 0.123 s as ".123".
    const auto whole = floor<std::chrono::seconds>(time);
    const std::time_t seconds = system_clock::to_time_t(whole);
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(time - whole);
    std::tm local {};
    localtime_r(&seconds, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03d", int(milliseconds.count()));
    return text;
}

} // namespace unitsim
