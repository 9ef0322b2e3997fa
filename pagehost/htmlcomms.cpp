#include "pagehost/htmlcomms.h"

#include "pagehost/ipagehost.h"
#include "pagehost/logging.h"
#include "projects/appprojects.h"
#include "projects/projectsettings.h"
#include "recording/gzipoutputfile.h"
#include "recording/plainoutputfile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTextCodec>
#include <QUrl>

#include <algorithm>

namespace {

const QString DialogsGroup = QStringLiteral("dialogs");

// Polling lists arrive as one text; empty pieces are dropped, the others kept exactly (each
// carries its own line end).
std::vector<std::string> splitCommands(const QString& text, QChar separator)
{
    std::vector<std::string> commands;
    for (const QString& piece : text.split(separator, Qt::SkipEmptyParts))
        commands.push_back(piece.toStdString());
    return commands;
}

// A JSON string literal. Port names are normally "COM<n>" or "<None>" and pass unchanged; a
// quote, backslash or control character (a hand-edited project file can carry any port name)
// is escaped so that the page can still parse the list.
QString jsonString(const QString& text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20)
            quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// A text file as the pages get it: read whole, unless it is larger than any file a page loads
// can be.
struct TextFileContent
{
    qint64 size = 0;
    bool tooLarge = false;
    QString error; // why it could not be read; empty when it was
    QString text;
};

// Text editors save UTF-8 with or without a byte-order mark, and "Unicode" as UTF-16 with one;
// the mark says which, and is not part of the text. Without a mark the bytes are UTF-8.
QString decodeText(const QByteArray& bytes)
{
    QTextCodec* codec = QTextCodec::codecForUtfText(bytes, QTextCodec::codecForName("UTF-8"));
    return codec->toUnicode(bytes);
}

TextFileContent readTextFile(const QString& path, qint64 maxBytes)
{
    TextFileContent content;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        content.error = file.errorString();
        return content;
    }
    content.size = file.size();
    // At most one byte beyond the limit is read, so that a device or a pipe, whose size is not
    // known beforehand, is refused as well.
    const QByteArray bytes = content.size > maxBytes ? QByteArray() : file.read(maxBytes + 1);
    content.size = std::max(content.size, static_cast<qint64>(bytes.size()));
    content.tooLarge = content.size > maxBytes;
    if (content.tooLarge)
        return content;
    if (file.error() != QFileDevice::NoError)
        content.error = file.errorString();
    else
        content.text = decodeText(bytes);
    return content;
}

} // namespace

HtmlComms::HtmlComms(QObject* parent)
    : QObject(parent)
    , dialogs(createPageDialogs())
{
    stallTimer.setSingleShot(true);
    connect(&stallTimer, &QTimer::timeout, this, &HtmlComms::onReplyStall);
    flushTimer.setInterval(recording::GzipOutputFile::FlushMs);
    connect(&flushTimer, &QTimer::timeout, this, &HtmlComms::flushOpenFiles);
    connect(&player, &recording::RecordingPlayer::positionChanged, this,
        [this] { emit replay_position(QString::fromUtf8(player.stateJson())); });
}

HtmlComms::~HtmlComms() = default;

void HtmlComms::setHost(IPageHost* pageHost)
{
    host = pageHost;
}

void HtmlComms::setDialogs(std::unique_ptr<IPageDialogs> pageDialogs)
{
    dialogs = std::move(pageDialogs);
}

void HtmlComms::announceSoundSetting()
{
    ProjectSettings* settings = host ? host->currentProjectSettings() : nullptr;
    // Without project settings the setting has its initial value: on.
    const bool enabled = !settings || settings->isSoundEnabled();
    emit sound_enabled(enabled ? QStringLiteral("True") : QStringLiteral("False"));
}

QString HtmlComms::portListJson(const QStringList& ports, const QString& selectedPort,
    int selectedBaudRate, const QVariantMap& portKinds, bool chosenAutomatically)
{
    QStringList names;
    for (const QString& port : ports)
        names << jsonString(port);
    QStringList kinds;
    for (auto kind = portKinds.begin(); kind != portKinds.end(); ++kind)
        kinds << jsonString(kind.key()) + QLatin1Char(':') + jsonString(kind.value().toString());
    return QStringLiteral("{\"selected\":") + jsonString(selectedPort)
        + QStringLiteral(", \"baudrate\":\"") + QString::number(selectedBaudRate)
        + QStringLiteral("\", \"ports\":[") + names.join(QStringLiteral(", "))
        + QStringLiteral("], \"kinds\":{") + kinds.join(QStringLiteral(", "))
        + QStringLiteral("}, \"chosenAutomatically\":")
        + (chosenAutomatically ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral("}");
}

void HtmlComms::qdebug(const QString& info)
{
    qCDebug(lcPageHost).noquote() << info;
}

void HtmlComms::exec(const QString& cmd)
{
    emit execcmd(cmd);
}

void HtmlComms::flush()
{
    emit flushcmd();
}

void HtmlComms::start_data_refresh(const QString& jsonList)
{
    emit startDataRefresh(splitCommands(jsonList, QLatin1Char(',')));
}

void HtmlComms::start_MediaConverter_data_refresh(const QString& jsonList)
{
    emit startDataRefresh(splitCommands(jsonList, QLatin1Char('q')));
}

void HtmlComms::screenIsQMR(bool value)
{
    emit screenUpdated(value);
}

void HtmlComms::stop_data_refresh()
{
    emit stopDataRefresh();
}

void HtmlComms::request_state()
{
    emit stateRequested();
}

void HtmlComms::reply_taken()
{
    if (!pageTakesReplies) {
        // This reply went out before the page was counted; from now on it is.
        pageTakesReplies = true;
        repliesWaiting = 0;
    } else if (repliesWaiting > 0) {
        --repliesWaiting;
    }
    updateReplyBacklog();
    // The page is moving: a backlog it still has is not a stall.
    if (backlogFull)
        stallTimer.start(ReplyStallMs);
}

QString HtmlComms::request_setting(const QString& settingName)
{
    // Without a module nothing is connected and the result is empty.
    return emit setting_requested(settingName);
}

void HtmlComms::update_setting(const QString& settingName, const QString& settingValue)
{
    emit setting_updated(settingName, settingValue);
}

void HtmlComms::update_port_selection(const QString& portName)
{
    emit portSelected(portName);
}

void HtmlComms::update_port_baudrate(const QString& baudRate)
{
    // Text that is not a decimal number gives 0.
    emit portBaudRate(baudRate.toInt(nullptr, 10));
}

void HtmlComms::update_sound_enabled(const QString& enabled)
{
    if (ProjectSettings* settings = host ? host->currentProjectSettings() : nullptr)
        settings->setSoundEnabled(enabled.toLower() == QLatin1String("true"));
}

void HtmlComms::new_project()
{
    if (AppProjects* manager = projectManager())
        manager->onNewProject();
}

void HtmlComms::open_project()
{
    if (AppProjects* manager = projectManager())
        manager->onOpenProject();
}

void HtmlComms::save_project(const QString& promptToSave)
{
    if (AppProjects* manager = projectManager())
        manager->saveIfModified(promptToSave.toUpper() == QLatin1String("TRUE"));
}

void HtmlComms::save_project_as()
{
    if (AppProjects* manager = projectManager())
        manager->onSaveAs();
}

void HtmlComms::exit_application()
{
    if (host)
        host->closeApplication();
}

QString HtmlComms::open_file_dialog(
    const QString& caption, const QString& filter, const QString& dir, const QString& dirSaveKey)
{
    return runFileDialog(FileDialog::Open, caption, filter, dir, dirSaveKey);
}

QString HtmlComms::save_file_dialog(
    const QString& caption, const QString& filter, const QString& dir, const QString& dirSaveKey)
{
    return runFileDialog(FileDialog::Save, caption, filter, dir, dirSaveKey);
}

QString HtmlComms::get_text_file(
    const QString& caption, const QString& filter, const QString& dir, const QString& dirSaveKey)
{
    const QString path = runFileDialog(FileDialog::Open, caption, filter, dir, dirSaveKey);
    const QString text = path.isEmpty() ? QString() : readTextFile(path, MaxTextFileBytes).text;
    emit updateFileName(path);
    return text;
}

QString HtmlComms::load_text_file(
    const QString& caption, const QString& filter, const QString& dir, const QString& dirSaveKey)
{
    const QString path = runFileDialog(FileDialog::Open, caption, filter, dir, dirSaveKey);
    const TextFileContent content
        = path.isEmpty() ? TextFileContent {} : readTextFile(path, MaxTextFileBytes);
    emit updateFileName(path);
    const QJsonObject result { { QStringLiteral("path"), path },
        { QStringLiteral("size"), static_cast<double>(content.size) },
        { QStringLiteral("maxSize"), static_cast<double>(MaxTextFileBytes) },
        { QStringLiteral("tooLarge"), content.tooLarge },
        { QStringLiteral("error"), content.error }, { QStringLiteral("text"), content.text } };
    return QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact));
}

QString HtmlComms::confirm_dialog(const QString& title, const QString& text)
{
    return dialogs->confirm(dialogParent(), title, text) ? QStringLiteral("true")
                                                         : QStringLiteral("false");
}

QString HtmlComms::alert_dialog(const QString& title, const QString& text)
{
    dialogs->alert(dialogParent(), title, text);
    return QStringLiteral("true");
}

int HtmlComms::fopen(const QString& filePath)
{
    QString error;
    auto file = recording::PlainOutputFile::create(filePath, error);
    if (!file) {
        qCDebug(lcPageHost) << "fopen failed:" << filePath << error;
        return -1;
    }
    return addOpenFile(std::move(file));
}

int HtmlComms::open_replacing_file(const QString& filePath)
{
    QString error;
    auto file = recording::PlainOutputFile::createReplacing(filePath, error);
    if (!file) {
        qCDebug(lcPageHost) << "open_replacing_file failed:" << filePath << error;
        return -1;
    }
    return addOpenFile(std::move(file));
}

QString HtmlComms::fcommit(int handle)
{
    const auto found = openFiles.find(handle);
    if (found == openFiles.end())
        return QStringLiteral("The file is not open");
    // Only plain files are opened to replace; any other kind has nothing to put in place.
    auto* plain = dynamic_cast<recording::PlainOutputFile*>(found->second.get());
    const QString error = !plain || plain->commit() ? QString() : plain->errorString();
    openFiles.erase(found);
    if (!error.isEmpty())
        qCDebug(lcPageHost) << "fcommit failed:" << error;
    return error;
}

int HtmlComms::open_recording_file(const QString& filePath)
{
    QString error;
    auto file = recording::GzipOutputFile::create(filePath, error);
    if (!file) {
        qCDebug(lcPageHost) << "open_recording_file failed:" << filePath << error;
        return -1;
    }
    flushTimer.start();
    return addOpenFile(std::move(file));
}

int HtmlComms::addOpenFile(std::unique_ptr<recording::OutputFile> file)
{
    const int handle = freeHandle();
    openFiles.emplace(handle, std::move(file));
    return handle;
}

bool HtmlComms::fwrite(int handle, const QString& data)
{
    const auto found = openFiles.find(handle);
    if (found == openFiles.end())
        return false;
    return found->second->write(data.toUtf8());
}

void HtmlComms::fclose(int handle)
{
    openFiles.erase(handle);
}

double HtmlComms::file_size(int handle)
{
    const auto found = openFiles.find(handle);
    return found == openFiles.end() ? -1.0 : static_cast<double>(found->second->sizeOnDisk());
}

QString HtmlComms::file_error(int handle)
{
    const auto found = openFiles.find(handle);
    return found == openFiles.end() ? QStringLiteral("The file is not open")
                                    : found->second->errorString();
}

// A recording that waits for more records still reaches the disk within a second, so its size
// grows in the header and a program that dies loses at most that second.
void HtmlComms::flushOpenFiles()
{
    for (auto& entry : openFiles)
        entry.second->flush();
    if (openFiles.empty())
        flushTimer.stop();
}

QString HtmlComms::load_recording(const QString& filePath)
{
    QString error;
    if (!player.load(filePath, error))
        return QString::fromUtf8(recording::RecordingPlayer::failureJson(error));
    return QString::fromUtf8(player.infoJson());
}

bool HtmlComms::openRecording(const QString& filePath, QString& error)
{
    if (!player.load(filePath, error))
        return false;
    emit replay_opened(QString::fromUtf8(player.infoJson()));
    return true;
}

QString HtmlComms::replay_info()
{
    return QString::fromUtf8(player.infoJson());
}

QString HtmlComms::replay_state()
{
    return QString::fromUtf8(player.stateJson());
}

void HtmlComms::replay_seek(double positionMs)
{
    player.seek(static_cast<qint64>(positionMs));
}

void HtmlComms::replay_play(bool playing)
{
    player.setPlaying(playing);
}

void HtmlComms::replay_speed(int factor)
{
    player.setSpeed(factor);
}

void HtmlComms::close_recording()
{
    player.close();
}

void HtmlComms::show_directory(const QString& path)
{
    QFileInfo info(path);
    if (info.isFile())
        info.setFile(info.canonicalPath());
    // Only folders are handed to the desktop: anything else would be opened by whatever
    // program the desktop associates with it.
    if (!info.isDir()) {
        qCDebug(lcPageHost) << "show_directory: not a folder:" << path;
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

void HtmlComms::onShowInfoMsg(const QString& msg)
{
    emit info_msg(msg);
}

void HtmlComms::onCommandSent(const QString& command)
{
    emit cmd_executed(command);
}

void HtmlComms::on_readrecvd(const QString& jsonArray)
{
    emit updatemoduledata(jsonArray);
}

void HtmlComms::on_datarecvd(const QString& jsonArray)
{
    emit replyrecvd(jsonArray);
    if (pageTakesReplies) {
        ++repliesWaiting;
        updateReplyBacklog();
    }
}

void HtmlComms::resetReplyBacklog()
{
    pageTakesReplies = false;
    repliesWaiting = 0;
    updateReplyBacklog();
}

void HtmlComms::updateReplyBacklog()
{
    const bool full = repliesWaiting >= ReplyWindow;
    if (full == backlogFull)
        return;
    backlogFull = full;
    if (full)
        stallTimer.start(ReplyStallMs);
    else
        stallTimer.stop();
    emit replyBacklog(full);
}

// The page has taken nothing for a long time: it is stuck, or a word of it was lost. Waiting on
// would stop polling for good; the count starts afresh instead, so a stuck page gets no more
// than a window of replies per stall.
void HtmlComms::onReplyStall()
{
    qCDebug(lcPageHost) << "The page took no reply for" << ReplyStallMs << "ms;" << repliesWaiting
                        << "replies are no longer waited for";
    repliesWaiting = 0;
    updateReplyBacklog();
}

void HtmlComms::on_setproperty(const QString& prop, const QString& value)
{
    emit setproperty(prop, value);
}

void HtmlComms::on_boardStatus(EBoardStatus boardStatus)
{
    emit board_status(static_cast<int>(boardStatus));
}

void HtmlComms::on_portStatus(EPortStatus status, const QString& portName)
{
    emit port_status(static_cast<int>(status), portName);
}

void HtmlComms::on_portsUpdated(const QStringList& ports, const QString& selectedPort,
    int selectedBaudRate, const QVariantMap& portKinds, bool chosenAutomatically)
{
    emit ports_updated(
        portListJson(ports, selectedPort, selectedBaudRate, portKinds, chosenAutomatically));
}

QString HtmlComms::runFileDialog(FileDialog kind, const QString& caption, const QString& filter,
    const QString& dir, const QString& dirSaveKey)
{
    QSettings settings;
    settings.beginGroup(DialogsGroup);
    QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!dirSaveKey.isEmpty())
        start = settings.value(dirSaveKey, start).toString();
    // dir is either a folder to start in or a file name to propose in the start folder.
    if (!dir.isEmpty())
        start = QFileInfo(dir).isDir() ? dir : start + QDir::separator() + dir;

    const QString path = kind == FileDialog::Open
        ? dialogs->chooseOpenFileName(caption, start, filter)
        : dialogs->chooseSaveFileName(caption, start, filter);
    if (!path.isEmpty() && !dirSaveKey.isEmpty())
        settings.setValue(dirSaveKey, QFileInfo(path).absolutePath());
    return path;
}

AppProjects* HtmlComms::projectManager() const
{
    AppProjects* manager = host ? host->projectManager() : nullptr;
    if (!manager)
        qCDebug(lcPageHost) << "No project manager yet; project request ignored";
    return manager;
}

QWidget* HtmlComms::dialogParent() const
{
    return host ? host->dialogParent() : nullptr;
}

int HtmlComms::freeHandle() const
{
    // The keys ascend, so the first gap (or the end) is the smallest free handle.
    int handle = 0;
    for (const auto& entry : openFiles) {
        if (entry.first != handle)
            break;
        ++handle;
    }
    return handle;
}
