// The module command engine fed with the console's records as the client bridge delivers them:
// port choice and the requests it sends, port status records, connection, reply texts. Timing
// and the unit's real answers are covered by tst_modules_integration.
#include "console/metatypes.h"
#include "logcapture.h"
#include "modules/modulek57qmr.h"
#include "modules/modulek68tlc.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <map>

using namespace console;

namespace {

// What the module asked of its console device, read while the request was signalled.
struct Request
{
    // The request kind, matched against ReqOpen, ReqBaudRate, ReqWrite and the other request IDs;
    // it decides how record() reads the value.
    UInt32 id;
    QString text; // requests 4, 5, 8: the string; 6: the number
    SerialConfig config; // request 3
};

// Records every property request the module signals, in order, decoded by its ID, so a test can
// check both what was asked and in which order. Only requests signalled after the log is built are
// seen, which is why several tests create it after connectToUnit.
class RequestLog
{
public:
    // The connection uses the private context object as its receiver, so it is dropped when the
    // log is destroyed and the lambda capturing this never runs on a dead log.
    explicit RequestLog(ModuleBase& module)
    {
        QObject::connect(&module, &ClientDevice::setProperty, &context,
            [this, &module](tdi::UInt16 device, tdi::UInt32 id, tdi::UInt32 size, void* value) {
                // Every request must be addressed to this module's own device ID.
                QCOMPARE(device, module.deviceID());
                record(id, size, value);
            });
    }

    // Requests in signal order; tests index into it and compare its size, so each signalled
    // request adds exactly one entry.
    std::vector<Request> requests;
    // Only the texts of write requests, i.e. the command lines sent to the unit, still ending in
    // "\r\n".
    QStringList commands() const
    {
        QStringList sent;
        for (const Request& request : requests) {
            if (request.id == ReqWrite)
                sent << request.text;
        }
        return sent;
    }

private:
    // The value pointer is only valid while the signal is delivered, so it is copied here at once.
    // The size check before each cast makes a request with an unexpected payload fail the test
    // instead of being misread: open carries a SerialConfig, baud rate a UInt32, all others a
    // std::string.
    void record(UInt32 id, UInt32 size, void* value)
    {
        // The text and config fields start empty; only the one matching the ID is filled below.
        Request request { id, {}, {} };
        if (id == ReqOpen) {
            QCOMPARE(size, UInt32(sizeof(SerialConfig)));
            request.config = *static_cast<SerialConfig*>(value);
        } else if (id == ReqBaudRate) {
            QCOMPARE(size, UInt32(sizeof(UInt32)));
            // The baud rate is kept as text so that tests compare it like the string payloads,
            // e.g. 9600 becomes "9600".
            request.text = QString::number(*static_cast<UInt32*>(value));
        } else {
            QCOMPARE(size, UInt32(sizeof(std::string)));
            request.text = QString::fromStdString(*static_cast<std::string*>(value));
        }
        requests.push_back(request);
    }

    // Receiver of the connection made in the constructor; it lives exactly as long as the log.
    QObject context;
};

// Hands the module a port status record exactly as the client bridge would: the record's own size
// and its address. Fields other than open and portName keep their defaults.
void deliverPortStatus(ModuleBase& module, bool open, const std::string& name)
{
    PortStatusMessage status;
    status.open = open;
    status.portName = name;
    // The record lives on the stack, so the module must read it during this call.
    module.onMessage(MsgPortStatus, sizeof status, &status);
}

// Builds one device output record around bytes, which stay owned by the caller and are only
// pointed to. Any kind other than OutputText is flagged as data.
void deliverOutput(ModuleBase& module, OutputKind kind, const QByteArray& bytes)
{
    DeviceOutputMessage output;
    output.header.kind = kind;
    output.isData = kind != OutputText;
    // The length field is 16 bits wide; the tests only deliver short replies.
    output.length = static_cast<std::uint16_t>(bytes.size());
    output.data = bytes.constData();
    module.onMessage(MsgDeviceOutput, sizeof output, &output);
}

// An answer as the console reports it: the echoed command line, the status, the reply line.
void deliverAnswer(ModuleBase& module, const QByteArray& echo, const QByteArray& data)
{
    // The order matters: the echo names the command being answered, the status line comes next and
    // the data line completes the answer.
    deliverOutput(module, OutputEcho, echo);
    deliverOutput(module, OutputText, QByteArray("COMMAND SUCCESSFUL"));
    deliverOutput(module, OutputData, data);
}

// Only the name is filled in; it becomes the first line of each reported reply, e.g.
// "K57-QMR\r\n".
std::shared_ptr<ModuleDescriptor> descriptorNamed(const QString& name)
{
    auto descriptor = std::make_shared<ModuleDescriptor>();
    descriptor->name = name;
    return descriptor;
}

// The K57 module that most tests drive; its reply texts begin with "K57-QMR".
ModuleBasePtr makeK57()
{
    return ModuleBase::create<ModuleK57QMR>(descriptorNamed("K57-QMR"), 2);
}

// A command as the polling tables write it: "40" for a whole-page read of page 0x40, "x43" for
// a shorter read of 0x43, "start" for the start command.
QString shortName(const QString& command)
{
    // The start command gets its own short name whatever follows it on the line.
    if (command.startsWith(QLatin1String("VAREN_DIAGNOSTICS_START")))
        return QStringLiteral("start");
    // Characters 2 and 3 are the page: "v 40 00 0100\r\n" gives "40", and because it contains "
    // 0100" it stays "40"; "v 43 00 0001\r\n" lacks it and gives "x43".
    const QString page = command.mid(2, 2);
    return command.contains(QLatin1String(" 0100")) ? page : QStringLiteral("x") + page;
}

// Port COM4 chosen and open, the start command answered.
void connectToUnit(ModuleBase& module)
{
    // Choosing the port sends the open request; the open record then makes the module send its
    // first command, and any data answer, even an empty one, confirms the connection.
    module.onSetSerialPort("COM4");
    deliverPortStatus(module, true, "COM4");
    deliverOutput(module, OutputData, "");
    QCOMPARE(module.currentBoardStatus(), EBoardStatus::Connected);
}

} // namespace

class ModuleBaseTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs the pending deferred deletions after each test, so objects scheduled with deleteLater
    // during one test are gone before the next one starts.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Choosing the same port twice sends nothing, switching from an open choice selects the new
    // port, "<None>" closes, and a choice after "<None>" opens afresh.
    void choosingPortsSendsTheMatchingRequest()
    {
        const ModuleBasePtr module = makeK57();
        RequestLog log(*module);

        module->onSetSerialPort("COM4");
        module->onSetSerialPort("COM4");
        module->onSetSerialPort("COM5");
        module->onSetSerialPort("<None>");
        module->onSetSerialPort("COM6");

        // Five choices give four requests because the repeated COM4 adds none.
        QCOMPARE(log.requests.size(), std::size_t(4));
        QCOMPARE(log.requests[0].id, UInt32(ReqOpen));
        QCOMPARE(log.requests[0].config.portName, std::string("COM4"));
        // A fresh module opens at 115200 baud with the K57 decoder and the default settle time.
        QCOMPARE(log.requests[0].config.baudRate, UInt32(115200));
        QCOMPARE(log.requests[0].config.decoderKind, UInt32(DecoderK57QMR));
        QCOMPARE(log.requests[0].config.openSettleMs, SerialConfig {}.openSettleMs);
        QCOMPARE(log.requests[1].id, UInt32(ReqSelectPort));
        QCOMPARE(log.requests[1].text, QString("COM5"));
        // The close request carries the "<None>" choice as its text.
        QCOMPARE(log.requests[2].id, UInt32(ReqClose));
        QCOMPARE(log.requests[2].text, QString("<None>"));
        QCOMPARE(log.requests[3].id, UInt32(ReqOpen));
        QCOMPARE(log.requests[3].config.portName, std::string("COM6"));
        // The last choice is kept both as the selected port and in the module's settings.
        QCOMPARE(module->selectedPort(), std::string("COM6"));
        QCOMPARE(module->settings()->port(), std::string("COM6"));
    }

    // The first choice moves the port from unknown to updating; the log line and the portStatus
    // signal both name the chosen port.
    void choosingAPortLogsThePortStatusChange()
    {
        const ModuleBasePtr module = makeK57();
        QSignalSpy status(module.get(), &ModuleBase::portStatus);
        LogCapture logs;
        module->onSetSerialPort("COM4");
        QCOMPARE(logs.lines(), QStringList { "Port status 'unknown' => 'updating', port=COM4" });
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).value<EPortStatus>(), EPortStatus::Updating);
        QCOMPARE(status.at(0).at(1).toString(), QString("COM4"));
    }

    // Each row names the module and the first command it must send once its port opens; a K68
    // whose screen is set starts with a read instead of "i".
    void connectionUsesTheModulesFirstCommand_data()
    {
        QTest::addColumn<bool>("k57");
        QTest::addColumn<bool>("screenSet");
        QTest::addColumn<QString>("command");
        QTest::newRow("K57-QMR") << true << false << "VAREN_DIAGNOSTICS_START\r\n";
        QTest::newRow("K68-TLC") << false << false << "i\r\n";
        QTest::newRow("K68-TLC with a QMR screen") << false << true << "v 42 14 0001\r\n";
    }

    void connectionUsesTheModulesFirstCommand()
    {
        QFETCH(bool, k57);
        QFETCH(bool, screenSet);
        const ModuleBasePtr module
            = k57 ? makeK57() : ModuleBase::create<ModuleK68TLC>(descriptorNamed("K68-TLC"), 3);
        // The screen flag is set before the log exists, so any requests it causes are not
        // recorded.
        if (screenSet)
            module->onScreenSet(true);
        RequestLog log(*module);
        QSignalSpy boards(module.get(), &ModuleBase::boardStatusUpdated);
        QSignalSpy info(module.get(), &ModuleBase::showInfoMsg);
        QSignalSpy data(module.get(), &ModuleBase::datarecvd);

        module->onSetSerialPort("COM4");
        // The decoder kind is 0 for the K57 and 1 for the K68; the first test checks the K57 value
        // against DecoderK57QMR.
        QCOMPARE(log.requests.back().config.decoderKind, UInt32(k57 ? 0 : 1));
        deliverPortStatus(*module, true, "COM4");
        QCOMPARE(module->currentPortStatus(), EPortStatus::Open);
        QCOMPARE(module->currentBoardStatus(), EBoardStatus::Connecting);
        // Only the first command may be sent before the unit answers, so the joined list must
        // equal the row's single command.
        QTEST(log.commands().join('|'), "command");
        QCOMPARE(info.count(), 1);
        QCOMPARE(info.at(0).at(0).toString(), QString("Attempting Connection..."));

        // Whatever the unit answers confirms the connection and is not reported.
        deliverOutput(*module, OutputData, "garbled");
        QCOMPARE(module->currentBoardStatus(), EBoardStatus::Connected);
        // Two board updates: Connecting when the port opened, Connected on the answer.
        QCOMPARE(boards.count(), 2);
        QCOMPARE(data.count(), 0);
    }

    // The reply text joins module name, command and data bytes, each byte read as Latin-1; the
    // status line goes out separately through readrecvd.
    void replyTextCarriesNameCommandAndLatin1Bytes()
    {
        const ModuleBasePtr module = makeK57();
        connectToUnit(*module);
        QSignalSpy data(module.get(), &ModuleBase::datarecvd);
        QSignalSpy read(module.get(), &ModuleBase::readrecvd);

        module->on_execcmd("v 40 00 0002\r\n");
        // The 19-byte array cut to 18 bytes leaves exactly "COMMAND SUCCESSFUL" without the
        // trailing NUL.
        deliverOutput(*module, OutputText, QByteArray("COMMAND SUCCESSFUL\0", 19).left(18));
        deliverOutput(*module, OutputData, QByteArray("\xE9\xFF\x41", 3));

        QCOMPARE(read.count(), 1);
        QCOMPARE(read.at(0).at(0).toString(), QString("COMMAND SUCCESSFUL"));
        QCOMPARE(data.count(), 1);
        // Latin-1 maps each byte to the code point of the same value: 0xE9, 0xFF and 0x41 become
        // é, ÿ and 'A'.
        const QString expected
            = QString("K57-QMR\r\nv 40 00 0002\r\n") + QChar(0xE9) + QChar(0xFF) + QChar('A');
        QCOMPARE(data.at(0).at(0).toString(), expected);
    }

    // An answer that comes after its command was given up on must not pass for the answer of
    // the command sent since: the unit's echo tells them apart.
    void aLateAnswerAfterAFlushIsNotTakenForTheNextCommand()
    {
        // The flush gives up on the first read; its answer arrives only after the second read was
        // sent, and its echo "v 40 00 0001" does not match that second command, so it is dropped
        // and only the second answer is reported.
        const ModuleBasePtr module = makeK57();
        connectToUnit(*module);
        QSignalSpy data(module.get(), &ModuleBase::datarecvd);
        module->on_execcmd("v 40 00 0001\r\n");
        module->on_flushcmd();
        module->on_execcmd("v 40 00 0002\r\n");

        deliverAnswer(*module, "v 40 00 0001", "01 ");
        QCOMPARE(data.count(), 0);
        deliverAnswer(*module, "v 40 00 0002", "01 02 ");
        QCOMPARE(data.count(), 1);
        QCOMPARE(data.at(0).at(0).toString(), QString("K57-QMR\r\nv 40 00 0002\r\n01 02 "));
    }

    // When a polled command times out the module sends its start command; a late answer to the
    // polled read must not complete that start command, and once the start command is answered
    // polling goes on with the next page.
    void aLateAnswerAfterAPollingTimeOutIsNotTakenForTheStartCommand()
    {
        const ModuleBasePtr module = makeK57();
        connectToUnit(*module);
        RequestLog log(*module);
        QSignalSpy data(module.get(), &ModuleBase::datarecvd);
        module->onStartDataRefresh({ "v 40 00 0001\r\n", "v 41 00 0002\r\n" });
        // Waits up to 10 s for the real command timer; the second command sent is the start
        // command.
        QTRY_COMPARE_WITH_TIMEOUT(log.commands().size(), 2, 10000);
        QCOMPARE(log.commands().at(1), QString("VAREN_DIAGNOSTICS_START\r\n"));

        deliverAnswer(*module, "v 40 00 0001", "01 ");
        QCOMPARE(data.count(), 0);
        // The late answer sends nothing new, so the start command is still outstanding.
        QCOMPARE(log.commands().size(), 2);
        deliverAnswer(*module, "VAREN_DIAGNOSTICS_START", "");
        QCOMPARE(data.count(), 1);
        QCOMPARE(data.at(0).at(0).toString(), QString("K57-QMR\r\nVAREN_DIAGNOSTICS_START\r\n"));
        // After the start command's answer polling resumes with page 41, the entry after the one
        // that timed out.
        QCOMPARE(log.commands().last(), QString("v 41 00 0002\r\n"));
    }

    // The echo differs from the sent line in letter case and a trailing space, yet the answer is
    // still reported as the reply to the current command.
    void anEchoNamingNoCommandOfOursIsTakenAsTheCurrentAnswer()
    {
        const ModuleBasePtr module = makeK57();
        connectToUnit(*module);
        QSignalSpy data(module.get(), &ModuleBase::datarecvd);
        module->on_execcmd("v 40 00 0001\r\n");
        deliverAnswer(*module, "V 40 00 0001 ", "01 ");
        QCOMPARE(data.count(), 1);
    }

    // With no open port, neither one-shot nor polled commands go out, even once a port has been
    // chosen; the only request is the open.
    void nothingIsSentWhileTheBoardIsNotConnected()
    {
        const ModuleBasePtr module = makeK57();
        RequestLog log(*module);
        module->on_execcmd("v 40 00 0001\r\n");
        module->onStartDataRefresh({});
        module->onSetSerialPort("COM4");
        module->on_execcmd("v 40 00 0001\r\n");
        module->onStartDataRefresh({ "v 40 00 0001\r\n" });
        QCOMPARE(log.requests.size(), std::size_t(1));
        QCOMPARE(log.requests[0].id, UInt32(ReqOpen));
    }

    // Each row chooses a port after COM4 is connected, delivers one port status record and checks
    // the resulting port and board status and the port named to the pages.
    void portStatusRecords_data()
    {
        QTest::addColumn<QString>("chosen"); // after COM4
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("recordPort");
        QTest::addColumn<EPortStatus>("portStatus");
        QTest::addColumn<EBoardStatus>("boardStatus");
        QTest::addColumn<QString>("shownPort"); // the port the pages are told about

        QTest::newRow("own port open")
            << "COM4" << true << "COM4" << EPortStatus::Open << EBoardStatus::Connected << "COM4";
        QTest::newRow("own port closed")
            << "COM4" << false << "COM4" << EPortStatus::Closed << EBoardStatus::Lost << "COM4";
        // An unplugged port is reported without a name; the pages must still learn which.
        QTest::newRow("nameless closed")
            << "COM4" << false << "" << EPortStatus::Closed << EBoardStatus::Lost << "COM4";
        // Switching ports, the old one's close is part of the switch: nothing was lost.
        QTest::newRow("nameless close of the port left")
            << "COM7" << false << "" << EPortStatus::Updating << EBoardStatus::Lost << "COM7";
        QTest::newRow("another port")
            << "COM4" << true << "COM9" << EPortStatus::Updating << EBoardStatus::Lost << "COM9";
        QTest::newRow("no port chosen")
            << "<None>" << false << "" << EPortStatus::Invalid << EBoardStatus::Lost << "<None>";
    }

    void portStatusRecords()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, open);
        QFETCH(QString, recordPort);
        const ModuleBasePtr module = makeK57();
        connectToUnit(*module);
        // Choosing COM4 again sends nothing, so the "own port" rows test a record for the port
        // already open.
        module->onSetSerialPort(chosen);
        QSignalSpy status(module.get(), &ModuleBase::portStatus);
        deliverPortStatus(*module, open, recordPort.toStdString());
        QTEST(module->currentPortStatus(), "portStatus");
        QTEST(module->currentBoardStatus(), "boardStatus");
        // Each record yields exactly one portStatus signal.
        QCOMPARE(status.count(), 1);
        QTEST(status.at(0).at(1).toString(), "shownPort");
    }

    // A port held by another program: the user is told so while the console keeps trying it.
    void aPortInUseIsNamedToTheUser()
    {
        // No connection is made first: a record flagged in use for the chosen port leaves the port
        // closed and tells the user once, naming the port.
        const ModuleBasePtr module = makeK57();
        module->onSetSerialPort("COM4");
        QSignalSpy info(module.get(), &ModuleBase::showInfoMsg);
        PortStatusMessage busy;
        busy.portName = "COM4";
        busy.inUse = true;
        module->onMessage(MsgPortStatus, sizeof busy, &busy);
        QCOMPARE(module->currentPortStatus(), EPortStatus::Closed);
        QCOMPARE(info.count(), 1);
        QCOMPARE(info.at(0).at(0).toString(),
            QString("COM port 'COM4' is in use by another program; trying again"));
    }

    // The start command sent for a missing reply goes unanswered as well: the unit has gone
    // silent though its port stays open. It is shown unavailable and knocked on again.
    void aUnitSilentPastTheStandInIsUnavailable_data()
    {
        // Steps are "timeout" for the command timer, "reply" for an answer to the last command and
        // "retry" for waiting out the connection timer.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<EBoardStatus>("boardStatus");
        QTest::addColumn<QStringList>("info");

        // One time-out alone keeps the board connected; two in a row without a reply between them
        // make it unavailable with a single "Command Timed Out", and after the connection timer's
        // pause it is knocked on again with "Attempting Connection...".
        QTest::newRow("one time-out") << "timeout" << EBoardStatus::Connected << QStringList {};
        QTest::newRow("answered stand-in")
            << "timeout reply timeout" << EBoardStatus::Connected << QStringList {};
        QTest::newRow("unanswered stand-in") << "timeout timeout" << EBoardStatus::Unavailable
                                             << QStringList { "Command Timed Out" };
        QTest::newRow("knocked on again")
            << "timeout timeout retry" << EBoardStatus::Connecting
            << QStringList { "Command Timed Out", "Attempting Connection..." };
    }

    void aUnitSilentPastTheStandInIsUnavailable()
    {
        QFETCH(QString, steps);
        const ModuleBasePtr module = makeK57();
        connectToUnit(*module);
        RequestLog log(*module);
        module->onStartDataRefresh({ "v 40 00 0100\r\n", "v 41 00 0100\r\n" });
        QSignalSpy info(module.get(), &ModuleBase::showInfoMsg);
        // "reply" answers with the last sent command as its echo, minus its "\r\n", exactly as
        // deliverAnswer expects.
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("reply"))
                deliverAnswer(*module, log.commands().last().trimmed().toLatin1(), "01 ");
            else if (step == QLatin1String("timeout"))
                QVERIFY(QMetaObject::invokeMethod(module.get(), "onCommandTimeout"));
            else // the connection timer's own pause runs out
                QTRY_COMPARE_WITH_TIMEOUT(module->currentBoardStatus(), EBoardStatus::Connecting,
                    20 * ModuleBase::ConnectionTimeoutMs);
        }
        QTEST(module->currentBoardStatus(), "boardStatus");
        // Collects the info texts in the order they were shown, to compare with the row's list.
        QStringList shown;
        for (const auto& arguments : info)
            shown << arguments.at(0).toString();
        QTEST(shown, "info");
    }

    // A port returning after it was lost is opened after a short settle and knocked on as soon
    // as it is open, not after the pause that follows a lost port; a later choice of a port
    // settles as long as ever.
    void aReturningPortIsConnectedAtOnce()
    {
        // The port is listed, connected, then unlisted and reported closed without a name, which
        // leaves the board Lost.
        const ModuleBasePtr module = makeK57();
        module->updatePorts({ "<None>", "COM4" });
        connectToUnit(*module);
        module->updatePorts({ "<None>" });
        deliverPortStatus(*module, false, "");
        QCOMPARE(module->currentBoardStatus(), EBoardStatus::Lost);
        RequestLog log(*module);
        // Listing the port again sends a single open with the short settle time for a returning
        // port, shorter than the default.
        module->updatePorts({ "<None>", "COM4" });
        QCOMPARE(log.requests.size(), std::size_t(1));
        QCOMPARE(log.requests[0].id, UInt32(ReqOpen));
        QCOMPARE(log.requests[0].config.openSettleMs, UInt32(ModuleBase::ReturnedPortSettleMs));
        QVERIFY(ModuleBase::ReturnedPortSettleMs < SerialConfig {}.openSettleMs);
        deliverPortStatus(*module, true, "COM4");
        // The open record at once sends the first command and sets Connecting, with no pause in
        // between.
        QCOMPARE(module->currentBoardStatus(), EBoardStatus::Connecting);
        QCOMPARE(log.commands().size(), 1);
        // A later manual choice of the same port opens with the default settle time again.
        module->onSetSerialPort("<None>");
        module->onSetSerialPort("COM4");
        QCOMPARE(log.requests.back().id, UInt32(ReqOpen));
        QCOMPARE(log.requests.back().config.openSettleMs, SerialConfig {}.openSettleMs);
    }

    // However long the unit was away, and whatever the knocking on its missing port had come to
    // (Lost, or Unavailable between two knocks), a port that opens again is knocked on at once:
    // the return stops the retry pause, so no later timer would ever knock.
    void anyPortThatOpensAgainIsKnockedOn_data()
    {
        // The board status to wait for after the port vanished, and whether the port returns by
        // being listed or by being chosen again.
        QTest::addColumn<EBoardStatus>("boardWhenBack"); // left to the connection timer
        QTest::addColumn<QString>("back"); // how the port opens again

        QTest::newRow("returned while lost") << EBoardStatus::Lost << "listed";
        QTest::newRow("returned while unavailable") << EBoardStatus::Unavailable << "listed";
        QTest::newRow("chosen again while unavailable") << EBoardStatus::Unavailable << "chosen";
    }

    void anyPortThatOpensAgainIsKnockedOn()
    {
        QFETCH(EBoardStatus, boardWhenBack);
        QFETCH(QString, back);
        const ModuleBasePtr module = makeK57();
        module->updatePorts({ "<None>", "COM4" });
        connectToUnit(*module);
        module->updatePorts({ "<None>" });
        deliverPortStatus(*module, false, "");
        // The lost port's pause, a knock on the missing port and its time-out.
        QTRY_COMPARE_WITH_TIMEOUT(
            module->currentBoardStatus(), boardWhenBack, 20 * ModuleBase::LostPortPauseMs);

        RequestLog log(*module);
        module->updatePorts({ "<None>", "COM4" });
        // In the "chosen" row the first opening of the returned port fails and the port is chosen
        // again through "<None>", so its open request comes from the choice.
        if (back == QLatin1String("chosen")) {
            // Its first opening failed; the technician chooses it again.
            deliverPortStatus(*module, false, "");
            module->onSetSerialPort("<None>");
            module->onSetSerialPort("COM4");
        }
        deliverPortStatus(*module, true, "COM4");
        QCOMPARE(module->currentBoardStatus(), EBoardStatus::Connecting);
        // Whichever way the port came back, the last command sent is the module's start command.
        QVERIFY(log.commands().endsWith(QString::fromStdString(module->startCommand())));
        deliverOutput(*module, OutputData, "");
        QCOMPARE(module->currentBoardStatus(), EBoardStatus::Connected);
    }

    // A project's port that is not present is named to the pages as closed, stays chosen and
    // opens when it appears; another port chosen meanwhile is opened afresh.
    void aMissingStoredPortIsReportedAndOpenedLater_data()
    {
        // Either a port list that now holds the stored port, or another port chosen by name.
        QTest::addColumn<QString>("then"); // a port list with the stored port, or a choice
        QTest::addColumn<QString>("opened");

        QTest::newRow("the port appears") << "list"
                                          << "COM7";
        QTest::newRow("another port chosen") << "COM3"
                                             << "COM3";
    }

    void aMissingStoredPortIsReportedAndOpenedLater()
    {
        QFETCH(QString, then);
        const ModuleBasePtr module = makeK57();
        // A project entry storing COM7 as the port, loaded before any port list is known.
        boost::property_tree::ptree entry;
        entry.put("settings.port", "COM7");
        module->loadSettings(entry);
        RequestLog log(*module);
        QSignalSpy status(module.get(), &ModuleBase::portStatus);
        // COM7 is not in the list: nothing is opened, one status names COM7 as closed, and COM7
        // stays the selected port.
        module->updatePorts({ "<None>", "COM3" });
        QVERIFY(log.requests.empty());
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).value<EPortStatus>(), EPortStatus::Closed);
        QCOMPARE(status.at(0).at(1).toString(), QString("COM7"));
        QCOMPARE(module->selectedPort(), std::string("COM7"));

        if (then == QLatin1String("list"))
            module->updatePorts({ "<None>", "COM3", "COM7" });
        else
            module->onSetSerialPort(then);
        // Either way exactly one open follows, for COM7 when it appears or for the newly chosen
        // port.
        QCOMPARE(log.requests.size(), std::size_t(1));
        QCOMPARE(log.requests[0].id, UInt32(ReqOpen));
        QTEST(QString::fromStdString(log.requests[0].config.portName), "opened");
    }

    // A lost port ends polling, and the reply of the command in flight is swallowed.
    void lostPortEndsPollingAndSwallowsTheOutstandingReply()
    {
        // A port closing mid-poll must leave no command in flight and send no more polling
        // commands.
        const ModuleBasePtr module = makeK57();
        connectToUnit(*module);
        RequestLog log(*module);
        QSignalSpy data(module.get(), &ModuleBase::datarecvd);
        module->onStartDataRefresh({ "v 40 00 0001\r\n" });
        QCOMPARE(log.commands(), QStringList { "v 40 00 0001\r\n" });

        // A nameless close while connected makes the board Lost; the reply that still comes in is
        // not reported.
        deliverPortStatus(*module, false, "");
        QCOMPARE(module->currentBoardStatus(), EBoardStatus::Lost);
        deliverOutput(*module, OutputData, "01 ");
        QCOMPARE(data.count(), 0);
        QCOMPARE(log.commands().size(), 1);
    }

    // A baud rate change is sent at once for the chosen port and stored in the settings, but the
    // module's selected rate changes only with the next open; zero and negative rates send
    // nothing.
    void baudRateChangesNowAndOpensWithItNextTime()
    {
        const ModuleBasePtr module = makeK57();
        module->onSetSerialPort("COM4");
        RequestLog log(*module);
        module->onSetBaudRate(9600);
        module->onSetBaudRate(0);
        module->onSetBaudRate(-1);
        QCOMPARE(log.requests.size(), std::size_t(1));
        QCOMPARE(log.requests[0].id, UInt32(ReqBaudRate));
        QCOMPARE(log.requests[0].text, QString("9600"));
        QCOMPARE(module->settings()->baudRate(), 9600);
        // The open already under way still uses 115200 until the port is opened again.
        QCOMPARE(module->selectedBaudRate(), 115200);

        module->onSetSerialPort("<None>");
        module->onSetSerialPort("COM4");
        // The reopen carries the stored 9600, and the selected rate now follows it.
        QCOMPARE(log.requests.back().config.baudRate, UInt32(9600));
        QCOMPARE(module->selectedBaudRate(), 9600);
    }

    // A stored port that is not listed is not opened; when a later list holds it, it is opened and
    // the list, the selected port and the baud rate are signalled to the pages.
    void aStoredPortOpensWhenItIsListed()
    {
        const ModuleBasePtr module = makeK57();
        boost::property_tree::ptree entry;
        entry.put("settings.port", "COM7");
        module->loadSettings(entry);
        RequestLog log(*module);
        QSignalSpy updated(module.get(), &ModuleBase::portsUpdated);

        module->updatePorts({ "<None>", "COM3" });
        QVERIFY(log.requests.empty());
        module->updatePorts({ "<None>", "COM3", "COM7" });
        QCOMPARE(log.requests.size(), std::size_t(1));
        QCOMPARE(log.requests[0].config.portName, std::string("COM7"));
        // One portsUpdated signal for each call to updatePorts.
        QCOMPARE(updated.count(), 2);
        QCOMPARE(updated.at(1).at(0).toStringList(), (QStringList { "<None>", "COM3", "COM7" }));
        QCOMPARE(updated.at(1).at(1).toString(), QString("COM7"));
        QCOMPARE(updated.at(1).at(2).toInt(), 115200);
        deliverPortStatus(*module, true, "COM7");

        // Unplugged and plugged in again: opened afresh.
        module->updatePorts({ "<None>", "COM3" });
        deliverPortStatus(*module, false, "");
        // Counts requests so far, so the check below sees only what the replug sends.
        const std::size_t before = log.requests.size();
        module->updatePorts({ "<None>", "COM3", "COM7" });
        QCOMPARE(log.requests.size(), before + 1);
        QCOMPARE(log.requests.back().id, UInt32(ReqOpen));
        QCOMPARE(log.requests.back().config.portName, std::string("COM7"));
    }

    // Records of the wrong size or without a pointer are dropped without effect; only a correctly
    // sized record completes the pending command.
    void malformedRecordsAreIgnored()
    {
        const ModuleBasePtr module = makeK57();
        connectToUnit(*module);
        QSignalSpy data(module.get(), &ModuleBase::datarecvd);
        QSignalSpy status(module.get(), &ModuleBase::portStatus);
        module->on_execcmd("v 40 00 0001\r\n");

        DeviceOutputMessage output;
        output.header.kind = OutputData;
        output.length = 500; // no bytes behind it
        // One byte short of a full output record.
        module->onMessage(MsgDeviceOutput, sizeof output - 1, &output);
        PortStatusMessage closed;
        // One byte longer than a port status record.
        module->onMessage(MsgPortStatus, sizeof closed + 1, &closed);
        module->onMessage(MsgPortStatus, sizeof closed, nullptr);
        // None of the three bad records changed the port status or completed the command.
        QCOMPARE(status.count(), 0);
        QCOMPARE(data.count(), 0);

        module->onMessage(MsgDeviceOutput, sizeof output, &output);
        QCOMPARE(data.count(), 1);
        // The reported text holds only the name and the command, no reply bytes.
        QCOMPARE(data.at(0).at(0).toString(), QString("K57-QMR\r\nv 40 00 0001\r\n"));
    }

    // Polling keeps pace with the pages: while they report a full backlog the next refresh
    // command is held, and it goes out when the backlog clears. Each step of a row is one event;
    // `sent` lists what the module sent during each step ("-" for nothing).
    //   poll: a list of pages 40, 41, 42;  relist: a list of pages 50, 51;  full/clear: the
    //   backlog;  reply: the unit answers the command last sent;  exec: a one-shot read of 43;
    //   stop: polling stops;  lost: the port closes;  timeout: the command timer expires;
    //   tick: the queue timer has had time to run.
    void pollingKeepsPaceWithThePages_data()
    {
        // Each row's steps are run in turn and the commands sent during each step are named with
        // shortName, so "40 41 - - 42" means nothing went out in the third and fourth steps.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("reported"); // replies reported to the pages

        QTest::newRow("a short backlog holds nothing") << "poll reply reply reply"
                                                       << "40 41 42 40" << 3;
        // Trace: poll sends 40, its reply sends 41, full sends nothing, the reply to 41 holds 42,
        // and clear sends 42; both replies are reported.
        QTest::newRow("a full backlog holds the next refresh command")
            << "poll reply full reply clear"
            << "40 41 - - 42" << 2;
        QTest::newRow("a backlog reported full again keeps the command held")
            << "poll full reply full clear reply"
            << "40 - - - 41 42" << 2;
        QTest::newRow("a clear backlog with nothing held sends nothing") << "poll full clear clear"
                                                                         << "40 - - -" << 0;
        QTest::newRow("polling started with a full backlog waits for it") << "full poll clear"
                                                                          << "- - 40" << 0;
        QTest::newRow("a one-shot command never waits for the backlog") << "full exec reply exec"
                                                                        << "- x43 - x43" << 1;
        QTest::newRow("a one-shot command queues behind a held refresh command")
            << "poll full reply exec tick clear stop reply tick"
            << "40 - - - - 41 - - x43" << 1;
        QTest::newRow("stopping drops the held command and frees the queue")
            << "poll full reply exec stop tick clear"
            << "40 - - - - x43 -" << 1;
        QTest::newRow("a new list takes over when the backlog clears")
            << "poll full reply relist clear"
            << "40 - - - 50" << 1;
        QTest::newRow("a lost port drops the held command") << "poll full reply lost clear"
                                                            << "40 - - - -" << 1;
        QTest::newRow("the start command after a time-out is not held") << "poll full timeout"
                                                                        << "40 - start" << 0;
    }

    void pollingKeepsPaceWithThePages()
    {
        QFETCH(QString, steps);
        QFETCH(QString, sent);
        QFETCH(int, reported);
        const ModuleBasePtr module = makeK57();
        connectToUnit(*module);
        RequestLog log(*module);
        QSignalSpy data(module.get(), &ModuleBase::datarecvd);
        // A whole-page read line, e.g. "v 40 00 0100\r\n", which shortName turns into "40".
        const auto pageRead = [](const char* page) {
            return QStringLiteral("v %1 00 0100\r\n").arg(QLatin1String(page)).toStdString();
        };
        // Step names map to the event each stands for; at() throws on an unknown name, so a
        // mistyped row cannot pass silently.
        const std::map<QString, std::function<void()>> events {
            { "poll",
                [&] {
                    module->onStartDataRefresh({ pageRead("40"), pageRead("41"), pageRead("42") });
                } },
            { "relist",
                [&] {
                    module->onStartDataRefresh({ pageRead("50"), pageRead("51") });
                } },
            { "full", [&] { module->onReplyBacklog(true); } },
            { "clear", [&] { module->onReplyBacklog(false); } },
            { "reply",
                [&] {
                    // Answers whatever command went out last, echoing it without its "\r\n".
                    deliverAnswer(*module, log.commands().last().trimmed().toLatin1(), "01 ");
                } },
            { "exec", [&] { module->on_execcmd("v 43 00 0001\r\n"); } },
            { "stop", [&] { module->onStopDataRefresh(); } },
            { "lost", [&] { deliverPortStatus(*module, false, "COM4"); } },
            { "timeout",
                [&] { QVERIFY(QMetaObject::invokeMethod(module.get(), "onCommandTimeout")); } },
            { "tick", [] { QTest::qWait(5 * ModuleBase::QueueTickMs); } },
        };

        QStringList sentPerStep;
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            // Counts commands before the step so only those sent by this step are named.
            const int before = log.commands().size();
            events.at(step)();
            QStringList names;
            for (const QString& command : log.commands().mid(before))
                names << shortName(command);
            // Several commands in one step are joined with '+', none gives "-".
            sentPerStep << (names.isEmpty() ? QStringLiteral("-") : names.join(QLatin1Char('+')));
        }
        QCOMPARE(sentPerStep.join(QLatin1Char(' ')), sent);
        // The number of replies that reached the pages through datarecvd.
        QCOMPARE(data.count(), reported);
    }

    // The queue's warning names the command the queued one waits for: the held refresh command.
    void aCommandQueuedBehindAHeldRefreshCommandNamesIt()
    {
        // The backlog is full when page 40 is answered, so the refresh command for page 41 is held
        // and the one-shot read queues behind it.
        const ModuleBasePtr module = makeK57();
        connectToUnit(*module);
        module->onStartDataRefresh({ "v 40 00 0100\r\n", "v 41 00 0100\r\n" });
        module->onReplyBacklog(true);
        deliverAnswer(*module, "v 40 00 0100", "01 ");
        LogCapture logs;
        module->on_execcmd("v 43 00 0001\r\n");
        // The warning names the held command, with its line ending written out as "\r\n".
        QCOMPARE(logs.lines(),
            QStringList {
                "Warning: 'v 41 00 0100\\r\\n' incomplete, queueing command for later execution" });
    }

    // A setting written by its name reads back by that name and is saved under the project entry's
    // own path.
    void settingsAreReachedByName()
    {
        const ModuleBasePtr module = ModuleBase::create<ModuleK68TLC>(descriptorNamed("K68"), 1);
        module->onSettingUpdated("local_motherboard_video2", "Pier");
        QCOMPARE(module->onSettingRequested("local_motherboard_video2"), QString("Pier"));
        boost::property_tree::ptree entry;
        module->saveSettings(entry);
        QCOMPARE(entry.get<std::string>("settings.local.slots.1"), std::string("Pier"));
    }
};

int main(int argc, char** argv)
{
    // The application object gives the module's timers and deferred deletions their event loop.
    QCoreApplication app(argc, argv);
    // Both registrations come before the tests so spies can hold the enum and message types passed
    // through signals, e.g. EPortStatus read back with value<EPortStatus>().
    registerMetaTypes();
    ModuleBase::registerMetaTypes();
    ModuleBaseTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_modulebase.moc"
