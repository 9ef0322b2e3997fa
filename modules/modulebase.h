#pragma once
// The host side of one unit the user works with. A module chooses and opens its unit's serial
// port, connects to the unit's console and reconnects by itself, keeps exactly one console
// command outstanding (queueing the rest), repeats a refresh list of commands for the pages, and
// turns every reply into one text: module name, the command as sent, the reply bytes.
//
// Two small state machines drive it. The port status follows the console device's reports; an
// open port starts a connection attempt, a closed or changed port drops the board to Lost. The
// board status goes Connecting -> Connected on the first reply; a unit that stays silent is
// Unavailable and is tried again every five seconds (2.5 s waiting, 2.5 s pause).
//
// Polling keeps pace with whoever shows the replies: while the pages report a backlog of replies
// not yet taken (onReplyBacklog), the next refresh command waits; it goes out when the backlog
// clears. At the line rate the pages keep up and polling runs as fast as the unit answers.
//
// Module types supply the start command, the default refresh list and the response-decoder
// kind. Modules are made with create(), which hands them out as ModuleBasePtr.
//
// Thread: the GUI thread (slots, timers, onMessage; console messages arrive queued).
// Owner: the module manager, through ModuleBasePtr; the client bridge and the web view share it.
#include "console/clientdevice.h"
#include "console/messages.h"
#include "modules/moduledescriptor.h"
#include "modules/modulesettings.h"
#include "modules/requestsender.h"

#include <QMetaType>
#include <QMutex>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <deque>
#include <memory>
#include <string>
#include <vector>

// The page scripts use the same numbers, so the values are fixed.
enum class EBoardStatus : int {
    None = 0,
    Connecting = 1,
    Connected = 2,
    Lost = 3,
    Unavailable = 4
};
enum class EPortStatus : int { Unknown = 0, Open = 1, Closed = 2, Invalid = 3, Updating = 4 };

class ModuleBase;
using ModuleBasePtr = std::shared_ptr<ModuleBase>;

class ModuleBase : public ClientDevice
{
    Q_OBJECT
public:
    static constexpr int CommandTimeoutMs = 2500;
    static constexpr int ConnectionTimeoutMs = 2500;
    static constexpr int LostPortPauseMs = 5000;
    // A port reported back (udev has set it up) is opened after this short settle.
    static constexpr tdi::UInt32 ReturnedPortSettleMs = 250;
    static constexpr int QueueTickMs = 10;

    // Modules are shared with the client bridge, which may drop the last reference on the
    // console thread (a console reset empties its map there). A QObject must die on its own
    // thread, and never inside one of its own slots, so the last owner only schedules the
    // deletion.
    template <typename Module, typename... Args> static ModuleBasePtr create(Args&&... args)
    {
        return ModuleBasePtr(new Module(std::forward<Args>(args)...), &ModuleBase::destroy);
    }
    // ModuleBasePtr, EBoardStatus and EPortStatus for queued connections and signal spies.
    static void registerMetaTypes();
    static const char* portStatusText(EPortStatus status);

    ~ModuleBase() override;

    // A new port list from the module manager ("<None>" first), the kind of each port (port name
    // -> "usb", "acm", "simulated", "uart" or "other"), and the one port of the list a unit may be
    // on, if there is exactly one (empty otherwise, or when the manager leaves the choice to the
    // user). That port is chosen as if by hand while the module awaits its first choice: its
    // project named no port and no port has been chosen for it since it was made.
    void updatePorts(const QStringList& newPorts, const QVariantMap& kinds = {},
        const QString& onlyUnitPort = {});
    // The "settings" element of the module's project entry.
    void loadSettings(const boost::property_tree::ptree& entry);
    void saveSettings(boost::property_tree::ptree& entry) const;
    // The client bridge's object on the console thread; see RequestSender.
    void setConsoleContext(QObject* context);

    const std::shared_ptr<ModuleDescriptor>& descriptor() const { return moduleDescriptor; }
    const std::shared_ptr<ModuleSettings>& settings() const { return moduleSettings; }
    const QStringList& ports() const { return portList; }
    const QVariantMap& portKinds() const { return portKindNames; }
    // The selected port was chosen by the module itself, as the only unit port present.
    bool portChosenAutomatically() const { return chosenAutomatically; }
    const std::string& selectedPort() const { return selectedPortName; }
    int selectedBaudRate() const { return static_cast<int>(serialConfig.baudRate); }
    EPortStatus currentPortStatus() const { return portState; }
    EBoardStatus currentBoardStatus() const { return boardState; }

    virtual std::string startCommand() const = 0;
    virtual void defaultRefreshCommands(std::vector<std::string>& commands) const = 0;
    virtual int decoderKind() const = 0;

signals:
    void portsUpdated(QStringList ports, QString selectedPort, int selectedBaudRate,
        QVariantMap portKinds, bool chosenAutomatically);
    void readrecvd(QString jsonArray);
    void datarecvd(QString jsonData);
    void showInfoMsg(QString msg);
    void boardStatusUpdated(EBoardStatus boardStatus);
    void portStatus(EPortStatus portStatus, QString portName);
    // Each command as it goes to the unit, queued and refresh commands included.
    void commandSent(QString command);

public slots:
    void on_execcmd(const QString& cmd);
    void on_flushcmd();
    void onMessage(tdi::UInt32 msgType, tdi::UInt32 size, void* value) override;
    void onSetSerialPort(const QString& portName);
    void onSetBaudRate(int baudRate);
    void onStartDataRefresh(std::vector<std::string> commandList);
    void onStopDataRefresh();
    QString onSettingRequested(const QString& settingName);
    void onSettingUpdated(const QString& settingName, const QString& settingValue);
    void onScreenSet(bool value);
    // Whether the replies already reported wait to be taken in such number that polling should
    // hold its next refresh command. Only refresh commands are held; a one-shot command waits,
    // as ever, only for the command before it.
    void onReplyBacklog(bool full);

protected:
    ModuleBase(std::shared_ptr<ModuleDescriptor> descriptor, tdi::UInt16 deviceId,
        std::shared_ptr<ModuleSettings> settings, QObject* parent);

private slots:
    void onCommandTimeout();
    void onConnectionTimeout();
    void onCommandQueueTimeout();

private:
    static void destroy(ModuleBase* module);

    void onDeviceOutput(const console::DeviceOutputMessage& output);
    void onReply(const char* bytes, int length);
    void onPortStatusMessage(const console::PortStatusMessage& message);
    void choosePort(const std::string& name, tdi::UInt32 openSettleMs);
    bool takesOnlyUnitPort(const QStringList& newPorts, const QString& onlyUnitPort) const;
    void announcePorts();
    void setPortStatus(EPortStatus status, const QString& portName);
    void setBoardStatus(EBoardStatus status);
    void dropToLost();
    void dropBoard(EBoardStatus status, int pauseMs);
    bool awaitsConnection() const;
    void attemptConnection();
    void sendCommand(const std::string& command);
    void sendNextRefreshCommand(bool restart);
    void installRefreshList(std::vector<std::string> commands);
    void advanceRefreshCursor();
    void clearRefreshList();
    bool isPolling();
    bool isLineBusy() const;
    bool dueRefreshCommand(std::string& command);
    bool isLateAnswer() const;
    QString replyText(const char* bytes, int length) const;

    std::shared_ptr<ModuleDescriptor> moduleDescriptor;
    std::shared_ptr<ModuleSettings> moduleSettings;
    QStringList portList;
    QVariantMap portKindNames;
    // No port has been chosen since the module was made, and its project named none.
    bool awaitsFirstChoice = true;
    bool chosenAutomatically = false;
    console::SerialConfig serialConfig;
    std::string selectedPortName;
    bool openRequested = false;
    // Set while a switch away from an open port waits for the device to close it (see
    // onPortStatusMessage).
    bool closingPreviousPort = false;
    bool startCommandFlag = false;
    EPortStatus portState = EPortStatus::Unknown;
    EBoardStatus boardState = EBoardStatus::None;
    // Guards the refresh list and its cursor; never held while a signal is emitted, so a
    // receiver may call back into the module.
    QMutex listLock;
    std::vector<std::string> refreshList;
    std::size_t refreshCursor = 0; // an index: it survives a list that is replaced
    std::string currentCommand;
    // Commands sent lately, newest last, and the command line the unit echoed for the answer
    // that is arriving: an answer that echoes one of them but not the current command is late
    // (its command was given up on by a time-out or a flush) and must not be taken for the
    // current command's answer.
    std::deque<std::string> recentCommands;
    std::string answerEcho;
    QTimer commandTimer;
    // The start command went out in place of a refresh command's missing reply; should it go
    // unanswered too, the unit has gone silent, whatever its port says.
    bool standInOutstanding = false;
    bool discardNextReply = false;
    // The pages' backlog is full, and the refresh command due was held back for it; a held
    // command counts as outstanding, so one-shot commands queue behind it as behind any other.
    bool repliesBacklogged = false;
    bool refreshWithheld = false;
    QTimer connectionTimer;
    QTimer queueTimer;
    std::deque<std::string> commandQueue;
    RequestSender requests;
};

Q_DECLARE_METATYPE(ModuleBasePtr)
Q_DECLARE_METATYPE(EBoardStatus)
Q_DECLARE_METATYPE(EPortStatus)
