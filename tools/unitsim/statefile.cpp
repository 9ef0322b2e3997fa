/*
 * Turns a board's persistent register ranges into hexadecimal text and back, checking each line
 * against the range the board names. The text last loaded or saved is kept, so saveIfChanged
 * writes only after a register really changed, and always through a temporary file renamed over
 * the state file.
 */
#include "statefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <utility>
#include <vector>

namespace unitsim {

namespace {

const char* const kHeader = "varen-unitsim state 1";

// hex(10, 2) gives "0A"; setw is only a minimum width, so a wider value prints whole.
std::string hex(unsigned value, int digits)
{
    std::ostringstream out;
    out << std::uppercase << std::hex << std::setw(digits) << std::setfill('0') << value;
    return out.str();
}

// The field must be one to four hex digits, so stoul cannot fail or overflow; values up to FFFF
// pass here and the byte limit is checked by the caller.
unsigned readHex(std::istringstream& in, const std::string& line)
{
    std::string field;
    if (!(in >> field) || field.size() > 4
        || field.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw StateFile::Error("state line '" + line + "' is not hexadecimal numbers");
    return unsigned(std::stoul(field, nullptr, 16));
}

} // namespace

StateFile::StateFile(std::string path)
    : path(std::move(path))
{
}

std::string StateFile::text(const BoardModel& board)
{
    std::string out = std::string(kHeader) + '\n';
    for (const BoardModel::RegisterRange& range : board.persistentRegisters()) {
        out += hex(range.page, 2) + ' ' + hex(range.reg, 2) + ' ' + hex(range.count, 4);
        for (unsigned i = 0; i < range.count; ++i)
            out += ' ' + hex(board.registerValue(range.page, range.reg + i), 2);
        out += '\n';
    }
    return out;
}

bool StateFile::restore(BoardModel& board)
{
    std::ifstream in(path);
    if (!in) {
        // A missing file is the ordinary first run, not an error.
        if (errno == ENOENT)
            return false;
        throw Error("cannot read the state file " + path + ": " + std::strerror(errno));
    }
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        throw Error(path + " is not a varen-unitsim state file");
    // Every range the board keeps, in its order: a state of another board kind does not fit.
    // The whole file is read before the board takes any of it, so a bad file changes nothing.
    std::vector<std::pair<BoardModel::RegisterRange, BoardModel::Bytes>> contents;
    for (const BoardModel::RegisterRange& range : board.persistentRegisters()) {
        if (!std::getline(in, line))
            throw Error(path + " ends before page " + hex(range.page, 2));
        std::istringstream fields(line);
        const unsigned page = readHex(fields, line);
        const unsigned reg = readHex(fields, line);
        const unsigned count = readHex(fields, line);
        // The messages quote only the line's first ten characters, the width of "PP RR NNNN".
        if (page != range.page || reg != range.reg || count != range.count)
            throw Error(path + " holds '" + line.substr(0, 10) + "' where this board keeps "
                + hex(range.page, 2) + ' ' + hex(range.reg, 2) + ' ' + hex(range.count, 4));
        BoardModel::Bytes bytes;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned value = readHex(fields, line);
            if (value > 0xFF)
                throw Error("state line '" + line.substr(0, 10) + "' has a value above FF");
            bytes.push_back(std::uint8_t(value));
        }
        std::string extra;
        if (fields >> extra)
            throw Error("state line '" + line.substr(0, 10) + "' has more bytes than it says");
        contents.emplace_back(range, std::move(bytes));
    }
    // Only the line right after the last range is checked, and an empty one passes.
    if (std::getline(in, line) && !line.empty())
        throw Error(path + " holds more than this board keeps");
    for (const auto& [range, bytes] : contents)
        board.load(range.page, range.reg, bytes);
    board.onStateRestored();
    // Remembering the restored text means a saveIfChanged right after restore writes nothing.
    lastWritten = text(board);
    return true;
}

bool StateFile::saveIfChanged(const BoardModel& board)
{
    std::string now = text(board);
    if (now == lastWritten)
        return false;
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << now;
        // Flushing before the check makes a write failure show in the stream state; leaving the
        // scope closes the file before the rename.
        out.flush();
        if (!out)
            throw Error("cannot write the state file " + temporary + ": " + std::strerror(errno));
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // errno is saved first because std::remove may change it.
        const int error = errno;
        std::remove(temporary.c_str());
        throw Error("cannot replace the state file " + path + ": " + std::strerror(error));
    }
    // Updated only after the rename succeeds, so a failed save is tried again on the next call.
    lastWritten = std::move(now);
    return true;
}

} // namespace unitsim
