/*
 * Serves a recording as a K57 board model. At construction and before each command it asks the
 * reader for the register cache at the moment being served, and loads each recorded page of the
 * local module's memory space 0 with its stored registers, keeping a per-page mask of which
 * registers were stored. The pseudo-pages 0x55 and 0x56 become the replies of "i" and "t" rather
 * than pages. The moment is either held fixed or is the recording's start plus the simulated
 * clock, capped at its end, and shownMs keeps an unchanged moment from being rebuilt.
 */
#include "recordingboard.h"

#include "qms2board.h"
#include "xfpboard.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <utility>

namespace unitsim {

namespace {

// Where the page runtime caches the replies of "i" and "t".
constexpr unsigned kIdentifyPage = 0x55;
constexpr unsigned kTelemetryPage = 0x56;
// The part of the cache the K57 boards' screens read.
constexpr int kLocalModule = 0;
constexpr int kMemorySpace = 0;

// The board type texts of the header's board type menu, as the session record names them.
struct RecordedBoard
{
    const char* type;
    BoardKind kind;
};
constexpr RecordedBoard kRecordedBoards[] = {
    { "K57-QMR", BoardKind::Qmr },
    { "K57-QMS2", BoardKind::Qms2 },
    { "K57-XFP", BoardKind::Xfp },
};

// Converts Qt text for the std::string messages of Error.
std::string text(const QString& string)
{
    return string.toStdString();
}

// Returns null when the cache holds nothing for that page of the local module's memory space 0 at
// this moment, which show() turns into an absent page.
const recording::PageCells* cellsOf(const recording::CacheState& state, unsigned page)
{
    const auto found = state.find(recording::PageKey { kLocalModule, kMemorySpace, int(page) });
    return found == state.end() ? nullptr : &found->second;
}

bool isPseudoPage(unsigned page)
{
    return page == kIdentifyPage || page == kTelemetryPage;
}

} // namespace

// A reader that fails to open becomes an Error carrying the reader's own message, so the caller
// sees why.
std::unique_ptr<recording::RecordingReader> RecordingBoard::open(const std::string& path)
{
    auto reader = std::make_unique<recording::RecordingReader>();
    if (!reader->open(QString::fromStdString(path)))
        throw Error(text(reader->error()));
    return reader;
}

// An empty board text means no session record and yields nothing; any other text must match one of
// kRecordedBoards exactly, else Error.
std::optional<BoardKind> RecordingBoard::recordedBoard(const recording::RecordingReader& recorded)
{
    const QString type = recorded.board();
    if (type.isEmpty())
        return std::nullopt;
    for (const RecordedBoard& board : kRecordedBoards) {
        if (type == QLatin1String(board.type))
            return board.kind;
    }
    throw Error(text(recorded.path()) + ": the recorded board '" + text(type)
        + "' is not a K57-QMR, K57-QMS2 or K57-XFP");
}

// A text of exactly 19 characters, such as "2020-01-02 03:04:05", gets ".000" appended so the
// record time parser sees milliseconds; any other length is passed as it stands.
std::optional<std::int64_t> RecordingBoard::momentOf(const std::string& text)
{
    // Whole seconds are as good as a record time with no milliseconds.
    const std::size_t wholeSeconds = sizeof "YYYY-MM-DD hh:mm:ss" - 1;
    const QString moment
        = QString::fromStdString(text.size() == wholeSeconds ? text + ".000" : text);
    const auto milliseconds = recording::parseRecordTime(moment);
    if (!milliseconds)
        return std::nullopt;
    return *milliseconds;
}

RecordingBoard::RecordingBoard(std::unique_ptr<recording::RecordingReader> recorded, BoardKind kind,
    const SimulatedClock& clock, std::optional<std::int64_t> heldAtMs)
    : BoardModel(Dialect::K57, 0)
    , reader(std::move(recorded))
    , kind(kind)
    , clock(clock)
    , heldAtMs(heldAtMs)
{
    // K68 is rejected first, before the held moment is checked against the recording's span.
    if (kind == BoardKind::K68)
        throw Error("a K68 module cannot be served from a recording");
    const std::int64_t start = reader->startMs();
    const std::int64_t end = reader->endMs();
    if (heldAtMs && (*heldAtMs < start || *heldAtMs > end))
        throw Error("--at " + text(recording::formatRecordTime(*heldAtMs))
            + " lies outside the recording, which runs from "
            + text(recording::formatRecordTime(start)) + " to "
            + text(recording::formatRecordTime(end)));
    if (kind == BoardKind::Xfp)
        setInfoReply(ConsoleCommand::Kind::Probe, { XfpBoard::kProbeAnswer });
    // Loads the pages once here, so the first command already finds the recorded state.
    showMomentNow();
}

std::int64_t RecordingBoard::momentNow() const
{
    if (heldAtMs)
        return *heldAtMs;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        clock.elapsed(SimulatedClock::Clock::now()));
    // Example: 5000 ms of simulated time after the start serves start + 5000 ms; once start plus
    // elapsed passes the end, the end is served from then on.
    return std::min<std::int64_t>(reader->startMs() + elapsed.count(), reader->endMs());
}

void RecordingBoard::beforeCommand()
{
    showMomentNow();
}

void RecordingBoard::showMomentNow()
{
    const std::int64_t moment = momentNow();
    // With a held moment only the first call rebuilds the pages; later calls return here.
    if (shownMs == moment)
        return;
    show(reader->stateAt(moment));
    shownMs = moment;
}

void RecordingBoard::show(const recording::CacheState& state)
{
    // Every page is reset, including its known mask, so a page from an earlier moment that this
    // moment lacks becomes absent.
    for (unsigned page = 0; page < kPageCount; ++page) {
        const recording::PageCells* cells = isPseudoPage(page) ? nullptr : cellsOf(state, page);
        setPagePresent(page, cells != nullptr);
        known[page].reset();
        if (!cells)
            continue;
        Bytes bytes(kPageSize, 0);
        for (unsigned reg = 0; reg < kPageSize; ++reg) {
            const qint16 cell = (*cells)[reg];
            known[page][reg] = cell != recording::NoCell;
            // An unstored register reads as 0 in the page but stays unknown, so knowsRegisters
            // still refuses it.
            bytes[reg] = std::uint8_t(cell == recording::NoCell ? 0 : cell);
        }
        load(page, 0, bytes);
    }
    showReply(ConsoleCommand::Kind::Identify, state, kIdentifyPage);
    showReply(ConsoleCommand::Kind::Telemetry, state, kTelemetryPage);
}

// The page runtime stores a reply's bytes from register 0 on, so the reply is the run of stored
// registers there.
void RecordingBoard::showReply(
    ConsoleCommand::Kind command, const recording::CacheState& state, unsigned pseudoPage)
{
    const recording::PageCells* cells = cellsOf(state, pseudoPage);
    Bytes reply;
    // The reply stops at the first unstored register or the page's end; example: registers 0 to 6
    // stored and 7 not gives a seven-byte reply.
    for (std::size_t reg = 0; cells && reg < kPageSize && (*cells)[reg] != recording::NoCell; ++reg)
        reply.push_back(std::uint8_t((*cells)[reg]));
    // With no reply recorded at this moment, any reply from an earlier moment is removed rather
    // than kept.
    if (reply.empty())
        removeInfoReply(command);
    else
        setInfoReply(command, reply);
}

bool RecordingBoard::knowsRegisters(unsigned page, unsigned reg, unsigned count) const
{
    // Every register from reg to reg + count - 1 must have been stored; a count of 0 is always
    // known.
    for (unsigned at = reg; at < reg + count; ++at) {
        if (!known[page][at])
            return false;
    }
    return true;
}

bool RecordingBoard::isWritable(unsigned, unsigned) const
{
    return false;
}

bool RecordingBoard::selectMuxChannels(unsigned address, std::uint8_t)
{
    // Only a QMS2 recording accepts a selection, and only at 0x77; the selected channels are
    // ignored, so every recorded page stays reachable.
    return kind == BoardKind::Qms2 && address == Qms2Board::kMuxAddress;
}

std::string RecordingBoard::valuesReport(unsigned) const
{
    // Before any moment has been shown, the moment now is reported instead.
    return "recordingMs=" + std::to_string(shownMs.value_or(momentNow()));
}

} // namespace unitsim
