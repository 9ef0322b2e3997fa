#pragma once
// Everything the command line asks of one simulator run.
//
// Thread: any (a plain value). Owner: the entry point.
#include "boardfactory.h"
#include "faultoptions.h"

#include <cstdint>
#include <optional>
#include <string>

namespace unitsim {

struct SimulatorOptions
{
    static constexpr unsigned kDefaultBaud = 115200;

    std::optional<BoardKind> board; // may instead come from the scenario
    unsigned comNumber = 0;
    std::optional<std::string> portDirectory; // else the application's default port directory
    std::optional<std::string> scenarioFile;
    // Serve a recorded unit's pages instead of a model (see RecordingBoard): from the recording's
    // start by the unit's clock, or held at `recordingMomentMs` (ms since the epoch).
    std::optional<std::string> recordingFile;
    std::optional<std::int64_t> recordingMomentMs;
    // Settings kept across runs, like a unit's EEPROM: loaded at start when the file exists
    // (over the scenario's), written after every accepted write that changed them and at exit.
    std::optional<std::string> stateFile;
    unsigned baud = kDefaultBaud; // 0: no pacing
    std::uint32_t seed = 1; // for garbage and drift; fixed so runs repeat
    // How much faster than real time the unit's clock runs: its drifts, counters and the
    // scenario's changes over time. The line's pacing stays real.
    double timeScale = 1;
    FaultOptions faults;
    bool help = false;
    bool printRegisterMap = false; // print the board models' register maps and stop
    // Print "command <line>" for every command line heard, so a test can count what reached the
    // unit (including what a fault leaves unanswered).
    bool logCommands = false;
    // Print a "values" line (see ValuesLog) for every read that shows the unit's measured values,
    // so a test can compare a screen with what the unit had then.
    bool logValues = false;
};

} // namespace unitsim
