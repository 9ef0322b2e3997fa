// The page bridge on its own, as the pages call it: the texts it builds, the lists it splits,
// file handles, dialogs (scripted, plus the real message boxes once), the dialog directories
// remembered in the settings, and the project operations it passes on.
#include "../support/filesizelimit.h"
#include "../support/plaintextbox.h"
#include "askedrecord.h"
#include "console/messages.h"
#include "fakepagehost.h"
#include "fakesaveobject.h"
#include "pagehost/htmlcomms.h"
#include "pagehost/qtpagedialogs.h"
#include "pagehost/scriptedpagedialogs.h"
#include "projects/scriptedprojectdialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The writable documents folder, where the dialog rows expect a dialog to start when neither a
// stored folder nor an existing `dir` gives it another place.
QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Reads the whole file; a file that cannot be opened yields the marker text, so it never compares
// equal to an empty file.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Truncates before writing, so a file written earlier in the same test is fully replaced and not
// partly overwritten.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Receives what the bridge hands to the desktop, instead of a file browser opening.
// Thread: GUI thread. Owner: the test function (on the stack).
class DesktopRecorder : public QObject
{
    Q_OBJECT
public:
    // Each URL handed to the desktop, in order; the showDirectory test compares the whole list, so
    // an extra or repeated open fails it.
    QList<QUrl> opened;

public slots:
    // Called by QDesktopServices through the slot name given to setUrlHandler, so the name and the
    // const QUrl& signature must stay as they are.
    void openUrl(const QUrl& url) { opened << url; }
};

// Each test function gets a fresh temporary folder, fake host and bridge from init, so no state
// carries over between test functions or data rows.
class TestHtmlComms : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void portListJson_data();
    void portListJson();
    void refreshListSplitting_data();
    void refreshListSplitting();
    void baudRateText_data();
    void baudRateText();
    void replyBacklog_data();
    void replyBacklog();
    void aStalledPageIsNoLongerWaitedFor();
    void settingRequestWithoutModuleIsEmpty();
    void soundSetting_data();
    void soundSetting();

    void fileHandlesAreReused();
    void filesAreWrittenAsUtf8AndTruncated();
    void writeToUnknownHandle_data();
    void writeToUnknownHandle();
    void showDirectory_data();
    void showDirectory();

    void dialogDirectories_data();
    void dialogDirectories();
    void textFile_data();
    void textFile();
    void replacingFiles_data();
    void replacingFiles();
    void textFileSizes_data();
    void textFileSizes();
    void textEncodings_data();
    void textEncodings();
    void scriptedMessageBoxes_data();
    void scriptedMessageBoxes();
    void realMessageBoxesAreModalToTheMainWindow_data();
    void realMessageBoxesAreModalToTheMainWindow();

    void projectOperations_data();
    void projectOperations();
    void exitClosesTheMainWindow();

private:
    // The answer script that the scripted page dialogs and the scripted project dialogs both read,
    // and where askedrecord finds what was asked.
    QString scriptPath() const { return dir->filePath(QStringLiteral("dialogs.txt")); }
    void script(const QString& answers);
    QStringList askedKinds() const;
    QJsonObject loadTextFile();

    // Recreated by init before every test function and data row; the bridge only points at the
    // host, so cleanup destroys the bridge first.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<FakePageHost> host;
    std::unique_ptr<HtmlComms> bridge;
};

void TestHtmlComms::init()
{
    // Each row gets its own temporary folder, so the script file and the written files of earlier
    // rows are gone.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    host = std::make_unique<FakePageHost>();
    bridge = std::make_unique<HtmlComms>();
    bridge->setHost(host.get());
    // The dialog script is read lazily from scriptPath, so a test can write its answers with
    // script() after init and before the call that asks.
    bridge->setDialogs(
        std::make_unique<ScriptedPageDialogs>(std::make_shared<DialogScript>(scriptPath())));
    // Remembered dialog folders are kept in the application's settings between runs; dropping the
    // group lets every dialogDirectories row start from only what it stores itself.
    QSettings().remove(QStringLiteral("dialogs"));
}

void TestHtmlComms::cleanup()
{
    // The bridge holds a plain pointer to the host, so it goes first.
    bridge.reset();
    host.reset();
}

void TestHtmlComms::script(const QString& answers)
{
    writeFile(scriptPath(), answers.toUtf8());
}

// Joins the first two columns of each recorded question, the kind and the title, into strings such
// as "project Save Project" for the projectOperations rows.
QStringList TestHtmlComms::askedKinds() const
{
    QStringList kinds;
    for (const QStringList& row : askedrecord::read(scriptPath()))
        kinds << row.value(0) + QLatin1Char(' ') + row.value(1);
    return kinds;
}

// The expected texts are compared character for character, so key order, the space after each
// comma and the baud rate written as a quoted string are all part of what the page receives.
void TestHtmlComms::portListJson_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("baudRate");
    QTest::addColumn<QVariantMap>("kinds");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("json");

    QTest::newRow("two ports")
        << QStringList { "<None>", "COM1" } << "COM1" << 115200
        << QVariantMap { { "COM1", "uart" } } << false
        << R"({"selected":"COM1", "baudrate":"115200", "ports":["<None>", "COM1"], "kinds":{"COM1":"uart"}, "chosenAutomatically":false})";
    QTest::newRow("chosen automatically")
        << QStringList { "<None>", "COM3", "COM4" } << "COM3" << 115200
        << QVariantMap { { "COM3", "simulated" }, { "COM4", "uart" } } << true
        << R"({"selected":"COM3", "baudrate":"115200", "ports":["<None>", "COM3", "COM4"], "kinds":{"COM3":"simulated", "COM4":"uart"}, "chosenAutomatically":true})";
    QTest::newRow("one port")
        << QStringList { "<None>" } << "<None>" << 9600 << QVariantMap {} << false
        << R"({"selected":"<None>", "baudrate":"9600", "ports":["<None>"], "kinds":{}, "chosenAutomatically":false})";
    // Even with nothing to list, the text keeps every key, with an empty selection and the rate 0
    // written as "0".
    QTest::newRow("no ports")
        << QStringList {} << "" << 0 << QVariantMap {} << false
        << R"({"selected":"", "baudrate":"0", "ports":[], "kinds":{}, "chosenAutomatically":false})";
    // Port names can come from a hand-edited project file; the page must still parse the list.
    QTest::newRow("quote and backslash")
        << QStringList { R"(CO"M\1)" } << R"(CO"M\1)" << 19200
        << QVariantMap { { R"(CO"M\1)", "other" } } << false
        << R"({"selected":"CO\"M\\1", "baudrate":"19200", "ports":["CO\"M\\1"], "kinds":{"CO\"M\\1":"other"}, "chosenAutomatically":false})";
}

void TestHtmlComms::portListJson()
{
    QFETCH(QStringList, ports);
    QFETCH(QString, selected);
    QFETCH(int, baudRate);
    QFETCH(QVariantMap, kinds);
    QFETCH(bool, automatic);
    QFETCH(QString, json);

    // The bridge must announce each update with exactly one signal, whose only argument is the
    // JSON text.
    QSignalSpy updated(bridge.get(), &HtmlComms::ports_updated);
    bridge->on_portsUpdated(ports, selected, baudRate, kinds, automatic);
    QCOMPARE(updated.size(), 1);
    QCOMPARE(updated[0][0].toString(), json);

    // The same text is then parsed back, so escaping must give JSON that reads back to the
    // original port names and kinds, as the quote-and-backslash row shows.
    QJsonParseError error {};
    const QJsonObject parsed = QJsonDocument::fromJson(json.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(parsed.value("selected").toString(), selected);
    QCOMPARE(parsed.value("baudrate").toString(), QString::number(baudRate));
    QCOMPARE(parsed.value("ports").toVariant().toStringList(), ports);
    QCOMPARE(parsed.value("kinds").toObject().toVariantMap(), kinds);
    QCOMPARE(parsed.value("chosenAutomatically").toBool(), automatic);
}

// Plain refreshes split at commas, drop empty pieces and keep spaces; the MediaConverter refresh
// splits at a lowercase q instead, so commas inside its commands survive. For example, "u
// 77,02.\r\nqv 51 00 0100\r\n" gives two commands, the q itself removed.
void TestHtmlComms::refreshListSplitting_data()
{
    QTest::addColumn<bool>("byQ");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("commands");

    QTest::newRow("two commands") << false << "v 38\r\n,v 39\r\n"
                                  << QStringList { "v 38\r\n", "v 39\r\n" };
    QTest::newRow("empty piece dropped") << false << "v 38\r\n,,v 39\r\n"
                                         << QStringList { "v 38\r\n", "v 39\r\n" };
    QTest::newRow("blanks kept") << false << " a , b" << QStringList { " a ", " b" };
    // Even empty text still yields one list, an empty one.
    QTest::newRow("empty text") << false << "" << QStringList {};
    QTest::newRow("only commas") << false << ",,," << QStringList {};
    QTest::newRow("q keeps commas") << true << "u 77,02.\r\nqv 51 00 0100\r\n"
                                    << QStringList { "u 77,02.\r\n", "v 51 00 0100\r\n" };
    QTest::newRow("q is case-sensitive") << true << "aQbqc" << QStringList { "aQb", "c" };
    QTest::newRow("only q") << true << "qq" << QStringList {};
}

// Every call is expected to emit startDataRefresh exactly once, even when no commands remain,
// because lists must hold exactly one entry.
void TestHtmlComms::refreshListSplitting()
{
    QFETCH(bool, byQ);
    QFETCH(QString, text);
    QFETCH(QStringList, commands);

    QList<QStringList> lists;
    // The slot runs directly in this thread, so lists is filled before the call returns.
    connect(bridge.get(), &HtmlComms::startDataRefresh, this,
        [&lists](const std::vector<std::string>& list) {
            QStringList texts;
            for (const std::string& command : list)
                texts << QString::fromStdString(command);
            lists << texts;
        });
    if (byQ)
        bridge->start_MediaConverter_data_refresh(text);
    else
        bridge->start_data_refresh(text);
    QCOMPARE(lists, QList<QStringList> { commands });
}

// Only text that is a whole integer gives a rate; anything else, including digits followed by
// letters, gives 0 rather than a partly parsed number.
void TestHtmlComms::baudRateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("baudRate");

    QTest::newRow("number") << "9600" << 9600;
    QTest::newRow("word") << "fast" << 0;
    QTest::newRow("digits then letters") << "9600bd" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestHtmlComms::baudRateText()
{
    QFETCH(QString, text);
    QFETCH(int, baudRate);

    // One portBaudRate signal per call, also for text that is not a number.
    QSignalSpy rates(bridge.get(), &HtmlComms::portBaudRate);
    bridge->update_port_baudrate(text);
    QCOMPARE(rates.size(), 1);
    QCOMPARE(rates[0][0].toInt(), baudRate);
}

// Each step is one event: r the module reports a reply, t the page says it took one, x the web
// view forgets the page's backlog (a load or a crash). `changes` lists the replyBacklog signals.
void TestHtmlComms::replyBacklog_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<bool>("full");

    // Until the page first takes a reply none is counted, so eight replies in a row never fill the
    // backlog.
    QTest::newRow("a page that never says it took a reply is not counted") << "r r r r r r r r"
                                                                           << "" << false;
    QTest::newRow("counted from the page's first word, full at four waiting") << "r t r r r"
                                                                              << "" << false;
    QTest::newRow("four waiting fill the backlog") << "r t r r r r"
                                                   << "full" << true;
    QTest::newRow("taking one frees it") << "r t r r r r t"
                                         << "full clear" << false;
    QTest::newRow("more waiting stay full until enough are taken") << "r t r r r r r r t t"
                                                                   << "full" << true;
    QTest::newRow("and clear after") << "r t r r r r r r t t t"
                                     << "full clear" << false;
    // The count stops at zero: after "r t", three more t leave it at 0, and the next four replies
    // fill it.
    QTest::newRow("taking more than was sent counts no lower than none") << "r t t t t r r r r"
                                                                         << "full" << true;
    QTest::newRow("forgotten at a new page, which is not counted before it says so")
        << "r t r r r r x r r r r r r"
        << "full clear" << false;
    // After x the page is not counted again until it takes a reply; here five replies pass
    // uncounted, then t, then four replies fill it a second time.
    QTest::newRow("forgotten at a new page, which is counted once it says so")
        << "r t r r r r x r r r r r t r r r r"
        << "full clear full" << true;
}

// Each r sends a reply numbered by `sent`, so every reply text differs; the count of replyrecvd
// signals must equal the replies sent, whether or not the backlog is full.
void TestHtmlComms::replyBacklog()
{
    QFETCH(QString, steps);
    QFETCH(QString, changes);
    QFETCH(bool, full);

    QSignalSpy backlog(bridge.get(), &HtmlComms::replyBacklog);
    QSignalSpy replies(bridge.get(), &HtmlComms::replyrecvd);
    int sent = 0;
    // Steps are single letters; anything other than r or t stands for the x of the data rows and
    // forgets the backlog.
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        if (step == QLatin1String("r")) {
            bridge->on_datarecvd(QStringLiteral("K57-QMR\r\nv 40 00 0001\r\n%1 ").arg(++sent));
        } else if (step == QLatin1String("t")) {
            bridge->reply_taken();
        } else {
            bridge->resetReplyBacklog();
        }
    }
    QStringList seen;
    // Each replyBacklog signal carries true when the backlog fills and false when it clears,
    // turned into the words listed in `changes`.
    for (const QList<QVariant>& change : backlog)
        seen << (change[0].toBool() ? QStringLiteral("full") : QStringLiteral("clear"));
    QCOMPARE(seen.join(QLatin1Char(' ')), changes);
    // The final state must match the last signal, or false when none was sent.
    QCOMPARE(bridge->isReplyBacklogFull(), full);
    // Holding polling never costs a reply: every one reaches the page.
    QCOMPARE(replies.size(), sent);
}

// A page that takes nothing while polling holds (stuck, or a word of it lost) must not stop
// polling for good: its count is forgotten after a while, and it is counted afresh from there.
void TestHtmlComms::aStalledPageIsNoLongerWaitedFor()
{
    // The first reply and its taking start the counting; after that, ReplyWindow replies that are
    // never taken fill the backlog, as in the replyBacklog rows.
    QSignalSpy backlog(bridge.get(), &HtmlComms::replyBacklog);
    bridge->on_datarecvd(QStringLiteral("first"));
    bridge->reply_taken();
    for (int i = 0; i < HtmlComms::ReplyWindow; ++i)
        bridge->on_datarecvd(QStringLiteral("waiting"));
    // Filled at once, and no clear has come yet.
    QCOMPARE(backlog.size(), 1);
    // Nothing is taken, so only the stall timer can clear the backlog; the test waits up to ten
    // stall periods for that second signal.
    QTRY_COMPARE_WITH_TIMEOUT(backlog.size(), 2, 10 * HtmlComms::ReplyStallMs);
    QCOMPARE(backlog[1][0].toBool(), false);

    // After the stall the count starts afresh without a new t: another ReplyWindow untaken replies
    // fill it again.
    for (int i = 0; i < HtmlComms::ReplyWindow; ++i)
        bridge->on_datarecvd(QStringLiteral("waiting again"));
    QCOMPARE(backlog.size(), 3);
    QCOMPARE(backlog[2][0].toBool(), true);
}

void TestHtmlComms::settingRequestWithoutModuleIsEmpty()
{
    // With no slot connected, the request gives an empty string.
    QCOMPARE(bridge->request_setting(QStringLiteral("local_channel1")), QString());
    // With a direct connection, the lambda's return value is what the signal's emission returns,
    // and the bridge hands that text back to the page.
    connect(bridge.get(), &HtmlComms::setting_requested, this,
        [](const QString& name) { return name + QStringLiteral("=x"); });
    QCOMPARE(bridge->request_setting(QStringLiteral("local_channel1")),
        QStringLiteral("local_channel1=x"));
}

void TestHtmlComms::soundSetting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    // Any mix of case of "true" turns the sound on; every other word, including "yes" and empty
    // text, turns it off.
    QTest::newRow("true") << "true" << true;
    QTest::newRow("True") << "True" << true;
    QTest::newRow("TRUE") << "TRUE" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("empty") << "" << false;
}

void TestHtmlComms::soundSetting()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    // The setting starts opposite to the expected one, so the check below fails unless the call
    // really changed it.
    host->settings.setSoundEnabled(!enabled);
    bridge->update_sound_enabled(text);
    QCOMPARE(host->settings.isSoundEnabled(), enabled);

    // The bridge tells the page the setting as "True" or "False", capitalised, whatever case the
    // page wrote.
    QSignalSpy told(bridge.get(), &HtmlComms::sound_enabled);
    bridge->announceSoundSetting();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told[0][0].toString(), enabled ? QStringLiteral("True") : QStringLiteral("False"));
}

void TestHtmlComms::fileHandlesAreReused()
{
    const QString path = dir->filePath(QStringLiteral("log%1.txt"));
    // Handles are small integers starting at 0, and each open takes the lowest free one.
    QCOMPARE(bridge->fopen(path.arg(0)), 0);
    QCOMPARE(bridge->fopen(path.arg(1)), 1);
    bridge->fclose(0);
    // Handle 0 was closed and is free again, so it is reused; the next open gets 2 because 1 is
    // still taken.
    QCOMPARE(bridge->fopen(path.arg(2)), 0);
    QCOMPARE(bridge->fopen(path.arg(3)), 2);
    // A failed open takes no handle.
    QCOMPARE(bridge->fopen(dir->filePath(QStringLiteral("missing/log.txt"))), -1);
    bridge->fclose(1);
    // Closing 1 frees it, and the failed open before took no handle, so the next open gets 1.
    QCOMPARE(bridge->fopen(path.arg(4)), 1);
    // Each handle still writes to its own file.
    QVERIFY(bridge->fwrite(0, QStringLiteral("two")));
    QVERIFY(bridge->fwrite(2, QStringLiteral("three")));
    QCOMPARE(contents(path.arg(2)), QByteArray("two"));
    QCOMPARE(contents(path.arg(3)), QByteArray("three"));
}

void TestHtmlComms::filesAreWrittenAsUtf8AndTruncated()
{
    const QString path = dir->filePath(QStringLiteral("clog.txt"));
    writeFile(path, "old content that must go");
    // The first open in a fresh bridge gets handle 0.
    const int handle = bridge->fopen(path);
    QCOMPARE(handle, 0);
    // Opening truncates at once: the old content is gone before anything is written.
    QCOMPARE(contents(path), QByteArray());
    QVERIFY(bridge->fwrite(handle, QStringLiteral("Grüße 20°C\r\n")));
    // Written through at once, so the log survives an abrupt end of the application.
    QCOMPARE(contents(path), QStringLiteral("Grüße 20°C\r\n").toUtf8());
    bridge->fclose(handle);
    // A closed handle refuses further writes and reports false.
    QVERIFY(!bridge->fwrite(handle, QStringLiteral("after close")));
}

// Three kinds of handle that are not open: one never handed out, the -1 a failed open returns, and
// handle 0 after it is closed.
void TestHtmlComms::writeToUnknownHandle_data()
{
    QTest::addColumn<int>("handle");
    QTest::newRow("never opened") << 5;
    QTest::newRow("failure value") << -1;
    QTest::newRow("closed") << 0;
}

void TestHtmlComms::writeToUnknownHandle()
{
    QFETCH(int, handle);
    const QString path = dir->filePath(QStringLiteral("closed.txt"));
    // Opens and closes closed.txt at once; in this fresh bridge that is handle 0, which makes the
    // "closed" row use a handle that was really open before.
    bridge->fclose(bridge->fopen(path));
    // Closing a handle that is not open must have no effect and must not fail.
    bridge->fclose(handle); // ignored
    QVERIFY(!bridge->fwrite(handle, QStringLiteral("lost")));
    // The file closed above stays empty, so the refused write went nowhere.
    QCOMPARE(contents(path), QByteArray());
}

void TestHtmlComms::showDirectory_data()
{
    // Both paths are relative to the temporary folder so the rows work wherever it is created.
    QTest::addColumn<QString>("path"); // relative to the temporary folder
    QTest::addColumn<QString>("opened"); // likewise; empty: nothing opened

    QTest::newRow("folder") << "logs"
                            << "logs";
    QTest::newRow("file shows its folder") << "logs/clog.txt"
                                           << "logs";
    QTest::newRow("missing") << "nowhere"
                             << "";
}

void TestHtmlComms::showDirectory()
{
    QFETCH(QString, path);
    QFETCH(QString, opened);

    // Creates the folder and the file that the rows point at; "nowhere" is left out on purpose.
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("logs")));
    writeFile(dir->filePath(QStringLiteral("logs/clog.txt")), "x");
    DesktopRecorder desktop;
    // Routes every file URL that QDesktopServices would open to the recorder instead of a real
    // file browser.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "openUrl");
    bridge->show_directory(dir->filePath(path));
    // Removes the handler before the recorder on the stack goes away, so later opens cannot reach
    // a destroyed object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QList<QUrl> expected;
    if (!opened.isEmpty())
        expected << QUrl::fromLocalFile(QDir(dir->filePath(opened)).canonicalPath());
    QCOMPARE(desktop.opened, expected);
}

void TestHtmlComms::dialogDirectories_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("stored"); // under the key "log_dir" before the call; null: none
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("dir"); // "<tmp>" stands for an existing folder
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("start"); // "<docs>" stands for the documents folder
    QTest::addColumn<QString>("storedAfter");

    // A null string, so stored is left unset and the missing value read back compares equal to it.
    const QString none;
    // With no key and no dir the dialog starts in documents, and nothing is remembered after the
    // answer.
    QTest::newRow("no key, no dir") << false << none << ""
                                    << ""
                                    << "/data/a.txt"
                                    << "<docs>" << none;
    // A key with nothing stored yet starts in documents; the answer's folder, /data/b for
    // /data/b/c.txt, is stored under the key.
    QTest::newRow("key without value") << false << none << "log_dir"
                                       << ""
                                       << "/data/b/c.txt"
                                       << "<docs>"
                                       << "/data/b";
    QTest::newRow("remembered folder") << true << "/remembered"
                                       << "log_dir"
                                       << ""
                                       << "/new/place/d.txt"
                                       << "/remembered"
                                       << "/new/place";
    // An existing folder given as dir wins over the remembered one, and the answer's folder is
    // still stored.
    QTest::newRow("dir is a folder") << false << "/remembered"
                                     << "log_dir"
                                     << "<tmp>"
                                     << "/x/e.txt"
                                     << "<tmp>"
                                     << "/x";
    // A dir that is not an existing folder counts as a proposed name and is appended to the
    // remembered folder, here giving /remembered/snap.json.
    QTest::newRow("dir proposes a name") << true << "/remembered"
                                         << "log_dir"
                                         << "snap.json"
                                         << "/y/snap.json"
                                         << "/remembered/snap.json"
                                         << "/y";
    // A name with a folder part is appended whole; the dialog is cancelled, so the remembered
    // folder stays.
    QTest::newRow("name in no folder") << true << "/remembered"
                                       << "log_dir"
                                       << "nodir/f.json"
                                       << "cancel"
                                       << "/remembered/nodir/f.json"
                                       << "/remembered";
    QTest::newRow("cancel keeps the folder") << false << "/remembered"
                                             << "log_dir"
                                             << ""
                                             << "cancel"
                                             << "/remembered"
                                             << "/remembered";
    // Without a key the proposed name is placed under documents, and the stored value is neither
    // used nor changed.
    QTest::newRow("name without key") << true << "/remembered"
                                      << ""
                                      << "g.txt"
                                      << "cancel"
                                      << "<docs>/g.txt"
                                      << "/remembered";
}

void TestHtmlComms::dialogDirectories()
{
    QFETCH(bool, save);
    QFETCH(QString, stored);
    QFETCH(QString, key);
    QFETCH(QString, dir);
    QFETCH(QString, answer);
    QFETCH(QString, start);
    QFETCH(QString, storedAfter);

    // Replaces the placeholders in the data rows with the real documents folder and this test's
    // temporary folder.
    const auto expand = [this](QString text) {
        return text.replace(QStringLiteral("<docs>"), documents())
            .replace(QStringLiteral("<tmp>"), this->dir->path());
    };
    // Stored under the group that init removed, so only this row's value is there.
    if (!stored.isNull())
        QSettings().setValue(QStringLiteral("dialogs/log_dir"), stored);
    const QString kind = save ? QStringLiteral("save") : QStringLiteral("open");
    script(kind + QLatin1Char(' ') + answer);

    // The answer text is returned by the scripted dialog as it stands; the file never needs to
    // exist.
    const QString chosen = save ? bridge->save_file_dialog(QStringLiteral("Save Log"),
                               QStringLiteral("Logs (*.txt)"), expand(dir), key)
                                : bridge->open_file_dialog(QStringLiteral("Open Log"),
                                    QStringLiteral("Logs (*.txt)"), expand(dir), key);

    // A cancelled dialog gives a null string, not the word "cancel".
    QCOMPARE(chosen, answer == QLatin1String("cancel") ? QString() : answer);
    // Exactly one question must be asked; the record holds the kind in column 0, the start path in
    // column 2 and the filter in column 3.
    const QVector<QStringList> asked = askedrecord::read(scriptPath());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].value(0), kind);
    QCOMPARE(asked[0].value(2), expand(start));
    QCOMPARE(asked[0].value(3), QStringLiteral("Logs (*.txt)"));
    // Reads back what the call left remembered under the key the rows use.
    QCOMPARE(QSettings().value(QStringLiteral("dialogs/log_dir")).toString(), storedAfter);
}

void TestHtmlComms::textFile_data()
{
    // The placeholders stand for paths in the temporary folder: s.json with the content below, and
    // gone.json, which is never written.
    QTest::addColumn<QString>("answer"); // "<file>" stands for a file with the content below
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reportedName");

    const QString content = QStringLiteral("{\"fileType\":\"snapshot\",\"note\":\"Größe\"}\n");
    QTest::newRow("read") << "<file>" << content << "<file>";
    QTest::newRow("cancelled") << "cancel"
                               << ""
                               << "";
    QTest::newRow("unreadable") << "<missing>"
                                << ""
                                << "<missing>";
}

void TestHtmlComms::textFile()
{
    QFETCH(QString, answer);
    QFETCH(QString, text);
    QFETCH(QString, reportedName);

    // Replaces the placeholders in the data rows with the two paths in this test's temporary
    // folder.
    const auto expand = [this](QString value) {
        return value.replace(QStringLiteral("<file>"), dir->filePath(QStringLiteral("s.json")))
            .replace(QStringLiteral("<missing>"), dir->filePath(QStringLiteral("gone.json")));
    };
    writeFile(dir->filePath(QStringLiteral("s.json")),
        QStringLiteral("{\"fileType\":\"snapshot\",\"note\":\"Größe\"}\n").toUtf8());
    // The script answers the single open question with the expanded path, or with cancel.
    script(QStringLiteral("open ") + expand(answer));

    // The name is reported whether or not the file could be read: an unreadable choice still names
    // its path, and a cancel reports an empty name.
    QSignalSpy named(bridge.get(), &HtmlComms::updateFileName);
    // The text comes back decoded from UTF-8, so the ö and ß of the content must survive; an
    // unreadable file gives empty text rather than an error.
    QCOMPARE(bridge->get_text_file(QStringLiteral("Load"), QStringLiteral("*.json"), QString(),
                 QStringLiteral("snapshot_dir")),
        text);
    QCOMPARE(named.size(), 1);
    QCOMPARE(named[0][0].toString(), expand(reportedName));
}

// How a file opened to replace another ends, and what is in the folder afterwards.
void TestHtmlComms::replacingFiles_data()
{
    // Each row ends either with fcommit or with fclose, with or without a file there before, and
    // on a disk with or without room.
    QTest::addColumn<bool>("oldFile"); // a file is there before
    QTest::addColumn<bool>("commit"); // fcommit, else fclose
    // Simulated by limiting how large a file may grow, not by a really full disk.
    QTest::addColumn<bool>("fullDisk"); // the disk has room for about the old file only
    QTest::addColumn<bool>("replaced");

    QTest::newRow("committed over a file") << true << true << false << true;
    QTest::newRow("committed, no file before") << false << true << false << true;
    QTest::newRow("closed without commit") << true << false << false << false;
    QTest::newRow("closed without commit, no file before") << false << false << false << false;
    QTest::newRow("full disk") << true << true << true << false;
    QTest::newRow("full disk, no file before") << false << true << true << false;
}

void TestHtmlComms::replacingFiles()
{
    QFETCH(bool, oldFile);
    QFETCH(bool, commit);
    QFETCH(bool, fullDisk);
    QFETCH(bool, replaced);

    const QString folder = dir->filePath(QStringLiteral("snapshots"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/unit.json");
    // 17 bytes repeated 100 times make 1700 bytes of old content.
    const QByteArray old = QByteArray("{\"software\":\"A4\"}").repeated(100);
    if (oldFile)
        writeFile(path, old);
    // 16 characters, 18 bytes in UTF-8 since ö and ß take two each, repeated 2000 times give 36000
    // bytes: far beyond the 1700 + 1024 = 2724 bytes the full-disk rows allow.
    const QString text = QStringLiteral("{\"note\":\"Größe\"}").repeated(2000);

    // A fresh bridge, so the first replacing file gets handle 0, the same as fopen.
    const int handle = bridge->open_replacing_file(path);
    QCOMPARE(handle, 0);
    bool written = false;
    QString error;
    {
        // The limit ends with this scope, so the checks and the cleanup that follow run without
        // it.
        std::unique_ptr<FileSizeLimit> limit;
        if (fullDisk)
            limit = std::make_unique<FileSizeLimit>(old.size() + 1024);
        written = bridge->fwrite(handle, text);
        // Until the commit the old file is as it was.
        QCOMPARE(QFile::exists(path), oldFile);
        if (oldFile)
            QCOMPARE(contents(path), old);
        // fcommit gives the error text that the page shows, or an empty string on success.
        if (commit)
            error = bridge->fcommit(handle);
        else
            bridge->fclose(handle);
    }

    // The oversized write fails under the limit, and it is reported through the fwrite result.
    QCOMPARE(written, !fullDisk);
    // The system's reason, which the page shows.
    QCOMPARE(error, fullDisk ? QStringLiteral("File too large") : QString());
    if (replaced)
        QCOMPARE(contents(path), text.toUtf8());
    else if (oldFile)
        QCOMPARE(contents(path), old);
    // Nothing is left beside the target, whatever happened; the handle is free again.
    const QStringList expected
        = replaced || oldFile ? QStringList { QStringLiteral("unit.json") } : QStringList();
    // Hidden files are listed too, so a leftover temporary file beside the target would show; with
    // no old file and nothing committed, the folder must be empty.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), expected);
    QVERIFY(!bridge->fwrite(handle, QStringLiteral("after")));
    // Whether committed or closed, the handle was released, so a further commit names the file as
    // not open.
    QCOMPARE(bridge->fcommit(handle), QStringLiteral("The file is not open"));
    // A folder that is not there gives no handle.
    QCOMPARE(bridge->open_replacing_file(dir->filePath(QStringLiteral("missing/unit.json"))), -1);
}

// The file the script names next; the tests name each twice, for this call and for
// get_text_file after it.
QJsonObject TestHtmlComms::loadTextFile()
{
    // Reads the next answer in the script and returns the bridge's JSON answer as an object; a
    // result that is not a JSON object gives an empty one.
    const QString result = bridge->load_text_file(QStringLiteral("Open File"),
        QStringLiteral("*.json"), QString(), QStringLiteral("logging"));
    return QJsonDocument::fromJson(result.toUtf8()).object();
}

// Files larger than any snapshot or configuration are refused unread, their size named.
void TestHtmlComms::textFileSizes_data()
{
    QTest::addColumn<QString>("path"); // "<file>": a file of `size` bytes in the temporary folder
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("tooLarge");

    // MaxTextFileBytes bytes is still read; one byte more is refused.
    QTest::newRow("at the limit") << "<file>" << HtmlComms::MaxTextFileBytes << false;
    QTest::newRow("one byte more") << "<file>" << HtmlComms::MaxTextFileBytes + 1 << true;
    QTest::newRow("200 MB") << "<file>" << qint64(200) * 1024 * 1024 << true;
    // A device tells no size beforehand: it is read up to the limit and no further.
    QTest::newRow("endless device") << "/dev/zero" << HtmlComms::MaxTextFileBytes + 1 << true;
}

void TestHtmlComms::textFileSizes()
{
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(bool, tooLarge);

    if (path == QLatin1String("<file>")) {
        // QFETCH declared path as a plain local, so it can be replaced here by the real file's
        // path.
        path = dir->filePath(QStringLiteral("big.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize fills the file with zero bytes, each of which decodes to one character, so the
        // text's length below equals the size in bytes.
        QVERIFY(file.resize(size)); // sparse: no disk needed for the large ones
    }
    // Two answers for the same file: the first for loadTextFile, the second for get_text_file at
    // the end.
    script(QStringLiteral("open %1\nopen %1").arg(path));
    QSignalSpy named(bridge.get(), &HtmlComms::updateFileName);
    // The JSON answer carries the chosen path, the size and the limit, the tooLarge flag, the text
    // and an error text.
    const QJsonObject result = loadTextFile();
    QCOMPARE(result.value(QStringLiteral("path")).toString(), path);
    QCOMPARE(result.value(QStringLiteral("tooLarge")).toBool(), tooLarge);
    // Sizes come back as JSON numbers, so they are read as doubles and converted; 200 MB is exact
    // in a double.
    QCOMPARE(static_cast<qint64>(result.value(QStringLiteral("size")).toDouble()), size);
    QCOMPARE(static_cast<qint64>(result.value(QStringLiteral("maxSize")).toDouble()),
        HtmlComms::MaxTextFileBytes);
    // A refused file gives empty text, not a shortened one.
    QCOMPARE(result.value(QStringLiteral("text")).toString().size(), tooLarge ? 0 : size);
    // Being too large is not an error: the error text stays empty, and the page tells the two
    // apart by tooLarge.
    QCOMPARE(result.value(QStringLiteral("error")).toString(), QString());
    // Only loadTextFile has run so far, and it reported the chosen name once.
    QCOMPARE(named.size(), 1);
    // The older call gives nothing for a file it must not read.
    QCOMPARE(bridge
                 ->get_text_file(QStringLiteral("Open File"), QStringLiteral("*.json"), QString(),
                     QStringLiteral("logging"))
                 .size(),
        tooLarge ? 0 : size);
}

void TestHtmlComms::textEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isTheText"); // decoded to the text itself, else to something else
    QTest::addColumn<bool>("isJson");

    // Every character here lies in the Basic Multilingual Plane, so one UTF-16 unit per character,
    // split into its two bytes, gives the correct encoding in either byte order.
    const QString text
        = QStringLiteral("{\"fileType\":\"Data Snapshot: QMR\",\"note\":\"Größe °C\"}");
    const QByteArray utf8 = text.toUtf8();
    QByteArray utf16le;
    QByteArray utf16be;
    for (const QChar c : text) {
        utf16le.append(static_cast<char>(c.unicode() & 0xFF))
            .append(static_cast<char>(c.unicode() >> 8));
        utf16be.append(static_cast<char>(c.unicode() >> 8))
            .append(static_cast<char>(c.unicode() & 0xFF));
    }
    QTest::newRow("UTF-8") << utf8 << true << true;
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") + utf8 << true << true;
    QTest::newRow("UTF-16 little-endian with a mark")
        << QByteArray("\xFF\xFE") + utf16le << true << true;
    QTest::newRow("UTF-16 big-endian with a mark")
        << QByteArray("\xFE\xFF") + utf16be << true << true;
    // Without a mark nothing says it is UTF-16; read as UTF-8 it is not JSON text.
    QTest::newRow("UTF-16 without a mark") << utf16le << false << false;
    // Not UTF-8: the letters beyond ASCII are lost, the structure stays.
    QTest::newRow("Latin-1") << text.toLatin1() << false << true;
}

void TestHtmlComms::textEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isTheText);
    QFETCH(bool, isJson);

    // Must equal the text built in textEncodings_data, since isTheText compares the decoded result
    // against it.
    const QString text
        = QStringLiteral("{\"fileType\":\"Data Snapshot: QMR\",\"note\":\"Größe °C\"}");
    const QString path = dir->filePath(QStringLiteral("encoded.json"));
    writeFile(path, bytes);
    // Answers both the loadTextFile question and the get_text_file question with the same file.
    script(QStringLiteral("open %1\nopen %1").arg(path));
    const QString loaded = loadTextFile().value(QStringLiteral("text")).toString();
    QCOMPARE(loaded == text, isTheText);
    QCOMPARE(QJsonDocument::fromJson(loaded.toUtf8()).isObject(), isJson);
    // Both calls decode the same bytes in the same way, so the page gets identical text from
    // either.
    QCOMPARE(bridge->get_text_file(QStringLiteral("Open File"), QStringLiteral("*.json"), QString(),
                 QStringLiteral("logging")),
        loaded);
}

void TestHtmlComms::scriptedMessageBoxes_data()
{
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("recorded");

    // Each row gives the script's answers, the call made, the string it returns and the outcome
    // column expected in the record.
    QTest::newRow("confirm yes") << "confirm yes"
                                 << "confirm"
                                 << "true"
                                 << "yes";
    QTest::newRow("confirm cancel") << "confirm cancel"
                                    << "confirm"
                                    << "false"
                                    << "cancel";
    // With no answer left in the script, confirm reports false and the record marks the question
    // unanswered.
    QTest::newRow("confirm unanswered") << ""
                                        << "confirm"
                                        << "false"
                                        << "!unanswered";
    // The script's next answer is meant for an alert, so the confirm is not answered by it: it
    // reports false, and the record names the mismatched answer.
    QTest::newRow("confirm but alert next") << "alert ok"
                                            << "confirm"
                                            << "false"
                                            << "!mismatch alert ok";
    QTest::newRow("alert ok") << "alert ok"
                              << "alert"
                              << "true"
                              << "ok";
    // An alert reports true even when nothing answered it.
    QTest::newRow("alert unanswered") << ""
                                      << "alert"
                                      << "true"
                                      << "!unanswered";
}

void TestHtmlComms::scriptedMessageBoxes()
{
    QFETCH(QString, answers);
    QFETCH(QString, call);
    QFETCH(QString, result);
    QFETCH(QString, recorded);

    script(answers);
    const QString title = QStringLiteral("Write Settings");
    const QString text = QStringLiteral("Write the settings to the unit?");
    // Both calls return "true" or "false" as text, not as a boolean.
    QCOMPARE(call == QLatin1String("confirm") ? bridge->confirm_dialog(title, text)
                                              : bridge->alert_dialog(title, text),
        result);
    // The record row is kind, title, text, an empty column and the outcome, in that order.
    const QStringList question { call, title, text, QString(), recorded };
    QCOMPARE(askedrecord::read(scriptPath()), QVector<QStringList> { question });
}

void TestHtmlComms::realMessageBoxesAreModalToTheMainWindow_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    QTest::newRow("confirm closed by its window button") << true << "Go on?"
                                                         << "false";
    QTest::newRow("alert closed by its window button") << false << "Look."
                                                       << "true";
    // Page texts quote units and loaded files; they read as they are, whatever they hold.
    QTest::newRow("confirm naming markup")
        << true << "Load '<b>stack</b>.json'?\nIt replaces the settings."
        << "false";
    QTest::newRow("alert quoting a file's markup")
        << false << "COM port '<img src=x onerror=alert(1)>' has been lost"
        << "true";
    QTest::newRow("alert with an entity") << false << "Data &lt;b&gt; at 25&deg;C"
                                          << "true";
}

void TestHtmlComms::realMessageBoxesAreModalToTheMainWindow()
{
    QFETCH(bool, confirm);
    QFETCH(QString, text);
    QFETCH(QString, result);

    // Swaps the scripted dialogs for the real message boxes for this test only; init restores the
    // scripted ones for the next row.
    bridge->setDialogs(std::make_unique<QtPageDialogs>());
    // Shown so that it can serve as the box's parent.
    host->window.show();
    // Looks for the box at every pass of its event loop and closes it like the user would.
    QPointer<QWidget> parentSeen;
    QString titleSeen;
    QString textSeen;
    // Starts as a non-empty list, so the final check fails if the timer never found a box.
    QStringList shownAsMarkup { QStringLiteral("<no box>") };
    // The box blocks the call below in its own event loop; a zero-interval timer fires on every
    // pass of that loop until the box appears.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stops at the first box found, so it is inspected and closed only once.
        closer.stop();
        parentSeen = box->parentWidget();
        titleSeen = box->windowTitle();
        textSeen = box->text();
        shownAsMarkup = plaintextbox::textsShownAsMarkup(box);
        // close() acts like the window's close button; the rows expect confirm to read that as
        // false and alert as true.
        box->close();
    });
    // Started before the call that blocks, so it fires from inside the box's event loop.
    closer.start(0);

    const QString answer = confirm ? bridge->confirm_dialog(QStringLiteral("Confirm"), text)
                                   : bridge->alert_dialog(QStringLiteral("Alert"), text);
    QCOMPARE(answer, result);
    QCOMPARE(parentSeen.data(), &host->window);
    QCOMPARE(titleSeen, confirm ? QStringLiteral("Confirm") : QStringLiteral("Alert"));
    // The text is compared as given, and no label of the box may show it as markup: tags and
    // entities from page texts must appear literally.
    QCOMPARE(textSeen, text);
    QCOMPARE(shownAsMarkup, QStringList());
}

void TestHtmlComms::projectOperations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QStringList>("asked"); // kind and title of each question, in order
    QTest::addColumn<int>("resets");
    QTest::addColumn<bool>("defaultSaved");

    // The default project does not exist yet, so it counts as changed.
    QTest::newRow("new project") << "new_project"
                                 << "project discard" << QStringList { "project Save Project" } << 1
                                 << false;
    // Cancelling the save question stops the new project, so the content is not reset.
    QTest::newRow("new project cancelled")
        << "new_project"
        << "project cancel" << QStringList { "project Save Project" } << 0 << false;
    QTest::newRow("open project") << "open_project"
                                  << "open cancel" << QStringList { "open Open Project File" } << 0
                                  << false;
    QTest::newRow("save as") << "save_project_as"
                             << "save cancel" << QStringList { "save Save Project File" } << 0
                             << false;
    // save_project with "TRUE" in any case asks first; the row answers cancel, so nothing is
    // saved.
    QTest::newRow("save asking") << "save_project TRUE"
                                 << "project cancel" << QStringList { "project Save Project" } << 0
                                 << false;
    QTest::newRow("save asking, any case")
        << "save_project tRuE"
        << "project discard" << QStringList { "project Save Project" } << 0 << false;
    // Any other word saves straight away without asking, which writes default.vdp.
    QTest::newRow("save without asking") << "save_project false"
                                         << "" << QStringList {} << 0 << true;
    QTest::newRow("save, word not true") << "save_project yes"
                                         << "" << QStringList {} << 0 << true;
}

void TestHtmlComms::projectOperations()
{
    QFETCH(QString, operation);
    QFETCH(QString, answers);
    QFETCH(QStringList, asked);
    QFETCH(int, resets);
    QFETCH(bool, defaultSaved);

    // The application's data folder; the default project file there is removed, and the "project"
    // settings group is dropped, so every row starts without a saved default project.
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QFile::remove(dataDir + QStringLiteral("/default.vdp"));
    QSettings().remove(QStringLiteral("project"));
    script(answers);
    FakeSaveObject content;
    // The project manager reads the same script file as the page dialogs, so all questions land in
    // one record, in order.
    host->manager = std::make_unique<AppProjects>(dataDir,
        std::make_unique<ScriptedProjectDialogs>(std::make_shared<DialogScript>(scriptPath())));
    // The manager holds a pointer to content, which lives on this stack frame; it is reset at the
    // end, before content goes away.
    host->manager->setSaveObject(&content);

    // The first word names the bridge slot to call; the rest is the argument, used only by
    // save_project.
    const QString name = operation.section(QLatin1Char(' '), 0, 0);
    const QString argument = operation.section(QLatin1Char(' '), 1);
    if (name == QLatin1String("save_project"))
        bridge->save_project(argument);
    else
        QVERIFY(QMetaObject::invokeMethod(bridge.get(), name.toLatin1().constData()));

    QCOMPARE(askedKinds(), asked);
    QCOMPARE(content.resets, resets);
    // Only a save without asking leaves a default project file behind.
    QCOMPARE(QFile::exists(dataDir + QStringLiteral("/default.vdp")), defaultSaved);
    // Dropped here, before content on the stack is destroyed, since the manager still points at
    // it.
    host->manager.reset();
}

void TestHtmlComms::exitClosesTheMainWindow()
{
    // The bridge passes the exit to the host, which counts one request to close the main window.
    bridge->exit_application();
    QCOMPARE(host->closeRequests, 1);

    // Before the main window is known, the request has nowhere to go and is dropped.
    HtmlComms alone;
    // A bridge with no host set drops both requests without failing.
    alone.exit_application();
    alone.new_project();
    // The first bridge's host still sees one request, so the host-less bridge reached no host.
    QCOMPARE(host->closeRequests, 1);
}

int main(int argc, char** argv)
{
    // A QApplication rather than a core application, because the message box test creates real
    // widgets.
    QApplication app(argc, argv);
    // Organization and application names pick where QSettings and QStandardPaths keep this test's
    // settings and data, apart from the application's own.
    QCoreApplication::setOrganizationName(QStringLiteral("Varen"));
    QCoreApplication::setApplicationName(QStringLiteral("pagehost-htmlcomms-test"));
    TestHtmlComms test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_htmlcomms.moc"
