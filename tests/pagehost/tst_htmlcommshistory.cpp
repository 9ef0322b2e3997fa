// The page bridge's link history: one history per unit across the pages' calls, the
// recording's history while one is replayed, and the exports through the page dialogs.
#include "pagehost/htmlcomms.h"
#include "pagehost/scriptedpagedialogs.h"
#include "projects/dialogscript.h"
#include "recording/recordformat.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// NaN, passed as both range bounds wherever a test reads or exports the whole history; every check
// that uses it expects all samples back.
const double Open = std::nan("");

// Builds a unit description with a single series keyed "near.rxPower". The port is always COM3, so
// a test that needs another port rewrites the text afterwards. The label and unit here are what
// the series CSV header is expected to show, "Near received power (dBm)".
QString unitJson(const char* board, const char* unit)
{
    return QStringLiteral(
        R"({"board":"%1","port":"COM3","unit":"%2","series":[{"key":"near.rxPower",)"
        R"("side":"near","quantity":"rxPower","label":"Near received power",)"
        R"("unit":"dBm","plot":"rxPower"}]})")
        .arg(QLatin1String(board), QLatin1String(unit));
}

// A sample at time t holding one value for the series from unitJson; for example, (1000, -12.5)
// gives {"t":1000,"v":{"near.rxPower":-12.5}}.
QString sampleJson(qint64 t, double rx)
{
    return QStringLiteral(R"({"t":%1,"v":{"near.rxPower":%2}})").arg(t).arg(rx);
}

// A one-element event array holding a single link alarm at time t; each call adds one alarm, which
// is what the unseen-alarm counts rely on.
QString alarmJson(qint64 t)
{
    return QStringLiteral(
        R"([{"t":%1,"side":"near","severity":"alarm","kind":"link",)"
        R"("text":"Near side: link fault","series":"","value":null,"limit":null}])")
        .arg(t);
}

// An unparsable reply yields an empty object, so the comparisons that follow fail instead of
// crashing.
QJsonObject read(HtmlComms& bridge)
{
    return QJsonDocument::fromJson(bridge.history_read(Open, Open).toUtf8()).object();
}

// A file that cannot be opened reads as empty, so a missing file compares as an empty array.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestHtmlCommsHistory : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void oneHistoryPerUnit_data();
    void oneHistoryPerUnit();
    void unseenAlarmsAreSignalled();
    void replayReadsTheRecordingsHistory();
    void exports_data();
    void exports();
    void exportToAFolderThatIsNotThere();
    void refusesAPictureThatIsNotAPng_data();
    void refusesAPictureThatIsNotAPng();

private:
    // The dialog script that the scripted dialogs answer from: each "save" line answers one save
    // dialog in turn, with either "cancel" or a target path. The file does not exist at
    // construction; each test writes it before the dialogs it answers.
    QString scriptPath() const { return dir->filePath(QStringLiteral("dialogs.txt")); }

    // A fresh folder for every test function and data row, holding the dialog script and the
    // export targets.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<HtmlComms> bridge;
};

void TestHtmlCommsHistory::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    bridge = std::make_unique<HtmlComms>();
    bridge->setDialogs(
        std::make_unique<ScriptedPageDialogs>(std::make_shared<DialogScript>(scriptPath())));
    // Clears stored "dialogs" settings, so that no test starts from values left by an earlier one.
    QSettings().remove(QStringLiteral("dialogs"));
}

void TestHtmlCommsHistory::cleanup()
{
    // The bridge goes first, so that nothing it owns outlives the folder that holds its dialog
    // script.
    bridge.reset();
    dir.reset();
}

void TestHtmlCommsHistory::oneHistoryPerUnit_data()
{
    // The unit description passed to the second history_begin call, and how many samples the
    // history then holds.
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("samplesKept");
    // Same board and unit on another port: one history, so both samples (1000 and 2000) stay.
    QTest::newRow("the same unit again (another port)")
        << unitJson("K57-QMR", "SN1").replace("COM3", "COM4") << 2;
    // Another unit or board starts a new history that holds only the 2000 sample; the 1500 sample
    // is still refused because 2000 is already newer.
    QTest::newRow("another unit on the port") << unitJson("K57-QMR", "SN2") << 1;
    QTest::newRow("another board") << unitJson("K57-QMS2", "SN1") << 1;
}

void TestHtmlCommsHistory::oneHistoryPerUnit()
{
    QFETCH(QString, second);
    QFETCH(int, samplesKept);
    QSignalSpy appended(bridge.get(), &HtmlComms::history_appended);
    bridge->history_begin(unitJson("K57-QMR", "SN1"));
    bridge->history_append(sampleJson(1000, -12.5));
    bridge->history_begin(second);
    bridge->history_append(sampleJson(2000, -13.5));
    // Older than the newest: refused, and not announced.
    bridge->history_append(sampleJson(1500, -14));
    // Only the 1000 and 2000 samples are announced; the refused 1500 sample is not.
    QCOMPARE(appended.count(), 2);
    // The signal's first argument is the accepted sample as JSON text, so the second announcement
    // must carry t = 2000.
    QCOMPARE(QJsonDocument::fromJson(appended.at(1).at(0).toString().toUtf8()).object().value("t"),
        QJsonValue(2000));
    const QJsonObject history = read(*bridge);
    QCOMPARE(history.value("t").toArray().size(), samplesKept);
    // No recording is open, so the read must come from the live history, with the series labels
    // taken from the unit description.
    QCOMPARE(history.value("live").toBool(), true);
    QCOMPARE(history.value("series").toArray().at(0).toObject().value("label").toString(),
        QStringLiteral("Near received power"));
}

void TestHtmlCommsHistory::unseenAlarmsAreSignalled()
{
    QSignalSpy unseen(bridge.get(), &HtmlComms::history_unseen_changed);
    QSignalSpy events(bridge.get(), &HtmlComms::history_event);
    bridge->history_begin(unitJson("K57-QMR", "SN1"));
    bridge->history_add_events(alarmJson(1000));
    bridge->history_add_events(alarmJson(2000));
    // Two alarms give two unseen, and one history_event each.
    QCOMPARE(bridge->history_unseen_alarms(), 2);
    QCOMPARE(events.count(), 2);
    bridge->history_mark_seen();
    QCOMPARE(bridge->history_unseen_alarms(), 0);
    bridge->history_add_events(alarmJson(3000));
    // A new unit's history has none unseen.
    bridge->history_begin(unitJson("K57-QMR", "SN2"));
    QList<int> counts;
    for (const QList<QVariant>& arguments : unseen)
        counts << arguments.at(0).toInt();
    // One count per change: 1 and 2 for the first two alarms, 0 after mark_seen, 1 for the third
    // alarm, and 0 when the new unit's history begins.
    QCOMPARE(counts, (QList<int> { 1, 2, 0, 1, 0 }));
}

void TestHtmlCommsHistory::replayReadsTheRecordingsHistory()
{
    bridge->history_begin(unitJson("K57-QMR", "SN1"));
    bridge->history_append(sampleJson(1000, -12.5));
    // The recording's sample time and its header datetime both come from this instant; the same
    // value reappears as t0 in the replayed history.
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    const QString time = recording::formatRecordTime(t0);
    const QString path = dir->filePath(QStringLiteral("session.vdrec"));
    // A header line and one sample line, each ending in CRLF. The sample uses "far.rxPower", so
    // the read below can only be answered from the recording and not from the live unit.
    writeFile(path,
        QStringLiteral(
            R"({"description":"header","datetime":"%1","state":[]})"
            "\r\n"
            R"({"description":"sample","datetime":"%1","state":[],"sample":{"t":%2,"v":{"far.rxPower":-20.5}}})"
            "\r\n")
            .arg(time)
            .arg(t0)
            .toUtf8());
    QString error;
    // On failure the message in error is printed with the failed check.
    QVERIFY2(bridge->openRecording(path, error), qPrintable(error));
    QJsonObject history = read(*bridge);
    QCOMPARE(history.value("live").toBool(), false);
    // JSON numbers are doubles, so t0 is compared as a double.
    QCOMPARE(history.value("t").toArray(), (QJsonArray { double(t0) }));
    QCOMPARE(history.value("v").toObject().value("far.rxPower").toArray(), (QJsonArray { -20.5 }));
    // Samples that come meanwhile still go to the live history, which is back once closed.
    bridge->history_append(sampleJson(2000, -13));
    bridge->close_recording();
    history = read(*bridge);
    QCOMPARE(history.value("live").toBool(), true);
    // The 2000 sample sent during the replay joined the live history after the 1000 one.
    QCOMPARE(history.value("t").toArray(), (QJsonArray { 1000, 2000 }));
}

void TestHtmlCommsHistory::exports_data()
{
    // what selects the export kind and is also the target's suffix; starts is the byte prefix the
    // written file must begin with.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("series") << "csv"
                            << QByteArray("\xEF\xBB\xBFTime,Near received power (dBm)\r\n");
    QTest::newRow("events")
        << "events"
        << QByteArray("\xEF\xBB\xBFTime,Side,Severity,Kind,Event,Series,Value,Limit\r\n");
    QTest::newRow("picture") << "png" << QByteArray("\x89PNG\r\n\x1a\n");
}

void TestHtmlCommsHistory::exports()
{
    QFETCH(QString, what);
    QFETCH(QByteArray, starts);
    bridge->history_begin(unitJson("K57-QMR", "SN1"));
    bridge->history_append(sampleJson(1000, -12.5));
    bridge->history_add_events(alarmJson(1000));
    // Eight leading bytes that a picture must start with to be accepted, followed by 40 filler
    // bytes.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, '\x01');
    // Every export returns a QString: ExportCancelled when the dialog is cancelled, an empty
    // string once written, and any other text as an error.
    auto run = [&] {
        if (what == QLatin1String("csv"))
            return bridge->history_export_csv(Open, Open, QStringLiteral("[]"));
        if (what == QLatin1String("events"))
            return bridge->history_export_events();
        return bridge->save_picture(QStringLiteral("data:image/png;base64,") + png.toBase64());
    };
    const QString target = dir->filePath(QStringLiteral("out.") + what);
    // A file already at the target shows that cancelling leaves it untouched and that saving
    // replaces it.
    writeFile(target, "the file that was there");
    // The first save dialog is cancelled and the second one chooses the target.
    writeFile(scriptPath(), QStringLiteral("save cancel\nsave %1\n").arg(target).toUtf8());
    QCOMPARE(run(), QString::fromLatin1(HtmlComms::ExportCancelled));
    QCOMPARE(fileBytes(target), QByteArray("the file that was there"));
    QCOMPARE(run(), QString());
    const QByteArray written = fileBytes(target);
    // On failure, the first 80 bytes written are printed.
    QVERIFY2(written.startsWith(starts), written.left(80).constData());
    // The picture must be written byte for byte as decoded from the data URL.
    if (what == QLatin1String("png"))
        QCOMPARE(written, png);
    else
        QCOMPARE(written.count("\r\n"), 2); // the header and one row
}

void TestHtmlCommsHistory::exportToAFolderThatIsNotThere()
{
    // The "gone" subfolder is never created. No unit was begun either, and the export still
    // reaches the save dialog.
    const QString target = dir->filePath(QStringLiteral("gone/out.csv"));
    writeFile(scriptPath(), QStringLiteral("save %1\n").arg(target).toUtf8());
    const QString result = bridge->history_export_events();
    QVERIFY2(result.startsWith(QStringLiteral("Could not write ") + target), qPrintable(result));
    QVERIFY(!QFile::exists(target));
}

void TestHtmlCommsHistory::refusesAPictureThatIsNotAPng_data()
{
    // Four URLs, each failing in a different way: wrong image type, text that is not base64, the
    // PNG type over other bytes, and an empty string.
    QTest::addColumn<QString>("url");
    QTest::newRow("another image type")
        << QStringLiteral("data:image/jpeg;base64,") + QByteArray("\xFF\xD8\xFF\xE0").toBase64();
    QTest::newRow("not base64") << QStringLiteral("data:image/png;base64,***");
    QTest::newRow("PNG type, other bytes")
        << QStringLiteral("data:image/png;base64,") + QByteArray("<html>").toBase64();
    QTest::newRow("empty") << QString();
}

void TestHtmlCommsHistory::refusesAPictureThatIsNotAPng()
{
    QFETCH(QString, url);
    // A target is offered, so the refusal cannot be put down to a dialog that gave no path, and
    // the check below can confirm that nothing was written there.
    writeFile(scriptPath(), QStringLiteral("save %1\n").arg(dir->filePath("x.png")).toUtf8());
    QCOMPARE(bridge->save_picture(url), QStringLiteral("The picture is not a PNG image"));
    QVERIFY(!QFile::exists(dir->filePath("x.png")));
}

// Runs under a QCoreApplication, since the history bridge needs no widgets.
QTEST_GUILESS_MAIN(TestHtmlCommsHistory)
#include "tst_htmlcommshistory.moc"
