#pragma once
// The unit's console as a byte stream: collects the host's bytes into command lines, has the board
// carry each command out, and frames the answer as the unit does:
//
//   echoed command line CR LF, "COMMAND SUCCESSFUL" or "COMMAND FAILED" CR LF, data line CR LF,
//   prompt
//
// The data line holds each byte as two upper-case hexadecimal digits and a blank. A line ends at
// CR, LF or both; empty lines are ignored. A line that grows past kMaxLineLength without ending is
// thrown away, up to and including its line end, without an answer. The faults that change what
// is said (silent, garbage, refusals, no prompt) are applied here; those that change how and when
// it is sent belong to the transmit side. A silent, garbage-speaking or powered-off console is
// broken, so under those faults commands are not carried out either.
//
// Thread: the simulator's single thread. Owner: the simulator's entry point.
#include "boardmodel.h"
#include "faultoptions.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace unitsim {

class ConsoleSession
{
public:
    static constexpr std::size_t kMaxLineLength = 4096;

    struct Answer
    {
        std::string text; // what the unit sends back
        std::size_t commandLength; // bytes the command took on the wire, line end included
    };

    ConsoleSession(BoardModel& board, const FaultOptions& faults, std::uint32_t seed);

    using Clock = std::chrono::steady_clock;

    // Called with every command line heard, answered or not.
    void setCommandLog(std::function<void(const std::string&)> log) { commandLog = std::move(log); }

    // Feeds bytes from the host, arrived at `now`; returns the answers of the commands they
    // complete, in order.
    std::vector<Answer> receive(std::string_view bytes, Clock::time_point now = Clock::now());

private:
    void take(char byte, std::vector<Answer>& answers, Clock::time_point now);
    void endLine(std::vector<Answer>& answers, Clock::time_point now);
    bool poweredOff(Clock::time_point now);
    void countAnswer(Clock::time_point now);
    std::string answerTo(const std::string& command);
    bool refusesNext();
    std::string framed(const std::string& echo, const BoardModel::Reply& reply) const;
    const char* prompt(bool ok) const;
    std::string garbage();

    BoardModel& board;
    FaultOptions faults;
    std::string line;
    bool discardingLine = false;
    std::size_t wireBytes = 0; // received since the last answered command
    std::minstd_rand random;
    unsigned answered = 0;
    unsigned sinceRefusal = 0; // commands answered since the last one refused by fault
    std::optional<Clock::time_point> silentUntil; // while the power-cycle fault holds
    std::function<void(const std::string&)> commandLog;
};

} // namespace unitsim
