/*
 * Tracks the current project file, the start directory and the recent list, and loads or saves the
 * content through the installed IAppSaveObject as a property tree under "project". Loading runs
 * loadProject, then loadProjectFile, then replaceContent, which keeps the old content to restore
 * if the new one fails. Saving runs save, then writeProject; saveUnderNewName switches the current
 * file only after the write succeeded. Change detection compares a serialise-and-parse round trip
 * of the live content with the file's tree. Each change of the current file is followed by
 * updateTitle and updateRecentList.
 */
#include "projects/appprojects.h"

#include "projects/iappsaveobject.h"
#include "projects/logging.h"
#include "projects/projectdialogs.h"
#include "projects/projectfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <boost/property_tree/ptree.hpp>

#include <exception>

namespace pt = boost::property_tree;

namespace {

// Example: the current file plus six existing recent files keeps the current one and the first
// four others.
constexpr int MaxRecentFiles = 5;
const char* const SettingsGroup = "project";
const char* const CurrentFileKey = "current_file";
const char* const DirectoryKey = "directory";
const char* const RecentFilesKey = "recent_files";

QString dataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool isExistingFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

QString absolutePath(const QString& path)
{
    // An empty path is passed through unchanged rather than resolved.
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

QString fileFilter()
{
    return AppProjects::tr("Varen Diagnostics Project Files (*.vdp)");
}

} // namespace

AppProjects::AppProjects(const QString& defaultDirectory, QObject* parent)
    : AppProjects(defaultDirectory, std::make_unique<ProjectDialogs>(), parent)
{
}

AppProjects::AppProjects(
    const QString& defaultDirectory, std::unique_ptr<IProjectDialogs> dialogs, QObject* parent)
    : QObject(parent)
    , directory(defaultDirectory)
    , defaultDirectory(defaultDirectory)
    , defaultProject(dataLocation() + "/default.vdp")
    , dialogs(std::move(dialogs))
{
    Q_ASSERT(this->dialogs);
    // The folder must exist before the default project can be written into it.
    QDir().mkpath(dataLocation());
    readSettings();
    // With no remembered file (a first run or cleared settings), the default project becomes
    // current.
    if (currentFile.isEmpty())
        currentFile = defaultProject;
    // Drops remembered entries whose files have gone since the last run.
    updateRecentList();
}

AppProjects::~AppProjects()
{
    // The settings are written only here, when the object is destroyed.
    writeSettings();
}

void AppProjects::setSaveObject(IAppSaveObject* object)
{
    saveObject = object;
}

void AppProjects::readSettings()
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    currentFile = settings.value(CurrentFileKey).toString();
    // Without a stored directory, the default directory is used.
    directory = settings.value(DirectoryKey, defaultDirectory).toString();
    recentFiles = settings.value(RecentFilesKey).toStringList();
}

void AppProjects::writeSettings() const
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    settings.setValue(CurrentFileKey, currentFile);
    settings.setValue(DirectoryKey, directory);
    settings.setValue(RecentFilesKey, recentFiles);
}

bool AppProjects::loadCurrentProject()
{
    if (loadProjectFile(currentFile))
        return true;
    // The last run's project cannot be opened: the program starts with the default project, as
    // for a missing file, so that its new content is never saved over the file that failed.
    if (currentFile != defaultProject) {
        currentFile = defaultProject;
        updateTitle();
        updateRecentList();
    }
    return false;
}

bool AppProjects::isDefaultProject() const
{
    return currentFile == defaultProject;
}

QString AppProjects::startDirectory() const
{
    // The application's data folder holds the default project, which is never opened or saved
    // through a dialog; a remembered directory inside it gives way to the default directory.
    return directory.contains(dataLocation()) ? defaultDirectory : directory;
}

QString AppProjects::chooseSaveFileName()
{
    const QString start = startDirectory();
    // The start directory is created so that the dialog can open in it even on first use.
    QDir().mkpath(start);
    return dialogs->chooseSaveFileName(tr("Save Project File"), start, fileFilter());
}

IProjectDialogs::SaveChoice AppProjects::askToSave(const QString& path)
{
    // An empty or default path is unnamed, so the question names no file; for /x/a.vdp it asks
    // about "a.vdp".
    const QString question = path.isEmpty() || path == defaultProject
        ? tr("Do you want to save your changes?")
        : tr("Do you want to save your changes to \"%1\"?").arg(QFileInfo(path).fileName());
    return dialogs->askSaveChanges(
        tr("Save Project"), tr("The project has been modified."), question);
}

bool AppProjects::isModified(const QString& path)
{
    if (path.isEmpty())
        return false;
    // A path with no file counts as modified, so the default project is written at the first close
    // even when its content is untouched.
    if (!QFileInfo::exists(path))
        return true;
    pt::ptree content;
    // Content that cannot be collected is reported as unchanged, so no save is attempted from it.
    if (!collectContent(content))
        return false;
    pt::ptree current;
    pt::ptree saved;
    // The content passes through the writer and reader that made the file, so that only the
    // data can differ, never the layout.
    if (!ProjectFile::parse(ProjectFile::serialise(content), current)
        || !ProjectFile::read(path, saved))
        return true;
    // If either tree cannot be produced, the project counts as changed and the user gets the
    // chance to save it.
    const auto currentProject = current.get_child_optional("project");
    const auto savedProject = saved.get_child_optional("project");
    // The project is unchanged only when both trees hold a "project" node and those nodes compare
    // equal with all their children.
    return !(currentProject && savedProject && *currentProject == *savedProject);
}

bool AppProjects::saveIfModified(bool prompt)
{
    return isModified(currentFile) ? save(currentFile, prompt) : true;
}

bool AppProjects::saveBeforeClose()
{
    writeFailed = false;
    // The default project is saved without a question; a named one asks first.
    if (saveIfModified(!isDefaultProject()))
        return true;
    // A data folder that turned read-only or a full disk must not keep the user from closing.
    return writeFailed
        && dialogs->confirmCloseWithoutSaving(tr("Save Failed"),
            tr("The project could not be saved. Close without saving it?\n"
               "The project file is left as it was."));
}

bool AppProjects::save(const QString& path, bool prompt)
{
    // When the target file is not there yet, the start directory is created.
    if (!QFileInfo::exists(path))
        QDir().mkpath(startDirectory());
    if (prompt) {
        switch (askToSave(path)) {
        case IProjectDialogs::SaveChoice::Discard:
            return true;
        case IProjectDialogs::SaveChoice::Cancel:
            return false;
        case IProjectDialogs::SaveChoice::Save:
            break;
        }
        // Agreeing to save the unnamed default project leads to the save dialog instead; an empty
        // choice there returns false and so counts as a cancel.
        if (path == defaultProject)
            return saveUnderNewName(chooseSaveFileName());
    }
    return writeProject(path);
}

bool AppProjects::saveUnderNewName(const QString& path)
{
    // An empty name means the save dialog was cancelled.
    if (path.isEmpty())
        return false;
    // The project takes the new name only once it is there, so a failed write never leaves
    // the project pointing at a file that does not hold it.
    if (!save(path, false))
        return false;
    currentFile = path;
    updateRecentList();
    updateTitle();
    return true;
}

bool AppProjects::writeProject(const QString& target)
{
    // Without installed content nothing is written, and writeFailed stays unset.
    if (!saveObject)
        return false;
    pt::ptree tree;
    // This default reason stays when collecting fails; otherwise ProjectFile::write may set its
    // own.
    QString reason = tr("The project's content could not be collected.");
    if (collectContent(tree) && ProjectFile::write(target, tree, &reason))
        return true;
    qCWarning(lcProjects, "AppProjects: saving %s failed: %s", qUtf8Printable(target),
        qUtf8Printable(reason));
    // This lets saveBeforeClose tell a failed write from a cancel.
    writeFailed = true;
    dialogs->showError(tr("Save Failed"),
        tr("There was an error saving the project file:\n%1\n%2").arg(target, reason));
    return false;
}

bool AppProjects::collectContent(pt::ptree& tree)
{
    if (!saveObject)
        return false;
    // The tree is cleared and given an empty "project" node before the content object fills it.
    tree = pt::ptree();
    tree.put_child("project", pt::ptree());
    // An exception from the content object becomes a failed collection instead of leaving this
    // method.
    try {
        return saveObject->saveContent(tree);
    } catch (const std::exception& error) {
        qCWarning(lcProjects, "AppProjects: the project content failed to save: %s", error.what());
        return false;
    }
}

void AppProjects::onSave()
{
    // Saving the unnamed project goes through the save dialog.
    if (isDefaultProject())
        saveUnderNewName(chooseSaveFileName());
    else
        save(currentFile, false);
}

void AppProjects::onSaveAs()
{
    saveUnderNewName(chooseSaveFileName());
}

void AppProjects::onNewProject()
{
    startNewProject(true);
}

void AppProjects::startNewProject()
{
    startNewProject(true);
}

void AppProjects::startNewProject(bool saveProjectInUse)
{
    if (!saveObject)
        return;
    // A cancelled save question leaves everything as it was.
    if (saveProjectInUse && isModified(currentFile) && !save(currentFile, true))
        return;
    // The signals follow a fixed order: projectReset comes before resetContent so the old modules
    // let go first, and newProject comes last, after the title is cleared.
    currentFile = defaultProject;
    emit projectReset();
    saveObject->resetContent();
    updateTitle();
    emit newProject();
}

void AppProjects::onOpenProject()
{
    const QString path
        = dialogs->chooseOpenFileName(tr("Open Project File"), startDirectory(), fileFilter());
    if (!path.isEmpty())
        loadProject(path, true);
}

void AppProjects::onLoadProject(const QString& filename)
{
    loadProject(filename, true);
}

void AppProjects::loadProject(const QString& path, bool prompt)
{
    if (!saveObject)
        return;
    // The file is checked before the save question, so a missing path is reported without asking.
    if (isExistingFile(path)) {
        if (prompt && isModified(currentFile) && !save(currentFile, true))
            return;
        // The question may have taken a while; the file can be gone by now.
        if (isExistingFile(path))
            loadProjectFile(path);
        else
            reportMissing(path);
    } else if (path != defaultProject) {
        reportMissing(path);
    }
}

bool AppProjects::loadProjectFile(const QString& path)
{
    if (!saveObject)
        return false;
    // An empty or missing path falls back to the default project without touching the content.
    if (path.isEmpty() || !isExistingFile(path)) {
        currentFile = defaultProject;
        updateTitle();
        updateRecentList();
        return false;
    }
    pt::ptree tree;
    QString reason;
    if (!ProjectFile::read(path, tree, &reason)) {
        qCWarning(lcProjects, "AppProjects: reading %s failed: %s", qUtf8Printable(path),
            qUtf8Printable(reason));
        failLoad(path, reason);
        return false;
    }
    // On failure, replaceContent has already restored the previous content where it could.
    if (!replaceContent(tree)) {
        // A project whose every module was removed is no broken file: it is not reported.
        failLoad(path,
            isEmptyProject(tree) ? QString() : tr("It holds no project this program can use."));
        return false;
    }
    // The current file changes only after the content has loaded.
    currentFile = path;
    updateTitle();
    updateRecentList();
    return true;
}

bool AppProjects::isEmptyProject(const pt::ptree& tree)
{
    // True only when a "project.modules" node exists with no "module" child; a tree without that
    // node is not empty, so its failure is reported.
    const auto modules = tree.get_child_optional("project.modules");
    return modules && modules->count("module") == 0;
}

bool AppProjects::replaceContent(const pt::ptree& tree)
{
    pt::ptree previous;
    // The present content is kept first; if it cannot be collected, a failed load leaves whatever
    // loadContent left behind.
    const bool canRestore = collectContent(previous);
    if (loadContent(tree))
        return true;
    // A load that fails half-way may already have dropped the old content; the next save
    // would then write an emptied project over the user's file.
    if (canRestore && !loadContent(previous))
        qCWarning(lcProjects, "AppProjects: the previous project could not be restored");
    return false;
}

bool AppProjects::loadContent(const pt::ptree& tree)
{
    // Emitted before every attempt, the restoring one included, so each load starts after a reset.
    emit projectReset();
    try {
        return saveObject->loadContent(tree);
    } catch (const std::exception& error) {
        qCWarning(lcProjects, "AppProjects: the project content failed to load: %s", error.what());
        return false;
    }
}

void AppProjects::failLoad(const QString& path, const QString& reason)
{
    // A named file's failure is always shown; the default project's failure is shown only with a
    // reason, and then the file is moved aside.
    if (path != defaultProject) {
        dialogs->showError(
            tr("Load Failed"), tr("There was an error loading the project file:\n") + path);
    } else if (!reason.isEmpty()) {
        reportBrokenDefault(reason);
    }
    // The failed file leaves the recent list, and the current file stays as it was.
    forgetRecent(path);
    updateTitle();
    updateRecentList();
}

// The default project is the user's unnamed work from the last run, and the next save would
// write a fresh one over it. It is kept aside first, and the user is told where and why.
void AppProjects::reportBrokenDefault(const QString& reason)
{
    // The name is the default path plus ".broken-" and the local time to the second, so failures
    // in different seconds keep separate copies.
    const QString kept = defaultProject + QStringLiteral(".broken-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // If the rename fails, the message says the file will be replaced by the next save.
    const QString what = QFile::rename(defaultProject, kept)
        ? tr("The file was kept as:\n%1\nThe program starts with a new project.").arg(kept)
        : tr("The file could not be kept aside as %1; it will be replaced when the project is "
             "saved.")
              .arg(kept);
    dialogs->showError(tr("Load Failed"),
        tr("There was an error loading the project file:\n") + defaultProject
            + QStringLiteral("\n\n") + reason + QStringLiteral("\n\n") + what);
}

void AppProjects::reportMissing(const QString& path)
{
    dialogs->showError(
        tr("Load Failed"), tr("Unable to load project. No file was found at: ") + path);
    forgetRecent(path);
    updateRecentList();
}

void AppProjects::forgetRecent(const QString& path)
{
    // Both the path as given and its absolute form are removed, since the list holds absolute
    // paths but callers may pass relative ones.
    recentFiles.removeAll(path);
    recentFiles.removeAll(absolutePath(path));
}

void AppProjects::updateRecentList()
{
    const QString defaultPath = absolutePath(defaultProject);
    QStringList updated;
    // Each path is made absolute and kept only if it exists, is not the default project, is not
    // already listed and the list is below MaxRecentFiles.
    const auto consider = [&](const QString& path) {
        const QString absolute = absolutePath(path);
        if (updated.size() < MaxRecentFiles && absolute != defaultPath && isExistingFile(absolute)
            && !updated.contains(absolute))
            updated.append(absolute);
    };
    // The current file goes first, then the old entries in their order.
    consider(currentFile);
    for (const QString& path : qAsConst(recentFiles))
        consider(path);
    recentFiles = updated;
    // Emitted even when the list is unchanged.
    emit recentProjectsChanged(recentFiles);
}

void AppProjects::updateTitle()
{
    if (!saveObject)
        return;
    // The unnamed project shows an empty title; a named one shows only its file name, such as
    // "plant.vdp" for /data/plant.vdp.
    const bool unnamed = currentFile.isEmpty() || currentFile == defaultProject;
    saveObject->setProjectTitle(unnamed ? QString() : QFileInfo(currentFile).fileName());
}
