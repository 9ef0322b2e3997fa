#pragma once
// Replay of one recording: where it stands, whether it plays and how fast, and the texts the
// pages read (the recording's extent and gaps, the register cache and board status at the
// current moment).
//
// Playing advances the moment by the elapsed time times the speed every TickMs and announces
// each step; it pauses at the end. Announcing only a few steps a second keeps a 600x replay
// from costing more than a live screen.
//
// Thread: GUI thread. Owner: the page bridge (one replay per web view, so it outlives screen
// changes).
#include "recording/recordingreader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

namespace recording {

class RecordingPlayer : public QObject
{
    Q_OBJECT
public:
    static constexpr int TickMs = 250;

    explicit RecordingPlayer(QObject* parent = nullptr);
    ~RecordingPlayer() override;

    // Opens path for replay, at its start, paused, at 1x. On failure says why in `error` and
    // leaves any replay that ran before as it was.
    bool load(const QString& path, QString& error);
    // The text a failed load gives the page: {"ok":false,"error":...}.
    static QByteArray failureJson(const QString& error);
    void close();
    bool isActive() const { return reader != nullptr; }
    // The recording's samples and events; null without a replay.
    const history::HistoryStore* history() const { return reader ? &reader->history() : nullptr; }

    // {"ok":true,"active":true,"path","board","startMs","endMs","start","end","gaps":[[from,to]],
    //  "damage"}, or {"active":false} without a replay.
    QByteArray infoJson() const;
    // {"positionMs","datetime","status","playing","speed","state":[page entries]}; "null"
    // without a replay.
    QByteArray stateJson();

    void seek(qint64 ms);
    void setPlaying(bool play);
    // 1, 10, 60 or 600; anything else is ignored.
    void setSpeed(int factor);

signals:
    // The moment, the playing state or the speed changed.
    void positionChanged();

private:
    void tick();

    std::unique_ptr<RecordingReader> reader;
    qint64 positionMs = 0;
    bool playing = false;
    int speed = 1;
    QTimer timer;
    QElapsedTimer sinceTick;
};

} // namespace recording
