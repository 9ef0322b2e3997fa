// varen-unitsim: a simulated unit on a pseudo-terminal, for tests, benchmarks and demonstrations.
#include "boardfactory.h"
#include "commandline.h"
#include "consolesession.h"
#include "portlink.h"
#include "pseudoterminal.h"
#include "recordingboard.h"
#include "registermap.h"
#include "scenario.h"
#include "signalwatcher.h"
#include "simulatedclock.h"
#include "statefile.h"
#include "unitsimulator.h"
#include "valueslog.h"

#include "tdi/platform/portregistry.h"

#include <csignal>
#include <iostream>
#include <optional>

namespace {

using namespace unitsim;

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// The board the command line names, held against the one its scenario or recording names.
BoardKind chooseBoard(
    const SimulatorOptions& options, std::optional<BoardKind> fromSource, const std::string& source)
{
    if (options.board && fromSource && *options.board != *fromSource)
        throw CommandLine::Error("--board " + boardKindName(*options.board) + " does not match the "
            + source + "'s board " + boardKindName(*fromSource));
    if (options.board)
        return *options.board;
    if (fromSource)
        return *fromSource;
    throw CommandLine::Error("--board is required when the " + source + " names no board");
}

// A recorded unit, as the recording says, or the model of a board with its scenario applied.
std::unique_ptr<BoardModel> makeServedBoard(const SimulatorOptions& options,
    std::unique_ptr<recording::RecordingReader> recorded, const std::optional<Scenario>& scenario,
    const SimulatedClock& clock)
{
    if (recorded) {
        // A plain communication log names no board: it comes from the K57-QMR screens.
        const std::optional<BoardKind> named = RecordingBoard::recordedBoard(*recorded);
        const BoardKind kind
            = options.board || named ? chooseBoard(options, named, "recording") : BoardKind::Qmr;
        return std::make_unique<RecordingBoard>(
            std::move(recorded), kind, clock, options.recordingMomentMs);
    }
    auto board
        = makeBoard(chooseBoard(options, scenario ? scenario->board() : std::nullopt, "scenario"),
            options.seed);
    if (scenario)
        scenario->applyTo(*board);
    return board;
}

int serve(const SimulatorOptions& options)
{
    std::optional<Scenario> scenario;
    if (options.scenarioFile)
        scenario = Scenario::fromFile(*options.scenarioFile);
    // Read (and indexed) before the unit's clock starts, however long a day's recording takes.
    std::unique_ptr<recording::RecordingReader> recorded;
    if (options.recordingFile) {
        recorded = RecordingBoard::open(*options.recordingFile);
        // A damaged recording is served up to the damage; whoever started it should know.
        if (!recorded->damage().isEmpty())
            std::cerr << "varen-unitsim: " << recorded->damage().toStdString() << '\n';
    }
    // The unit's clock starts as it begins to serve: the scenario's changes over time, or the
    // recording's moments, begin here.
    const SimulatedClock clock(options.timeScale);
    const auto board = makeServedBoard(options, std::move(recorded), scenario, clock);
    FaultOptions faults = options.faults;
    if (scenario)
        faults = scenario->faults().mergedWith(options.faults);
    // The saved settings come over the scenario's, as a unit's EEPROM outlives its set-up.
    std::optional<StateFile> state;
    if (options.stateFile) {
        state.emplace(*options.stateFile);
        state->restore(*board);
        board->setWriteObserver([&state, &board] {
            try {
                state->saveIfChanged(*board);
            } catch (const StateFile::Error& error) {
                // The unit goes on serving; only the settings of this run may be lost.
                std::cerr << "varen-unitsim: " << error.what() << '\n';
            }
        });
    }
    if (faults.refuseUnlock)
        board->keepWriteLocksShut();
    ValuesLog values(std::cout, clock);
    if (options.logValues)
        board->setReadObserver(
            [&values](unsigned page, const std::string& report) { values.record(page, report); });
    ConsoleSession session(*board, faults, options.seed);
    if (options.logCommands)
        session.setCommandLog(
            [](const std::string& command) { std::cout << "command " << command << std::endl; });

    SignalWatcher signals;
    PseudoTerminal line;
    PortLink link(options.portDirectory.value_or(tdi::platform::PortRegistry::portDirectory()),
        options.comNumber, line.slavePath());
    std::cout << "ready COM" << options.comNumber << ' ' << line.slavePath() << std::endl;

    UnitSimulator(*board, session, line, signals, clock, options.baud, faults).run();
    if (state)
        state->saveIfChanged(*board);
    // The port disappears before its line goes dead, as when a cable is pulled.
    link.remove();
    line.close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Whoever waits for the ready line may stop listening; that must not kill a serving unit.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const SimulatorOptions options = CommandLine::parse({ argv + 1, argv + argc });
        if (options.help) {
            std::cout << CommandLine::usage();
            return 0;
        }
        if (options.printRegisterMap) {
            writeRegisterMaps(std::cout);
            return 0;
        }
        return serve(options);
    } catch (const CommandLine::Error& error) {
        std::cerr << "varen-unitsim: " << error.what() << '\n' << CommandLine::usage();
        return kBadUsage;
    } catch (const StateFile::Error& error) {
        // A state file the board cannot take is a wrong start, like a wrong scenario.
        std::cerr << "varen-unitsim: " << error.what() << '\n';
        return kBadUsage;
    } catch (const Scenario::Error& error) {
        std::cerr << "varen-unitsim: " << error.what() << '\n';
        return kBadUsage;
    } catch (const RecordingBoard::Error& error) {
        // A recording that cannot be served is a wrong start, like a wrong scenario.
        std::cerr << "varen-unitsim: " << error.what() << '\n';
        return kBadUsage;
    } catch (const std::exception& error) {
        std::cerr << "varen-unitsim: " << error.what() << '\n';
        return kFailed;
    }
}
