#include "console/abstractdataprocessor.h"

#include "tdi/statuscodes.h"

#include <algorithm>
#include <cstring>

namespace Processor {

namespace status = tdi::status;

namespace {
// The status texts are reported with their terminating NUL counted in the length.
constexpr char Successful[] = "COMMAND SUCCESSFUL";
constexpr char Failed[] = "COMMAND FAILED";
constexpr std::size_t MaxEchoLength = 255;
} // namespace

AbstractDataProcessor::AbstractDataProcessor(Callback callback_)
    : callback(std::move(callback_))
    , created(std::chrono::steady_clock::now())
{
}

UInt32 AbstractDataProcessor::process(const unsigned char* data, std::size_t length, UInt32)
{
    buffer.append(reinterpret_cast<const char*>(data), length);
    if (reportCompleteAnswer())
        buffer.clear();
    else if (buffer.size() > BufferBound)
        buffer.erase(0, buffer.size() - BufferBound);
    return status::ProcessorOk;
}

// The unit ends every answer with its prompt, so an answer is complete only once the prompt
// follows the status text: a prompt before it (left from an earlier answer or noise) would
// report the answer before its reply line has arrived, and that line would be lost.
std::size_t AbstractDataProcessor::findAnswer(
    std::string_view statusText, std::string_view prompt, std::size_t& promptAt) const
{
    const std::size_t statusAt = buffer.find(statusText.data(), 0, statusText.size());
    if (statusAt == std::string::npos)
        return std::string::npos;
    promptAt = buffer.find(prompt.data(), statusAt + statusText.size(), prompt.size());
    return promptAt == std::string::npos ? std::string::npos : statusAt;
}

bool AbstractDataProcessor::reportCompleteAnswer()
{
    std::size_t promptAt = 0;
    std::size_t statusAt = findAnswer(Successful, successPrompt(), promptAt);
    const char* statusText = Successful;
    if (statusAt == std::string::npos) {
        statusAt = findAnswer(Failed, failurePrompt(), promptAt);
        statusText = Failed;
        if (statusAt == std::string::npos)
            return false;
    }
    reportEcho(statusAt);
    report(console::Status, statusText, std::strlen(statusText) + 1);

    // The reply line is the one after the status line. It never reaches into the prompt: an
    // answer whose status line runs straight into the prompt has an empty reply line, not the
    // prompt or the status text as data.
    const std::size_t lineEnd = buffer.find("\r\n", statusAt);
    const std::size_t start
        = lineEnd == std::string::npos ? promptAt : std::min(lineEnd + 2, promptAt);
    const std::size_t end = std::min(buffer.find('\r', start), promptAt);
    report(console::Data, buffer.data() + start, end - start);
    return true;
}

// The unit echoes the command on the line before the status line. Reported first, so that the
// receiver can tell which command an answer belongs to; an answer without an echo line (the
// status at the very start, or only noise before it) reports none.
void AbstractDataProcessor::reportEcho(std::size_t statusAt)
{
    if (statusAt < 2 || buffer.compare(statusAt - 2, 2, "\r\n") != 0)
        return;
    const std::size_t end = statusAt - 2;
    const std::size_t previousLineEnd = end == 0 ? std::string::npos : buffer.rfind('\n', end - 1);
    const std::size_t start = previousLineEnd == std::string::npos ? 0 : previousLineEnd + 1;
    const std::string_view line(buffer.data() + start, end - start);
    // A line longer than any command, or the status line of an earlier answer, is noise that
    // happened to precede the status; no command was echoed there.
    if (line.size() <= MaxEchoLength && !isStatusLine(line))
        report(console::Echo, line.data(), line.size());
}

bool AbstractDataProcessor::isStatusLine(std::string_view line)
{
    return line.find(Successful) != std::string_view::npos
        || line.find(Failed) != std::string_view::npos;
}

void AbstractDataProcessor::report(
    console::EProcessorDecodedType kind, const char* data, std::size_t length)
{
    std::lock_guard<std::mutex> guard(callbackMutex);
    if (callback)
        callback(this, kind, data, length);
}

void AbstractDataProcessor::detach()
{
    std::lock_guard<std::mutex> guard(callbackMutex);
    callback = nullptr;
}

UInt32 AbstractDataProcessor::configure(UInt32, const void*)
{
    return status::ProcessorOk;
}

UInt32 AbstractDataProcessor::setParameter(UInt32 id, UInt32 size, const void* value)
{
    if (id != 0)
        return status::ProcessorReadOnlyParameter;
    if (size != sizeof(parameter0) || !value)
        return status::ProcessorBadSize;
    std::memcpy(&parameter0, value, sizeof(parameter0));
    return status::ProcessorOk;
}

UInt32 AbstractDataProcessor::getParameter(UInt32 id, UInt32 size, void* result)
{
    if (id == 0) {
        if (size != sizeof(parameter0) || !result)
            return status::ProcessorBadSize;
        std::memcpy(result, &parameter0, sizeof(parameter0));
    } else if (id == 1) {
        if (size != sizeof(UInt32) || !result)
            return status::ProcessorBadSize;
        const UInt32 kind = decoderKind();
        std::memcpy(result, &kind, sizeof(kind));
    }
    return status::ProcessorOk;
}

void AbstractDataProcessor::tick()
{
    created = std::chrono::steady_clock::now();
}

UInt32 AbstractDataProcessor::decoderKind() const
{
    return console::DecoderNone;
}

} // namespace Processor
