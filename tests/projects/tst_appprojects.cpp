// The project manager against a fake project content and scripted dialogs: saving and reopening
// across runs, change detection, broken files, the recent list, the questions before closing,
// starting a new project and opening another, the dialogs' start directory, and saves that
// cannot be written.
#include "fakesaveobject.h"
#include "scripteddialogs.h"
#include "tests/support/filesizelimit.h"

#include "projects/appprojects.h"
#include "projects/projectfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <boost/property_tree/xml_parser.hpp>

#include <memory>
#include <sstream>

namespace pt = boost::property_tree;

using Choice = IProjectDialogs::SaveChoice;
using Answers = QList<IProjectDialogs::SaveChoice>;
// Lets a list of save choices travel through a QTest data column and QFETCH.
Q_DECLARE_METATYPE(Answers)

namespace {

// Error texts begin with one of these and end with the file path, e.g. LoadErrorText + file.
const QString LoadErrorText = "There was an error loading the project file:\n";
const QString MissingFileText = "Unable to load project. No file was found at: ";

QString dataLocation()
{
    // Depends on the organisation and application names set in main and on XDG_DATA_HOME;
    // default.vdp lives in this folder.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when every byte was written; an empty array passes, as 0 equals 0.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Number of module entries in the project file at path; -1 when it holds no project.
int modulesInFile(const QString& path)
{
    pt::ptree tree;
    // A file that was never written also gives -1; newProject's row with the cancelled name dialog
    // relies on that for kept.vdp.
    if (!ProjectFile::read(path, tree))
        return -1;
    const auto modules = tree.get_child_optional("project.modules");
    return modules ? static_cast<int>(modules->count("module")) : -1;
}

// The tree a save of content writes.
pt::ptree treeOf(FakeSaveObject& content)
{
    pt::ptree tree;
    // saveContent needs the "project" child to exist; its result is ignored here.
    tree.put_child("project", pt::ptree());
    content.saveContent(tree);
    return tree;
}

// The three ways unwritableTarget makes the save fail.
enum Obstacle { ReadOnlyFolder, FolderIsAFile, FullDisk };

} // namespace

// Each test function and data row gets fresh settings, an empty data folder, a new work folder,
// content holding one module, and a new AppProjects with scripted dialogs.
class AppProjectsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstRunStartsWithTheDefaultProject();
    void savedProjectReopensInTheNextRun();
    void isModified_data();
    void isModified();
    void brokenFileIsNotLoaded_data();
    void brokenFileIsNotLoaded();
    void missingDefaultProjectIsSilent();
    void brokenDefaultProjectIsKeptAside_data();
    void brokenDefaultProjectIsKeptAside();
    void recentList_data();
    void recentList();
    void closing_data();
    void closing();
    void closingWhenTheProjectCannotBeWritten_data();
    void closingWhenTheProjectCannotBeWritten();
    void newProject_data();
    void newProject();
    void openProject_data();
    void openProject();
    void saveAsksForANameOnlyWhenUnnamed();
    void dialogsStartDirectory_data();
    void dialogsStartDirectory();
    void unwritableTarget_data();
    void unwritableTarget();

private:
    void startProjects();
    void stopProjects();
    void saveAs(const QString& file);
    QString path(const QString& name) const { return work->filePath(name); }
    QString defaultDirectory() const { return path("projects"); }
    int logIndex(const QString& entry) const { return content->log.indexOf(entry); }

    std::unique_ptr<QTemporaryDir> work;
    // Declared before projects, so it is destroyed after it; AppProjects only keeps a pointer to
    // this content.
    std::unique_ptr<FakeSaveObject> content;
    std::unique_ptr<AppProjects> projects;
    ScriptedDialogs* dialogs = nullptr; // owned by projects
};

void AppProjectsTest::init()
{
    // Removes the whole project group, so every run starts with no recent list, current file or
    // remembered directory.
    QSettings().remove("project");
    // Also succeeds when the folder does not exist yet.
    QVERIFY(QDir(dataLocation()).removeRecursively());
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    content = std::make_unique<FakeSaveObject>();
    // Every test starts from this one module (type 4, id 0), so saved files are expected to hold 1
    // module, or 2 after a test adds one.
    content->addModule(4, 0, "COM3");
    startProjects();
}

void AppProjectsTest::cleanup()
{
    stopProjects();
    // unwritableTarget makes this folder read-only; the work folder must go all the same.
    QFile::setPermissions(path("target"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    work.reset();
    content.reset();
}

void AppProjectsTest::startProjects()
{
    auto scripted = std::make_unique<ScriptedDialogs>();
    dialogs = scripted.get();
    // AppProjects takes ownership of the dialogs; the raw pointer stays valid until stopProjects.
    projects = std::make_unique<AppProjects>(defaultDirectory(), std::move(scripted));
    // projectReset is logged into the content's own list, so a test can check that it comes before
    // "reset" or "load".
    connect(projects.get(), &AppProjects::projectReset, this,
        [this] { content->log << "projectReset"; });
    projects->setSaveObject(content.get());
}

void AppProjectsTest::stopProjects()
{
    projects.reset();
    // The dialogs died with projects, so the pointer is cleared with them.
    dialogs = nullptr;
}

void AppProjectsTest::saveAs(const QString& file)
{
    // The queued name answers the save dialog; the check confirms that the project now runs under
    // that file.
    dialogs->saveNames << file;
    projects->onSaveAs();
    QCOMPARE(projects->currentProjectFile(), file);
}

void AppProjectsTest::firstRunStartsWithTheDefaultProject()
{
    // On a first run the current file is default.vdp in the data folder, and that folder is
    // created even though nothing is saved yet.
    QCOMPARE(projects->currentProjectFile(), dataLocation() + "/default.vdp");
    QVERIFY(projects->isDefaultProject());
    QVERIFY(QFileInfo(dataLocation()).isDir());
    // Nothing to load: default.vdp has not been written.
    QVERIFY(!projects->loadCurrentProject());
    QVERIFY(dialogs->shown.isEmpty());
    // The only call so far is the title being set to an empty name.
    QCOMPARE(content->log, QStringList { "title:" });
    QVERIFY(projects->recentProjects().isEmpty());
}

void AppProjectsTest::savedProjectReopensInTheNextRun()
{
    // A changed setting, so that the reopened project proves the settings came back along with the
    // modules.
    content->settings.setSoundEnabled(false);
    const QString file = path("site.vdp");
    // Created before the save, so the signal that saveAs emits is caught.
    QSignalSpy recentChanged(projects.get(), &AppProjects::recentProjectsChanged);
    saveAs(file);
    const auto asked = dialogs->ofKind("save");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QString("Save Project File"));
    QCOMPARE(asked[0].filter, QString("Varen Diagnostics Project Files (*.vdp)"));
    QCOMPARE(content->title, QString("site.vdp"));
    QCOMPARE(projects->recentProjects(), QStringList { file });
    QVERIFY(!recentChanged.isEmpty());
    QCOMPARE(recentChanged.last().at(0).toStringList(), QStringList { file });
    QVERIFY(!projects->isModified(file));

    content->addModule(3, 1, "COM4");
    // The added module makes the content differ from the file; the onSave below writes it without
    // showing the save dialog again, since the project has a name.
    QVERIFY(projects->isModified(file));
    projects->onSave();
    QCOMPARE(dialogs->ofKind("save").size(), 1);
    QVERIFY(!projects->isModified(file));
    QCOMPARE(modulesInFile(file), 2);

    // The next run starts with an empty workspace and a new manager.
    const pt::ptree saved = content->modules();
    stopProjects();
    // A fresh content holds no module, so an equal module tree after loading can only have come
    // from the file.
    content = std::make_unique<FakeSaveObject>();
    startProjects();
    QCOMPARE(projects->currentProjectFile(), file);
    QCOMPARE(projects->recentProjects(), QStringList { file });
    QVERIFY(projects->loadCurrentProject());
    QVERIFY(content->modules() == saved);
    QVERIFY(!content->settings.isSoundEnabled());
    QCOMPARE(content->title, QString("site.vdp"));
    QVERIFY(!projects->isModified(file));
    QVERIFY(dialogs->shown.isEmpty());
}

void AppProjectsTest::isModified_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes"); // null: no file
    QTest::addColumn<bool>("failSave");
    QTest::addColumn<bool>("modified");

    // The content each row starts with: init's module and the one the test adds.
    FakeSaveObject sample;
    sample.addModule(4, 0, "COM3");
    sample.addModule(3, 7, "COM9");
    const pt::ptree tree = treeOf(sample);
    const QByteArray same = QByteArray::fromStdString(ProjectFile::serialise(tree));
    // write_xml with default settings lays the same tree out without indentation; the "other
    // layout" row expects this to count as unchanged, so the file is compared by its tree, not its
    // bytes.
    std::ostringstream compact;
    pt::write_xml(compact, tree);
    // A third module makes the content that differs from the file.
    sample.addModule(4, 8, "COM1");
    const QByteArray other = QByteArray::fromStdString(ProjectFile::serialise(treeOf(sample)));

    // No path at all counts as unchanged.
    QTest::newRow("no path") << QString() << QByteArray() << false << false;
    // A named file that does not exist counts as changed.
    QTest::newRow("no file") << "p.vdp" << QByteArray() << false << true;
    QTest::newRow("same content") << "p.vdp" << same << false << false;
    QTest::newRow("same content, other layout")
        << "p.vdp" << QByteArray::fromStdString(compact.str()) << false << false;
    QTest::newRow("other content") << "p.vdp" << other << false << true;
    QTest::newRow("not XML") << "p.vdp" << QByteArray("modules: 1") << false << true;
    QTest::newRow("no project element")
        << "p.vdp" << QByteArray("<workspace><modules/></workspace>") << false << true;
    // A content that cannot be saved is expected to count as unchanged, even against a file that
    // differs.
    QTest::newRow("content cannot be saved") << "p.vdp" << other << true << false;
}

void AppProjectsTest::isModified()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, failSave);
    QFETCH(bool, modified);

    content->addModule(3, 7, "COM9");
    // An empty name stays empty instead of becoming the work folder's path.
    const QString target = file.isEmpty() ? file : path(file);
    // A null array means no file is written; QByteArray("") is empty but not null, so it would be
    // written.
    if (!bytes.isNull())
        QVERIFY(writeFile(target, bytes));
    // Set after the file is written, so it affects only the save that isModified makes.
    content->failSave = failSave;
    QCOMPARE(projects->isModified(target), modified);
}

void AppProjectsTest::brokenFileIsNotLoaded_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: the file is removed
    QTest::addColumn<QString>("message");

    // XML declaration shared by the rows that are otherwise well-formed.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    QTest::newRow("not XML") << QByteArray("this is not a project") << LoadErrorText;
    QTest::newRow("cut short") << head + "<project>\n    <modules>\n        <mod" << LoadErrorText;
    // Not null, so this row writes a zero-byte file instead of removing it.
    QTest::newRow("empty file") << QByteArray("") << LoadErrorText;
    QTest::newRow("no project element") << head
            + "<workspace><modules><module><type>4</type><id>0</id></module></modules>"
              "</workspace>" << LoadErrorText;
    // Well-formed, but a project with no modules element, or one with no module entries, is
    // rejected with the same load error.
    QTest::newRow("no modules element")
        << head + "<project><project_settings><sound>true</sound></project_settings></project>"
        << LoadErrorText;
    QTest::newRow("no module entries") << head + "<project><modules/></project>" << LoadErrorText;
    // A malformed type or id makes the manager throw; the row expects this to show as an ordinary
    // load error.
    QTest::newRow("non-numeric type") << head
            + "<project><modules><module><type>K57</type><id>0</id></module></modules>"
              "</project>" << LoadErrorText;
    QTest::newRow("non-numeric id") << head
            + "<project><modules><module><type>4</type><id>first</id></module></modules>"
              "</project>" << LoadErrorText;
    QTest::newRow("missing type") << head
            + "<project><modules><module><id>0</id></module></modules></project>"
                                  << LoadErrorText;
    // A null array removes the file, which gives the missing-file message instead.
    QTest::newRow("file removed") << QByteArray() << MissingFileText;
}

void AppProjectsTest::brokenFileIsNotLoaded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    // A good project on the recent list, then broken behind the manager's back.
    const QString file = path("broken.vdp");
    FakeSaveObject good;
    good.addModule(3, 2, "COM2");
    // Written directly, while the project manager has it neither open nor listed.
    QVERIFY(ProjectFile::write(file, treeOf(good)));
    stopProjects();
    // Stored while no AppProjects exists, so the one started next reads it; the file exists and is
    // good, so it stays on the list.
    QSettings().setValue("project/recent_files", QStringList { file });
    startProjects();
    QCOMPARE(projects->recentProjects(), QStringList { file });
    if (bytes.isNull())
        QVERIFY(QFile::remove(file));
    else
        QVERIFY(writeFile(file, bytes));
    // A failed load must leave the content exactly as it was.
    const pt::ptree before = content->modules();

    projects->loadProject(file, false);

    const auto errors = dialogs->ofKind("error");
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].title, QString("Load Failed"));
    // The message is the prefix followed by the path.
    QCOMPARE(errors[0].text, message + file);
    // The failed file is dropped from the recent list and the default project takes over.
    QVERIFY(projects->recentProjects().isEmpty());
    QVERIFY(projects->isDefaultProject());
    QVERIFY(content->modules() == before);
    // The title from init stays empty; the failed file's name never reaches it.
    QCOMPARE(content->title, QString());
}

void AppProjectsTest::missingDefaultProjectIsSilent()
{
    const QString defaultProject = projects->defaultProjectFile();
    // default.vdp does not exist yet: loading it must call nothing on the content and show
    // nothing.
    projects->onLoadProject(defaultProject);
    QVERIFY(content->log.isEmpty());
    QVERIFY(!projects->loadCurrentProject());
    QVERIFY(dialogs->shown.isEmpty());
}

// The default project is the user's unnamed work: one that cannot be read is kept aside before
// anything writes a new one, and the user is told where and why. One whose modules were all
// removed is not broken.
void AppProjectsTest::brokenDefaultProjectIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // empty: nothing is reported or kept aside

    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const QString unusable = "It holds no project this program can use.";
    // The reason quotes the XML parser's line and error text.
    QTest::newRow("garbage") << QByteArray("garbage")
                             << "It is not well-formed XML (line 1: expected <).";
    QTest::newRow("empty") << QByteArray("") << unusable;
    QTest::newRow("cut short") << head + "<project>\n    <modules>\n        <mod"
                               << "It is not well-formed XML (line 4: expected >).";
    // 100000 open tags, far beyond the 64-level limit that the reason names; the reader must
    // refuse such text instead of recursing through it.
    QTest::newRow("nested too deep")
        << QByteArray("<project>").repeated(100000)
        << "Its elements nest more than 64 levels deep; no project does.";
    // Valid, with every module removed: nothing is reported or kept aside, though nothing loads
    // either.
    QTest::newRow("every module removed") << head + "<project><modules/></project>" << QString();
}

void AppProjectsTest::brokenDefaultProjectIsKeptAside()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString defaultProject = projects->defaultProjectFile();
    QVERIFY(writeFile(defaultProject, bytes));

    // Each row fails to load, so the content keeps init's single module.
    QVERIFY(!projects->loadCurrentProject());
    QVERIFY(projects->isDefaultProject());
    QCOMPARE(content->moduleCount(), 1);
    // The kept copy is default.vdp.broken- followed by any suffix; the pattern accepts whatever
    // suffix is used.
    const QStringList kept = QDir(dataLocation()).entryList({ "default.vdp.broken-*" });
    if (reason.isEmpty()) {
        QVERIFY(dialogs->shown.isEmpty());
        QVERIFY(kept.isEmpty());
        return;
    }
    QCOMPARE(kept.size(), 1);
    const QString keptPath = dataLocation() + "/" + kept[0];
    // The broken file has been moved aside, not copied, so the next save writes a new default.vdp.
    QVERIFY(!QFile::exists(defaultProject));
    QFile keptFile(keptPath);
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    // The kept copy must match the broken bytes exactly.
    QCOMPARE(keptFile.readAll(), bytes);
    const auto errors = dialogs->ofKind("error");
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].title, QString("Load Failed"));
    // Path, reason, where the copy was kept, and then what happens next, separated as shown.
    QCOMPARE(errors[0].text,
        LoadErrorText + defaultProject + "\n\n" + reason + "\n\nThe file was kept as:\n" + keptPath
            + "\nThe program starts with a new project.");
}

void AppProjectsTest::recentList_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("expected");

    // Names stand for project files in the work folder; "gone" does not exist, "default" is
    // the default project, "./x" is x given relative to the working directory.
    QTest::newRow("current comes first")
        << QStringList { "a", "b" } << "c" << QStringList { "c", "a", "b" };
    // The default project as current adds nothing in front; of the six stored names only the first
    // five are kept, so f is dropped.
    QTest::newRow("five at most") << QStringList { "a", "b", "c", "d", "e", "f" } << "default"
                                  << QStringList { "a", "b", "c", "d", "e" };
    // A current file not yet listed goes in front and pushes the fifth stored entry, e, out.
    QTest::newRow("current counts among the five") << QStringList { "a", "b", "c", "d", "e" } << "f"
                                                   << QStringList { "f", "a", "b", "c", "d" };
    QTest::newRow("missing files dropped")
        << QStringList { "a", "gone", "b" } << "default" << QStringList { "a", "b" };
    // A current file that does not exist is not added.
    QTest::newRow("missing current not listed")
        << QStringList { "a" } << "gone" << QStringList { "a" };
    QTest::newRow("default project never listed")
        << QStringList { "a", "default", "b" } << "default" << QStringList { "a", "b" };
    // A duplicate keeps only its first place after the current file: b first, then a once.
    QTest::newRow("no duplicates")
        << QStringList { "a", "b", "a" } << "b" << QStringList { "b", "a" };
    // "./a" and "a" name the same file once made absolute, so a appears once, and "./b" becomes
    // b's absolute path.
    QTest::newRow("relative paths made absolute")
        << QStringList { "./a", "a", "./b" } << "default" << QStringList { "a", "b" };
}

void AppProjectsTest::recentList()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, current);
    QFETCH(QStringList, expected);

    // Every named file exists, so "gone" is the only one missing.
    for (const QString name : { "a", "b", "c", "d", "e", "f" })
        QVERIFY(writeFile(path(name + QString(".vdp")), "<project/>"));
    // default.vdp exists, so it is dropped for being the default project, not for being missing.
    QVERIFY(writeFile(dataLocation() + "/default.vdp", "<project/>"));
    const QString savedCurrent = QDir::currentPath();
    // Relative names resolve against the working directory while AppProjects starts; it is
    // restored right after the start.
    QDir::setCurrent(work->path());
    const auto resolve = [&](const QString& name) {
        if (name == "default")
            return dataLocation() + "/default.vdp";
        // "./a" stays relative as "./a.vdp"; all other names become absolute paths in the work
        // folder.
        return name.startsWith("./") ? name + ".vdp" : path(name + ".vdp");
    };
    QStringList storedPaths;
    for (const QString& name : stored)
        storedPaths << resolve(name);
    QStringList expectedPaths;
    for (const QString& name : expected)
        expectedPaths << resolve(name);

    stopProjects();
    QSettings().setValue("project/recent_files", storedPaths);
    QSettings().setValue("project/current_file", resolve(current));
    startProjects();
    QDir::setCurrent(savedCurrent);

    // The cleaned list is returned at once, and is also found in the settings once AppProjects is
    // gone.
    QCOMPARE(projects->recentProjects(), expectedPaths);
    stopProjects();
    QCOMPARE(QSettings().value("project/recent_files").toStringList(), expectedPaths);
}

void AppProjectsTest::closing_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("modify");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");

    // The default project's changes are saved without asking; the question is shown only for a
    // named project.
    QTest::newRow("unnamed and changed: saved without asking")
        << false << true << Answers {} << true << false << true;
    QTest::newRow("named and unchanged: nothing to ask")
        << true << false << Answers {} << true << false << false;
    QTest::newRow("named, Save") << true << true << Answers { Choice::Save } << true << true
                                 << true;
    QTest::newRow("named, Discard")
        << true << true << Answers { Choice::Discard } << true << true << false;
    // Cancel returns false, so the window stays open and nothing is written.
    QTest::newRow("named, Cancel keeps the window open")
        << true << true << Answers { Choice::Cancel } << false << true << false;
}

void AppProjectsTest::closing()
{
    QFETCH(bool, named);
    QFETCH(bool, modify);
    QFETCH(Answers, answers);
    QFETCH(bool, closes);
    QFETCH(bool, asked);
    QFETCH(bool, written);

    // The unnamed rows use the default project, which is written first so that it holds init's one
    // module.
    const QString file = named ? path("close.vdp") : projects->defaultProjectFile();
    if (named)
        saveAs(file);
    else
        QVERIFY(projects->saveIfModified(false));
    QCOMPARE(modulesInFile(file), 1);
    if (modify)
        content->addModule(3, 1, "COM5");
    dialogs->choices = answers;
    // Only the questions that saveBeforeClose adds from here on are checked.
    const int questionsBefore = dialogs->ofKind("ask").size();

    // As the main window closes: it asks unless the project is the default one.
    QCOMPARE(projects->saveBeforeClose(), closes);

    const auto questions = dialogs->ofKind("ask").mid(questionsBefore);
    QCOMPARE(questions.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(questions[0].title, QString("Save Project"));
        QCOMPARE(questions[0].text, QString("The project has been modified."));
        // The question names only the file, not its folder.
        QCOMPARE(questions[0].informativeText,
            QString("Do you want to save your changes to \"close.vdp\"?"));
    }
    // A written save holds the added module as well: 2 instead of 1.
    QCOMPARE(modulesInFile(file), written ? 2 : 1);
    QCOMPARE(projects->currentProjectFile(), file);
    QVERIFY(dialogs->allAnswered());
    QVERIFY(dialogs->ofKind("error").isEmpty());
}

// The project cannot be written (here the disk is full; a data folder turned read-only fails the
// same way): after the "Save Failed" message the user may close without saving, and the file
// stays as it was; a question the user cancelled offers nothing.
void AppProjectsTest::closingWhenTheProjectCannotBeWritten_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QList<bool>>("closeAnswers");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("offered");

    QTest::newRow("default project, close without saving")
        << false << Answers {} << QList<bool> { true } << true << 1;
    QTest::newRow("default project, stay")
        << false << Answers {} << QList<bool> { false } << false << 1;
    QTest::newRow("named, Save, close without saving")
        << true << Answers { Choice::Save } << QList<bool> { true } << true << 1;
    QTest::newRow("named, Cancel: nothing failed, nothing offered")
        << true << Answers { Choice::Cancel } << QList<bool> {} << false << 0;
}

void AppProjectsTest::closingWhenTheProjectCannotBeWritten()
{
    QFETCH(bool, named);
    QFETCH(Answers, answers);
    QFETCH(QList<bool>, closeAnswers);
    QFETCH(bool, closes);
    QFETCH(int, offered);

    // The default project lives in the data folder, which is created here so that it exists before
    // the save.
    const QString folder = named ? path("target") : dataLocation();
    QVERIFY(QDir().mkpath(folder));
    const QString file = named ? folder + "/site.vdp" : projects->defaultProjectFile();
    if (named)
        saveAs(file);
    else
        QVERIFY(projects->saveIfModified(false));
    const QByteArray before = readFile(file);
    // 299 more modules make the save far larger than the file on disk; the limit below allows only
    // 1024 bytes beyond the old size.
    for (int id = 1; id < 300; ++id)
        content->addModule(4, id, "COM" + std::to_string(id));
    dialogs->choices = answers;
    dialogs->closeWithoutSaving = closeAnswers;

    bool closed = false;
    {
        // Permissions stop no one running as root; a full disk stops everyone.
        const FileSizeLimit limit(before.size() + 1024);
        // Scoped, so the limit ends before the checks below read the file.
        closed = projects->saveBeforeClose();
    }

    QCOMPARE(closed, closes);
    QCOMPARE(dialogs->ofKind("error").size(), offered);
    const auto questions = dialogs->ofKind("unsaved");
    QCOMPARE(questions.size(), offered);
    if (offered) {
        // The close question is the last thing shown, after the error message.
        QCOMPARE(dialogs->shown.last().kind, QString("unsaved"));
        QCOMPARE(questions[0].title, QString("Save Failed"));
        QCOMPARE(questions[0].text,
            QString("The project could not be saved. Close without saving it?\n"
                    "The project file is left as it was."));
    }
    // The old file keeps its bytes, and no temporary or partial file is left beside it.
    QCOMPARE(readFile(file), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        QStringList { QFileInfo(file).fileName() });
    QVERIFY(dialogs->allAnswered());
}

void AppProjectsTest::newProject_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("modify");
    QTest::addColumn<bool>("saveInUse");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QStringList>("names"); // answers of the save dialog
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("savedFile");
    QTest::addColumn<int>("savedModules");

    QTest::newRow("unchanged: no question")
        << true << false << true << Answers {} << QStringList {} << true << "in-use.vdp" << 1;
    QTest::newRow("Discard starts without saving")
        << true << true << true << Answers { Choice::Discard } << QStringList {} << true
        << "in-use.vdp" << 1;
    QTest::newRow("Save saves, then starts") << true << true << true << Answers { Choice::Save }
                                             << QStringList {} << true << "in-use.vdp" << 2;
    QTest::newRow("Cancel keeps the project") << true << true << true << Answers { Choice::Cancel }
                                              << QStringList {} << false << "in-use.vdp" << 1;
    // startNewProject(false) shows no question and saves nothing, so the change is lost.
    QTest::newRow("not saving the project in use")
        << true << true << false << Answers {} << QStringList {} << true << "in-use.vdp" << 1;
    // The default project is unnamed, so Save asks for a name; kept.vdp then holds both modules.
    QTest::newRow("unnamed, Save under a new name")
        << false << true << true << Answers { Choice::Save } << QStringList { "kept.vdp" } << true
        << "kept.vdp" << 2;
    // A cancelled name dialog cancels the new project too; kept.vdp is never written, so it counts
    // -1.
    QTest::newRow("unnamed, Save, name dialog cancelled")
        << false << true << true << Answers { Choice::Save } << QStringList { "" } << false
        << "kept.vdp" << -1;
}

void AppProjectsTest::newProject()
{
    QFETCH(bool, named);
    QFETCH(bool, modify);
    QFETCH(bool, saveInUse);
    QFETCH(Answers, answers);
    QFETCH(QStringList, names);
    QFETCH(bool, started);
    QFETCH(QString, savedFile);
    QFETCH(int, savedModules);

    if (named)
        saveAs(path("in-use.vdp"));
    const QString inUse = projects->currentProjectFile();
    if (modify)
        content->addModule(3, 1, "COM5");
    dialogs->choices = answers;
    for (const QString& name : names)
        dialogs->saveNames << (name.isEmpty() ? name : path(name));
    // Cleared, so the log indexes below refer only to the call under test.
    content->log.clear();
    QSignalSpy newProjects(projects.get(), &AppProjects::newProject);

    if (saveInUse)
        projects->onNewProject();
    else
        projects->startNewProject(false);

    QCOMPARE(newProjects.count(), started ? 1 : 0);
    QCOMPARE(projects->currentProjectFile(), started ? projects->defaultProjectFile() : inUse);
    // A new project starts with no modules; otherwise the content keeps 2 modules if changed, or
    // 1.
    QCOMPARE(content->moduleCount(), started ? 0 : (modify ? 2 : 1));
    if (started) {
        QVERIFY(logIndex("projectReset") >= 0);
        // The projectReset signal must come before the content's own reset.
        QVERIFY(logIndex("projectReset") < logIndex("reset"));
        QCOMPARE(content->title, QString());
    } else {
        QCOMPARE(logIndex("projectReset"), -1);
        QCOMPARE(logIndex("reset"), -1);
    }
    QCOMPARE(modulesInFile(path(savedFile)), savedModules);
    QVERIFY(dialogs->allAnswered());
}

void AppProjectsTest::openProject_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("unchanged project: no question") << false << "other.vdp" << Answers {} << true;
    QTest::newRow("dialog cancelled") << true << "" << Answers {} << false;
    QTest::newRow("Discard loads without saving")
        << true << "other.vdp" << Answers { Choice::Discard } << true;
    QTest::newRow("Cancel keeps the project")
        << true << "other.vdp" << Answers { Choice::Cancel } << false;
}

void AppProjectsTest::openProject()
{
    QFETCH(bool, modified);
    QFETCH(QString, chosen);
    QFETCH(Answers, answers);
    QFETCH(bool, loaded);

    FakeSaveObject other;
    other.addModule(3, 5, "COM7");
    other.addModule(4, 6, "COM8");
    const QString otherFile = path("other.vdp");
    // The project to open, with two modules, written directly.
    QVERIFY(ProjectFile::write(otherFile, treeOf(other)));
    // Rows without changes save the default project first, so opening asks nothing; in the other
    // rows default.vdp is never written and the content differs from it.
    if (!modified)
        QVERIFY(projects->saveIfModified(false));
    // Opening another project must never write the default project, even after Discard.
    const QByteArray defaultBefore = readFile(projects->defaultProjectFile());
    // An empty name stands for a cancelled open dialog, after which no question is asked.
    dialogs->openNames << (chosen.isEmpty() ? chosen : path(chosen));
    dialogs->choices = answers;
    content->log.clear();

    projects->onOpenProject();

    const auto opened = dialogs->ofKind("open");
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].title, QString("Open Project File"));
    QCOMPARE(opened[0].filter, QString("Varen Diagnostics Project Files (*.vdp)"));
    // Nothing was remembered, so the dialog starts in the default directory.
    QCOMPARE(opened[0].directory, defaultDirectory());
    QCOMPARE(dialogs->ofKind("ask").size(), answers.size());
    QCOMPARE(readFile(projects->defaultProjectFile()), defaultBefore);
    QCOMPARE(projects->currentProjectFile(), loaded ? otherFile : projects->defaultProjectFile());
    QCOMPARE(content->moduleCount(), loaded ? 2 : 1);
    if (loaded) {
        // projectReset must come directly before the load of the new content.
        QCOMPARE(logIndex("projectReset") + 1, logIndex("load"));
        QCOMPARE(content->title, QString("other.vdp"));
        QCOMPARE(projects->recentProjects(), QStringList { otherFile });
    }
    QVERIFY(dialogs->allAnswered());
}

void AppProjectsTest::saveAsksForANameOnlyWhenUnnamed()
{
    // The unnamed project asks for a name; cancelling writes nothing and leaves it as the default
    // project.
    dialogs->saveNames << "";
    projects->onSave();
    QCOMPARE(dialogs->ofKind("save").size(), 1);
    QVERIFY(projects->isDefaultProject());
    QVERIFY(!QFileInfo::exists(projects->defaultProjectFile()));

    const QString file = path("named.vdp");
    dialogs->saveNames << file;
    projects->onSave();
    // The project was still unnamed, so the dialog was shown a second time.
    QCOMPARE(dialogs->ofKind("save").size(), 2);
    QCOMPARE(projects->currentProjectFile(), file);
    QCOMPARE(content->title, QString("named.vdp"));
    QCOMPARE(modulesInFile(file), 1);

    content->addModule(3, 1, "COM5");
    projects->onSave();
    // Once named, saving asks for no name again.
    QCOMPARE(dialogs->ofKind("save").size(), 2);
    QCOMPARE(modulesInFile(file), 2);
    QVERIFY(dialogs->allAnswered());
}

void AppProjectsTest::dialogsStartDirectory_data()
{
    QTest::addColumn<QString>("remembered"); // "" none, "data" inside the data folder
    QTest::addColumn<QString>("expected"); // "" the default directory

    QTest::newRow("nothing remembered") << ""
                                        << "";
    // A remembered folder inside the data folder is ignored, and dialogs start in the default
    // directory.
    QTest::newRow("inside the data folder") << "data"
                                            << "";
    QTest::newRow("elsewhere") << "elsewhere"
                               << "elsewhere";
}

void AppProjectsTest::dialogsStartDirectory()
{
    QFETCH(QString, remembered);
    QFETCH(QString, expected);

    const auto resolve = [&](const QString& name) {
        if (name.isEmpty())
            return defaultDirectory();
        return name == "data" ? dataLocation() + "/projects" : path(name);
    };
    stopProjects();
    if (!remembered.isEmpty())
        QSettings().setValue("project/directory", resolve(remembered));
    startProjects();

    // Both dialogs are cancelled; only the directory they start in matters here.
    dialogs->openNames << "";
    projects->onOpenProject();
    dialogs->saveNames << "";
    projects->onSaveAs();

    // value(0) yields an empty entry if no dialog was shown, so a missing call fails the
    // comparison instead of crashing.
    QCOMPARE(dialogs->ofKind("open").value(0).directory, resolve(expected));
    QCOMPARE(dialogs->ofKind("save").value(0).directory, resolve(expected));
    // The start directory must exist afterwards, including a remembered folder that the test never
    // created.
    QVERIFY(QFileInfo(resolve(expected)).isDir());
}

void AppProjectsTest::unwritableTarget_data()
{
    QTest::addColumn<int>("obstacle");
    QTest::newRow("read-only folder") << int(ReadOnlyFolder);
    QTest::newRow("folder is a file") << int(FolderIsAFile);
    QTest::newRow("disk full") << int(FullDisk);
}

void AppProjectsTest::unwritableTarget()
{
    QFETCH(int, obstacle);

    const QString folder = path("target");
    QVERIFY(QDir().mkpath(folder));
    // For this obstacle the target's parent is a regular file, so the folder cannot exist.
    const QString target
        = obstacle == FolderIsAFile ? path("plain-file/site.vdp") : folder + "/site.vdp";
    // The file that is already there, which a failed save must leave untouched.
    const QByteArray old = "<?xml version=\"1.0\"?>\n<project><modules/></project>\n";
    if (obstacle == FolderIsAFile) {
        QVERIFY(writeFile(path("plain-file"), "not a folder"));
    } else {
        QVERIFY(writeFile(target, old));
    }
    if (obstacle == ReadOnlyFolder) {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        // Permissions do not stop some users, such as root, so the row is skipped rather than
        // failed.
        if (QFileInfo(folder).isWritable())
            QSKIP("this user may write into read-only folders");
    }
    if (obstacle == FullDisk) {
        for (int id = 1; id < 300; ++id)
            content->addModule(4, id, "COM" + std::to_string(id));
    }
    // A Save answer and a target name for the question and the save dialog this call may show.
    dialogs->choices << Choice::Save;
    dialogs->saveNames << target;

    bool saved = true;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (obstacle == FullDisk)
            limit = std::make_unique<FileSizeLimit>(old.size() + 1024);
        saved = projects->saveIfModified(true);
    }

    QVERIFY(!saved);
    const auto errors = dialogs->ofKind("error");
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].title, QString("Save Failed"));
    QVERIFY2(errors[0].text.contains(target), qPrintable(errors[0].text));
    // A failed save leaves the project unnamed.
    QVERIFY(projects->isDefaultProject());
    // Only the obstacles that left a real folder have a file to compare.
    if (obstacle != FolderIsAFile) {
        QCOMPARE(readFile(target), old);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "site.vdp" });
    }
}

int main(int argc, char** argv)
{
    // ctest gives every test its own XDG folders; run by hand, the test makes its own, so it
    // never touches the user's settings or projects.
    QTemporaryDir sandbox;
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME" }) {
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, QFile::encodeName(sandbox.filePath(name)));
    }
    QCoreApplication app(argc, argv);
    // These names decide the settings file and the AppDataLocation folder, so dataLocation() finds
    // the same folder that AppProjects uses.
    QCoreApplication::setOrganizationName("Rusk");
    QCoreApplication::setApplicationName("Varen Diagnostics");
    AppProjectsTest test;
    // qExec runs init and cleanup around every test function and every data row.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appprojects.moc"
