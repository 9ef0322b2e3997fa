// A unit-day of link history in the host: what each sample costs to keep, the memory a day
// takes (the store's own count and the process's resident memory), and how long the Trends
// screen's whole-day read and the CSV export take. Prints figures; never fails.
//
//   bench_history [hours]     (default: 24)
//
// The samples are a QMR's: every series of both sides, one sample a second, values drifting.
#include "history/historystore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const QStringList Quantities = { "rxPower", "txPower", "lossIn", "temperature", "supplyVoltage",
    "laserBias", "vin", "rail3v3", "rail2v5", "vccaux", "vccint", "vccbram", "junction",
    "linkLossCount", "crcErrorCount" };

// Resident memory of this process in KiB, from /proc.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The text a page sends: the sample as JSON, as history_append gets it.
QByteArray sampleText(qint64 t, QRandomGenerator& random)
{
    QJsonObject values;
    for (const char* side : { "near", "far" }) {
        for (const QString& quantity : Quantities)
            values.insert(QStringLiteral("%1.%2").arg(QLatin1String(side), quantity),
                -10 + random.bounded(100) / 10.0);
    }
    return QJsonDocument(QJsonObject { { "t", double(t) }, { "v", values } })
        .toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int hours = argc > 1 ? std::max(1, atoi(argv[1])) : 24;
    const qint64 samples = qint64(hours) * 3600;
    QRandomGenerator random(7);
    const long before = residentKiB();

    history::HistoryStore store;
    std::vector<double> costsUs;
    costsUs.reserve(static_cast<size_t>(samples));
    QElapsedTimer each;
    const qint64 t0 = 1700000000000;
    for (qint64 k = 0; k < samples; ++k) {
        const QByteArray text = sampleText(t0 + k * 1000, random);
        each.start();
        // What history_append does with the page's text.
        store.appendSample(QJsonDocument::fromJson(text).object());
        costsUs.push_back(each.nsecsElapsed() / 1000.0);
    }
    std::sort(costsUs.begin(), costsUs.end());
    const long after = residentKiB();

    QElapsedTimer timer;
    timer.start();
    const QByteArray json = store.readJson(std::nan(""), std::nan(""), true);
    const qint64 readMs = timer.elapsed();
    timer.start();
    const QByteArray csv = store.samplesCsv(std::nan(""), std::nan(""), {});
    const qint64 csvMs = timer.elapsed();

    std::printf("history: %lld samples of %zu series (%d h at 1/s)\n",
        static_cast<long long>(store.sampleCount()), store.seriesCount(), hours);
    std::printf("  keeping a sample: median %.1f us, 99th percentile %.1f us, max %.1f us\n",
        costsUs[costsUs.size() / 2], costsUs[costsUs.size() * 99 / 100], costsUs.back());
    std::printf(
        "  memory: %.2f MiB counted by the store (limit %.0f MiB), resident growth %.2f MiB\n",
        store.sampleBytes() / 1048576.0, history::HistoryStore::MaxBytes / 1048576.0,
        (after - before) / 1024.0);
    std::printf("  whole read for the Trends screen: %lld ms, %.1f MiB of JSON\n",
        static_cast<long long>(readMs), json.size() / 1048576.0);
    std::printf("  CSV of every series: %lld ms, %.1f MiB\n", static_cast<long long>(csvMs),
        csv.size() / 1048576.0);
    return 0;
}
