// The main window as the project manager and the user meet it: its title, size limits and
// actions, the project content it saves and loads through the real module manager (the console
// is played by the test: it answers the manager's creation requests), the default module of a
// first start, and the closing sequence with its save question, answered by the dialog script.
#include "app/mainwindow.h"
#include "console/messages.h"
#include "modules/modulemanager.h"
#include "projects/appprojects.h"
#include "projects/projectsettings.h"

#include "offscreentest.h"

#include <QAction>
#include <QStandardPaths>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <sstream>

namespace pt = boost::property_tree;

namespace {
// Points at the temporary directory owned by main for the whole run; every dialog-file helper
// dereferences it.
QTemporaryDir* scratch = nullptr;

QString dialogScript()
{
    return scratch->filePath(QStringLiteral("dialogs.txt"));
}

// Each answer is one line appended at the end, so answers are taken in the order they were queued.
// A failing QVERIFY returns from this helper and records the failure.
void appendAnswer(const QString& answer)
{
    QFile file(dialogScript());
    QVERIFY(file.open(QIODevice::Append));
    file.write(answer.toUtf8() + '\n');
}

// The kinds of the questions the dialogs were asked, in order.
QStringList questionsAsked()
{
    // A missing record means no question was asked. A line without a tab has indexOf -1, and
    // left(-1) keeps the whole line as the kind.
    QFile record(dialogScript() + QStringLiteral(".asked"));
    if (!record.open(QIODevice::ReadOnly))
        return {};
    QStringList kinds;
    for (const QByteArray& line : record.readAll().split('\n')) {
        if (!line.isEmpty())
            kinds << QString::fromUtf8(line.left(line.indexOf('\t')));
    }
    return kinds;
}

pt::ptree emptyRoot()
{
    // A root holding one empty project element, the tree saveContent is given to fill.
    pt::ptree root;
    root.add_child("project", pt::ptree());
    return root;
}

pt::ptree projectFrom(const char* xml)
{
    std::istringstream stream(xml);
    pt::ptree root;
    // read_xml throws on malformed text, so only well-formed XML is passed in here; the "not XML"
    // case goes through a file instead.
    pt::read_xml(stream, root);
    return root;
}
} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void projectTitle_data();
    void projectTitle();
    void cannotBeMadeSmallerThanTheMinimum();
    void actions_data();
    void actions();
    void projectContentRoundTrip();
    void loadRejectsWhatIsNoProject_data();
    void loadRejectsWhatIsNoProject();
    void resetContentStartsAfresh();
    void firstConsoleReadyAddsOneQmrModule();
    void lastNamedProjectMissingOrBrokenAtStart_data();
    void lastNamedProjectMissingOrBrokenAtStart();
    void closingStoresTheGeometryAndStopsTheConsole();
    void closingSavesTheDefaultProjectWithoutAsking();
    void closingANamedModifiedProjectAsksFirst();

private:
    void createModule(tdi::UInt32 deviceId, tdi::UInt32 deviceType, void* settings = nullptr);

    // The manager is shared by all cases, so init and cleanup both remove its modules.
    std::shared_ptr<ModuleManager> manager;
    std::unique_ptr<MainWindow> window;
    std::vector<console::CreateDeviceRequest> requests;
    QMetaObject::Connection requestWatch;
};

void MainWindowTest::init()
{
    manager = ModuleManager::instance();
    manager->removeAllModules();
    // Stored settings, app data and both dialog files are cleared before the window is built, so
    // it starts with no stored geometry, project or answers.
    QSettings().clear();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    QFile::remove(dialogScript());
    QFile::remove(dialogScript() + QStringLiteral(".asked"));
    requests.clear();
    // The console's side of the creation requests: read while the request is being sent.
    requestWatch = connect(manager.get(), &ClientDevice::setProperty, this,
        [this](tdi::UInt16, tdi::UInt32 id, tdi::UInt32 size, void* value) {
            // The request is copied while the signal is being delivered; only a request of the
            // expected id and size is kept.
            if (id == console::ReqCreateDevice && size == sizeof(console::CreateDeviceRequest))
                requests.push_back(*static_cast<console::CreateDeviceRequest*>(value));
        });
    // The connection already exists, so every creation request from window construction onward is
    // captured.
    window = std::make_unique<MainWindow>();
    window->initialise();
}

void MainWindowTest::cleanup()
{
    // Disconnected first so the lambda holding this is gone before the window and modules are torn
    // down.
    disconnect(requestWatch);
    window.reset();
    manager->removeAllModules();
}

// The console reporting a device it made; settings is what the creation request carried.
void MainWindowTest::createModule(tdi::UInt32 deviceId, tdi::UInt32 deviceType, void* settings)
{
    console::DeviceCreatedMessage message;
    message.deviceId = deviceId;
    message.deviceType = deviceType;
    // Null for a fresh module; a loaded module gets back the pointer its creation request carried.
    message.param = settings;
    manager->onMessage(console::MsgDeviceCreated, sizeof(message), &message);
}

void MainWindowTest::projectTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("unnamed project") << QString() << QString("Varen Diagnostics");
    QTest::newRow("named project")
        << QString("site.vdp") << QString("site.vdp - Varen Diagnostics");
}

void MainWindowTest::projectTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    // A different title first, so the compare shows setProjectTitle replaced it.
    window->setWindowTitle(QStringLiteral("something else"));
    window->setProjectTitle(name);
    QCOMPARE(window->windowTitle(), title);
}

void MainWindowTest::cannotBeMadeSmallerThanTheMinimum()
{
    QCOMPARE(window->minimumSize(), QSize(960, 540));
    window->show();
    // Both dimensions are below the minimum, so both are clamped: 400×300 becomes 960×540.
    window->resize(400, 300);
    QCOMPARE(window->size(), QSize(960, 540));
    // Only the height is below the minimum: 1200 is kept and 500 becomes 540.
    window->resize(1200, 500);
    QCOMPARE(window->size(), QSize(1200, 540));
}

void MainWindowTest::actions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("checkable");
    // An empty key sequence, the expected shortcut of the actions that have none.
    const QKeySequence none;
    QTest::newRow("settings") << "actionSettings"
                              << "Settings"
                              << "Settings" << none << true;
    QTest::newRow("modules") << "actionAddModules"
                             << "Modules"
                             << "Add Modules" << none << true;
    QTest::newRow("help") << "actionHelp"
                          << "Help Manual..."
                          << "Help" << none << false;
    QTest::newRow("about") << "actionAbout"
                           << "About..."
                           << "About" << none << false;
    QTest::newRow("support") << "actionSupport"
                             << "Technical Support..."
                             << "Technical Support" << none << false;
    QTest::newRow("new") << "actionNewProject"
                         << "New Project"
                         << "New Project" << QKeySequence("Ctrl+N") << false;
    QTest::newRow("open") << "actionOpenProject"
                          << "Open Project"
                          << "Open Project" << QKeySequence("Ctrl+O") << false;
    QTest::newRow("save") << "actionSave"
                          << "Save"
                          << "Save Project" << QKeySequence("Ctrl+S") << false;
    QTest::newRow("save as") << "actionSaveAs"
                             << "Save As..."
                             << "Save Project As" << none << false;
}

void MainWindowTest::actions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, checkable);
    // A missing action gives null, which QVERIFY fails for that row.
    QAction* action = window->action(name.toLatin1().constData());
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->toolTip(), toolTip);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->isCheckable(), checkable);
    // Every action starts unchecked, including the checkable ones.
    QVERIFY(!action->isChecked());
    // Every action but the settings one, which has nothing to show yet, is in the menu bar.
    QCOMPARE(!action->associatedWidgets().isEmpty(), name != QLatin1String("actionSettings"));
}

void MainWindowTest::projectContentRoundTrip()
{
    createModule(7, ModuleDescriptor::K57QMRType);
    QCOMPARE(manager->modules().size(), std::size_t(1));
    const ModuleBasePtr module = manager->modules().front();
    module->settings()->updateSetting(QStringLiteral("motherboard_video2"), "Camera North");
    window->projectSettings()->setSoundEnabled(false);

    // Saved with one module with id 7, one changed slot setting and sound off.
    pt::ptree saved = emptyRoot();
    QVERIFY(window->saveContent(saved));
    QCOMPARE(saved.get<int>("project.modules.module.type"), 4);
    QCOMPARE(saved.get<int>("project.modules.module.id"), 7);
    QCOMPARE(saved.get<std::string>("project.modules.module.settings.slots.1"),
        std::string("Camera North"));
    QCOMPARE(saved.get<std::string>("project.project_settings.sound"), std::string("false"));
    // Modules first, then the project settings.
    QCOMPARE(saved.get_child("project").front().first, std::string("modules"));
    QCOMPARE(saved.get_child("project").back().first, std::string("project_settings"));

    // Sound switched on so the load must restore it to off from the tree.
    window->projectSettings()->setSoundEnabled(true);
    QVERIFY(window->loadContent(saved));
    // Right after the load there is no module: loading sends a creation request to the console
    // instead of making the module.
    QVERIFY(manager->modules().empty());
    QVERIFY(!window->projectSettings()->isSoundEnabled());
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(requests[0].requestedId, 7);
    QCOMPARE(requests[0].deviceType, tdi::UInt32(ModuleDescriptor::K57QMRType));
    // The request carries settings for the console to hand back in its creation message.
    QVERIFY(requests[0].param);

    // Answering as the console with that pointer rebuilds the module; ptree equality then compares
    // the whole second save, order included, with the first.
    createModule(7, ModuleDescriptor::K57QMRType, requests[0].param);
    QCOMPARE(manager->modules().size(), std::size_t(1));
    pt::ptree again = emptyRoot();
    QVERIFY(window->saveContent(again));
    QVERIFY(again == saved);
}

void MainWindowTest::loadRejectsWhatIsNoProject_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("keepsModules");
    // Only this row expects the earlier module to remain; in every other row the failed load still
    // leaves no modules.
    QTest::newRow("no project element") << "<other><modules/></other>" << true;
    QTest::newRow("no modules") << "<project><project_settings><sound>true</sound>"
                                   "</project_settings></project>"
                                << false;
    QTest::newRow("type is not a number")
        << "<project><modules><module><type>x</type><id>1</id></module></modules></project>"
        << false;
    QTest::newRow("id missing")
        << "<project><modules><module><type>4</type></module></modules></project>" << false;
}

void MainWindowTest::loadRejectsWhatIsNoProject()
{
    QFETCH(QString, xml);
    QFETCH(bool, keepsModules);
    // One module exists before each load, so the row shows whether a rejected load removed it.
    createModule(3, ModuleDescriptor::K68TLCType);
    QVERIFY(!window->loadContent(projectFrom(xml.toUtf8().constData())));
    QCOMPARE(manager->modules().size(), std::size_t(keepsModules ? 1 : 0));
}

void MainWindowTest::resetContentStartsAfresh()
{
    createModule(1, ModuleDescriptor::K57QMRType);
    createModule(2, ModuleDescriptor::K68TLCType);
    window->projectSettings()->setSoundEnabled(false);
    window->setProjectTitle(QStringLiteral("site.vdp"));
    // Expected afterwards: no modules, sound enabled again and the unnamed title.
    window->resetContent();
    QVERIFY(manager->modules().empty());
    QVERIFY(window->projectSettings()->isSoundEnabled());
    QCOMPARE(window->windowTitle(), QString("Varen Diagnostics"));
}

void MainWindowTest::firstConsoleReadyAddsOneQmrModule()
{
    // No projects object exists until the console is first ready.
    QVERIFY(!window->projects());
    emit manager->consoleReady();
    QVERIFY(window->projects());
    QVERIFY(window->projects()->isDefaultProject());
    QCOMPARE(requests.size(), std::size_t(1));
    // The default module is requested with requestedId -1, unlike the id 7 of a loaded module.
    QCOMPARE(requests[0].requestedId, -1);
    QCOMPARE(requests[0].deviceType, tdi::UInt32(ModuleDescriptor::K57QMRType));

    // Ready again with a module: nothing more; ready again with none: the default module again.
    createModule(1, ModuleDescriptor::K57QMRType);
    emit manager->consoleReady();
    // With a module present a further ready sends no request; once the modules are removed the
    // next ready sends a second one.
    QCOMPARE(requests.size(), std::size_t(1));
    manager->removeAllModules();
    emit manager->consoleReady();
    QCOMPARE(requests.size(), std::size_t(2));
}

void MainWindowTest::closingStoresTheGeometryAndStopsTheConsole()
{
    window->show();
    window->resize(1100, 620);
    QStringList emitted;
    connect(
        window.get(), &MainWindow::closeConsole, this, [&emitted] { emitted << "closeConsole"; });
    connect(window.get(), &MainWindow::closing, this, [&emitted] { emitted << "closing"; });
    // The console is reported finished first; the close must emit closeConsole before closing.
    window->consoleFinished();
    // The window logs this debug line when it closes, visible because main enables that category;
    // the test expects it.
    QTest::ignoreMessage(QtDebugMsg, "MainWindow() closing");
    QVERIFY(window->close());
    QCOMPARE(emitted, QStringList({ "closeConsole", "closing" }));

    // A new window reads the geometry the first stored on close, so its size is 1100×620.
    MainWindow restarted;
    restarted.initialise();
    QCOMPARE(restarted.size(), QSize(1100, 620));
}

void MainWindowTest::closingSavesTheDefaultProjectWithoutAsking()
{
    emit manager->consoleReady();
    createModule(1, ModuleDescriptor::K57QMRType);
    window->show();
    window->consoleFinished();
    QVERIFY(window->close());
    QVERIFY(QFile::exists(window->projects()->defaultProjectFile()));
    // The default project is written to its file and no dialog was asked anything.
    QCOMPARE(questionsAsked(), QStringList());
}

void MainWindowTest::closingANamedModifiedProjectAsksFirst()
{
    emit manager->consoleReady();
    createModule(1, ModuleDescriptor::K57QMRType);
    const QString named = scratch->filePath(QStringLiteral("site.vdp"));
    appendAnswer(QStringLiteral("save ") + named);
    // Save As takes the queued "save" answer, writes the file and puts its name into the title.
    window->projects()->onSaveAs();
    QVERIFY(QFile::exists(named));
    QCOMPARE(window->windowTitle(), QString("site.vdp - Varen Diagnostics"));
    window->show();
    window->consoleFinished();

    // Unchanged: closes without a question.
    QVERIFY(window->close());
    // Still only the "save" question: the unchanged named project closes without asking.
    QCOMPARE(questionsAsked(), QStringList({ "save" }));

    window->show();
    // A second module makes the project modified, so the next close asks a project question.
    createModule(2, ModuleDescriptor::K68TLCType);
    appendAnswer(QStringLiteral("project cancel"));
    // "cancel" refuses the close and the window stays visible.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QCOMPARE(questionsAsked(), QStringList({ "save", "project" }));

    appendAnswer(QStringLiteral("project save"));
    // "save" lets the close go ahead and writes both modules to the named file.
    QVERIFY(window->close());
    pt::ptree written;
    pt::read_xml(named.toStdString(), written);
    QCOMPARE(written.get_child("project.modules").size(), std::size_t(2));
}

// The project the last run had open is gone or unreadable when the program starts: a broken
// file is reported with its name and left as it is, a missing one is not an error, and either
// way the default project opens with the default module.
void MainWindowTest::lastNamedProjectMissingOrBrokenAtStart_data()
{
    // QByteArray() is null, unlike an empty non-null array, and the missing row relies on that to
    // write no file.
    QTest::addColumn<QByteArray>("bytes"); // null: the file is gone
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("missing") << QByteArray() << QStringList();
    QTest::newRow("not XML") << QByteArray("not a project") << QStringList { "error" };
    // Well-formed XML, but its type is "K57" rather than a number.
    QTest::newRow("no module entries")
        << QByteArray("<?xml version=\"1.0\"?>\n<project><modules><module><type>K57</type>"
                      "<id>0</id></module></modules></project>\n")
        << QStringList { "error" };
}

void MainWindowTest::lastNamedProjectMissingOrBrokenAtStart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, asked);
    const QString named = scratch->filePath(QStringLiteral("last-site.vdp"));
    QFile::remove(named);
    if (!bytes.isNull()) {
        QFile file(named);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Both the current file and the recent list point at the test file, so the first ready tries
    // to open it.
    QSettings().setValue(QStringLiteral("project/current_file"), named);
    QSettings().setValue(QStringLiteral("project/recent_files"), QStringList { named });
    // No scripted answer: a message box has only the one button, and the process-wide script
    // counts the answers taken, which the later cases rely on.
    emit manager->consoleReady();

    QCOMPARE(questionsAsked(), asked);
    if (!asked.isEmpty()) {
        QFile record(dialogScript() + QStringLiteral(".asked"));
        QVERIFY(record.open(QIODevice::ReadOnly));
        // The record line for the question must contain the file's path.
        QVERIFY2(record.readAll().contains(named.toUtf8()), "the message names the file");
        QFile kept(named);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The broken file is left with exactly the bytes written above.
        QCOMPARE(kept.readAll(), bytes);
    }
    QVERIFY(window->projects()->isDefaultProject());
    QCOMPARE(window->windowTitle(), QString("Varen Diagnostics"));
    // In every row exactly one request is sent, for the default K57QMR module.
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(requests[0].deviceType, tdi::UInt32(ModuleDescriptor::K57QMRType));
}

int main(int argc, char** argv)
{
    QTemporaryDir dialogs;
    // Set before dialogScript() is called below, since that function dereferences scratch.
    scratch = &dialogs;
    qputenv("VAREN_DIALOG_SCRIPT", QFile::encodeName(dialogScript()));
    // The web view of the main window: as root the engine's sandbox cannot run, and the engine
    // shares its contexts with the widgets.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt reads this attribute only when set before the application object is created, so it is set
    // before runOffscreen.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Turns on the debug category whose closing message closingStoresTheGeometryAndStopsTheConsole
    // expects.
    QLoggingCategory::setFilterRules(QStringLiteral("varen.app.debug=true"));
    return runOffscreen<MainWindowTest>(argc, argv);
}

#include "tst_mainwindow.moc"
