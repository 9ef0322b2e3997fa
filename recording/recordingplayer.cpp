/*
 * Drives the replay of one opened recording. `load` swaps in a new `RecordingReader` only once it
 * has opened, and a `QTimer` fires every `TickMs` while playing. Each tick advances `positionMs`
 * by the real time elapsed times the speed and stops at the recording's end. Every change to the
 * moment, the playing state or the speed emits `positionChanged`. `infoJson` and `stateJson` turn
 * the reader's answers at `positionMs` into the compact JSON texts the page reads.
 */
#include "recording/recordingplayer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace recording {

namespace {

bool isOfferedSpeed(int factor)
{
    return factor == 1 || factor == 10 || factor == 60 || factor == 600;
}

} // namespace

RecordingPlayer::RecordingPlayer(QObject* parent)
    : QObject(parent)
{
    timer.setInterval(TickMs);
    connect(&timer, &QTimer::timeout, this, &RecordingPlayer::tick);
}

RecordingPlayer::~RecordingPlayer() = default;

QByteArray RecordingPlayer::failureJson(const QString& error)
{
    return QJsonDocument(QJsonObject { { "ok", false }, { "error", error } })
        .toJson(QJsonDocument::Compact);
}

bool RecordingPlayer::load(const QString& path, QString& error)
{
    auto opened = std::make_unique<RecordingReader>();
    if (!opened->open(path)) {
        error = opened->error();
        return false;
    }
    // The reader is replaced only after the new one opened, so a failed load leaves the running
    // replay untouched.
    reader = std::move(opened);
    positionMs = reader->startMs();
    playing = false;
    speed = 1;
    timer.stop();
    emit positionChanged();
    return true;
}

void RecordingPlayer::close()
{
    timer.stop();
    playing = false;
    reader.reset();
}

QByteArray RecordingPlayer::infoJson() const
{
    if (!reader)
        return QByteArrayLiteral("{\"active\":false}");
    QJsonArray gaps;
    for (const RecordingReader::Gap& gap : reader->gaps())
        gaps.append(QJsonArray { gap.fromMs, gap.toMs });
    const QJsonObject info { { "ok", true }, { "active", true }, { "path", reader->path() },
        { "board", reader->board() }, { "startMs", reader->startMs() },
        { "endMs", reader->endMs() }, { "start", formatRecordTime(reader->startMs()) },
        { "end", formatRecordTime(reader->endMs()) }, { "gaps", gaps },
        { "damage", reader->damage() } };
    return QJsonDocument(info).toJson(QJsonDocument::Compact);
}

QByteArray RecordingPlayer::stateJson()
{
    if (!reader)
        return QByteArrayLiteral("null");
    // The pages are many and large: their entries are written as text, not through QJson.
    const QJsonObject moment { { "positionMs", positionMs },
        { "datetime", formatRecordTime(positionMs) }, { "status", reader->statusAt(positionMs) },
        { "playing", playing }, { "speed", speed } };
    QByteArray text = QJsonDocument(moment).toJson(QJsonDocument::Compact);
    // Drops the object's closing brace so that the page entries, already JSON text, can be
    // appended as the last member: `{...,"speed":1}` becomes `{...,"speed":1,"state":[...]}`.
    text.chop(1);
    return text + ",\"state\":" + entriesJson(reader->stateAt(positionMs)) + '}';
}

void RecordingPlayer::seek(qint64 ms)
{
    if (!reader)
        return;
    // A seek past either end lands on that end.
    positionMs = std::clamp(ms, reader->startMs(), reader->endMs());
    emit positionChanged();
}

void RecordingPlayer::setPlaying(bool play)
{
    if (!reader || play == playing)
        return;
    // Playing from the end starts over.
    if (play && positionMs >= reader->endMs())
        positionMs = reader->startMs();
    playing = play;
    if (playing) {
        // Restarting the elapsed timer here makes the first tick count only from the moment play
        // began, not from an earlier pause.
        sinceTick.start();
        timer.start();
    } else {
        timer.stop();
    }
    emit positionChanged();
}

void RecordingPlayer::setSpeed(int factor)
{
    if (!isOfferedSpeed(factor) || factor == speed)
        return;
    speed = factor;
    // Without a replay there is no moment to announce; the speed is still kept for the next load.
    if (reader)
        emit positionChanged();
}

void RecordingPlayer::tick()
{
    // The step is the real time elapsed since the last tick times the speed: 250 ms at 60x moves
    // the moment by 15000 ms, cut off at `endMs`.
    positionMs = std::min(positionMs + sinceTick.restart() * speed, reader->endMs());
    if (positionMs >= reader->endMs()) {
        playing = false;
        timer.stop();
    }
    emit positionChanged();
}

} // namespace recording
