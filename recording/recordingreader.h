#pragma once
// A recording opened for replay: its extent, its gaps, the board status and the register cache
// at any moment of it.
//
// Opening reads the file once from start to end (or to the first damage) and keeps
// checkpoints: the cache as it stood at each place reading can start again (every gzip member
// of a session recording, about a minute apart; every MiB of a plain log). The cache at a moment
// is then rebuilt from the checkpoint before it, so a seek anywhere in a day-long recording
// reads at most a minute of it; moving forward (playback) goes on from where the last answer
// left off.
//
// As on the screens, a unit connected again starts from an empty cache: the pages read before
// the connection are gone until read again (another unit may be on the port).
//
// The link history's sample and event records are gathered while indexing (history()), so the
// Trends screen gets a whole recording at once.
//
// A recording is a file whose first line is a header record. Records after damage (a line that
// is not a record, compressed data cut short or corrupt) are not used; `damage()` says where it
// stopped in words for the technician.
//
// Thread: any, one at a time. Owner: the replay player, or the simulated unit serving a
// recording.
#include "history/historystore.h"
#include "recording/lineinput.h"
#include "recording/recordformat.h"

#include <QString>

#include <limits>
#include <memory>
#include <vector>

namespace recording {

class RecordingReader
{
public:
    // Records further apart than this leave a gap (the screens read nothing in between).
    static constexpr qint64 SilenceGapMs = 10 * 1000;
    // A plain file gets a checkpoint after this many bytes.
    static constexpr qint64 PlainCheckpointBytes = 1024 * 1024;
    // A recording's history is kept whole, however long, up to this much (about a week of a
    // fully fitted unit); beyond it the oldest samples go.
    static constexpr qint64 HistoryMaxBytes = 7 * history::HistoryStore::MaxBytes;

    struct Gap
    {
        qint64 fromMs;
        qint64 toMs;
    };

    RecordingReader();
    ~RecordingReader();

    // Reads and indexes path. False when the file cannot be read or is not a recording;
    // `error()` then says so. A damaged recording opens, up to the damage.
    bool open(const QString& path);

    QString path() const { return filePath; }
    QString error() const { return lastError; }
    QString damage() const { return damageText; }
    bool isCompressed() const { return compressed; }
    qint64 startMs() const { return firstMs; }
    qint64 endMs() const { return lastMs; }
    qint64 recordCount() const { return records; }
    // From the session record; empty in a plain communication log.
    QString board() const { return session.board; }
    QString port() const { return session.port; }
    QString unit() const { return session.unit; }
    const std::vector<Gap>& gaps() const { return gapList; }
    // The samples and events recorded.
    const history::HistoryStore& history() const { return recordedHistory; }

    // The register cache at moment ms (clamped to the recording), with every record up to and
    // including that moment applied.
    const CacheState& stateAt(qint64 ms);
    // The board status word at moment ms; empty where the recording says nothing of it.
    QString statusAt(qint64 ms) const;

private:
    struct Checkpoint
    {
        qint64 offset;
        qint64 line;
        qint64 timeMs; // the first record read from here
        CacheState state;
        QString status; // the board status there
    };
    struct StatusChange
    {
        qint64 timeMs;
        QString status;
    };

    bool readHeader(LineInput& input);
    void index(LineInput& input);
    void noteRecord(const Record& record, qint64& previousMs);
    void noteDamage(qint64 line, const QString& reason);
    void noteHistory(const Record& record);
    void closeOpenGap();
    void addGap(qint64 fromMs, qint64 toMs);
    bool resetCursorTo(const Checkpoint& checkpoint);
    const Checkpoint& checkpointBefore(qint64 ms) const;
    void advanceCursor(qint64 ms);

    QString filePath;
    QString lastError;
    QString damageText;
    qint64 damageLine = 0; // the first line not used; 0 without damage
    bool compressed = false;
    qint64 firstMs = 0;
    qint64 lastMs = 0;
    qint64 records = 0;
    Record session;
    std::vector<Checkpoint> checkpoints;
    std::vector<StatusChange> statuses;
    std::vector<Gap> gapList;
    history::HistoryStore recordedHistory { std::numeric_limits<qint64>::max(), HistoryMaxBytes };
    qint64 openGapFrom = -1; // a status other than Connected began here

    // Where replay stands: the cache after every record up to the next one.
    struct Cursor
    {
        std::unique_ptr<LineInput> input;
        qint64 line = 0; // the line of `next` (or the last line read)
        qint64 appliedMs = 0; // the time of the last record applied
        CacheState state;
        QString status;
        bool hasNext = false;
        Record next;
    };
    Cursor cursor;
    bool readNext(Cursor& at);
    static void applyRecord(const Record& record, CacheState& state, QString& status);
};

} // namespace recording
