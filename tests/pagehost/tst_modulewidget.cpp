// The module web view with a real web engine: a test page opens qtobj through the web channel,
// records the signals the host sends after each load and reports back through update_setting.
// Covers the page's first state, the bridge's connections to the module, the address filter and
// the recovery from a killed render process.
//
// Runs under xvfb-run with QTWEBENGINE_DISABLE_SANDBOX=1 (see CMakeLists.txt).
#include "console/messages.h"
#include "fakepagehost.h"
#include "modules/modulek57qmr.h"
#include "pagehost/modulewebpage.h"
#include "pagehost/modulewidget.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QtTest>

#include <csignal>
#include <functional>
#include <map>

namespace {

// The test page from the resources, also set as the module's home page. currentUrl() is compared
// against it after each recovery.
const QString HomePage = QStringLiteral("qrc:/pagehost-test/bridge.html");

// Serves events until `done` holds. The bound is far above what a slow machine needs, so that
// a signal that never comes fails the check that waited for it instead of hanging the program.
bool waitUntil(const std::function<bool()>& done)
{
    QTimer wake; // lets the wait below see the deadline when no other event comes
    wake.start(100);
    // One minute is the bound the comment above refers to.
    const QDeadlineTimer deadline(std::chrono::minutes(1));
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Blocks until some event arrives; the 100 ms timer makes sure one always does.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Test functions run outside any event loop, where deleteLater() would wait forever.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs a script in the view's page and waits for its callback, then returns the script's value
// converted to a QVariant. On timeout the failure is recorded against this helper, and an invalid
// QVariant comes back.
QVariant runJavaScript(QWebEngineView* view, const QString& script)
{
    bool finished = false;
    QVariant result;
    view->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        finished = true;
    });
    if (!waitUntil([&] { return finished; }))
        QTest::qFail("no result from the page's script", __FILE__, __LINE__);
    return result;
}

// Debug lines of the page host, collected while the test runs.
QStringList pageHostLog;
// Filled in initTestCase; collectLog forwards every message to it, so test output still shows all
// lines.
QtMessageHandler previousHandler = nullptr;

void collectLog(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Keeps only messages in the page host's logging category, which the crash test searches.
    if (context.category && QLatin1String(context.category) == QLatin1String("varen.pagehost"))
        pageHostLog << message;
    previousHandler(type, context, message);
}

} // namespace

// Serves "hold:<token>" only once the page with that token has connected its listeners, which
// keeps the page's load open until then (see data/bridge.html).
// Thread: GUI thread. Owner: main(), for the whole run (the engine's profile refers to it).
class HoldSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    // With the Path syntax registered in main, the token is the URL's path. A token already
    // released is served at once; otherwise the job is parked until release() is called.
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QString token = job->requestUrl().path();
        if (released.contains(token))
            serve(job);
        else
            held[token] = job;
    }

    // Records the token so that later requests with it are served at once, then serves a parked
    // job with the same token if it still exists. The QPointer is null once the job has been
    // destroyed, for instance when its page went away.
    void release(const QString& token)
    {
        released << token;
        const auto found = held.find(token);
        if (found != held.end() && found->second)
            serve(found->second);
    }

private:
    // Replies with a 1×1 SVG. The buffer is parented to the job, so it is freed along with it.
    static void serve(QWebEngineUrlRequestJob* job)
    {
        auto* image = new QBuffer(job);
        image->setData("<svg xmlns='http://www.w3.org/2000/svg' width='1' height='1'/>");
        job->reply("image/svg+xml", image);
    }

    std::map<QString, QPointer<QWebEngineUrlRequestJob>> held;
    QSet<QString> released;
};

// What the pages report, and the links handed to the desktop.
// Thread: GUI thread. Owner: the test, one per test function.
class PageReports : public QObject
{
    Q_OBJECT
public:
    // "test_connected" carries the token of a page that has opened qtobj; releasing it lets that
    // page's held image, and so its load, finish. "test_order" carries the page's record of the
    // host signals it received.
    PageReports(HtmlComms& bridge, HoldSchemeHandler& hold)
    {
        connect(&bridge, &HtmlComms::setting_updated, this,
            [this, &hold](const QString& name, const QString& value) {
                if (name == QLatin1String("test_connected")) {
                    tokens << value;
                    hold.release(value);
                } else if (name == QLatin1String("test_order")) {
                    orders << value;
                }
            });
    }

    QStringList tokens; // one per page that opened qtobj
    QStringList orders; // one per completed load seen by a connected page
    // Every URL that reached openUrl through the desktop handlers installed in init().
    QList<QUrl> desktop;

public slots:
    // Installed by name through QDesktopServices::setUrlHandler, so it must remain a slot named
    // openUrl.
    void openUrl(const QUrl& url) { desktop << url; }
};

class TestModuleWidget : public QObject
{
    Q_OBJECT
public:
    // The handler is owned by main() and outlives this object.
    explicit TestModuleWidget(HoldSchemeHandler& hold)
        : hold(hold)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void homePageIsShownAndHidden();
    void everyLoadReceivesTheModuleStateInOrder();
    void aPageThatAsksGetsTheStateAgain();
    void bridgeServesOneModuleOnce_data();
    void bridgeServesOneModuleOnce();
    void pageRequestsReachTheModule();
    void commandsReachThePageAsSent();
    void foreignAddressesAreRefused_data();
    void foreignAddressesAreRefused();
    void linksForTheUserOpenOnTheDesktop_data();
    void linksForTheUserOpenOnTheDesktop();
    void ownPagesLoad();
    void killedRenderProcessBringsTheHomePageBack();
    void pollingHeldForAPageIsReleasedWhenThePageGoes_data();
    void pollingHeldForAPageIsReleasedWhenThePageGoes();
    void exitDeletesTheView();

private:
    ModuleBasePtr makeModule(tdi::UInt16 deviceId) const;
    template <typename Message> void deliver(tdi::UInt32 type, Message message);
    void deliverAnswer();
    void connectToUnit();
    void showHomePage();
    ModuleWebPage* page() const;
    void clickElement(const QString& id);

    HoldSchemeHandler& hold;
    // One descriptor shared by every module the tests create; modules differ only in device id.
    std::shared_ptr<ModuleDescriptor> descriptor;
    std::unique_ptr<FakePageHost> host;
    std::unique_ptr<ModuleWidget> widget;
    std::unique_ptr<PageReports> reports;
    // Module "A" in the switching test, with device id 1; most tests show this one.
    ModuleBasePtr module;
};

void TestModuleWidget::initTestCase()
{
    ModuleBase::registerMetaTypes();
    // Pages in the widget load hold: images through the default profile, so the handler is
    // installed there once for the whole run.
    QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("hold", &hold);
    descriptor = std::make_shared<ModuleDescriptor>();
    descriptor->name = QStringLiteral("K57-QMR");
    descriptor->homepage = HomePage;
    descriptor->deviceType = ModuleDescriptor::K57QMRType;
    // Installed once for the run; collectLog keeps forwarding to the handler it replaces.
    previousHandler = qInstallMessageHandler(collectLog);
}

void TestModuleWidget::init()
{
    host = std::make_unique<FakePageHost>();
    widget = std::make_unique<ModuleWidget>();
    // The bridge asks the fake host for its settings, so a test can change sound settings through
    // host->settings.
    widget->bridge()->setHost(host.get());
    reports = std::make_unique<PageReports>(*widget->bridge(), hold);
    // Links handed to the desktop for these schemes reach reports instead of a real browser or
    // mail program.
    for (const char* scheme : { "http", "https", "mailto" })
        QDesktopServices::setUrlHandler(QLatin1String(scheme), reports.get(), "openUrl");
    module = makeModule(1);
}

void TestModuleWidget::cleanup()
{
    // Unset first, because reports is about to be destroyed.
    for (const char* scheme : { "http", "https", "mailto" })
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    // The widget, and with it the bridge, goes before the host, because the bridge was given the
    // host's raw pointer.
    widget.reset();
    reports.reset();
    module.reset();
    host.reset();
}

ModuleBasePtr TestModuleWidget::makeModule(tdi::UInt16 deviceId) const
{
    return ModuleBase::create<ModuleK57QMR>(descriptor, deviceId);
}

template <typename Message> void TestModuleWidget::deliver(tdi::UInt32 type, Message message)
{
    // Hands over the message's raw bytes and size, in the form the module receives console
    // messages.
    module->onMessage(type, sizeof message, &message);
}

void TestModuleWidget::deliverAnswer()
{
    // A device output message carrying the three characters "01 ", with a length that matches the
    // text. connectToUnit relies on it answering the command in flight.
    console::DeviceOutputMessage answer;
    answer.header.kind = console::OutputData;
    answer.isData = true;
    answer.data = "01 ";
    answer.length = 3;
    deliver(console::MsgDeviceOutput, answer);
}

// Port COM4 chosen and open, the first command answered.
void TestModuleWidget::connectToUnit()
{
    module->onSetSerialPort(QStringLiteral("COM4"));
    console::PortStatusMessage open;
    open.open = true;
    open.portName = "COM4";
    deliver(console::MsgPortStatus, open);
    deliverAnswer();
    // The open port plus the answered first command must bring the board to Connected.
    QCOMPARE(module->currentBoardStatus(), EBoardStatus::Connected);
}

void TestModuleWidget::showHomePage()
{
    // Loads the home page. The page's first "test_order" report means it has connected qtobj,
    // received the state and finished its load.
    widget->setModule(module);
    QVERIFY2(waitUntil([this] { return !reports->orders.isEmpty(); }),
        "waited in vain for the page's first report");
}

ModuleWebPage* TestModuleWidget::page() const
{
    // Null when the view's page is of another type.
    return qobject_cast<ModuleWebPage*>(widget->webView()->page());
}

void TestModuleWidget::clickElement(const QString& id)
{
    // A real click, so that the engine sees a link the user followed.
    const QJsonObject box
        = QJsonDocument::fromJson(runJavaScript(widget->webView(),
                                      QStringLiteral("JSON.stringify(document.getElementById('%1')"
                                                     ".getBoundingClientRect())")
                                          .arg(id))
                                      .toString()
                                      .toUtf8())
              .object();
    // The centre of the element's box, in page coordinates; the conversion to QPoint drops any
    // fractions.
    const QPoint centre(box.value("x").toDouble() + box.value("width").toDouble() / 2,
        box.value("y").toDouble() + box.value("height").toDouble() / 2);
    // Mouse events go to the view's focus proxy, the widget that takes its input.
    QWidget* target = widget->webView()->focusProxy();
    QVERIFY(target);
    // The pointer moves to the element before clicking, as a user's would.
    QTest::mouseMove(target, centre);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, centre);
}

void TestModuleWidget::homePageIsShownAndHidden()
{
    QSignalSpy loaded(widget.get(), &ModuleWidget::onloaded);
    QVERIFY(widget->isHidden());
    showHomePage();

    QVERIFY(widget->isVisible());
    QCOMPARE(widget->currentUrl(), HomePage);
    QCOMPARE(loaded.size(), 1);
    // One onloaded signal for the single load, with these three arguments.
    QCOMPARE(loaded[0], (QVariantList { true, false, false }));

    widget->setModule(nullptr);
    QVERIFY(widget->isHidden());
}

void TestModuleWidget::everyLoadReceivesTheModuleStateInOrder()
{
    // Sound is off for the first load and on for the reload, so the two reports must differ only
    // in sound_enabled.
    host->settings.setSoundEnabled(false);
    showHomePage();
    host->settings.setSoundEnabled(true);
    widget->webView()->reload();
    QVERIFY2(waitUntil([this] { return reports->orders.size() == 2; }),
        "waited in vain for a second page report");

    // Every load must receive these four signals in this order: ports, sound, board status, port
    // status.
    const QString state = QStringLiteral(
        R"(ports_updated({"selected":"", "baudrate":"115200", "ports":[], "kinds":{}, "chosenAutomatically":false});sound_enabled(%1);)"
        "board_status(0);port_status(0|)");
    QCOMPARE(reports->orders,
        (QStringList { state.arg(QStringLiteral("False")), state.arg(QStringLiteral("True")) }));
    // Each load reconnects qtobj and reports a new token.
    QCOMPARE(reports->tokens.size(), 2);
}

void TestModuleWidget::aPageThatAsksGetsTheStateAgain()
{
    showHomePage();
    QVERIFY2(waitUntil([this] { return reports->orders.size() == 1; }),
        "waited in vain for the page's first report");
    host->settings.setSoundEnabled(false);
    // Empties the page's record of received signals, so the second report holds only what
    // request_state sent back, with the sound setting changed just before.
    runJavaScript(widget->webView(), QStringLiteral("received = []; qtobj.request_state()"));
    QVERIFY2(waitUntil([this] { return reports->orders.size() == 2; }),
        "waited in vain for a second page report");

    QCOMPARE(reports->orders.value(1),
        QStringLiteral(
            R"(ports_updated({"selected":"", "baudrate":"115200", "ports":[], "kinds":{}, "chosenAutomatically":false});)"
            "sound_enabled(False);board_status(0);port_status(0|)"));
}

void TestModuleWidget::bridgeServesOneModuleOnce_data()
{
    QTest::addColumn<QString>("steps"); // A/B: select, -: select none, rA/rB: removed
    // How many baud-rate requests module A and module B must receive from the single change below.
    QTest::addColumn<int>("toA");
    QTest::addColumn<int>("toB");

    QTest::newRow("same module twice") << "A A" << 1 << 0;
    QTest::newRow("another module") << "A B" << 0 << 1;
    QTest::newRow("and back") << "A B A" << 1 << 0;
    QTest::newRow("none") << "A -" << 0 << 0;
    QTest::newRow("shown module removed") << "A rA" << 0 << 0;
    // Removing a module that is not shown leaves A served.
    QTest::newRow("other module removed") << "A rB" << 1 << 0;
}

void TestModuleWidget::bridgeServesOneModuleOnce()
{
    QFETCH(QString, steps);
    QFETCH(int, toA);
    QFETCH(int, toB);

    // B is a second module with device id 2.
    const std::map<QChar, ModuleBasePtr> modules { { 'A', module }, { 'B', makeModule(2) } };
    std::map<QChar, int> baudRequests;
    QObject scope; // ends the counting with this function; the widget keeps the modules
    for (const auto& entry : modules) {
        // Counts ReqBaudRate requests per module, so that a module connected twice would count two
        // for one change.
        connect(entry.second.get(), &ClientDevice::setProperty, &scope,
            [&baudRequests, name = entry.first](tdi::UInt16, tdi::UInt32 id, tdi::UInt32, void*) {
                if (id == console::ReqBaudRate)
                    ++baudRequests[name];
            });
    }
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        if (step == QLatin1String("-"))
            widget->setModule(nullptr);
        else if (step.startsWith(QLatin1Char('r')))
            widget->onModuleRemoved(modules.at(step[1]));
        else
            widget->setModule(modules.at(step[0]));
    }

    // One baud-rate change from the bridge: a module shown several times must still receive it
    // once, and none must when no module is shown.
    widget->bridge()->update_port_baudrate(QStringLiteral("9600"));
    QCOMPARE(baudRequests['A'], toA);
    QCOMPARE(baudRequests['B'], toB);
    // A's stored rate changes only if A was served; otherwise it keeps the default.
    QCOMPARE(module->settings()->baudRate(), toA ? 9600 : ModuleSettings::DefaultBaudRate);
}

void TestModuleWidget::pageRequestsReachTheModule()
{
    showHomePage();
    // Created after the home page is shown, so the page's earlier "test_connected" and
    // "test_order" reports are not counted.
    QSignalSpy settings(widget->bridge(), &HtmlComms::setting_updated);
    runJavaScript(widget->webView(),
        QStringLiteral("qtobj.update_port_baudrate('57600');"
                       "qtobj.request_setting('nonexistent', function (value) {"
                       "  qtobj.update_setting('test_answer', '[' + value + ']'); });"));
    QVERIFY2(
        waitUntil([&] { return !settings.isEmpty(); }), "waited in vain for the page's setting");
    // The unknown setting must come back as an empty string: '[' + '' + ']' gives "[]", while null
    // would give "[null]".
    QCOMPARE(settings[0], (QVariantList { "test_answer", "[]" }));
    QCOMPARE(module->settings()->baudRate(), 57600);
}

// The page's command log shows exactly the commands the console is asked to write, each when
// it goes out: port requests are no commands, and a command waiting for the one before it is
// shown when it is sent.
void TestModuleWidget::commandsReachThePageAsSent()
{
    // No wait for the page here; only the commands and cmd_executed are checked.
    widget->setModule(module);
    QStringList written;
    QObject scope;
    connect(module.get(), &ClientDevice::setProperty, &scope,
        [&written](tdi::UInt16, tdi::UInt32 id, tdi::UInt32 size, void* value) {
            // Only write requests whose value points at a std::string count as commands.
            if (id == console::ReqWrite && size == sizeof(std::string))
                written << QString::fromStdString(*static_cast<const std::string*>(value));
        });
    QSignalSpy executed(widget->bridge(), &HtmlComms::cmd_executed);
    const auto shown = [&executed] {
        QStringList texts;
        for (const QList<QVariant>& call : executed)
            texts << call.at(0).toString();
        return texts;
    };

    connectToUnit();
    module->on_execcmd(QStringLiteral("v 38 00 0001\r\n"));
    module->on_execcmd(QStringLiteral("v 39 00 0001\r\n"));
    // The first entry is the initial command answered in connectToUnit. "v 38" went out at once,
    // while "v 39" waits for its answer.
    QCOMPARE(written.size(), 2);
    QCOMPARE(shown(), written);
    deliverAnswer();
    // The answer to "v 38" lets "v 39" go out, possibly after returning to the event loop, hence
    // the retrying compare.
    QTRY_COMPARE(written.size(), 3);
    QCOMPARE(shown(), written);
    QCOMPARE(written.mid(1), (QStringList { "v 38 00 0001\r\n", "v 39 00 0001\r\n" }));
}

void TestModuleWidget::foreignAddressesAreRefused_data()
{
    QTest::addColumn<QString>("address");
    // Whether the page itself navigates through location.href, instead of the host calling load().
    QTest::addColumn<bool>("fromScript");

    QTest::newRow("http") << "http://example.invalid/" << false;
    QTest::newRow("https") << "https://example.invalid/" << false;
    QTest::newRow("local file") << "file:///etc/hostname" << false;
    QTest::newRow("data") << "data:text/html,<p>foreign</p>" << false;
    QTest::newRow("http from a script") << "http://example.invalid/script" << true;
    QTest::newRow("file from a script") << "file:///etc/hostname" << true;
}

void TestModuleWidget::foreignAddressesAreRefused()
{
    QFETCH(QString, address);
    QFETCH(bool, fromScript);

    showHomePage();
    QSignalSpy refused(page(), &ModuleWebPage::navigationRefused);
    if (fromScript)
        runJavaScript(widget->webView(), QStringLiteral("location.href = '%1'").arg(address));
    else
        widget->webView()->load(QUrl(address));
    QVERIFY2(
        waitUntil([&] { return !refused.isEmpty(); }), "waited in vain for the refused address");

    // The refusal must report exactly the address asked for.
    QCOMPARE(refused[0][0].toUrl(), QUrl(address));
    // The same page, still alive: its token is the one it reported.
    QCOMPARE(runJavaScript(widget->webView(), QStringLiteral("token")).toString(),
        reports->tokens.value(0));
    QCOMPARE(widget->currentUrl(), HomePage);
    // A refused navigation must not be passed to the desktop either.
    QVERIFY(reports->desktop.isEmpty());
}

void TestModuleWidget::linksForTheUserOpenOnTheDesktop_data()
{
    // An element id on the test page, and the address its click must hand to the desktop.
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("address");

    QTest::newRow("web link") << "link"
                              << "http://example.invalid/manual";
    QTest::newRow("new window") << "blank"
                                << "https://example.invalid/notes";
    QTest::newRow("mail") << "mail"
                          << "mailto:support@example.invalid";
}

void TestModuleWidget::linksForTheUserOpenOnTheDesktop()
{
    QFETCH(QString, element);
    QFETCH(QString, address);

    showHomePage();
    clickElement(element);
    QVERIFY2(waitUntil([this] { return !reports->desktop.isEmpty(); }),
        "waited in vain for the desktop browser's address");

    // Exactly one URL must reach the desktop, and the page must keep its token, so it was not
    // replaced.
    QCOMPARE(reports->desktop, QList<QUrl> { QUrl(address) });
    QCOMPARE(runJavaScript(widget->webView(), QStringLiteral("token")).toString(),
        reports->tokens.value(0));
}

void TestModuleWidget::ownPagesLoad()
{
    showHomePage();
    clickElement(QStringLiteral("own"));
    QVERIFY2(waitUntil([this] { return reports->orders.size() == 2; }),
        "waited in vain for a second page report");

    // A link to the page's own address loads inside the widget, as a new page with its own token
    // and report.
    QCOMPARE(widget->currentUrl(), HomePage + QStringLiteral("?second"));
    QCOMPARE(reports->tokens.size(), 2);
    QVERIFY(reports->desktop.isEmpty());
}

void TestModuleWidget::killedRenderProcessBringsTheHomePageBack()
{
    showHomePage();
    // Moving away from the home page first lets the recovery below be told apart from the view
    // simply staying put.
    widget->webView()->load(QUrl(HomePage + QStringLiteral("?elsewhere")));
    QVERIFY2(waitUntil([this] { return reports->orders.size() == 2; }),
        "waited in vain for a second page report");
    // A guarded pointer to the old view, which lets the test see when it is deleted and check that
    // a new view replaced it.
    QPointer<QWebEngineView> crashed = widget->webView();
    const qint64 renderer = crashed->page()->renderProcessPid();
    QVERIFY(renderer > 0);
    // Cleared so that only lines logged from the crash onward are searched.
    pageHostLog.clear();

    QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
    // The third report comes from the home page loaded in the new view.
    QVERIFY2(waitUntil([this] { return reports->orders.size() == 3; }),
        "waited in vain for a third page report");

    // A new view on the same bridge, showing the home page, with a working qtobj.
    QVERIFY(widget->webView() != crashed);
    QCOMPARE(widget->currentUrl(), HomePage);
    QCOMPARE(reports->tokens.size(), 3);
    // The new page must receive the same state as the first home page load.
    QCOMPARE(reports->orders[2], reports->orders[0]);
    QVERIFY2(
        waitUntil([&] { return crashed.isNull(); }), "waited in vain for the crashed view to go");

    const QStringList crashLines = pageHostLog.filter(QStringLiteral("Render process"));
    QCOMPARE(crashLines.size(), 1);
    const QRegularExpressionMatch line = QRegularExpression(
        QStringLiteral(R"(^Render process was terminated: (\w+TerminationStatus) )"
                       R"((-?\d+)/0x([0-9a-f]+)$)"))
                                             .match(crashLines[0]);
    QVERIFY2(line.hasMatch(), qPrintable(crashLines[0]));
    QCOMPARE(line.captured(1), QStringLiteral("KilledTerminationStatus"));
    // The hex field must be the exit code read as an unsigned 32-bit number; for example, -9 gives
    // fffffff7.
    QCOMPARE(line.captured(3).toUInt(nullptr, 16), line.captured(2).toInt() & 0xffffffffu);
}

void TestModuleWidget::pollingHeldForAPageIsReleasedWhenThePageGoes_data()
{
    QTest::addColumn<QString>("how");
    // Four ways the page can go: a reload, a killed render process, another module shown, or no
    // module shown.
    QTest::newRow("reload") << "reload";
    QTest::newRow("render process killed") << "kill";
    QTest::newRow("another module shown") << "other";
    QTest::newRow("no module shown") << "none";
}

// The page has said it takes replies, then leaves a full backlog behind: whatever ends the page,
// the module's polling goes on.
void TestModuleWidget::pollingHeldForAPageIsReleasedWhenThePageGoes()
{
    QFETCH(QString, how);
    showHomePage();
    int writes = 0;
    QObject scope;
    connect(module.get(), &ClientDevice::setProperty, &scope,
        [&writes](tdi::UInt16, tdi::UInt32 id, tdi::UInt32, void*) {
            if (id == console::ReqWrite)
                ++writes;
        });
    connectToUnit();

    // Starts polling with a single command. reply_taken then marks the page as one that takes
    // replies, so unread replies count toward the backlog.
    module->onStartDataRefresh({ "v 40 00 0100\r\n" });
    widget->bridge()->reply_taken();
    const int before = writes;
    for (int i = 0; i < HtmlComms::ReplyWindow; ++i)
        deliverAnswer();
    QVERIFY(widget->bridge()->isReplyBacklogFull());
    // Each answer lets the next poll go out except the last, which stays held while the backlog is
    // full: ReplyWindow answers give ReplyWindow − 1 writes.
    QCOMPARE(writes, before + HtmlComms::ReplyWindow - 1);

    // Released by the time the next page has loaded (a stalled page would be given up on only
    // seconds later), or at once when the module is cut off.
    QSignalSpy loaded(widget.get(), &ModuleWidget::onloaded);
    if (how == QLatin1String("reload")) {
        widget->webView()->reload();
        QVERIFY2(
            waitUntil([&] { return !loaded.isEmpty(); }), "waited in vain for the next page load");
    } else if (how == QLatin1String("kill")) {
        QCOMPARE(::kill(pid_t(widget->webView()->page()->renderProcessPid()), SIGKILL), 0);
        QVERIFY2(
            waitUntil([&] { return !loaded.isEmpty(); }), "waited in vain for the next page load");
    } else {
        widget->setModule(how == QLatin1String("other") ? makeModule(2) : nullptr);
    }
    // Exactly one more write, the held poll, released by the page going.
    QCOMPARE(writes, before + HtmlComms::ReplyWindow);
}

void TestModuleWidget::exitDeletesTheView()
{
    showHomePage();
    QPointer<QWebEngineView> view = widget->webView();
    widget->onExit();
    // onExit() drops the view at once, while the object itself is deleted later.
    QCOMPARE(widget->webView(), nullptr);
    QVERIFY2(waitUntil([&] { return view.isNull(); }), "waited in vain for the view to be deleted");
    // With no view left, selecting a module loads nothing and does not fail.
    widget->setModule(makeModule(3));
}

int main(int argc, char** argv)
{
    // Custom schemes must be known before the engine starts.
    QWebEngineUrlScheme scheme("hold");
    // Path syntax makes the token the URL's path, which HoldSchemeHandler reads.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    // Registered before the QApplication exists, which the comment above requires.
    QWebEngineUrlScheme::registerScheme(scheme);
    // Set before the application object is created, as the web engine requires.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Set before any QSettings is made, since the default QSettings location follows these names.
    QCoreApplication::setOrganizationName(QStringLiteral("Varen"));
    QCoreApplication::setApplicationName(QStringLiteral("pagehost-modulewidget-test"));
    // Declared before the test object so that it outlives it; the default profile keeps a pointer
    // to it for the whole run.
    HoldSchemeHandler hold;
    TestModuleWidget test(hold);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_modulewidget.moc"
