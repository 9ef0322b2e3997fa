#pragma once
// Keeps a board's persistent registers (its settings EEPROMs) in a file across simulator runs, as
// a real unit keeps its settings through a power cycle: `varen-unitsim --state FILE`.
//
// The file is text: the line "varen-unitsim state 1", then one line per register range the board
// names (BoardModel::persistentRegisters), "PP RR NNNN" followed by the bytes, every number in
// hexadecimal. It is written whole to a temporary file beside it and renamed over the old one, so
// a simulator killed in the middle leaves the previous state, never half of one.
//
// Thread: the simulator's single thread. Owner: the simulator's entry point.
#include "boardmodel.h"

#include <stdexcept>
#include <string>

namespace unitsim {

class StateFile
{
public:
    // A file that is not a state of this board, or that cannot be read or written.
    struct Error : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    explicit StateFile(std::string path);

    // Loads the file into the board when it exists (false when it does not: the board keeps its
    // factory settings), then lets the board derive the rest. Throws Error for a file that does
    // not fit the board's persistent registers.
    bool restore(BoardModel& board);
    // Writes the board's persistent registers when they differ from what the file last got from
    // this object (true when it wrote). Throws Error when the file cannot be written.
    bool saveIfChanged(const BoardModel& board);

    // The file's text for a board, as saveIfChanged writes it.
    static std::string text(const BoardModel& board);

private:
    std::string path;
    std::string lastWritten;
};

} // namespace unitsim
