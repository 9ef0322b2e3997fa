#pragma once
// qtobj, the one host object the page scripts can reach. The module web view publishes it on its
// web channel and connects it to the module it shows: page calls become module requests
// (commands, polling, port choice, settings), project operations and dialogs, and the module's
// signals become page signals. It also gives the pages simple file output (fopen, fwrite,
// fclose) for the communication log and, gzip-compressed (open_recording_file), session
// recordings, flushed about once a second while one is open; files that replace what is there
// only when complete (open_replacing_file, fwrite, fcommit) for snapshots and configurations;
// text files read whole but never beyond MaxTextFileBytes, in UTF-8 or, with a byte-order mark,
// UTF-16 (load_text_file, and get_text_file of older pages); native file dialogs that
// remember their directory per kind of file in the settings group "dialogs"; and the replay of a
// recording (load_recording, replay_*), which lives here so that it outlives screen changes.
//
// It also keeps the module's link history (history_*, see history::HistoryStore), fed by the
// page runtime and read by the Trends screen; it outlives screen changes for the same reason. A
// unit the runtime names differently (history_begin) starts a new one. While a recording is
// open the history read and exported is the recording's.
//
// Every text that crosses between host and pages is formatted here. Page-facing names use lower
// case with underscores because the page scripts call them by these names.
//
// Polling never runs far ahead of the page. A page that says it has taken each reply
// (reply_taken) has its replies counted until it does; with ReplyWindow of them waiting,
// replyBacklog(true) makes the module hold its polling, and the page taking one releases it. A
// page that never says so (one without the call) is not counted. A new page starts uncounted
// (resetReplyBacklog, from the web view at each load, a crash's included), and when a holding
// page takes nothing for ReplyStallMs its count is forgotten, so no lost word can stop polling
// for good.
//
// Wiring by the application: the web view creates the bridge; the main window passes itself as
// IPageHost through setHost(). Dialogs come from createPageDialogs() (scripted when
// VAREN_DIALOG_SCRIPT is set) unless replaced with setDialogs().
//
// Thread: GUI thread (web channel calls arrive there). Owner: the module web view
// (std::unique_ptr, no QObject parent); destroying it closes the files the pages left open.
#include "history/historystore.h"
#include "modules/modulebase.h"
#include "pagehost/ipagedialogs.h"
#include "recording/outputfile.h"
#include "recording/recordingplayer.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <map>
#include <memory>
#include <string>
#include <vector>

class AppProjects;
class IPageHost;

class HtmlComms : public QObject
{
    Q_OBJECT
public:
    // Replies a page may have waiting before polling holds: a few, so that at the line rate the
    // page is never what polling waits for.
    static constexpr int ReplyWindow = 4;
    // A page that takes none of its waiting replies for this long while polling holds has its
    // count forgotten, and polling goes on (as long as a command may go unanswered).
    static constexpr int ReplyStallMs = 2500;
    // No snapshot or stack configuration comes near this, even fully populated, pretty-printed
    // or in UTF-16; a larger file is refused unread, so that it never fills the memory or the
    // web channel.
    static constexpr qint64 MaxTextFileBytes = 4 * 1024 * 1024;
    // What the export slots return when the technician cancelled the save dialog.
    static constexpr const char* ExportCancelled = "cancelled";
    // A picture larger than this (as its data URL) is refused; the Trends screen's plots are far
    // smaller.
    static constexpr int MaxPictureUrlBytes = 64 * 1024 * 1024;

    explicit HtmlComms(QObject* parent = nullptr);
    ~HtmlComms() override;

    // The main window; may stay null (the project operations then do nothing, message boxes
    // have no parent and sound counts as on).
    void setHost(IPageHost* host);
    void setDialogs(std::unique_ptr<IPageDialogs> dialogs);

    // Tells the page the project's sound setting ("True" or "False").
    void announceSoundSetting();

    // Forgets the replies waiting in the page, which a new page never takes; the page is counted
    // again once it says it has taken one.
    void resetReplyBacklog();
    bool isReplyBacklogFull() const { return backlogFull; }

    // The ports_updated text: {"selected":"COM1", "baudrate":"115200", "ports":["<None>", "COM1"],
    // "kinds":{"COM1":"usb"}, "chosenAutomatically":false} (built by hand in exactly this layout;
    // a quote, backslash or control character in a name is escaped so that the text stays valid
    // JSON). "kinds" names the kind of each present port, "chosenAutomatically" says that the
    // module chose the selected port itself, as the only port a unit can be on.
    static QString portListJson(const QStringList& ports, const QString& selectedPort,
        int selectedBaudRate, const QVariantMap& portKinds, bool chosenAutomatically);

signals:
    // For the pages.
    void updatemoduledata(QString jsonArray);
    void updateFileName(QString filePath);
    void replyrecvd(QString jsonData);
    void setproperty(QString prop, QString value);
    void board_status(int status);
    void port_status(int status, QString portName);
    void ports_updated(QString jsonData);
    void sound_enabled(QString enabled);
    // For the module.
    void setting_updated(QString settingName, QString settingValue);
    // For the pages.
    void info_msg(QString msg);
    void cmd_executed(QString command);
    // For the module; the module's answer comes back as the result (a direct connection).
    QString setting_requested(QString settingName);
    void execcmd(QString cmd);
    void screenUpdated(bool isQMR);
    void flushcmd();
    void portSelected(QString port);
    void portBaudRate(int baudRate);
    void startDataRefresh(std::vector<std::string> commandList);
    void stopDataRefresh();
    // The replay's moment changed (recording::RecordingPlayer::stateJson's text).
    void replay_position(QString json);
    // A recording was opened from the window's menu (load_recording's text).
    void replay_opened(QString json);
    // The link history: a sample or an event kept (their compact JSON), the count of alarms
    // the technician has not looked at.
    void history_appended(QString sampleJson);
    void history_event(QString eventJson);
    void history_unseen_changed(int count);
    // For the module web view: a page asks for the module's state again.
    void stateRequested();
    // For the module: whether the page has ReplyWindow replies waiting (polling holds).
    void replyBacklog(bool full);

public slots:
    // Called by the pages.
    void qdebug(const QString& info);
    void exec(const QString& cmd);
    void flush();
    void start_data_refresh(const QString& jsonList);
    void start_MediaConverter_data_refresh(const QString& jsonList);
    void screenIsQMR(bool value);
    void stop_data_refresh();
    // The page has handled one reply (stored and shown it, or refused it).
    void reply_taken();
    // A page whose channel opened after the load announced the module's state asks for it again:
    // ports_updated, sound_enabled, board_status and port_status follow, in this order.
    void request_state();
    QString request_setting(const QString& settingName);
    void update_setting(const QString& settingName, const QString& settingValue);
    void update_port_selection(const QString& portName);
    void update_port_baudrate(const QString& baudRate);
    void update_sound_enabled(const QString& enabled);
    void new_project();
    void open_project();
    void save_project(const QString& promptToSave);
    void save_project_as();
    void exit_application();
    QString open_file_dialog(const QString& caption, const QString& filter, const QString& dir,
        const QString& dirSaveKey);
    QString save_file_dialog(const QString& caption, const QString& filter, const QString& dir,
        const QString& dirSaveKey);
    QString get_text_file(const QString& caption, const QString& filter, const QString& dir,
        const QString& dirSaveKey);
    // The open dialog, then the chosen file read as get_text_file does, as a JSON object:
    // {"path": chosen path ("" when cancelled), "size": bytes on disk, "maxSize":
    // MaxTextFileBytes, "tooLarge": true when refused unread for its size, "error": why the
    // file could not be read ("" when it was), "text": its text}. updateFileName follows as for
    // get_text_file.
    QString load_text_file(const QString& caption, const QString& filter, const QString& dir,
        const QString& dirSaveKey);
    QString confirm_dialog(const QString& title, const QString& text);
    QString alert_dialog(const QString& title, const QString& text);
    int fopen(const QString& filePath);
    bool fwrite(int handle, const QString& data);
    // Closes the file of handle and forgets the handle; a replacing file that was not committed
    // is dropped and its target left as it was.
    void fclose(int handle);
    void show_directory(const QString& path);
    // A file written through fwrite to a temporary file beside filePath, which takes filePath's
    // place only through fcommit; -1 when the temporary file cannot be made there.
    int open_replacing_file(const QString& filePath);
    // Puts a replacing file in its target's place and forgets the handle. "" when done, else the
    // reason ("No space left on device"); the target is then left as it was.
    QString fcommit(int handle);
    // A session recording's file, written gzip-compressed through fwrite; -1 when it cannot be
    // opened.
    int open_recording_file(const QString& filePath);
    // Bytes on disk of an open file (-1: no such handle), and its last write error.
    double file_size(int handle);
    QString file_error(int handle);
    // Replay (texts described in recording::RecordingPlayer).
    QString load_recording(const QString& filePath);
    QString replay_info();
    QString replay_state();
    void replay_seek(double positionMs);
    void replay_play(bool playing);
    void replay_speed(int factor);
    void close_recording();

    // Link history. history_begin: {"board","port","unit","series":[descriptions]}; a board or
    // unit other than the history's starts a new history (the port is not part of a unit's
    // identity). Samples, events and limits as history::HistoryStore takes them.
    void history_begin(const QString& unitJson);
    void history_append(const QString& sampleJson);
    void history_add_events(const QString& eventsJson);
    void history_limits(const QString& limitsJson);
    // history::HistoryStore::readJson of the live history, or of the recording being replayed.
    QString history_read(double fromMs, double toMs);
    int history_unseen_alarms();
    void history_mark_seen();
    // Ask where to save, then write the CSV of the series named (a JSON array of keys; all when
    // empty) or of the events, or the PNG of a "data:image/png;base64," URL. "" when written,
    // ExportCancelled when the dialog was cancelled, else why the file was not written.
    QString history_export_csv(double fromMs, double toMs, const QString& seriesKeysJson);
    QString history_export_events();
    QString save_picture(const QString& pngDataUrl);

    // The window's "Open Recording…": loads path and tells the page (replay_opened); false with
    // the reason when the file is refused.
    bool openRecording(const QString& filePath, QString& error);

    // Called through the module's signals.
    void onShowInfoMsg(const QString& msg);
    void onCommandSent(const QString& command);
    void on_readrecvd(const QString& jsonArray);
    void on_datarecvd(const QString& jsonArray);
    void on_setproperty(const QString& prop, const QString& value);
    void on_boardStatus(EBoardStatus boardStatus);
    void on_portStatus(EPortStatus status, const QString& portName);
    void on_portsUpdated(const QStringList& ports, const QString& selectedPort,
        int selectedBaudRate, const QVariantMap& portKinds, bool chosenAutomatically);

private:
    enum class FileDialog { Open, Save };

    QString runFileDialog(FileDialog kind, const QString& caption, const QString& filter,
        const QString& dir, const QString& dirSaveKey);
    AppProjects* projectManager() const;
    QWidget* dialogParent() const;
    int freeHandle() const;
    void updateReplyBacklog();
    void onReplyStall();
    const history::HistoryStore& shownHistory() const;
    QString exportFile(const QString& caption, const QString& filter, const QString& proposedName,
        const QByteArray& bytes);

    IPageHost* host = nullptr;
    std::unique_ptr<IPageDialogs> dialogs;
    int addOpenFile(std::unique_ptr<recording::OutputFile> file);
    void flushOpenFiles();

    std::map<int, std::unique_ptr<recording::OutputFile>> openFiles;
    QTimer flushTimer; // runs while a file that buffers (a recording) is open
    recording::RecordingPlayer player;
    bool pageTakesReplies = false; // the page has said it took a reply since it loaded
    int repliesWaiting = 0;
    bool backlogFull = false;
    QTimer stallTimer;
    history::HistoryStore liveHistory;
    QString historyUnit; // the board and unit the live history is of
};
