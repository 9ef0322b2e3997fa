/*
 * Builds and runs the main window. The actions are created with object names, which
 * connectSlotsByName uses to wire them to the on_action..._triggered slots, and then placed in the
 * menus; the central widget's bridge gets the window as its host. The project manager is created
 * the first time the module manager reports the console ready, and the window is its save object,
 * writing and reading the modules and project settings under a "project" child of the property
 * tree. A simulator child process can be started for each scenario, and the port it reports is
 * passed to the selected module once that module's port list holds it. Closing asks the project
 * manager to save, then emits closeConsole and closing, then runs the event loop until the console
 * thread reports finished or five seconds pass.
 */
#include "app/mainwindow.h"

#include "app/addmoduledialog.h"
#include "app/logging.h"
#include "app/mainview.h"
#include "app/mainwidget.h"
#include "app/simulatedunitprocess.h"
#include "modules/modulemanager.h"
#include "pagehost/modulewidget.h"
#include "projects/appprojects.h"
#include "projects/iprojectdialogs.h"
#include "projects/projectsettings.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <boost/property_tree/ptree.hpp>

namespace {
// This is the QSettings group that holds the saved geometry and the window state.
const char* const SettingsGroup = "mainwindow";
const char* const HelpManual = VAREN_MANUAL_FILE;
// Where a package puts the manual; a program run from its build tree finds it beside itself.
const char* const InstalledHelpFolder = VAREN_INSTALLED_HELP_DIR;
// This version tag goes to both saveState and restoreState; restoreState rejects a stored state
// whose version differs, so that state is not restored.
constexpr int StateVersion = 0;
// The console thread only has to leave its event loop; if it cannot, the entry function waits
// for it once more and then exits regardless, so the window never hangs on it.
constexpr int ConsoleFinishBoundMs = 5000;
// This is how often the wait in waitForConsoleThread wakes to check its deadline, so the wait ends
// at most about this long after the bound.
constexpr int ConsoleFinishPollMs = 100;

// Set by consoleFinished, read by the closing sequence; both run on the GUI thread.
bool consoleHasFinished = false;

// The pages learn a selection made here, not by them, with the port list.
void pointModuleAt(const ModuleBasePtr& module, const QString& portName)
{
    module->onSetSerialPort(portName);
    // The module's own lists are passed back unchanged; only the update that this call triggers
    // matters.
    module->updatePorts(module->ports(), module->portKinds());
}

std::shared_ptr<MainWindow>& mainWindowStorage()
{
    // A function-local static is created on first use and destroyed after main returns, unless the
    // entry function clears it first.
    static std::shared_ptr<MainWindow> window;
    return window;
}
} // namespace

// This returns a copy of the shared pointer, so a caller that keeps the copy also keeps the window
// alive after setMainWindowPtr(nullptr).
std::shared_ptr<MainWindow> mainWindowPtr()
{
    return mainWindowStorage();
}

void setMainWindowPtr(std::shared_ptr<MainWindow> window)
{
    mainWindowStorage() = std::move(window);
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
}

MainWindow::~MainWindow()
{
    // The dialog would otherwise be destroyed by the QWidget base, when this part of the window
    // is already gone, and its destroyed signal would reach onAddModuleDialogDestroyed.
    delete addModuleDialog.data();
}

void MainWindow::initialise()
{
    // The settings come first because saveContent, loadContent and resetContent dereference them,
    // and the console-ready handler connected below may load a project.
    settings = std::make_shared<ProjectSettings>();
    setupUi();
    // This runs after setupUi, so the restored geometry is not overwritten by the 1024 by 768
    // resize done there.
    restoreWindow();
    // A restored geometry smaller than 960 by 540 is enlarged to this minimum.
    setMinimumSize(MinimumWidth, MinimumHeight);
    connect(ModuleManager::instance().get(), &ModuleManager::consoleReady, this,
        &MainWindow::onConsoleReady);
    // Queued: the project finishes loading before the user is asked to read anything.
    connect(ModuleManager::instance().get(), &ModuleManager::unknownModuleTypes, this,
        &MainWindow::onUnknownModuleTypes, Qt::QueuedConnection);
}

void MainWindow::onUnknownModuleTypes(const QStringList& types)
{
    QMessageBox box(QMessageBox::Warning, tr("Unknown Modules"),
        tr("The project holds modules of types this installation does not know: %1.\n"
           "They are not shown, and they stay in the project file unchanged.")
            .arg(types.join(QStringLiteral(", "))),
        QMessageBox::Ok, this);
    // Plain text, so a module type name that contains markup characters is shown as written.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Form -----------------------------------------------------------------------------------------

void MainWindow::setupUi()
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(1024, 768);
    setWindowIcon(QIcon(QStringLiteral(":/icons/VarenLogoK57.png.ico")));
    createActions();
    centralView = new MainWidget(this);
    setCentralWidget(centralView);
    connectModuleView();
    createMenus();
    setWindowTitle(QStringLiteral("MainWindow"));
    // This connects each child whose object name matches an on_<name>_<signal> slot, so the
    // actions must already have their names; renaming an action detaches its handler.
    QMetaObject::connectSlotsByName(this);
}

void MainWindow::createActions()
{
    createAction("actionSettings", tr("Settings"), tr("Settings"))->setCheckable(true);
    // The action is checkable so the menu entry shows whether the dialog is open; eventFilter and
    // onAddModuleDialogDestroyed uncheck it.
    createAction("actionAddModules", tr("Modules"), tr("Add Modules"))->setCheckable(true);
    createAction("actionHelp", tr("Help Manual..."), tr("Help"));
    createAction("actionAbout", tr("About..."), tr("About"));
    createAction("actionSupport", tr("Technical Support..."), tr("Technical Support"));
    // It stays disabled until the simulator reports ready, and it is disabled again on a failure
    // or a disconnect.
    createAction("actionDisconnectSimulatedUnit", tr("Disconnect the Simulated Unit"),
        tr("Stop the simulated unit and release its port"))
        ->setEnabled(false);
    createAction(
        "actionNewProject", tr("New Project"), tr("New Project"), QKeySequence(tr("Ctrl+N")));
    createAction(
        "actionOpenProject", tr("Open Project"), tr("Open Project"), QKeySequence(tr("Ctrl+O")));
    createAction("actionSave", tr("Save"), tr("Save Project"), QKeySequence(tr("Ctrl+S")));
    createAction("actionSaveAs", tr("Save As..."), tr("Save Project As"));
    createAction(
        "actionOpenRecording", tr("Open Recording…"), tr("Replay a recorded session of a unit"));
    // Exit goes through close(), so it gets the same save prompt and console wait in closeEvent as
    // the window's close button.
    QAction* exit = createAction("actionExit", tr("Exit"), tr("Exit"), QKeySequence::Quit);
    connect(exit, &QAction::triggered, this, &QWidget::close);
}

QAction* MainWindow::createAction(const char* objectName, const QString& text,
    const QString& toolTip, const QKeySequence& shortcut)
{
    // The action is parented to the window, so action() finds it as a direct child and it is
    // deleted with the window.
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(objectName));
    action->setToolTip(toolTip);
    // The default empty key sequence leaves the action without a shortcut.
    action->setShortcut(shortcut);
    return action;
}

QAction* MainWindow::action(const char* objectName) const
{
    // This returns null for an unknown name; the callers dereference the result directly, so each
    // name must match one given in createActions.
    return findChild<QAction*>(QLatin1String(objectName), Qt::FindDirectChildrenOnly);
}

void MainWindow::createMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addActions({ action("actionNewProject"), action("actionOpenProject"),
        action("actionSave"), action("actionSaveAs") });
    file->addSeparator();
    file->addAction(action("actionOpenRecording"));
    file->addSeparator();
    file->addAction(action("actionExit"));
    menuBar()->addMenu(tr("&Modules"))->addAction(action("actionAddModules"));
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(action("actionHelp"));
    help->addSeparator();
    // Building this submenu also creates the simulator process object and connects it.
    help->addMenu(createSimulatedUnitMenu());
    help->addAction(action("actionDisconnectSimulatedUnit"));
    help->addSeparator();
    help->addActions({ action("actionSupport"), action("actionAbout") });
}

// One entry per scenario of the simulator beside the program, for demonstrations and training
// without a unit on the desk.
QMenu* MainWindow::createSimulatedUnitMenu()
{
    // The window owns the process object; its stop runs on closing, so the simulator's port link
    // is removed during closeEvent.
    simulatedUnit = new SimulatedUnitProcess(this);
    connect(simulatedUnit, &SimulatedUnitProcess::ready, this, &MainWindow::onSimulatedUnitReady);
    connect(simulatedUnit, &SimulatedUnitProcess::failed, this, &MainWindow::onSimulatedUnitFailed);
    connect(this, &MainWindow::closing, simulatedUnit, &SimulatedUnitProcess::stop);

    auto* menu = new QMenu(tr("Connect to a Simulated Unit"), this);
    menu->setObjectName(QStringLiteral("menuSimulatedUnit"));
    menu->setToolTipsVisible(true);
    const auto scenarios = SimulatedUnitProcess::scenarios();
    for (int index = 0; index < scenarios.size(); ++index) {
        const auto& scenario = scenarios[index];
        QAction* entry = menu->addAction(SimulatedUnitProcess::boardTitle(scenario.board)
            + QStringLiteral(": ") + QFileInfo(scenario.path).completeBaseName());
        entry->setToolTip(scenario.description);
        // The lambda captures the index, not the scenario; connectSimulatedUnit reads the folder
        // again and ignores an index outside the newly read list.
        connect(entry, &QAction::triggered, this, [this, index] { connectSimulatedUnit(index); });
    }
    // The submenu is disabled when no scenario names a board or when no simulator executable is
    // found.
    menu->setEnabled(!scenarios.isEmpty() && !SimulatedUnitProcess::program().isEmpty());
    return menu;
}

void MainWindow::connectSimulatedUnit(int scenarioIndex)
{
    const auto scenarios = SimulatedUnitProcess::scenarios();
    if (scenarioIndex < 0 || scenarioIndex >= scenarios.size())
        return;
    // The simulator serving now goes first, so its port number is free again.
    disconnect(simulatedPortWait);
    simulatedUnit->stop();
    // freeComNumber picks the lowest COM number that the manager does not list; with COM1 and COM2
    // present, the simulator gets 3.
    const QStringList present = ModuleManager::instance()->ports();
    simulatedUnit->start(scenarios[scenarioIndex], SimulatedUnitProcess::freeComNumber(present));
}

void MainWindow::onSimulatedUnitReady(const QString& portName)
{
    action("actionDisconnectSimulatedUnit")->setEnabled(true);
    const ModuleBasePtr module = ModuleManager::instance()->selectedModule();
    // With no module selected, the simulator still runs and can be disconnected, but nothing is
    // pointed at it.
    if (!module) {
        qCDebug(lcApp, "MainWindow: no module to point at the simulated unit on %s",
            qPrintable(portName));
        return;
    }
    // The module switches to a port of its list, so that the header shows the choice: the new
    // link is listed once the port scan it triggers has come back.
    if (module->ports().contains(portName)) {
        pointModuleAt(module, portName);
        return;
    }
    // The module is held weakly so the deferred call below does not keep a removed module alive;
    // the call checks that the module still exists.
    const std::weak_ptr<ModuleBase> weakModule = module;
    simulatedPortWait = connect(module.get(), &ModuleBase::portsUpdated, this,
        [this, weakModule, portName](const QStringList& ports) {
            if (!ports.contains(portName))
                return;
            // The wait is one-shot: the first listing that contains the port ends it.
            disconnect(simulatedPortWait);
            // Not from inside the module's own port update.
            QTimer::singleShot(0, this, [this, weakModule, portName] {
                const ModuleBasePtr listed = weakModule.lock();
                // The switch is skipped if the simulator was stopped or restarted on another port
                // in the meantime.
                if (listed && simulatedUnit->portName() == portName)
                    pointModuleAt(listed, portName);
            });
        });
}

void MainWindow::onSimulatedUnitFailed(const QString& reason)
{
    action("actionDisconnectSimulatedUnit")->setEnabled(false);
    QMessageBox box(QMessageBox::Warning, tr("Simulated Unit"),
        tr("The simulated unit is not running.") + QLatin1Char('\n') + reason, QMessageBox::Ok,
        this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainWindow::on_actionDisconnectSimulatedUnit_triggered(bool)
{
    disconnect(simulatedPortWait);
    simulatedUnit->stop();
    action("actionDisconnectSimulatedUnit")->setEnabled(false);
}

// The replay belongs to the module's view (its bridge), which outlives screen changes; the page
// shown enters replay when the bridge announces the opened recording.
void MainWindow::on_actionOpenRecording_triggered(bool)
{
    HtmlComms* bridge = centralView->view()->moduleWidget()->bridge();
    const QString path = bridge->open_file_dialog(tr("Open Recording"),
        tr("Recordings (*.vdrec);;All files (*)"), QString(), QStringLiteral("recordings"));
    // The path is empty when the dialog is cancelled.
    if (path.isEmpty())
        return;
    QString error;
    // openRecording fills in error when it fails, and the message is shown through the bridge's
    // alert dialog.
    if (!bridge->openRecording(path, error))
        bridge->alert_dialog(QStringLiteral("ERROR"), error);
}

void MainWindow::connectModuleView()
{
    ModuleWidget* moduleWidget = centralView->view()->moduleWidget();
    // This lets the page bridge reach dialogParent, projectManager and the other IPageHost calls
    // on this window.
    moduleWidget->bridge()->setHost(this);
    // The module widget's onExit therefore runs inside closeEvent, before the wait for the console
    // thread.
    connect(this, &MainWindow::closing, moduleWidget, &ModuleWidget::onExit);
}

void MainWindow::restoreWindow()
{
    QSettings store;
    store.beginGroup(QLatin1String(SettingsGroup));
    const QVariant geometry = store.value(QStringLiteral("geometry"));
    // When no key is stored, the size set in setupUi stays.
    if (geometry.isValid())
        restoreGeometry(geometry.toByteArray());
    const QVariant state = store.value(QStringLiteral("windowState"));
    if (state.isValid())
        restoreState(state.toByteArray(), StateVersion);
}

void MainWindow::storeWindow()
{
    QSettings store;
    store.beginGroup(QLatin1String(SettingsGroup));
    store.setValue(QStringLiteral("geometry"), saveGeometry());
    // This is called only from closeEvent after the save prompt allows the close, so a cancelled
    // close stores nothing.
    store.setValue(QStringLiteral("windowState"), saveState(StateVersion));
}

// Projects and modules ---------------------------------------------------------------------------

void MainWindow::onConsoleReady()
{
    // Later ready signals only refill an empty module list; the project manager is created once.
    if (appProjects) {
        if (ModuleManager::instance()->modules().empty())
            addDefaultModules();
        return;
    }
    createProjects();
    // When no project is loaded, the default modules are added so the window does not start empty.
    if (!appProjects->loadCurrentProject())
        addDefaultModules();
}

void MainWindow::createProjects()
{
    appProjects = std::make_shared<AppProjects>(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), createProjectDialogs());
    connect(action("actionNewProject"), &QAction::triggered, appProjects.get(),
        &AppProjects::onNewProject);
    connect(action("actionOpenProject"), &QAction::triggered, appProjects.get(),
        &AppProjects::onOpenProject);
    connect(action("actionSave"), &QAction::triggered, appProjects.get(), &AppProjects::onSave);
    connect(action("actionSaveAs"), &QAction::triggered, appProjects.get(), &AppProjects::onSaveAs);
    connect(appProjects.get(), &AppProjects::newProject, this, &MainWindow::addDefaultModules);
    // The manager's reset removes the old modules and has the console release their devices and
    // ports; it holds the new project's creation requests back until the console is ready again.
    connect(appProjects.get(), &AppProjects::projectReset, ModuleManager::instance().get(),
        &ModuleManager::resetForNewProject);
    // This makes the window the object whose saveContent, loadContent and resetContent the project
    // manager calls.
    appProjects->setSaveObject(this);
}

void MainWindow::addDefaultModules()
{
    const auto manager = ModuleManager::instance();
    const auto descriptors = manager->descriptors();
    for (const auto& descriptor : descriptors) {
        // Only descriptors of the K57QMR type are added; if there are several such descriptors,
        // each one gets a module.
        if (descriptor->deviceType == ModuleDescriptor::K57QMRType)
            manager->AddModule(descriptor);
    }
}

bool MainWindow::saveContent(boost::property_tree::ptree& root)
{
    try {
        // get_child throws when root has no "project" child, and the catch turns that into false,
        // so the caller must create the child first.
        auto& project = root.get_child("project");
        // The && short-circuits, so the settings are not written when the modules fail to save.
        return ModuleManager::instance()->saveModules(project) && settings->write(project);
    } catch (const std::exception& error) {
        qCDebug(lcApp, "MainWindow: the project could not be written: %s", error.what());
        return false;
    }
}

bool MainWindow::loadContent(const boost::property_tree::ptree& root)
{
    // A tree without a "project" child fails without touching the current modules.
    const auto project = root.get_child_optional("project");
    if (!project)
        return false;
    try {
        const auto manager = ModuleManager::instance();
        // The current modules are cleared first, so the loaded project replaces them rather than
        // adding to them.
        manager->removeAllModules();
        const bool modulesLoaded = manager->loadModules(*project);
        // The settings are read even when the modules failed to load; the result is true only when
        // both succeed.
        const bool settingsLoaded = settings->read(*project);
        return modulesLoaded && settingsLoaded;
    } catch (const std::exception& error) {
        qCDebug(lcApp, "MainWindow: the project could not be read: %s", error.what());
        return false;
    }
}

void MainWindow::resetContent()
{
    settings->reset();
    ModuleManager::instance()->removeAllModules();
    setProjectTitle(QString());
}

void MainWindow::setProjectTitle(const QString& name)
{
    const QString application = QCoreApplication::applicationName();
    // For example, the name "Site A" gives the title "Site A - Varen Diagnostics", and an empty
    // name gives the bare application name.
    setWindowTitle(name.isEmpty() ? application : name + QStringLiteral(" - ") + application);
}

// Actions ----------------------------------------------------------------------------------------

void MainWindow::on_actionAddModules_triggered(bool triggered)
{
    // Unchecking the action does nothing here; the dialog is hidden only by closing it, and
    // eventFilter reports that back to the action.
    if (!triggered)
        return;
    // The QPointer becomes null when the dialog is deleted, so a new dialog is built only then;
    // otherwise the existing dialog is shown again.
    if (!addModuleDialog) {
        addModuleDialog = new AddModuleDialog(this);
        connect(
            addModuleDialog, &QObject::destroyed, this, &MainWindow::onAddModuleDialogDestroyed);
        connect(addModuleDialog, &AddModuleDialog::addModule, ModuleManager::instance().get(),
            &ModuleManager::AddModule);
        addModuleDialog->installEventFilter(this);
    }
    addModuleDialog->show();
    addModuleDialog->raise();
    addModuleDialog->activateWindow();
}

void MainWindow::onAddModuleDialogDestroyed()
{
    addModuleDialog = nullptr;
    uncheckAddModules();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The action stays checked while the dialog is visible; once it is closed, one click must
    // open it again rather than only uncheck the action.
    if (watched == addModuleDialog && event->type() == QEvent::Hide)
        uncheckAddModules();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::uncheckAddModules()
{
    QAction* modules = action("actionAddModules");
    // The signals are blocked so that this unchecking in code notifies no connected slot.
    const QSignalBlocker blocker(modules);
    modules->setChecked(false);
}

void MainWindow::on_actionHelp_triggered(bool)
{
    // The folder beside the executable is tried before the installed help folder, so a manual in
    // the build tree is found first.
    const QStringList folders = { QCoreApplication::applicationDirPath() + QStringLiteral("/help"),
        QString::fromUtf8(InstalledHelpFolder) };
    for (const QString& folder : folders) {
        const QFileInfo manual(folder + QLatin1Char('/') + QLatin1String(HelpManual));
        if (manual.exists() && manual.isFile()) {
            // The manual opens in the desktop's default viewer; when neither folder holds it, the
            // action does nothing.
            QDesktopServices::openUrl(QUrl::fromUserInput(manual.filePath()));
            return;
        }
    }
}

void MainWindow::on_actionSupport_triggered(bool)
{
    QMessageBox::information(this, tr("Technical Support"),
        tr("For technical support please contact %1 and quote the version of %2 (%3) and the "
           "model number of the unit.")
            .arg(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                QCoreApplication::applicationVersion()));
}

void MainWindow::on_actionAbout_triggered(bool)
{
    // The names are HTML-escaped because the about box shows rich text.
    QMessageBox::about(this, tr("About %1").arg(QCoreApplication::applicationName()),
        tr("<h3>%1</h3><p>Version %2</p><p>Diagnostics and configuration of K57 and K68 "
           "fibre-optic multiplexer units.</p>")
            .arg(QCoreApplication::applicationName().toHtmlEscaped(),
                QCoreApplication::applicationVersion().toHtmlEscaped()));
}

// Closing ----------------------------------------------------------------------------------------

void MainWindow::closeApplication()
{
    // A close requested by the pages takes the same path as the Exit action, through the save
    // prompt in closeEvent.
    close();
}

void MainWindow::consoleFinished()
{
    // The flag is never reset to false, so a later close after the thread has finished returns
    // from the wait at once.
    consoleHasFinished = true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A declined or failed save prompt cancels the close and nothing below runs, so the console
    // keeps running.
    if (appProjects && !appProjects->saveBeforeClose()) {
        event->ignore();
        return;
    }
    qCDebug(lcApp, "MainWindow() closing");
    storeWindow();
    // The order matters: closeConsole makes the console thread quit, closing stops the simulator
    // and the module widget, and then the wait gives the thread's finished signal time to arrive.
    emit closeConsole();
    emit closing();
    waitForConsoleThread();
    event->accept();
}

void MainWindow::waitForConsoleThread()
{
    // The timer wakes the wait now and then, so the bound is checked even when no event comes.
    QTimer wake;
    wake.start(ConsoleFinishPollMs);
    const QDeadlineTimer deadline(ConsoleFinishBoundMs);
    while (!consoleHasFinished && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (!consoleHasFinished)
        qCDebug(lcApp, "MainWindow: the console thread has not finished; closing regardless");
}
