/*
 * Finds and runs an external unit simulator as a child process. The executable is looked for
 * beside the program and in a build tree's tools folder, and the scenario JSON files come from a
 * folder chosen by the same test. start stops any earlier run and launches the simulator with the
 * board, the COM number and the scenario. It then reads the merged output line by line: the first
 * "ready" line gives the port name and the ready signal, while other lines are logged and the last
 * one is kept as the reason if the process ends on its own. stop sets a flag so that the
 * termination it causes is not reported as a failure.
 */
#include "app/simulatedunitprocess.h"

#include "app/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const char* const ProgramName = "varen-unitsim";
const char* const DefaultScenario = "default-qmr.json";
// A simulator asked to stop removes its port link at once; one that does not is killed.
constexpr int StopBoundMs = 5000;

// Installed, the simulator sits beside the program in the same bin folder; in a build tree it
// is the tools folder's, next to the app folder.
QStringList programCandidates()
{
    const QString dir = QCoreApplication::applicationDirPath();
    return { dir + QLatin1Char('/') + QLatin1String(ProgramName),
        dir + QStringLiteral("/../tools/unitsim/") + QLatin1String(ProgramName) };
}

QString scenarioFolder()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // A program in a build tree runs its own sources' scenarios; an installed one the package's.
    if (QFileInfo(dir + QStringLiteral("/../tools/unitsim/") + QLatin1String(ProgramName))
            .isExecutable())
        return QStringLiteral(VAREN_SOURCE_SCENARIOS_DIR);
    return QStringLiteral(VAREN_INSTALLED_SCENARIOS_DIR);
}

SimulatedUnitProcess::Scenario readScenario(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened or parsed yields an empty board and description, and
    // scenarios() then skips it.
    SimulatedUnitProcess::Scenario scenario { path, QString(), QString() };
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        scenario.board = root.value(QStringLiteral("board")).toString();
        scenario.description = root.value(QStringLiteral("description")).toString();
    }
    return scenario;
}
} // namespace

SimulatedUnitProcess::SimulatedUnitProcess(QObject* parent)
    : QObject(parent)
{
}

SimulatedUnitProcess::~SimulatedUnitProcess()
{
    // Destruction stops the simulator, which can block for up to twice the stop bound.
    stop();
}

QString SimulatedUnitProcess::program()
{
    for (const QString& candidate : programCandidates()) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    }
    // An empty result means there is no simulator: the menu is disabled and start reports a
    // failure.
    return QString();
}

QList<SimulatedUnitProcess::Scenario> SimulatedUnitProcess::scenarios()
{
    QList<Scenario> found;
    const QDir folder(scenarioFolder());
    for (const QString& name : folder.entryList({ QStringLiteral("*.json") }, QDir::Files)) {
        Scenario scenario = readScenario(folder.filePath(name));
        // A scenario that names no board cannot be started from a menu that asks for none.
        if (scenario.board.isEmpty())
            continue;
        if (name == QLatin1String(DefaultScenario))
            found.prepend(scenario);
        else
            found.append(scenario);
    }
    return found;
}

QString SimulatedUnitProcess::boardTitle(const QString& board)
{
    static const QList<QPair<QString, QString>> titles
        = { { QStringLiteral("qmr"), QStringLiteral("K57-QMR") },
              { QStringLiteral("qms2"), QStringLiteral("K57-QMS2") },
              { QStringLiteral("xfp"), QStringLiteral("K57-XFP") },
              { QStringLiteral("k68"), QStringLiteral("K68-TLC") } };
    for (const auto& title : titles) {
        if (title.first == board)
            return title.second;
    }
    // An unknown board is shown by its raw name.
    return board;
}

int SimulatedUnitProcess::freeComNumber(const QStringList& presentPorts)
{
    // This finds the lowest number not in use, comparing without regard to case; for example,
    // COM1, com2 and COM4 give 3.
    int number = 1;
    while (presentPorts.contains(QStringLiteral("COM%1").arg(number), Qt::CaseInsensitive))
        ++number;
    return number;
}

bool SimulatedUnitProcess::isRunning() const
{
    // This is false before any start, after stop, and once the process has exited while the object
    // still exists.
    return process && process->state() != QProcess::NotRunning;
}

void SimulatedUnitProcess::start(const Scenario& scenario, int comNumber)
{
    stop();
    // stop() above sets stopping; clearing it afterwards lets an unexpected end of the new process
    // be reported as a failure.
    stopping = false;
    // The output state is reset so that a line from the last run is not reported for this one.
    pendingOutput.clear();
    lastLine.clear();
    port.clear();
    const QString simulator = program();
    if (simulator.isEmpty()) {
        emit failed(tr("The unit simulator %1 is not installed beside the program.")
                        .arg(QLatin1String(ProgramName)));
        return;
    }
    process = new QProcess(this);
    // Its complaints (a port number taken meanwhile, a broken scenario) belong with its output.
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyReadStandardOutput, this, &SimulatedUnitProcess::onOutput);
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        &SimulatedUnitProcess::onFinished);
    const QStringList arguments
        = { QStringLiteral("--board"), scenario.board, QStringLiteral("--com"),
              QString::number(comNumber), QStringLiteral("--scenario"), scenario.path };
    qCDebug(lcApp, "Starting the simulated unit: %s %s", qPrintable(simulator),
        qPrintable(arguments.join(QLatin1Char(' '))));
    process->start(simulator, arguments);
}

void SimulatedUnitProcess::stop()
{
    if (!process)
        return;
    // The flag is set before terminating because waitForFinished can deliver finished to
    // onFinished, which must stay silent.
    stopping = true;
    if (process->state() != QProcess::NotRunning) {
        // terminate asks the simulator to exit; kill follows only when it has not exited within
        // five seconds.
        process->terminate();
        if (!process->waitForFinished(StopBoundMs)) {
            process->kill();
            process->waitForFinished(StopBoundMs);
        }
    }
    delete process;
    process = nullptr;
    port.clear();
}

void SimulatedUnitProcess::onOutput()
{
    // Bytes collect across reads, so a line split over two chunks is handled once its newline
    // arrives.
    pendingOutput += process->readAllStandardOutput();
    int end;
    while ((end = pendingOutput.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pendingOutput.left(end)).trimmed();
        pendingOutput.remove(0, end + 1);
        // "ready COM<n> <pseudo-terminal>": the link exists and the unit answers.
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Only the first ready line counts; any later one is logged as ordinary output. The second
        // word, such as COM3, becomes the port.
        if (port.isEmpty() && words.size() >= 2 && words[0] == QLatin1String("ready")) {
            port = words[1];
            emit ready(port);
        } else if (!line.isEmpty()) {
            qCDebug(lcApp, "Simulated unit: %s", qPrintable(line));
            lastLine = line;
        }
    }
}

void SimulatedUnitProcess::onFinished()
{
    if (stopping)
        return;
    // The simulator's last output line is used as the reason; when it printed nothing, the exit
    // code is given instead.
    const QString reason = lastLine.isEmpty()
        ? tr("The simulated unit stopped (exit code %1).").arg(process->exitCode())
        : lastLine;
    port.clear();
    emit failed(reason);
}
