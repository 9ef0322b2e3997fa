/*
 * Runs the console's line handling. receive takes the bytes one at a time; a CR or LF ends a line,
 * and each non-empty line is logged, parsed and run on the board, then answered as an echo, a
 * status line, a hex data line and a prompt. FaultOptions bend that path with silence, garbage,
 * refusals, a missing prompt, and a timed power-off after a set number of answers. Each answer
 * carries the number of bytes received since the previous one.
 */
#include "consolesession.h"

namespace unitsim {

namespace {

const char kLineEnd[] = "\r\n";
const char kSuccess[] = "COMMAND SUCCESSFUL";
const char kFailure[] = "COMMAND FAILED";
const char kK57Prompt[] = "ModelK57>";
const char kK68SuccessPrompt[] = "diag_mf00>";
const char kK68FailurePrompt[] = "ModelK68_BNK>";

// Each byte becomes two upper-case hex digits and a blank, the last blank included: {0x0A, 0xFF}
// gives "0A FF ".
std::string dataLine(const BoardModel::Bytes& data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(data.size() * 3);
    for (std::uint8_t byte : data) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
        text += ' ';
    }
    return text;
}

// Garbage never holds an upper-case letter or '>', so it can never be mistaken for a status line
// or a prompt, however it is cut.
bool mayAppearInGarbage(int byte)
{
    return !(byte >= 'A' && byte <= 'Z') && byte != '>';
}

} // namespace

ConsoleSession::ConsoleSession(BoardModel& board, const FaultOptions& faults, std::uint32_t seed)
    : board(board)
    , faults(faults)
    , random(seed)
{
}

std::vector<ConsoleSession::Answer> ConsoleSession::receive(
    std::string_view bytes, Clock::time_point now)
{
    std::vector<Answer> answers;
    for (char byte : bytes)
        take(byte, answers, now);
    return answers;
}

void ConsoleSession::take(char byte, std::vector<Answer>& answers, Clock::time_point now)
{
    ++wireBytes;
    // A CR LF pair ends the line twice. The second ending finds the line empty and is ignored, but
    // its byte still counts toward the next answer.
    if (byte == '\r' || byte == '\n') {
        endLine(answers, now);
    } else if (!discardingLine) {
        line += byte;
        // An overlong line is dropped whole, along with everything up to the next line end.
        if (line.size() > kMaxLineLength) {
            line.clear();
            discardingLine = true;
        }
    }
}

void ConsoleSession::endLine(std::vector<Answer>& answers, Clock::time_point now)
{
    const bool discarded = discardingLine;
    discardingLine = false;
    if (discarded || line.empty())
        return;
    const std::string command = std::move(line);
    line.clear();
    if (commandLog)
        commandLog(command);
    if (faults.silent)
        return;
    if (poweredOff(now)) {
        wireBytes = 0; // a command nobody heard takes no part in the next answer's timing
        return;
    }
    answers.push_back({ answerTo(command), wireBytes });
    wireBytes = 0;
    countAnswer(now);
}

bool ConsoleSession::poweredOff(Clock::time_point now)
{
    if (silentUntil && now >= *silentUntil)
        silentUntil.reset();
    return silentUntil.has_value();
}

void ConsoleSession::countAnswer(Clock::time_point now)
{
    // answered only grows, so the equality holds once: the power-off happens after the Nth answer
    // and not again.
    if (faults.silentAfter && ++answered == *faults.silentAfter)
        silentUntil = now + faults.silentFor;
}

std::string ConsoleSession::answerTo(const std::string& command)
{
    if (faults.garbage)
        return garbage();
    if (refusesNext())
        return framed(command, BoardModel::Reply {});
    return framed(command, board.execute(ConsoleCommand::parse(command)));
}

bool ConsoleSession::refusesNext()
{
    // With refuseEvery 2 the counter reaches 1 (answered), then 2 (refused, reset to 0), so every
    // second command fails.
    if (!faults.refuseEvery || ++sinceRefusal < *faults.refuseEvery)
        return false;
    sinceRefusal = 0;
    return true;
}

std::string ConsoleSession::framed(const std::string& echo, const BoardModel::Reply& reply) const
{
    std::string text = echo + kLineEnd;
    text += reply.ok ? kSuccess : kFailure;
    text += kLineEnd;
    text += dataLine(reply.data) + kLineEnd;
    if (!faults.noPrompt)
        text += prompt(reply.ok);
    return text;
}

const char* ConsoleSession::prompt(bool ok) const
{
    // K57 shows one prompt whatever the result; other dialects show a different prompt after a
    // failure.
    if (board.dialect() == BoardModel::Dialect::K57)
        return kK57Prompt;
    return ok ? kK68SuccessPrompt : kK68FailurePrompt;
}

std::string ConsoleSession::garbage()
{
    std::uniform_int_distribution<std::size_t> length(8, 40);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    // Length is drawn first, from 8 to 40; rejected bytes are drawn again until the text is that
    // long.
    for (std::size_t n = length(random); text.size() < n;) {
        const int b = byte(random);
        if (mayAppearInGarbage(b))
            text += char(b);
    }
    return text;
}

} // namespace unitsim
