// A day of polling as a session recording: the bytes it takes on disk, how long opening it for
// replay takes, and how long a seek to any moment takes. Prints figures; never fails.
//
//   bench_recording [hours] [folder]     (default: 24 hours, a temporary folder)
//
// The polling is modelled on the stack view at 115200 baud: a whole-page read answered in about
// 70 ms (some 800 bytes of answer on the line), twenty pages in turn, each read changing a few
// registers (drifting measurements, counters) of a page otherwise as it was.
#include "recording/gzipoutputfile.h"
#include "recording/recordingreader.h"
#include "recordlines.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <limits>

using namespace recording;

namespace {

constexpr qint64 ReadMs = 70;
constexpr int PolledPages = 20;
constexpr int ChangedPerRead = 8;

// Writes the recording as the pages would; members follow the recording's time (the writer
// starts them by the clock on the wall, and this day is written in a minute or two).
qint64 writeDay(const QString& path, int hours)
{
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    const qint64 end = t0 + hours * 3600 * 1000;
    QRandomGenerator random(7);
    CacheState pages;
    for (int p = 0; p < PolledPages; ++p)
        pages[PageKey { 0, 0, 0x30 + p }] = recordlines::pageCells(random.bounded(256));

    QString error;
    const auto file = GzipOutputFile::create(path, error, std::numeric_limits<qint64>::max());
    file->write(recordlines::record("header", t0, pages));
    qint64 records = 1;
    qint64 memberStart = t0;
    for (qint64 now = t0 + ReadMs; now < end; now += ReadMs, ++records) {
        if (now - memberStart >= GzipOutputFile::MemberMs) {
            file->finishMember();
            memberStart = now;
        }
        const PageKey key { 0, 0, 0x30 + static_cast<int>(records % PolledPages) };
        PageCells& cells = pages[key];
        for (int c = 0; c < ChangedPerRead; ++c)
            cells[static_cast<size_t>(random.bounded(64))]
                = static_cast<qint16>(random.bounded(256));
        file->write(recordlines::record("delta", now, { { key, cells } }));
    }
    return records;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int hours = argc > 1 ? std::max(1, atoi(argv[1])) : 24;
    QTemporaryDir scratch;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path();
    const QString path = folder + QStringLiteral("/bench.vdrec");

    QElapsedTimer clock;
    clock.start();
    const qint64 records = writeDay(path, hours);
    const double writeSeconds = clock.elapsed() / 1000.0;
    const double megabytes = QFileInfo(path).size() / 1e6;
    std::printf("recording: %d h, %lld records, %.1f MB on disk (%.1f MB per hour), written in "
                "%.1f s\n",
        hours, static_cast<long long>(records), megabytes, megabytes / hours, writeSeconds);

    RecordingReader reader;
    clock.restart();
    if (!reader.open(path)) {
        std::printf("open failed: %s\n", qPrintable(reader.error()));
        return 0;
    }
    std::printf("open for replay: %.2f s\n", clock.elapsed() / 1000.0);

    QRandomGenerator random(11);
    qint64 worstMs = 0;
    qint64 totalMs = 0;
    constexpr int Seeks = 50;
    for (int i = 0; i < Seeks; ++i) {
        const qint64 moment = reader.startMs()
            + static_cast<qint64>(
                random.bounded(static_cast<double>(reader.endMs() - reader.startMs())));
        clock.restart();
        reader.stateAt(moment);
        const qint64 took = clock.elapsed();
        worstMs = std::max(worstMs, took);
        totalMs += took;
    }
    std::printf("seek to a random moment: mean %.1f ms, worst %lld ms (goal: 200 ms)\n",
        static_cast<double>(totalMs) / Seeks, static_cast<long long>(worstMs));
    return 0;
}
