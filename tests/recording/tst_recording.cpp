// The recording files: the compressed writer, and the reader that replays plain and compressed
// recordings, refuses what is not one and stops at damage.
#include "recording/gzipoutputfile.h"
#include "recording/plainoutputfile.h"
#include "recording/recordingreader.h"
#include "recordlines.h"
#include "tests/support/filesizelimit.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace recording;
using namespace recordlines;

namespace {

// Page numbers of the short session. seedOf looks each one up as PageKey {0, 0, page}, so the
// records must put them under those first two fields.
constexpr int StatusPage = 0x40;
constexpr int CounterPage = 0x41;

// 2026-12-13 11:00:00 local time: a fixed start keeps failures readable.
qint64 startOfTest()
{
    // The time is built in local time, so its epoch value depends on the machine's time zone. The
    // tests only compare times relative to it, so this changes no result.
    return QDateTime(QDate(2026, 12, 13), QTime(11, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

// A short session: a page changing, a second page appearing, the unit lost for 17 s.
QByteArrayList shortSession(qint64 t0)
{
    // Nine records, at indexes 0 to 8: the header holding StatusPage with seed 0, session,
    // Connected, StatusPage seed 1 at +1000, CounterPage seed 5 at +2000, Lost at +3000, Connected
    // at +20000, StatusPage seed 9 at +21000, and end at +22000. replaysUpToDamage edits index 4
    // and the last record by position, and gathersTheLinkHistory inserts at index 4, so reordering
    // these breaks both tests.
    return { record("header", t0, { { PageKey { 0, 0, StatusPage }, pageCells(0) } }),
        session(t0, "K57-QMR", "COM1"), status(t0, "Connected"), delta(t0 + 1000, StatusPage, 1),
        delta(t0 + 2000, CounterPage, 5), status(t0 + 3000, "Lost"),
        status(t0 + 20000, "Connected"), delta(t0 + 21000, StatusPage, 9),
        record("end", t0 + 22000, {}) };
}

// Writes each line as one record through the chosen writer. memberMs only reaches the compressed
// writer; the damage and seek tests pass 0 instead of the default. The writer is destroyed when
// the helper returns, before any caller opens a reader on the path.
void writeLines(const QString& path, const QByteArrayList& lines, bool compressed,
    qint64 memberMs = GzipOutputFile::MemberMs)
{
    QString error;
    std::unique_ptr<OutputFile> file;
    if (compressed)
        file = GzipOutputFile::create(path, error, memberMs);
    else
        file = PlainOutputFile::create(path, error);
    // On failure QVERIFY2 returns from this helper only: the test is marked failed, but its caller
    // goes on.
    QVERIFY2(file, qPrintable(error));
    for (const QByteArray& line : lines)
        QVERIFY(file->write(line));
}

// Puts bytes on disk without a writer, for foreign content and for tampered compressed files.
// QFile's WriteOnly truncates, so a shorter buffer fully replaces a longer file.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Returns the whole file as stored, compressed bytes included.
QByteArray readRaw(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Returns the first cell of the page, which the tests treat as its seed; -1 marks a page absent
// from the state, and no seed the tests write is negative.
int seedOf(const CacheState& state, int page)
{
    const auto found = state.find(PageKey { 0, 0, page });
    return found == state.end() ? -1 : found->second[0];
}

// A record of the link history as the page runtime writes it: the usual three members, then
// the record's own.
QByteArray historyRecord(const char* kind, qint64 timeMs, const QByteArray& members)
{
    // Splices members in as raw JSON text after the state member, so they must be comma-separated
    // members with no leading comma; kind is not escaped. For example, kind "event" with members
    // "\"event\":{}" gives {"description":"event","datetime":"...","state":[],"event":{}} followed
    // by CRLF.
    return QByteArray("{\"description\":\"") + kind + "\",\"datetime\":\""
        + formatRecordTime(timeMs).toLatin1() + "\",\"state\":[]," + members + "}\r\n";
}

} // namespace

class TestRecording : public QObject
{
    Q_OBJECT
private slots:
    void replaysPlainAndCompressed_data();
    void replaysPlainAndCompressed();
    void refusesWhatIsNotARecording_data();
    void refusesWhatIsNotARecording();
    void replaysUpToDamage_data();
    void replaysUpToDamage();
    void readsALogWithoutStatusRecords();
    void seeksAnywhereAsReadingFromTheStart_data();
    void seeksAnywhereAsReadingFromTheStart();
    void aFullDiskStopsTheWriterAndKeepsWhatWasFlushed_data();
    void aFullDiskStopsTheWriterAndKeepsWhatWasFlushed();
    void gathersTheLinkHistory_data();
    void gathersTheLinkHistory();

private:
    // Shared by every slot and row, so each test builds its file name from its flag or data tag to
    // keep rows apart; QTemporaryDir removes the directory when the test object is destroyed.
    QTemporaryDir dir;
};

void TestRecording::replaysPlainAndCompressed_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::newRow("plain") << false;
    QTest::newRow("gzip") << true;
}

void TestRecording::replaysPlainAndCompressed()
{
    QFETCH(bool, compressed);
    // Both rows share the .vdrec suffix, so the isCompressed result below can only come from the
    // file's content.
    const QString path = dir.filePath(QStringLiteral("session-%1.vdrec").arg(compressed));
    const qint64 t0 = startOfTest();
    writeLines(path, shortSession(t0), compressed);

    RecordingReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QCOMPARE(reader.isCompressed(), compressed);
    QCOMPARE(reader.damage(), QString());
    QCOMPARE(reader.startMs(), t0);
    QCOMPARE(reader.endMs(), t0 + 22000);
    QCOMPARE(reader.board(), QStringLiteral("K57-QMR"));
    QCOMPARE(reader.port(), QStringLiteral("COM1"));

    // Each moment shows what the records up to it left; going back re-reads from a checkpoint.
    QCOMPARE(seedOf(reader.stateAt(t0 + 500), StatusPage), 0);
    QCOMPARE(seedOf(reader.stateAt(t0 + 500), CounterPage), -1);
    QCOMPARE(seedOf(reader.stateAt(t0 + 2500), CounterPage), 5);
    QCOMPARE(seedOf(reader.stateAt(t0 + 30000), StatusPage), 9);
    // Connected again, the unit starts from an empty cache: pages not read since are gone.
    QCOMPARE(seedOf(reader.stateAt(t0 + 20500), StatusPage), -1);
    QCOMPARE(seedOf(reader.stateAt(t0 + 20500), CounterPage), -1);
    QCOMPARE(seedOf(reader.stateAt(t0 + 30000), CounterPage), -1);
    // A record at exactly the asked moment already counts: the delta at +1000 is applied at +1000.
    QCOMPARE(seedOf(reader.stateAt(t0 + 1000), StatusPage), 1);
    // A moment before the start gives the header's state, seed 0, rather than an empty cache.
    QCOMPARE(seedOf(reader.stateAt(t0 - 5000), StatusPage), 0);

    // One millisecond before the Lost record at +3000 the status is still Connected; at +20000 the
    // reconnect itself already applies.
    QCOMPARE(reader.statusAt(t0 + 2999), QStringLiteral("Connected"));
    QCOMPARE(reader.statusAt(t0 + 5000), QStringLiteral("Lost"));
    QCOMPARE(reader.statusAt(t0 + 20000), QStringLiteral("Connected"));
    // The one gap runs from Lost at +3000 to the reconnect at +20000, that is 17 s.
    QCOMPARE(reader.gaps().size(), size_t(1));
    QCOMPARE(reader.gaps()[0].fromMs, t0 + 3000);
    QCOMPARE(reader.gaps()[0].toMs, t0 + 20000);
}

void TestRecording::refusesWhatIsNotARecording_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("gzipped");
    // A well-formed delta with no header before it must still be refused.
    const QByteArray delta = recordlines::delta(startOfTest(), StatusPage, 1);
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("text") << QByteArray("Dear customer,\r\nthe unit\r\n") << false;
    QTest::newRow("a JSON array") << QByteArray("[1,2,3]\r\n") << false;
    QTest::newRow("a snapshot") << QByteArray("{\"fileType\":\"snapshot\",\"i2c\":{}}\r\n")
                                << false;
    QTest::newRow("starts with a delta") << delta << false;
    // Written through the gzip writer, so the reader has to decompress before it can judge the
    // content.
    QTest::newRow("compressed text") << QByteArray("not a recording\n") << true;
    // The explicit size keeps the bytes after the leading zero byte, where the char-pointer
    // constructor would stop.
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe", 5) << false;
}

void TestRecording::refusesWhatIsNotARecording()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, gzipped);
    const QString path = dir.filePath(QStringLiteral("foreign-%1").arg(QTest::currentDataTag()));
    if (gzipped)
        writeLines(path, { content }, true);
    else
        writeRaw(path, content);
    RecordingReader reader;
    // Every row must fail to open with the same wording, whether its content is empty, foreign
    // text or compressed.
    QVERIFY(!reader.open(path));
    QVERIFY2(
        reader.error().contains(QStringLiteral("is not a recording")), qPrintable(reader.error()));
}

// lastGoodMs is the end the reader must report, relative to t0, or -1 where only a range is
// checked; expected is a prefix of the damage message, compared with startsWith.
void TestRecording::replaysUpToDamage_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<qint64>("lastGoodMs");
    QTest::addColumn<QString>("expected");
    // Line numbers of the short session: 4 is the delta at +1000, 5 the delta at +2000.
    QTest::newRow("a line of garbage")
        << "garbage" << qint64(1000) << "Recording damaged at line 5: the record is not JSON";
    QTest::newRow("a cell that is not hex")
        << "badcell" << qint64(1000)
        << "Recording damaged at line 5: register 0 of page 0x41 is not two hexadecimal";
    QTest::newRow("a plain file cut in a line")
        << "cut" << qint64(21000) << "Recording damaged at line 9: the record is cut off";
    // Where compressed data breaks, the line number is not fixed, so only the start of the message
    // is compared.
    QTest::newRow("a compressed file cut short")
        << "gzipcut" << qint64(-1) << "Recording damaged at line";
    QTest::newRow("compressed data corrupted")
        << "gzipcorrupt" << qint64(-1) << "Recording damaged at line";
}

void TestRecording::replaysUpToDamage()
{
    QFETCH(QString, damage);
    QFETCH(qint64, lastGoodMs);
    QFETCH(QString, expected);
    const qint64 t0 = startOfTest();
    const QString path = dir.filePath(QStringLiteral("damaged-%1").arg(damage));
    QByteArrayList lines = shortSession(t0);
    if (damage == QLatin1String("garbage"))
        lines[4] = "{\"description\":\"delta\",\"datetime\":<b>oops\r\n";
    // The first cell of the CounterPage delta is written as "05"; a value that is not two hex
    // digits must be reported for register 0 of that page.
    if (damage == QLatin1String("badcell"))
        lines[4].replace("\"05\"", "\"<i\"");
    // Cutting ten characters off the end record, line end included, leaves the file ending inside
    // a record.
    if (damage == QLatin1String("cut"))
        lines.last().chop(10);
    const bool gzipped = damage.startsWith(QLatin1String("gzip"));
    // The 400 deltas sit at +21000 to +21399, before the end record, so the reported end of a
    // broken compressed file must land between +21000 and +22000.
    if (gzipped) {
        // Many records, so that the damage falls well inside the compressed data.
        for (int i = 0; i < 400; ++i)
            lines.insert(lines.size() - 1, delta(t0 + 21000 + i, StatusPage, i));
        lines.last() = record("end", t0 + 22000, {});
    }
    // memberMs is 0 for every row; the plain writer takes no such argument, so it only affects the
    // gzip rows.
    writeLines(path, lines, gzipped, 0);
    if (gzipped) {
        // The damage is applied to the stored bytes: either they are cut to two thirds, or 40
        // bytes from the middle are each XORed with a nonzero constant, so every one of them
        // changes.
        QByteArray bytes = readRaw(path);
        if (damage == QLatin1String("gzipcut"))
            bytes.truncate(bytes.size() * 2 / 3);
        else
            for (int i = bytes.size() / 2; i < bytes.size() / 2 + 40; ++i)
                bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        // WriteOnly truncates, so the cut file keeps none of the old tail.
        writeRaw(path, bytes);
    }

    RecordingReader reader;
    // Damage does not make open fail: the reader keeps what it read before the damage and reports
    // the damage separately.
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QVERIFY2(reader.damage().startsWith(expected), qPrintable(reader.damage()));
    // For the gzip rows the end must lie strictly after +21000 and before +22000, so some inserted
    // delta past the first was read, but not the end record.
    if (lastGoodMs >= 0)
        QCOMPARE(reader.endMs(), t0 + lastGoodMs);
    else
        QVERIFY(reader.endMs() > t0 + 21000 && reader.endMs() < t0 + 22000);
    // The state up to the damage replays; nothing after it does.
    const CacheState& last = reader.stateAt(reader.endMs() + 60000);
    QVERIFY(seedOf(last, StatusPage) >= 0);
}

// A communication log of the older kind: header and deltas only, no status or session records.
void TestRecording::readsALogWithoutStatusRecords()
{
    const qint64 t0 = startOfTest();
    const QString path = dir.filePath(QStringLiteral("clog.txt"));
    writeLines(path,
        { record("header", t0, { { PageKey { 0, 0, StatusPage }, pageCells(0) } }),
            delta(t0 + 1000, StatusPage, 1), delta(t0 + 2000, StatusPage, 2) },
        false);
    RecordingReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QCOMPARE(reader.damage(), QString());
    // With no session or status records, board and status are empty strings and there are no gaps,
    // yet the deltas still replay.
    QCOMPARE(reader.board(), QString());
    QCOMPARE(reader.statusAt(t0 + 1500), QString());
    QVERIFY(reader.gaps().empty());
    QCOMPARE(seedOf(reader.stateAt(t0 + 1500), StatusPage), 1);
}

void TestRecording::seeksAnywhereAsReadingFromTheStart_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::newRow("plain, checkpoints every MiB") << false;
    QTest::newRow("gzip, a member per record") << true;
}

// Moments visited in random order give the state that applying every record up to them gives.
void TestRecording::seeksAnywhereAsReadingFromTheStart()
{
    QFETCH(bool, compressed);
    const qint64 t0 = startOfTest();
    // 3000 deltas, 100 ms apart, at t0+100 to t0+300000, after an empty header.
    constexpr int Records = 3000;
    QByteArrayList lines { record("header", t0, {}) };
    std::vector<std::pair<qint64, std::pair<int, int>>> written; // time, page, seed
    // The fixed seed gives the same pages, seeds and visit moments on every run. The moments are
    // drawn from the same generator after the writes, so changing Records changes them too.
    QRandomGenerator random(23);
    for (int i = 1; i <= Records; ++i) {
        const qint64 time = t0 + i * 100;
        // Eight pages, 0x40 to 0x47, so each page is rewritten many times.
        const int page = 0x40 + random.bounded(8);
        const int seed = random.bounded(256);
        lines << delta(time, page, seed);
        written.push_back({ time, { page, seed } });
    }
    const QString path = dir.filePath(QStringLiteral("long-%1").arg(compressed));
    // memberMs 0 is the case the gzip row's tag calls a member per record.
    writeLines(path, lines, compressed, 0);

    RecordingReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    for (int visit = 0; visit < 60; ++visit) {
        // bounded(n) gives 0 to n-1, so the +1 makes t0+300000, the last record's time, reachable;
        // a moment of t0 itself expects an empty state.
        const qint64 moment = t0 + random.bounded(Records * 100 + 1);
        std::map<int, int> expected;
        // This is the brute-force reference: written is in time order, so a later record for a
        // page overwrites an earlier one, and <= makes a record at the moment count.
        for (const auto& entry : written)
            if (entry.first <= moment)
                expected[entry.second.first] = entry.second.second;
        const CacheState& state = reader.stateAt(moment);
        // The sizes must match as well as the seeds, so no page may appear before its first delta.
        QCOMPARE(state.size(), expected.size());
        for (const auto& [page, seed] : expected)
            QCOMPARE(seedOf(state, page), seed);
    }
}

void TestRecording::aFullDiskStopsTheWriterAndKeepsWhatWasFlushed_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::newRow("plain") << false;
    QTest::newRow("gzip") << true;
}

void TestRecording::aFullDiskStopsTheWriterAndKeepsWhatWasFlushed()
{
    QFETCH(bool, compressed);
    const qint64 t0 = startOfTest();
    const QString path = dir.filePath(QStringLiteral("full-%1.vdrec").arg(compressed));
    int flushedRecords = 0;
    {
        // The 64 KiB limit is restored when the block ends, before the reader opens the file.
        FileSizeLimit limit(64 * 1024);
        QString error;
        // Declared after limit, so the file is destroyed first, while the limit still holds.
        std::unique_ptr<OutputFile> file;
        if (compressed)
            file = GzipOutputFile::create(path, error);
        else
            file = PlainOutputFile::create(path, error);
        QVERIFY(file->write(record("header", t0, {})));
        int written = 1;
        QRandomGenerator random(5);
        // Random pages compress badly, so the limit is reached soon.
        for (; written < 100000; ++written) {
            // One page with every cell random, under PageKey {0, 0, StatusPage} as seedOf expects.
            CacheState page { { PageKey { 0, 0, StatusPage }, {} } };
            for (auto& cell : page.begin()->second)
                cell = static_cast<qint16>(random.bounded(256));
            // A failed write is how the writer reports the limit, so the loop stops there.
            if (!file->write(record("delta", t0 + written, page)))
                break;
            // Every tenth record is flushed. flushedRecords counts the header too, so at written
            // 10 it is 11: the header plus deltas 1 to 10.
            if (written % 10 == 0) {
                file->flush();
                flushedRecords = written + 1;
            }
        }
        QVERIFY2(written < 100000, "the size limit never stopped the writer");
        // After the failure the writer must give a reason and stay stopped, even for a single
        // short delta.
        QVERIFY(!file->errorString().isEmpty());
        QVERIFY(!file->write(delta(t0 + written + 1, StatusPage, 1)));
    }
    RecordingReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    // A plain file must hold every flushed record; a gzip file may lack up to ten, one flush
    // interval, so 341 flushed records need at least 331 readable there.
    QVERIFY2(reader.recordCount() >= flushedRecords - (compressed ? 10 : 0),
        qPrintable(QStringLiteral("%1 records readable, %2 flushed")
                       .arg(reader.recordCount())
                       .arg(flushedRecords)));
}

void TestRecording::gathersTheLinkHistory_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::newRow("plain") << false;
    QTest::newRow("gzip") << true;
}

// Samples and events are gathered while the file is indexed; the pages' cache is not touched by
// them, and a sample record that cannot be used is skipped, not taken for damage.
void TestRecording::gathersTheLinkHistory()
{
    QFETCH(bool, compressed);
    const QString path = dir.filePath(QStringLiteral("history-%1.vdrec").arg(compressed));
    const qint64 t0 = startOfTest();
    // Series and limits travel inside the first sample record as extra members.
    const QByteArray series = R"("series":[{"key":"far.rxPower","side":"far","quantity":"rxPower",)"
                              R"("label":"Far received power","unit":"dBm","plot":"rxPower"}])";
    const QByteArray limits = R"("limits":{"far.rxPower":{"alarmLow":-20,"warnLow":-18,)"
                              R"("warnHigh":-1,"alarmHigh":0}})";
    QByteArrayList lines = shortSession(t0);
    // Inserted at indexes 4 to 7, after the StatusPage delta at +1000 and before the CounterPage
    // delta, which moves to index 8.
    lines.insert(4,
        historyRecord("sample", t0 + 1000,
            R"("sample":{"t":)" + QByteArray::number(t0 + 1000) + R"(,"v":{"far.rxPower":-12.5}},)"
                + series + ',' + limits));
    lines.insert(5,
        historyRecord("event", t0 + 1500,
            R"("event":{"t":)" + QByteArray::number(t0 + 1500)
                + R"(,"side":"far","severity":"alarm","kind":"link","text":"Far side: link fault",)"
                  R"("series":"","value":null,"limit":null})"));
    // This sample has no t and no values, so it cannot be used; it must be skipped, not reported
    // as damage.
    lines.insert(6, historyRecord("sample", t0 + 2000, R"("sample":{"v":{}})"));
    // A null value is kept as null in its column, aligned with its time.
    lines.insert(7,
        historyRecord("sample", t0 + 2500,
            R"("sample":{"t":)" + QByteArray::number(t0 + 2500) + R"(,"v":{"far.rxPower":null}})"));
    writeLines(path, lines, compressed);

    RecordingReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.error()));
    QCOMPARE(reader.damage(), QString());
    // The history records do not touch the cache: StatusPage still has seed 1 from the delta at
    // +1000.
    QCOMPARE(seedOf(reader.stateAt(t0 + 2500), StatusPage), 1);
    const QJsonObject history
        = QJsonDocument::fromJson(reader.history().readJson(std::nan(""), std::nan(""), false))
              .object();
    // Only the two usable samples give times; the one at +2000 is missing.
    QCOMPARE(history.value("t").toArray(), (QJsonArray { double(t0 + 1000), double(t0 + 2500) }));
    // The values line up with t: -12.5 for +1000 and null for +2500.
    QCOMPARE(history.value("v").toObject().value("far.rxPower").toArray(),
        (QJsonArray { -12.5, QJsonValue() }));
    QCOMPARE(history.value("series").toArray().at(0).toObject().value("unit").toString(),
        QStringLiteral("dBm"));
    QCOMPARE(history.value("limits").toObject().value("far.rxPower").toObject().value("alarmLow"),
        QJsonValue(-20));
    QCOMPARE(history.value("events").toArray().size(), 1);
    QCOMPARE(history.value("events").toArray().at(0).toObject().value("text").toString(),
        QStringLiteral("Far side: link fault"));
}

QTEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"
