/*
 * Turns the simulator's argument list into SimulatorOptions. Each argument is looked up by name in
 * a static table, and that row's setter parses and range-checks the value and stores it; bad input
 * throws CommandLine::Error with a message naming the option and the text given. A value comes
 * either after '=' in the same argument or as the next argument. Once every argument is set, parse
 * requires --com unless help or the register map was asked for, then rejects sources that exclude
 * each other. usage returns the help text for the same options.
 */
#include "commandline.h"

#include "recordingboard.h"
#include "simulatedclock.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace unitsim {

namespace {

using Setter = std::function<void(SimulatorOptions&, const std::string&)>;

// One table row: the option's spelling as typed, whether it consumes a value, and the setter that
// stores it into the options; flags ignore the string they are handed.
struct Option
{
    const char* name;
    bool takesValue;
    Setter set;
};

// Accepts only plain decimal digits, at most ten of them, so a sign, blank, hex prefix or empty
// text fails instead of being half-read. Ten digits always fit in unsigned long long, and the
// check against minimum and maximum then guards the narrowing to unsigned. For example "0" for
// --com fails against its minimum of 1, and an eleven-digit number fails on its length before any
// conversion.
unsigned number(const std::string& option, const std::string& text, unsigned minimum,
    unsigned maximum = std::numeric_limits<unsigned>::max())
{
    const bool digitsOnly
        = !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == text.npos;
    const unsigned long long value = digitsOnly ? std::stoull(text) : 0;
    if (!digitsOnly || value < minimum || value > maximum)
        throw CommandLine::Error(option + " needs a whole number from " + std::to_string(minimum)
            + " to " + std::to_string(maximum) + ", not '" + text + "'");
    return unsigned(value);
}

// std::stod reads the longest number it can from the text. Requiring that every character was used
// rejects trailing text such as "2x". Both of its exceptions, invalid_argument and out_of_range,
// derive from logic_error, so text that cannot be parsed and text that is out of range end in the
// same message.
double timeScale(const std::string& text)
{
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::logic_error&) {
        used = 0;
    }
    // The comparisons are negated rather than inverted so that NaN, for which every comparison is
    // false, is rejected too.
    if (used == 0 || used != text.size() || !(value >= SimulatedClock::kMinimumScale)
        || !(value <= SimulatedClock::kMaximumScale))
        throw CommandLine::Error(
            "--time-scale needs a number from 0.001 to 3600, not '" + text + "'");
    return value;
}

std::int64_t recordingMoment(const std::string& text)
{
    // momentOf gives an empty optional for text it cannot read, which becomes this option's error.
    if (const auto moment = RecordingBoard::momentOf(text))
        return *moment;
    throw CommandLine::Error(
        "--at needs a moment \"YYYY-MM-DD hh:mm:ss[.mmm]\" in local time, not '" + text + "'");
}

// Options that make no sense together, said before anything starts.
void checkCombinations(const SimulatorOptions& options)
{
    // Called only after every argument has been read, so the order in which the options were given
    // does not matter here.
    if (options.recordingMomentMs && !options.recordingFile)
        throw CommandLine::Error("--at needs --from-recording");
    if (options.recordingFile && options.scenarioFile)
        throw CommandLine::Error("--from-recording and --scenario exclude each other: the "
                                 "recording holds the whole unit");
    if (options.recordingFile && options.stateFile)
        throw CommandLine::Error("--from-recording and --state exclude each other: a recorded "
                                 "unit takes no settings");
}

BoardKind board(const std::string& name)
{
    // boardKindNamed resolves the name; a name it does not know fails with the list of accepted
    // boards.
    if (const auto kind = boardKindNamed(name))
        return *kind;
    throw CommandLine::Error("--board must be qmr, qms2, xfp or k68, not '" + name + "'");
}

const std::vector<Option>& options()
{
    using O = SimulatorOptions;
    using S = const std::string&;
    // Built once, on the first call. Names are matched whole, with no abbreviations. A repeated
    // option runs its setter again, so the last value wins, and a repeated flag changes nothing.
    static const std::vector<Option> table = {
        { "--board", true, [](O& o, S v) { o.board = board(v); } },
        { "--com", true, [](O& o, S v) { o.comNumber = number("--com", v, 1); } },
        { "--port-dir", true, [](O& o, S v) { o.portDirectory = v; } },
        { "--scenario", true, [](O& o, S v) { o.scenarioFile = v; } },
        { "--from-recording", true, [](O& o, S v) { o.recordingFile = v; } },
        { "--at", true, [](O& o, S v) { o.recordingMomentMs = recordingMoment(v); } },
        { "--state", true, [](O& o, S v) { o.stateFile = v; } },
        { "--baud", true, [](O& o, S v) { o.baud = number("--baud", v, 0); } },
        { "--seed", true, [](O& o, S v) { o.seed = number("--seed", v, 0); } },
        { "--time-scale", true, [](O& o, S v) { o.timeScale = timeScale(v); } },
        { "--silent", false, [](O& o, S) { o.faults.silent = true; } },
        { "--garbage", false, [](O& o, S) { o.faults.garbage = true; } },
        { "--split", false, [](O& o, S) { o.faults.split = true; } },
        { "--no-prompt", false, [](O& o, S) { o.faults.noPrompt = true; } },
        { "--refuse-unlock", false, [](O& o, S) { o.faults.refuseUnlock = true; } },
        { "--refuse-every", true,
            [](O& o, S v) { o.faults.refuseEvery = number("--refuse-every", v, 1); } },
        { "--disconnect-after", true,
            [](O& o, S v) { o.faults.disconnectAfter = number("--disconnect-after", v, 1); } },
        { "--silent-after", true,
            [](O& o, S v) { o.faults.silentAfter = number("--silent-after", v, 1); } },
        { "--silent-for", true,
            [](O& o, S v) {
                // The count is whole seconds, at least 1; --reply-delay below takes milliseconds
                // and also allows 0.
                o.faults.silentFor = std::chrono::seconds(number("--silent-for", v, 1));
            } },
        { "--reply-delay", true,
            [](O& o, S v) {
                o.faults.replyDelay = std::chrono::milliseconds(number("--reply-delay", v, 0));
            } },
        { "--log-commands", false, [](O& o, S) { o.logCommands = true; } },
        { "--log-values", false, [](O& o, S) { o.logValues = true; } },
        { "--help", false, [](O& o, S) { o.help = true; } },
        { "--print-register-map", false, [](O& o, S) { o.printRegisterMap = true; } },
    };
    return table;
}

// Linear search of the table by exact name. parse passes only the text before the first '=', so
// "--com=3" finds --com, and "--help=x" finds --help and then fails in parse because --help takes
// no value.
const Option& optionNamed(const std::string& name)
{
    for (const Option& option : options()) {
        if (name == option.name)
            return option;
    }
    throw CommandLine::Error("unknown option '" + name + "'");
}

} // namespace

SimulatorOptions CommandLine::parse(const std::vector<std::string>& arguments)
{
    SimulatorOptions result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const std::size_t equals = argument.find('=');
        // With no '=', equals is npos and substr(0, npos) takes the whole argument as the name.
        const Option& option = optionNamed(argument.substr(0, equals));
        std::string value;
        if (equals != std::string::npos) {
            if (!option.takesValue)
                throw Error(std::string(option.name) + " takes no value");
            // Only the first '=' splits the argument, so the value itself may contain '=';
            // "--port-dir=" stores an empty value.
            value = argument.substr(equals + 1);
        } else if (option.takesValue) {
            // The next argument is taken as the value as it stands, even when it starts with "--".
            // So "--com --silent" hands "--silent" to number and fails there, rather than
            // reporting a missing value.
            if (++i == arguments.size())
                throw Error(std::string(option.name) + " needs a value");
            value = arguments[i];
        }
        option.set(result, value);
    }
    // --com rejects 0 through its minimum of 1, so a zero here can only be the value it had before
    // any --com was read.
    if (!result.help && !result.printRegisterMap && result.comNumber == 0)
        throw Error("--com is required");
    // Runs even with --help or --print-register-map, so for example "--help --at X" still fails
    // for lacking --from-recording.
    checkCombinations(result);
    return result;
}

std::string CommandLine::usage()
{
    // Written out by hand rather than built from the option table, so an option added to the table
    // also needs its line here.
    return "usage: varen-unitsim --board qmr|qms2|xfp|k68 --com N [--port-dir DIR]\n"
           "                     [--scenario FILE] [--state FILE] [--baud B] [--seed S]\n"
           "                     [--time-scale F] [--silent] [--garbage] [--split]\n"
           "                     [--no-prompt] [--refuse-unlock] [--refuse-every N]\n"
           "                     [--disconnect-after N] [--reply-delay MS]\n"
           "                     [--silent-after N [--silent-for S]] [--log-commands]\n"
           "                     [--log-values]\n"
           "       varen-unitsim --from-recording FILE [--at TIME] --com N [--port-dir DIR]\n"
           "                     [--board qmr|qms2|xfp] [--baud B] [--time-scale F]\n"
           "                     [fault options] [--log-commands] [--log-values]\n"
           "       varen-unitsim --print-register-map\n"
           "\n"
           "Simulates a unit's serial console on a pseudo-terminal linked as COM<N> in the port\n"
           "directory, and prints \"ready COM<N> <pty>\" once the port exists. --board may be "
           "left\n"
           "out when the scenario names the board. --baud paces the output at B/10 bytes a second\n"
           "(default 115200; 0 sends at once). Stops on SIGINT or SIGTERM and removes the link.\n"
           "--state keeps the unit's settings memory in FILE across runs, as its EEPROM does:\n"
           "read at start when it exists, rewritten whenever a write changes it.\n"
           "--time-scale F runs the unit's clock F times as fast as real time (0.001 to 3600,\n"
           "default 1): drifts, counters and the scenario's changes over time (\"overTime\":\n"
           "falling or dipping received power, temperature cycles, link drops), so that an hour\n"
           "plays in a minute at 60. The line's pacing (--baud) stays in real time.\n"
           "--from-recording FILE serves a recorded unit (a session recording or communication\n"
           "log, plain or gzip-compressed) instead of a model: reads answer the register pages\n"
           "the recording held at the moment served, which runs from the recording's start by\n"
           "the unit's clock (--time-scale) and stays at its end; --at \"YYYY-MM-DD\n"
           "hh:mm:ss[.mmm]\" (local time, as the records' datetime) holds one moment. The board\n"
           "comes from the recording's session record (a plain log: qmr). A read of a register\n"
           "or page the recording never had fails, as an unreadable page does; writes fail.\n"
           "QMS2 and XFP recordings answer \"i\" and \"t\" with their recorded replies\n"
           "(pseudo-pages 0x55 and 0x56), an XFP recording answers \"z\", a QMS2 recording\n"
           "takes \"u\" but does not hide pages behind its multiplexer. Only the local module's\n"
           "memory space 0 is served. While the recording had lost the unit, its pages stay as\n"
           "they were; once it found it again, only the pages recorded since answer.\n"
           "--print-register-map prints, as JSON, the page addresses, registers and values the\n"
           "board models use, under the names of the pages' register constants.\n"
           "--refuse-unlock keeps the unit's write locks shut: the unlock is taken, but every\n"
           "guarded settings write fails.\n"
           "--refuse-every N answers every Nth command \"COMMAND FAILED\" without carrying it\n"
           "out (1: every command, 2: every second one), as a unit whose console has gone wrong.\n"
           "--silent-after N stops answering after N answers, as a unit being power-cycled behind\n"
           "an adapter that stays plugged in, and answers again S seconds later (default 10).\n"
           "--log-commands prints \"command <line>\" for every command line the unit hears.\n"
           "--log-values prints, for every read of a QMR transceiver's diagnostics page (0x39,\n"
           "0x59), \"values <YYYY-MM-DD hh:mm:ss.mmm> clock=<unit seconds> page=0x39 ...\" with\n"
           "both sides' values as a host decodes them: near.rxDbm, near.txDbm,\n"
           "near.temperatureC, near.link (up, fault or noLight), near.linkLosses,\n"
           "near.crcErrors, and the same for far; what a side's pages do not show is left out.\n"
           "Serving a recording, it prints such a line for every read, with recordingMs=<the\n"
           "recording's moment served, ms since the epoch>.\n";
}

} // namespace unitsim
