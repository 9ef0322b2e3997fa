/*
 * Indexes a recording in one pass and answers questions about any moment of it. `open` reads the
 * header, then `index` walks every later record up to the first damage. Along the way it collects
 * checkpoints (file offset, line, time and cache state), status changes, gaps and the recorded
 * samples and events. `stateAt` rebuilds the cache at a moment with a cursor. The cursor restarts
 * from the nearest earlier checkpoint, or goes on reading forward when the moment lies ahead of
 * it. Record times are forced never to go backwards, both while indexing and while the cursor
 * reads, so the binary searches over checkpoints and statuses hold.
 */
#include "recording/recordingreader.h"

#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>

namespace recording {

namespace {
const QString Connected = QStringLiteral("Connected");
} // namespace

RecordingReader::RecordingReader() = default;
RecordingReader::~RecordingReader() = default;

bool RecordingReader::open(const QString& path)
{
    filePath = path;
    LineInput input;
    if (!input.open(path, 0)) {
        lastError = QStringLiteral("Cannot read %1: %2").arg(path, input.error());
        return false;
    }
    compressed = input.isCompressed();
    if (!readHeader(input))
        return false;
    index(input);
    // A non-Connected status still open at the last record becomes a gap running to the end.
    closeOpenGap();
    return resetCursorTo(checkpoints.front());
}

bool RecordingReader::readHeader(LineInput& input)
{
    QByteArray line;
    Record header;
    QString reason;
    if (input.readLine(line) != LineInput::Result::Line || !parseRecord(line, header, reason)
        || header.kind != RecordKind::Header) {
        lastError = QStringLiteral("%1 is not a recording: its first line is not a recording "
                                   "header.")
                        .arg(QFileInfo(filePath).fileName());
        return false;
    }
    // The first checkpoint sits at offset 0 with an empty cache, so restarting from it reads the
    // header line again and applies its entries like any other record.
    checkpoints.push_back(Checkpoint { 0, 1, header.timeMs, CacheState {} });
    firstMs = lastMs = header.timeMs;
    records = 1;
    applyEntries(header, cursor.state);
    return true;
}

// Reads every record after the header once: checkpoints, status changes, gaps, the extent.
void RecordingReader::index(LineInput& input)
{
    CacheState state = cursor.state;
    QString status;
    qint64 line = 1;
    qint64 previousMs = firstMs;
    QByteArray text;
    for (;;) {
        const LineInput::Result result = input.readLine(text);
        if (result == LineInput::Result::End)
            return;
        ++line;
        if (result == LineInput::Result::Damaged) {
            noteDamage(line, input.error());
            return;
        }
        Record record;
        QString reason;
        if (!parseRecord(text, record, reason)) {
            noteDamage(line, reason);
            return;
        }
        // Clamping keeps times ordered: a record stamped 10:00:05 after one at 10:00:07 counts as
        // 10:00:07.
        record.timeMs = std::max(record.timeMs, previousMs);
        const qint64 restart = input.restartPoint();
        // The checkpoint holds the cache before this record is applied and this record's time,
        // which matches a cursor that reads this record first. A compressed file gets one at every
        // restart point; a plain one only when the restart point is at least 1 MiB past the last
        // checkpoint.
        if (restart >= 0
            && (compressed || restart - checkpoints.back().offset >= PlainCheckpointBytes))
            checkpoints.push_back(Checkpoint { restart, line, record.timeMs, state });
        applyEntries(record, state);
        noteRecord(record, previousMs);
    }
}

void RecordingReader::noteRecord(const Record& record, qint64& previousMs)
{
    ++records;
    // For example, records at 12:00:00.000 and 12:00:15.000 are 15000 ms apart, more than 10000,
    // so that span becomes a gap.
    if (record.timeMs - previousMs > SilenceGapMs)
        addGap(previousMs, record.timeMs);
    previousMs = lastMs = record.timeMs;
    // Only the first session record that names a board is kept.
    if (record.kind == RecordKind::Session && session.board.isEmpty())
        session = record;
    noteHistory(record);
    if (record.kind != RecordKind::Status)
        return;
    statuses.push_back(StatusChange { record.timeMs, record.board });
    // A gap opens at the first status other than Connected and stays open through later ones. The
    // next Connected closes it at that record's time, which `lastMs` now holds.
    if (record.board != Connected && openGapFrom < 0)
        openGapFrom = record.timeMs;
    if (record.board == Connected)
        closeOpenGap();
}

void RecordingReader::noteHistory(const Record& record)
{
    if (record.kind == RecordKind::Event) {
        recordedHistory.addEvent(record.object.value(QLatin1String("event")).toObject());
        return;
    }
    if (record.kind != RecordKind::Sample)
        return;
    // The series and limits are applied before the sample they came with.
    recordedHistory.setSeries(record.object.value(QLatin1String("series")).toArray());
    recordedHistory.setLimits(record.object.value(QLatin1String("limits")).toObject());
    recordedHistory.appendSample(record.object.value(QLatin1String("sample")).toObject());
}

void RecordingReader::noteDamage(qint64 line, const QString& reason)
{
    damageLine = line;
    damageText = QStringLiteral("Recording damaged at line %1: %2").arg(line).arg(reason);
}

void RecordingReader::closeOpenGap()
{
    if (openGapFrom >= 0)
        addGap(openGapFrom, lastMs);
    openGapFrom = -1;
}

void RecordingReader::addGap(qint64 fromMs, qint64 toMs)
{
    // Gaps that touch or overlap are merged: [100,500] followed by [400,900] becomes [100,900].
    if (!gapList.empty() && fromMs <= gapList.back().toMs) {
        gapList.back().toMs = std::max(gapList.back().toMs, toMs);
        return;
    }
    gapList.push_back(Gap { fromMs, toMs });
}

const CacheState& RecordingReader::stateAt(qint64 ms)
{
    ms = std::clamp(ms, firstMs, lastMs);
    const Checkpoint& checkpoint = checkpointBefore(ms);
    // Go back to the checkpoint when the moment lies behind the cursor, or when the checkpoint
    // lies ahead of it (reading on from the cursor would take longer).
    const bool checkpointAhead = cursor.line < checkpoint.line;
    // The cursor only moves forward. A moment before the last applied record, or a checkpoint past
    // the cursor, means starting again from the checkpoint.
    if (!cursor.input || checkpointAhead || cursor.appliedMs > ms)
        resetCursorTo(checkpoint);
    advanceCursor(ms);
    return cursor.state;
}

QString RecordingReader::statusAt(qint64 ms) const
{
    const auto after = std::upper_bound(statuses.begin(), statuses.end(), ms,
        [](qint64 time, const StatusChange& change) { return time < change.timeMs; });
    // Before the first status change there is no status, so the result is empty.
    return after == statuses.begin() ? QString() : std::prev(after)->status;
}

const RecordingReader::Checkpoint& RecordingReader::checkpointBefore(qint64 ms) const
{
    const auto after = std::upper_bound(checkpoints.begin(), checkpoints.end(), ms,
        [](qint64 time, const Checkpoint& checkpoint) { return time < checkpoint.timeMs; });
    // A moment before every checkpoint uses the first one, at the header.
    return after == checkpoints.begin() ? checkpoints.front() : *std::prev(after);
}

bool RecordingReader::resetCursorTo(const Checkpoint& checkpoint)
{
    cursor.input = std::make_unique<LineInput>();
    // One less than the checkpoint's line, because `readNext` counts the line before reading it.
    cursor.line = checkpoint.line - 1;
    cursor.state = checkpoint.state;
    cursor.status = checkpoint.status;
    cursor.appliedMs = checkpoint.timeMs;
    cursor.hasNext = false;
    if (!cursor.input->open(filePath, checkpoint.offset)) {
        lastError = QStringLiteral("Cannot read %1: %2").arg(filePath, cursor.input->error());
        cursor.hasNext = false;
        return false;
    }
    readNext(cursor);
    return true;
}

void RecordingReader::advanceCursor(qint64 ms)
{
    while (cursor.hasNext && cursor.next.timeMs <= ms) {
        applyRecord(cursor.next, cursor.state, cursor.status);
        cursor.appliedMs = cursor.next.timeMs;
        readNext(cursor);
    }
}

void RecordingReader::applyRecord(const Record& record, CacheState& state, QString& status)
{
    if (record.kind != RecordKind::Status) {
        applyEntries(record, state);
        return;
    }
    // A Connected that follows a different status clears the cache. The first Connected, with no
    // status before it, keeps the header's pages.
    if (record.board == Connected && !status.isEmpty() && status != Connected)
        state.clear();
    status = record.board;
}

bool RecordingReader::readNext(Cursor& at)
{
    QByteArray text;
    QString reason;
    // The time to clamp against is the record still pending, or the last one applied when none is
    // pending.
    const qint64 previousMs = at.hasNext ? at.next.timeMs : at.appliedMs;
    at.hasNext = false;
    if (at.input->readLine(text) != LineInput::Result::Line)
        return false;
    ++at.line;
    // Lines from the damaged one on are never used, so the cursor sees only what indexing
    // accepted.
    if ((damageLine > 0 && at.line >= damageLine) || !parseRecord(text, at.next, reason))
        return false;
    at.next.timeMs = std::max(at.next.timeMs, previousMs);
    at.hasNext = true;
    return true;
}

} // namespace recording
