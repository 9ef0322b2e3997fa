#pragma once
// The record form shared by the communication log and session recordings: one JSON object per
// line, members in a fixed order ("description", "datetime", "state", then the members of the
// newer kinds). The page runtime writes the records; this is the reading side, used by replay,
// by the simulated unit serving a recording, and by the tools that build recordings for tests
// and benchmarks.
//
// Kinds: "header" (the cached pages when the recording started), "delta" (one page as a reply
// left it), and the kinds a session recording adds, which carry an empty "state" so that a
// reader of the plain log skips them: "session" (board type, port, unit), "status" (the board
// status word at a change), "end" (written by a clean stop), and the link history's "sample"
// (member "sample": {"t", "v"}; "series" and "limits" when they changed) and "event" (member
// "event").
//
// Thread: any (plain functions and values). Owner: callers own what they parse.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace recording {

constexpr int RegistersPerPage = 256;

// A page of the register cache: module 0 is "local", 1 "remote".
struct PageKey
{
    int module = 0;
    int memorySpace = 0;
    int page = 0;
    bool operator<(const PageKey& other) const;
    bool operator==(const PageKey& other) const;
};

// Register cells of one page; NoCell where the register was never stored.
constexpr qint16 NoCell = -1;
using PageCells = std::array<qint16, RegistersPerPage>;
// The register cache as it was at one moment.
using CacheState = std::map<PageKey, PageCells>;

enum class RecordKind { Header, Delta, Session, Status, End, Sample, Event, Other };

struct PageEntry
{
    PageKey key;
    std::optional<PageCells> cells; // empty: the page was not cached ("reg":null)
};

struct Record
{
    RecordKind kind = RecordKind::Other;
    QString datetime; // as written: local time "yyyy-MM-dd hh:mm:ss.zzz"
    qint64 timeMs = 0; // the same moment, milliseconds since the epoch
    std::vector<PageEntry> entries;
    // Members of the session and status records (empty otherwise).
    QString board;
    QString port;
    QString unit;
    // The whole record of a sample or event record (empty otherwise).
    QJsonObject object;
};

// Parses one line (without its line end). On failure returns false and says why in `error`, in
// words a technician can pass on ("the record's time is not a date and time").
bool parseRecord(const QByteArray& line, Record& record, QString& error);

// Applies a record's page entries: a page written with "reg":null is no longer cached.
void applyEntries(const Record& record, CacheState& state);

// Milliseconds since the epoch of a record time in local time; std::nullopt when malformed.
std::optional<qint64> parseRecordTime(const QString& datetime);
// The record time form of a moment, in local time.
QString formatRecordTime(qint64 timeMs);

// The state's pages as record entries (a JSON array text, compact), in cache order.
QByteArray entriesJson(const CacheState& state);
QString moduleName(int module);

} // namespace recording
