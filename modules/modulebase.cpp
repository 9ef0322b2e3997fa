#include "modules/modulebase.h"

#include "modules/globals.h"
#include "modules/logging.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <algorithm>
#include <utility>

using namespace console;

namespace {

const char* const IdentifyCommand = "i\r\n";

// Enough to recognise the answer of any command given up on in the last few seconds of polling.
constexpr std::size_t RecentCommandsKept = 32;

// A command as a line, without the line end and surrounding blanks, so that the text we send and
// the unit's echo of it compare equal.
std::string commandLine(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A command for a log line: its line end shown as the escapes, so the line stays one line.
QString loggable(const std::string& command)
{
    return QString::fromStdString(command)
        .replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

} // namespace

ModuleBase::ModuleBase(std::shared_ptr<ModuleDescriptor> descriptor, tdi::UInt16 deviceId,
    std::shared_ptr<ModuleSettings> settings, QObject* parent)
    : ClientDevice(deviceId, parent)
    , moduleDescriptor(descriptor ? std::move(descriptor) : std::make_shared<ModuleDescriptor>())
    , moduleSettings(std::move(settings))
    , requests(*this)
{
    for (QTimer* timer : { &commandTimer, &connectionTimer, &queueTimer })
        timer->setSingleShot(true);
    connect(&commandTimer, &QTimer::timeout, this, &ModuleBase::onCommandTimeout);
    connect(&connectionTimer, &QTimer::timeout, this, &ModuleBase::onConnectionTimeout);
    connect(&queueTimer, &QTimer::timeout, this, &ModuleBase::onCommandQueueTimeout);
}

ModuleBase::~ModuleBase() = default;

void ModuleBase::destroy(ModuleBase* module)
{
    // Without an application object no event loop will ever run a deferred deletion.
    if (QCoreApplication::instance())
        module->deleteLater();
    else
        delete module;
}

void ModuleBase::registerMetaTypes()
{
    qRegisterMetaType<ModuleBasePtr>("ModuleBasePtr");
    qRegisterMetaType<EBoardStatus>("EBoardStatus");
    qRegisterMetaType<EPortStatus>("EPortStatus");
}

const char* ModuleBase::portStatusText(EPortStatus status)
{
    switch (status) {
    case EPortStatus::Open:
        return "open";
    case EPortStatus::Closed:
        return "closed";
    case EPortStatus::Invalid:
        return "invalid";
    case EPortStatus::Updating:
        return "updating";
    default:
        return "unknown";
    }
}

void ModuleBase::setConsoleContext(QObject* context)
{
    requests.setConsoleContext(context);
}

// Sending commands ---------------------------------------------------------------------------

void ModuleBase::on_execcmd(const QString& cmd)
{
    if (boardState != EBoardStatus::Connected)
        return;
    if (!isLineBusy()) {
        sendCommand(cmd.toStdString());
        return;
    }
    std::string waitingFor = currentCommand;
    if (refreshWithheld)
        dueRefreshCommand(waitingFor);
    qCDebug(lcModules).noquote() << "Warning: '" + loggable(waitingFor)
            + "' incomplete, queueing command for later execution";
    commandQueue.push_back(cmd.toStdString());
    if (!queueTimer.isActive())
        queueTimer.start(QueueTickMs);
}

void ModuleBase::on_flushcmd()
{
    currentCommand.clear();
}

void ModuleBase::onCommandQueueTimeout()
{
    if (!isLineBusy() && !commandQueue.empty()) {
        const std::string command = std::move(commandQueue.front());
        commandQueue.pop_front();
        qCDebug(lcModules).noquote() << "Executing queued command:" << loggable(command);
        sendCommand(command);
    }
    if (!commandQueue.empty())
        queueTimer.start(QueueTickMs);
}

// A command is outstanding, or a refresh command is held back for the pages and goes first.
bool ModuleBase::isLineBusy() const
{
    return !currentCommand.empty() || refreshWithheld;
}

void ModuleBase::sendCommand(const std::string& command)
{
    currentCommand = command;
    recentCommands.push_back(commandLine(command));
    if (recentCommands.size() > RecentCommandsKept)
        recentCommands.pop_front();
    requests.setProperty(ReqWrite, currentCommand);
    emit commandSent(QString::fromStdString(currentCommand));
}

// Console messages ---------------------------------------------------------------------------

void ModuleBase::onMessage(tdi::UInt32 msgType, tdi::UInt32 size, void* value)
{
    if (!value)
        return;
    if (msgType == MsgDeviceOutput && size == sizeof(DeviceOutputMessage))
        onDeviceOutput(*static_cast<const DeviceOutputMessage*>(value));
    else if (msgType == MsgPortStatus && size == sizeof(PortStatusMessage))
        onPortStatusMessage(*static_cast<const PortStatusMessage*>(value));
}

void ModuleBase::onDeviceOutput(const DeviceOutputMessage& output)
{
    // A record without bytes is read as empty rather than followed.
    const int length = output.data ? output.length : 0;
    if (output.header.kind == OutputEcho) {
        answerEcho = commandLine(std::string(output.data ? output.data : "", length));
    } else if (output.header.kind == OutputText) {
        emit readrecvd(QString::fromUtf8(output.data, length));
    } else if (output.header.kind == OutputData) {
        onReply(output.data, length);
    }
}

void ModuleBase::onReply(const char* bytes, int length)
{
    const bool late = isLateAnswer();
    answerEcho.clear();
    if (late) {
        // The current command is still outstanding: its own answer follows, or its time-out.
        qCDebug(lcModules).noquote() << "Late answer to a command given up on ignored";
        return;
    }
    standInOutstanding = false;
    if (boardState == EBoardStatus::Connecting) {
        // Any answer at all proves the unit is there; it is not news for the pages.
        connectionTimer.stop();
        setBoardStatus(EBoardStatus::Connected);
        currentCommand.clear();
        // A reply the dropped board left to be swallowed was this one or will never come; left
        // set, it would swallow the answer to the pages' first command after the reconnection.
        discardNextReply = false;
        return;
    }
    commandTimer.stop();
    if (discardNextReply) {
        discardNextReply = false;
    } else {
        emit datarecvd(replyText(bytes, length));
        advanceRefreshCursor();
    }
    currentCommand.clear();
    // Polling runs as fast as the unit answers: the next command goes out with no pause.
    if (isPolling())
        sendNextRefreshCommand(false);
}

// Units echo the command as they received it; an echo that names none of our recent commands
// (a unit with an echo of its own making) is taken as the current command's, as before.
bool ModuleBase::isLateAnswer() const
{
    if (answerEcho.empty() || answerEcho == commandLine(currentCommand))
        return false;
    return std::find(recentCommands.begin(), recentCommands.end(), answerEcho)
        != recentCommands.end();
}

// The pages split this text at its first two line feeds: module name, command echo, data.
QString ModuleBase::replyText(const char* bytes, int length) const
{
    return moduleDescriptor->name + QStringLiteral("\r\n") + QString::fromStdString(currentCommand)
        + QString::fromLatin1(bytes, length);
}

// Polling ------------------------------------------------------------------------------------

void ModuleBase::onStartDataRefresh(std::vector<std::string> commandList)
{
    if (boardState != EBoardStatus::Connected)
        return;
    std::size_t previousSize;
    {
        QMutexLocker locker(&listLock);
        previousSize = refreshList.size();
    }
    if (commandList.empty()) {
        defaultRefreshCommands(commandList);
        QMutexLocker locker(&listLock);
        // Asked again for the default list while polling it: carry on where we are.
        if (previousSize != 0 && commandList == refreshList)
            return;
    }
    installRefreshList(std::move(commandList));
    if (previousSize == 0)
        sendNextRefreshCommand(false);
}

// A list that replaces another takes over at the next reply; the outstanding command's reply
// belongs to the old list and is swallowed.
void ModuleBase::installRefreshList(std::vector<std::string> commands)
{
    QMutexLocker locker(&listLock);
    refreshList = std::move(commands);
    refreshCursor = 0;
    if (!currentCommand.empty())
        discardNextReply = true;
}

void ModuleBase::onStopDataRefresh()
{
    clearRefreshList();
    if (!currentCommand.empty())
        discardNextReply = true;
}

void ModuleBase::clearRefreshList()
{
    QMutexLocker locker(&listLock);
    refreshList.clear();
    refreshCursor = 0;
    refreshWithheld = false;
}

void ModuleBase::advanceRefreshCursor()
{
    QMutexLocker locker(&listLock);
    if (!refreshList.empty())
        refreshCursor = (refreshCursor + 1) % refreshList.size();
}

bool ModuleBase::isPolling()
{
    QMutexLocker locker(&listLock);
    return !refreshList.empty();
}

// The start command after a time-out is never held back: it stands in for a reply that did not
// come, so it adds nothing to the pages' backlog that the missing reply would not have.
void ModuleBase::sendNextRefreshCommand(bool restart)
{
    if (boardState != EBoardStatus::Connected)
        return;
    std::string command;
    if (restart)
        command = startCommand();
    else if (!dueRefreshCommand(command))
        return;
    if (!restart && repliesBacklogged) {
        refreshWithheld = true;
        return;
    }
    sendCommand(command);
    standInOutstanding = restart;
    commandTimer.start(CommandTimeoutMs);
}

// The command under the cursor; false when the list has none there.
bool ModuleBase::dueRefreshCommand(std::string& command)
{
    QMutexLocker locker(&listLock);
    if (refreshCursor >= refreshList.size())
        return false;
    command = refreshList[refreshCursor];
    return true;
}

// The pages' side tells when it holds enough replies it has not taken yet; the refresh command
// held back meanwhile goes out as soon as it has taken some. Nothing else is outstanding while
// one is held (one-shot commands queue behind it), so it can go at once.
void ModuleBase::onReplyBacklog(bool full)
{
    repliesBacklogged = full;
    if (full || !refreshWithheld)
        return;
    refreshWithheld = false;
    sendNextRefreshCommand(false);
}

// A refresh or start command the unit left unanswered: the start command stands in for it and
// puts a unit that lost its diagnostic mode back into it. The cursor stays, so the start
// command's reply moves polling past the command that got no answer.
// Should the start command go unanswered as well, the unit is silent: it is shown unavailable
// and tried again like a unit that never answered.
void ModuleBase::onCommandTimeout()
{
    discardNextReply = false;
    if (standInOutstanding) {
        standInOutstanding = false;
        dropBoard(EBoardStatus::Unavailable, ConnectionTimeoutMs);
        emit showInfoMsg(QStringLiteral("Command Timed Out"));
        return;
    }
    if (isPolling())
        sendNextRefreshCommand(true);
}

// Ports --------------------------------------------------------------------------------------

void ModuleBase::onSetSerialPort(const QString& portName)
{
    // Whatever is asked for, "<None>" and the port chosen already included, is the user's choice.
    chosenAutomatically = false;
    choosePort(portName.toStdString(), SerialConfig {}.openSettleMs);
}

void ModuleBase::choosePort(const std::string& name, tdi::UInt32 openSettleMs)
{
    awaitsFirstChoice = false;
    if (name == selectedPortName)
        return;
    const bool leavingAnOpenPort = portState == EPortStatus::Open;
    setPortStatus(EPortStatus::Updating, QString::fromStdString(name));
    // A port the device was never asked to open (one the project named while it was missing)
    // leaves it nothing to switch from, so the new one is opened afresh.
    const bool wasClosed
        = selectedPortName.empty() || selectedPortName == NoPortName || !openRequested;
    selectedPortName = name;
    openRequested = name != NoPortName;
    if (name == NoPortName) {
        requests.setProperty(ReqClose, name);
    } else if (wasClosed) {
        serialConfig.portName = name;
        serialConfig.baudRate = static_cast<tdi::UInt32>(moduleSettings->baudRate());
        serialConfig.decoderKind = static_cast<tdi::UInt32>(decoderKind());
        SerialConfig request = serialConfig;
        request.openSettleMs = openSettleMs;
        requests.setProperty(ReqOpen, request);
    } else {
        closingPreviousPort = leavingAnOpenPort;
        requests.setProperty(ReqSelectPort, name);
    }
    moduleSettings->setPort(selectedPortName);
}

void ModuleBase::onSetBaudRate(int baudRate)
{
    // A page that sends a text that is not a number asks for rate 0; no line runs at it.
    if (baudRate <= 0)
        return;
    moduleSettings->setBaudRate(baudRate);
    requests.setProperty(ReqBaudRate, static_cast<tdi::UInt32>(baudRate));
}

// Only a module that has never had a port: a project naming one, even one that is missing, keeps
// it, and a user who chose "<None>" has chosen.
bool ModuleBase::takesOnlyUnitPort(const QStringList& newPorts, const QString& onlyUnitPort) const
{
    const bool noPort = selectedPortName.empty() || selectedPortName == NoPortName;
    return awaitsFirstChoice && noPort && !onlyUnitPort.isEmpty()
        && onlyUnitPort != QString::fromStdString(NoPortName) && newPorts.contains(onlyUnitPort);
}

void ModuleBase::announcePorts()
{
    emit portsUpdated(portList, QString::fromStdString(selectedPortName),
        static_cast<int>(serialConfig.baudRate), portKindNames, chosenAutomatically);
}

void ModuleBase::updatePorts(
    const QStringList& newPorts, const QVariantMap& kinds, const QString& onlyUnitPort)
{
    portKindNames = kinds;
    // The project takes the port as it takes one chosen by hand; the pages learn the choice
    // with the list.
    if (takesOnlyUnitPort(newPorts, onlyUnitPort)) {
        qCDebug(lcModules).noquote()
            << QStringLiteral("Port %1 chosen: the only unit port present").arg(onlyUnitPort);
        portList = newPorts;
        choosePort(onlyUnitPort.toStdString(), SerialConfig {}.openSettleMs);
        chosenAutomatically = true;
        announcePorts();
        return;
    }
    const std::string wanted = selectedPortName.empty() ? moduleSettings->port() : selectedPortName;
    const QString wantedName = QString::fromStdString(wanted);
    const bool wasListed = portList.contains(wantedName);
    const bool isListed = wanted != NoPortName && newPorts.contains(wantedName);
    portList = newPorts;
    // The port came back (an adapter plugged in again): open it afresh after a short settle, and
    // knock as soon as it is open rather than after the pause that follows a lost port.
    if (isListed && !wasListed) {
        connectionTimer.stop();
        selectedPortName = NoPortName;
        choosePort(wanted, ReturnedPortSettleMs);
    }
    // A port named by the project that is not present stays chosen, so that it opens when it
    // appears; the pages, told the choice first, then learn that it is not available.
    const bool missing
        = !isListed && selectedPortName.empty() && !wanted.empty() && wanted != NoPortName;
    if (missing)
        selectedPortName = wanted;
    announcePorts();
    if (missing)
        setPortStatus(EPortStatus::Closed, wantedName);
    // A port stored in a project that was just loaded takes effect once it is present.
    const QString stored = QString::fromStdString(moduleSettings->port());
    if (isListed && !stored.isEmpty() && moduleSettings->port() != selectedPortName
        && portList.contains(stored))
        onSetSerialPort(stored);
}

// A port that went away is reported without a name; it is the selected port, and the pages
// name it to the user.
void ModuleBase::onPortStatusMessage(const PortStatusMessage& message)
{
    // Switching from an open port to another, the device closes the old one first and reports
    // that without a name too: part of the switch, not a lost port to alarm the user about.
    if (closingPreviousPort && message.portName.empty() && !message.open) {
        closingPreviousPort = false;
        setPortStatus(EPortStatus::Updating, QString::fromStdString(selectedPortName));
        return;
    }
    // The device has reached the port chosen, opened or not: the switch is over.
    if (message.open || message.portName == selectedPortName)
        closingPreviousPort = false;
    EPortStatus status = EPortStatus::Updating;
    std::string portName = message.portName;
    if (portName == selectedPortName || portName.empty()) {
        portName = selectedPortName;
        if (selectedPortName == NoPortName)
            status = EPortStatus::Invalid;
        else
            status = message.open ? EPortStatus::Open : EPortStatus::Closed;
    }
    const QString name = QString::fromStdString(portName);
    setPortStatus(status, name);
    if (message.inUse && status == EPortStatus::Closed)
        emit showInfoMsg(
            QStringLiteral("COM port '%1' is in use by another program; trying again").arg(name));
}

void ModuleBase::setPortStatus(EPortStatus status, const QString& portName)
{
    qCDebug(lcModules).noquote() << QStringLiteral("Port status '%1' => '%2', port=%3")
                                        .arg(QLatin1String(portStatusText(portState)),
                                            QLatin1String(portStatusText(status)), portName);
    portState = status;
    if (status == EPortStatus::Open) {
        if (awaitsConnection())
            attemptConnection();
    } else if (status != EPortStatus::Unknown) {
        if (boardState == EBoardStatus::Connected || boardState == EBoardStatus::Connecting)
            dropToLost();
    }
    emit portStatus(status, portName);
}

// Polling ends with the port; the reply of the command in flight, if it ever comes, is not
// reported. The pause gives a replugged adapter time to settle before we knock again.
void ModuleBase::dropToLost()
{
    dropBoard(EBoardStatus::Lost, LostPortPauseMs);
}

void ModuleBase::dropBoard(EBoardStatus status, int pauseMs)
{
    setBoardStatus(status);
    clearRefreshList();
    if (!currentCommand.empty())
        discardNextReply = true;
    connectionTimer.start(pauseMs);
}

// Connection ---------------------------------------------------------------------------------

// No unit is connected or being knocked on. Unavailable counts too: a port that returns stops the
// retry pause, so its opening is the only thing left to knock on the unit.
bool ModuleBase::awaitsConnection() const
{
    return boardState == EBoardStatus::None || boardState == EBoardStatus::Lost
        || boardState == EBoardStatus::Unavailable;
}

void ModuleBase::attemptConnection()
{
    if (connectionTimer.isActive() || selectedPortName == NoPortName)
        return;
    emit showInfoMsg(QStringLiteral("Attempting Connection..."));
    setBoardStatus(EBoardStatus::Connecting);
    sendCommand(startCommandFlag ? startCommand() : IdentifyCommand);
    connectionTimer.start(ConnectionTimeoutMs);
}

void ModuleBase::onConnectionTimeout()
{
    switch (boardState) {
    case EBoardStatus::Connecting:
        setBoardStatus(EBoardStatus::Unavailable);
        connectionTimer.start(ConnectionTimeoutMs);
        emit showInfoMsg(QStringLiteral("Command Timed Out"));
        break;
    case EBoardStatus::Lost:
    case EBoardStatus::Unavailable:
        attemptConnection();
        break;
    default:
        break;
    }
}

void ModuleBase::setBoardStatus(EBoardStatus status)
{
    if (status == boardState)
        return;
    boardState = status;
    emit boardStatusUpdated(status);
}

void ModuleBase::onScreenSet(bool value)
{
    startCommandFlag = value;
}

// Settings -----------------------------------------------------------------------------------

QString ModuleBase::onSettingRequested(const QString& settingName)
{
    return moduleSettings->requestSetting(settingName);
}

void ModuleBase::onSettingUpdated(const QString& settingName, const QString& settingValue)
{
    moduleSettings->updateSetting(settingName, settingValue);
}

void ModuleBase::loadSettings(const boost::property_tree::ptree& entry)
{
    if (const auto settings = entry.get_child_optional("settings"))
        moduleSettings->read(*settings);
    awaitsFirstChoice = moduleSettings->port() == NoPortName;
}

void ModuleBase::saveSettings(boost::property_tree::ptree& entry) const
{
    moduleSettings->write(entry.put_child("settings", boost::property_tree::ptree()));
}
