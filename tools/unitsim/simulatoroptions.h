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
    // Settings kept across runs, like a unit's EEPROM: loaded at start when the file exists
    // (over the scenario's), written after every accepted write that changed them and at exit.
    std::optional<std::string> stateFile;
    unsigned baud = kDefaultBaud; // 0: no pacing
    std::uint32_t seed = 1; // for garbage and drift; fixed so runs repeat
    FaultOptions faults;
    bool help = false;
    bool printRegisterMap = false; // print the board models' register maps and stop
    // Print "command <line>" for every command line heard, so a test can count what reached the
    // unit (including what a fault leaves unanswered).
    bool logCommands = false;
};

} // namespace unitsim
