#pragma once
// A simulated unit started from the menu for a demonstration or a training session: one
// varen-unitsim process (the one installed beside the program, or the build tree's) serving a
// chosen scenario on a free COM number. It reports the port once the simulator has linked it,
// and stops the simulator (SIGTERM, so it removes its port link; killed if it will not go) when
// asked, when a new one starts, and when it is destroyed.
//
// Thread: GUI thread. Owner: the main window (QObject parent).
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class SimulatedUnitProcess : public QObject
{
    Q_OBJECT
public:
    // One scenario file the menu offers: its board ("qmr", ...) and description.
    struct Scenario
    {
        QString path;
        QString board;
        QString description;
    };

    explicit SimulatedUnitProcess(QObject* parent = nullptr);
    ~SimulatedUnitProcess() override;

    // The simulator program beside the application, empty when there is none.
    static QString program();
    // The scenarios the simulator beside the application comes with, the default first.
    static QList<Scenario> scenarios();
    // "K57-QMR" for "qmr", and so on; the board key itself when unknown.
    static QString boardTitle(const QString& board);
    // The lowest COM number from 1 up whose name is not among `presentPorts`.
    static int freeComNumber(const QStringList& presentPorts);

    bool isRunning() const;
    QString portName() const { return port; }

    void start(const Scenario& scenario, int comNumber);
    void stop();

signals:
    // The simulator has linked its port: the unit answers on `portName` from now on.
    void ready(const QString& portName);
    // The simulator could not start or stopped by itself; `reason` is its last words.
    void failed(const QString& reason);

private:
    void onOutput();
    void onFinished();

    QProcess* process = nullptr;
    QString port;
    QByteArray pendingOutput;
    QString lastLine; // the simulator's last words, for the user when it fails
    bool stopping = false;
};
