#pragma once
// A recorded unit served again: the board answers with the register pages a recording holds for
// one moment, so that a recording brought back from the field becomes a unit on the desk.
//
// The moment is the recording's start plus the unit's clock (so --time-scale plays it faster),
// held at the recording's end once it is reached; or a fixed moment. Before each command the
// pages are brought to the register cache as it stood then (the recording reader rebuilds it),
// so a read answers what the unit had answered the screens:
// - a page the recording holds answers its recorded registers; a read that reaches a register
//   the recording never stored fails, as does a page the recording never had, the way a unit
//   fails a read it cannot carry out (COMMAND FAILED, no data);
// - the recording keeps the replies of "i" and "t" (QMS2 and XFP boards) as the pseudo-pages
//   0x55 and 0x56, as the page runtime caches them: "i" and "t" answer their recorded bytes, and
//   those two addresses are never served as pages;
// - an XFP recording answers its identity probe "z" as an XFP board does; a QMS2 recording takes
//   the selection of its multiplexer but serves every recorded page whichever bus is selected;
// - only the local module's memory space 0 is served (what the K57 boards' screens read);
// - writes fail: the recorded unit is as it was, and a settings screen cannot change it;
// - where the recording lost the unit, the pages stay as they were when it was lost; from where
//   it found the unit again, only the pages recorded since answer (the screens start again from
//   an empty cache then).
//
// Thread: the simulator's single thread. Owner: the simulator's entry point, as BoardModel.
#include "boardfactory.h"
#include "boardmodel.h"
#include "simulatedclock.h"

#include "recording/recordingreader.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace unitsim {

class RecordingBoard : public BoardModel
{
public:
    // A recording the simulator cannot serve; the message says why.
    struct Error : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    // Opens a recording (plain or compressed). Throws Error when it cannot be read or is not a
    // recording; a damaged one opens up to the damage.
    static std::unique_ptr<recording::RecordingReader> open(const std::string& path);
    // The board the recording's session record names; nothing for a plain communication log,
    // which has no session record. Throws Error for a board type the simulator does not serve.
    static std::optional<BoardKind> recordedBoard(const recording::RecordingReader& recorded);
    // The moment of a record time "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DD hh:mm:ss.mmm" (local
    // time), in milliseconds since the epoch; nothing when the text is not one.
    static std::optional<std::int64_t> momentOf(const std::string& text);

    // Serves `recording` as a board of `kind`: from its start by `clock`, or held at `heldAtMs`,
    // which must lie within the recording (else Error).
    RecordingBoard(std::unique_ptr<recording::RecordingReader> recorded, BoardKind kind,
        const SimulatedClock& clock, std::optional<std::int64_t> heldAtMs);

    // The recording's moment being served now.
    std::int64_t momentNow() const;

protected:
    void beforeCommand() override;
    bool knowsRegisters(unsigned page, unsigned reg, unsigned count) const override;
    bool isWritable(unsigned page, unsigned reg) const override;
    bool selectMuxChannels(unsigned address, std::uint8_t channels) override;
    // "recordingMs=<the moment served, ms since the epoch>" on every read.
    std::string valuesReport(unsigned page) const override;

private:
    void showMomentNow();
    void show(const recording::CacheState& state);
    void showReply(
        ConsoleCommand::Kind command, const recording::CacheState& state, unsigned pseudoPage);

    std::unique_ptr<recording::RecordingReader> reader;
    BoardKind kind;
    const SimulatedClock& clock;
    std::optional<std::int64_t> heldAtMs;
    std::optional<std::int64_t> shownMs; // the moment the pages show
    // Per page: the registers the recording holds at that moment.
    std::array<std::bitset<kPageSize>, kPageCount> known;
};

} // namespace unitsim
