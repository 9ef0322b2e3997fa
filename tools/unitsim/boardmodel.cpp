/*
 * Carries out console commands against a board's register pages and answers each one with a Reply;
 * ok false with no data stands for a failed command. execute calls beforeCommand first and then
 * hands the command to read, moduleRead, write, info or diagnosticsStart by its kind. The set-up
 * calls check their ranges through checkRange and throw, while console paths check through fits
 * and canAccess and fail quietly. Derived boards shape reads and writes through the virtual hooks,
 * each of whose defaults here accepts everything or does nothing.
 */
#include "boardmodel.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace unitsim {

namespace {

// A default Reply has ok false and empty data, which is how a command failure is answered.
BoardModel::Reply failed()
{
    return {};
}

// With no data this answers ok with nothing, as writes, mux selects and the diagnostics start do.
BoardModel::Reply succeeded(BoardModel::Bytes data = {})
{
    return { true, std::move(data) };
}

} // namespace

BoardModel::BoardModel(Dialect dialect, std::uint32_t seed)
    : boardDialect(dialect)
    , random(seed)
{
}

BoardModel::Reply BoardModel::execute(const ConsoleCommand& command)
{
    using Kind = ConsoleCommand::Kind;
    // This runs before the dispatch so that a board refreshing its pages serves the command from
    // up-to-date memory.
    beforeCommand();
    switch (command.kind) {
    case Kind::Read:
        return read(command.page, command.reg, command.count);
    case Kind::ModuleRead:
        return moduleRead(command);
    case Kind::Write:
    case Kind::BlockWrite: {
        // The observer runs once per accepted command, not once per register, and never after a
        // refused write.
        Reply reply = write(command.page, command.reg, command.bytes);
        if (reply.ok && writeObserver)
            writeObserver();
        return reply;
    }
    case Kind::Identify:
    case Kind::Telemetry:
    case Kind::Probe:
        return info(command.kind);
    case Kind::MuxSelect:
        // at(0) throws std::out_of_range when the command carries no byte at all.
        return selectMuxChannels(command.page, command.bytes.at(0)) ? succeeded() : failed();
    case Kind::DiagnosticsStart:
        return diagnosticsStart();
    // Malformed falls through to the failed reply below, as would any kind not listed here.
    case Kind::Malformed:
        break;
    }
    return failed();
}

void BoardModel::setPagePresent(unsigned page, bool present)
{
    // With register 0 and count 1 this only validates the page number, so page 128 or above
    // throws.
    checkRange(page, 0, 1);
    pages[page].present = present;
}

bool BoardModel::isPagePresent(unsigned page) const
{
    // Unlike the set-up calls, an out-of-range page answers false here instead of throwing.
    return page < kPageCount && pages[page].present;
}

void BoardModel::load(unsigned page, unsigned reg, const Bytes& bytes)
{
    // The whole span must fit: register 0xFE with 3 bytes throws, since only 2 registers remain.
    checkRange(page, reg, bytes.size());
    std::copy(bytes.begin(), bytes.end(), pages[page].registers.begin() + reg);
}

std::uint8_t BoardModel::registerValue(unsigned page, unsigned reg) const
{
    checkRange(page, reg, 1);
    return pages[page].registers[reg];
}

void BoardModel::setWriteObserver(std::function<void()> observer)
{
    writeObserver = std::move(observer);
}

void BoardModel::setReadObserver(ReadObserver observer)
{
    readObserver = std::move(observer);
}

void BoardModel::setInfoReply(ConsoleCommand::Kind command, const Bytes& data)
{
    // This replaces any earlier answer stored for the same command.
    infoReplies[command] = data;
}

void BoardModel::removeInfoReply(ConsoleCommand::Kind command)
{
    infoReplies.erase(command);
}

bool BoardModel::isPageReachable(unsigned page) const
{
    return isPagePresent(page);
}

bool BoardModel::knowsRegisters(unsigned, unsigned, unsigned) const
{
    return true;
}

bool BoardModel::isWritable(unsigned, unsigned) const
{
    return true;
}

void BoardModel::onRegisterWritten(unsigned, unsigned, std::uint8_t, std::uint8_t)
{
}

std::string BoardModel::valuesReport(unsigned) const
{
    return {};
}

bool BoardModel::selectMuxChannels(unsigned, std::uint8_t)
{
    return false;
}

int BoardModel::drifted(int nominal, int spread)
{
    // Both ends are inclusive: nominal 110 with spread 1 yields 109, 110 or 111. A given seed
    // always gives the same sequence.
    return std::uniform_int_distribution<int>(nominal - spread, nominal + spread)(random);
}

BoardModel::Bytes BoardModel::littleEndian16(unsigned value)
{
    // For example 0x1234 gives {0x34, 0x12}; bits above 16 are dropped.
    return { std::uint8_t(value & 0xFF), std::uint8_t((value >> 8) & 0xFF) };
}

BoardModel::Bytes BoardModel::bigEndian16(unsigned value)
{
    // For example 0x1234 gives {0x12, 0x34}.
    return { std::uint8_t((value >> 8) & 0xFF), std::uint8_t(value & 0xFF) };
}

BoardModel::Bytes BoardModel::paddedText(
    const std::string& text, std::size_t width, std::uint8_t pad)
{
    // For example "VAREN" at width 16 with '*' gives 5 letters and 11 stars; longer text is cut at
    // the width.
    Bytes bytes(text.begin(), text.begin() + std::min(text.size(), width));
    bytes.resize(width, pad);
    return bytes;
}

BoardModel::Bytes* BoardModel::infoReply(ConsoleCommand::Kind command)
{
    const auto found = infoReplies.find(command);
    // The pointer lets a derived board change the stored answer in place; it stays valid until
    // removeInfoReply erases that entry.
    return found == infoReplies.end() ? nullptr : &found->second;
}

void BoardModel::checkRange(unsigned page, unsigned reg, std::size_t count)
{
    if (!fits(page, reg, count))
        throw std::out_of_range("page " + std::to_string(page) + " register " + std::to_string(reg)
            + " count " + std::to_string(count) + " lies outside the board's memory");
}

bool BoardModel::fits(unsigned page, unsigned reg, std::size_t count)
{
    // reg is tested first, so kPageSize - reg cannot wrap, and reg + count is never formed:
    // register 0xF0 allows up to 16 bytes.
    return page < kPageCount && reg < kPageSize && count <= kPageSize - reg;
}

bool BoardModel::canAccess(unsigned page, unsigned reg, std::size_t count) const
{
    // A zero count passes fits but fails console access, so empty reads and writes fail.
    return count > 0 && fits(page, reg, count) && isPageReachable(page);
}

BoardModel::Reply BoardModel::read(unsigned page, unsigned reg, unsigned count) const
{
    // Failed reads return before the observer, so only data the host actually received gets
    // reported.
    if (!canAccess(page, reg, count) || !knowsRegisters(page, reg, count))
        return failed();
    const auto& registers = pages[page].registers;
    if (readObserver) {
        // The report is built only while an observer listens, and an empty report is not passed
        // on.
        const std::string values = valuesReport(page);
        if (!values.empty())
            readObserver(page, values);
    }
    return succeeded(Bytes(registers.begin() + reg, registers.begin() + reg + count));
}

// The K68 keeps only the local module's memory space 0 here; other modules and spaces have no
// memory behind them yet.
BoardModel::Reply BoardModel::moduleRead(const ConsoleCommand& command) const
{
    if (boardDialect != Dialect::K68 || command.module != 0 || command.space != 0)
        return failed();
    // Module 0, space 0 reads exactly like an ordinary read.
    return read(command.page, command.reg, command.count);
}

// A write is all or nothing: one guarded register refuses the whole command, as the unit checks
// its lock before it touches memory.
BoardModel::Reply BoardModel::write(unsigned page, unsigned reg, const Bytes& bytes)
{
    if (!canAccess(page, reg, bytes.size()))
        return failed();
    // Every register is checked before any is changed, so a refusal leaves memory untouched.
    for (unsigned i = 0; i < bytes.size(); ++i) {
        if (!isWritable(page, reg + i))
            return failed();
    }
    for (unsigned i = 0; i < bytes.size(); ++i) {
        std::uint8_t& cell = pages[page].registers[reg + i];
        const std::uint8_t before = cell;
        cell = bytes[i];
        // The hook gets the old and new value even when they are equal, for instance when a
        // trigger is rewritten.
        onRegisterWritten(page, reg + i, before, cell);
    }
    return succeeded();
}

BoardModel::Reply BoardModel::info(ConsoleCommand::Kind command) const
{
    const auto found = infoReplies.find(command);
    if (found == infoReplies.end())
        return failed();
    return succeeded(found->second);
}

// Only the K57 boards know the diagnostics start command; the K68 starts with an ordinary read.
BoardModel::Reply BoardModel::diagnosticsStart() const
{
    // K68 boards fail this command.
    return boardDialect == Dialect::K57 ? succeeded() : failed();
}

} // namespace unitsim
