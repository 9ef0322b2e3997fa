/*
 * Parses one console line into a ConsoleCommand. The line is split at single blanks, the first
 * field picks the form, and a form-specific parser checks the field count and each field's hex
 * width before filling in kind, page, register, count or bytes. Any mismatch, like an unknown
 * verb, returns a default-constructed ConsoleCommand.
 */
#include "consolecommand.h"

#include <optional>

namespace unitsim {

namespace {

using Fields = std::vector<std::string_view>;

// Splits at every single blank; two blanks in a row give an empty field, which no form accepts.
Fields splitFields(std::string_view line, char separator)
{
    // Each separator ends a field, so "v 42 0 0100" gives four fields, a trailing blank gives an
    // empty last field, and an empty line gives one empty field. The result is therefore never
    // empty, which parse relies on when it takes front().
    Fields fields;
    std::size_t start = 0;
    for (;;) {
        // Once no separator is left, end is npos, and substr takes the rest of the line before the
        // loop returns.
        const std::size_t end = line.find(separator, start);
        fields.push_back(line.substr(start, end - start));
        if (end == std::string_view::npos)
            return fields;
        start = end + 1;
    }
}

std::optional<unsigned> hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return unsigned(c - '0');
    if (c >= 'A' && c <= 'F')
        return unsigned(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    return std::nullopt;
}

// The width is checked before any digit is converted, and callers allow at most four digits, so
// the value cannot overflow; "0100" gives 256.
std::optional<unsigned> hexNumber(
    std::string_view text, std::size_t minDigits, std::size_t maxDigits)
{
    if (text.size() < minDigits || text.size() > maxDigits)
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        const auto digit = hexDigit(c);
        if (!digit)
            return std::nullopt;
        value = value * 16 + *digit;
    }
    return value;
}

std::optional<unsigned> byteField(std::string_view text)
{
    // Exactly two digits in either case, so "0a" gives 10 and "A" alone fails.
    return hexNumber(text, 2, 2);
}

// Register counts come with two to four digits ("06", "100", "0100").
std::optional<unsigned> countField(std::string_view text)
{
    const auto count = hexNumber(text, 2, 4);
    // A zero count is rejected, so a parsed read always asks for at least one register.
    if (!count || *count == 0)
        return std::nullopt;
    return count;
}

// "B1,B2,...,Bn." -> the bytes; the list must be closed by a full stop.
std::optional<std::vector<std::uint8_t>> byteList(std::string_view text)
{
    // "0A,FF." gives {0x0A, 0xFF}. A lone "." is too short, and a comma right before the stop
    // leaves an empty item, which byteField rejects.
    if (text.size() < 2 || text.back() != '.')
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::string_view item : splitFields(text.substr(0, text.size() - 1), ',')) {
        const auto value = byteField(item);
        if (!value)
            return std::nullopt;
        bytes.push_back(std::uint8_t(*value));
    }
    return bytes;
}

ConsoleCommand parseRead(const Fields& f)
{
    ConsoleCommand command;
    // Form "v PAGE REG COUNT": exactly four fields.
    if (f.size() != 4)
        return command;
    // The start register may come with one digit: the advanced page reads a page back after a
    // write as "v 42 0 0100".
    const auto page = byteField(f[1]), reg = hexNumber(f[2], 1, 2), count = countField(f[3]);
    if (page && reg && count) {
        command.kind = ConsoleCommand::Kind::Read;
        command.page = *page;
        command.reg = *reg;
        command.count = *count;
    }
    return command;
}

ConsoleCommand parseModuleRead(const Fields& f)
{
    ConsoleCommand command;
    if (f.size() != 6)
        return command;
    // Form "mf00r MODULE SPACE PAGE REG COUNT": every field is two digits except the count.
    const auto module = byteField(f[1]), space = byteField(f[2]), page = byteField(f[3]),
               reg = byteField(f[4]), count = countField(f[5]);
    if (module && space && page && reg && count) {
        command.kind = ConsoleCommand::Kind::ModuleRead;
        command.module = *module;
        command.space = *space;
        command.page = *page;
        command.reg = *reg;
        command.count = *count;
    }
    return command;
}

// The unit's single write names the value before the register, and its count is always 01.
ConsoleCommand parseWrite(const Fields& f)
{
    ConsoleCommand command;
    // Form "w PAGE 01 VALUE REG". An empty optional never equals 1, so a malformed count fails
    // here the same way as any count other than 01.
    if (f.size() != 5 || byteField(f[2]) != 1u)
        return command;
    const auto page = byteField(f[1]), value = byteField(f[3]), reg = byteField(f[4]);
    if (page && value && reg) {
        command.kind = ConsoleCommand::Kind::Write;
        command.page = *page;
        command.reg = *reg;
        command.bytes = { std::uint8_t(*value) };
    }
    return command;
}

ConsoleCommand parseBlockWrite(const Fields& f)
{
    ConsoleCommand command;
    if (f.size() != 5)
        return command;
    const auto page = byteField(f[1]), count = byteField(f[2]), reg = byteField(f[3]);
    auto bytes = byteList(f[4]);
    // Form "x PAGE COUNT REG B1,...,Bn.": the list must hold exactly COUNT bytes, and COUNT is at
    // most 0xFF. For example "x 42 02 10 01,02." gives register 0x10 and bytes {1, 2}.
    if (page && count && reg && bytes && bytes->size() == *count) {
        command.kind = ConsoleCommand::Kind::BlockWrite;
        command.page = *page;
        command.reg = *reg;
        command.bytes = std::move(*bytes);
    }
    return command;
}

// "u AA,CC." selects the channels CC of the I2C multiplexer at address AA.
ConsoleCommand parseMuxSelect(const Fields& f)
{
    ConsoleCommand command;
    if (f.size() != 2)
        return command;
    const auto bytes = byteList(f[1]);
    if (bytes && bytes->size() == 2) {
        command.kind = ConsoleCommand::Kind::MuxSelect;
        // The multiplexer address travels in page and the channel mask as the single byte.
        command.page = (*bytes)[0];
        command.bytes = { (*bytes)[1] };
    }
    return command;
}

ConsoleCommand bare(ConsoleCommand::Kind kind, const Fields& f)
{
    ConsoleCommand command;
    // These verbs take no arguments, so "i x" is not an Identify.
    if (f.size() == 1)
        command.kind = kind;
    return command;
}

} // namespace

ConsoleCommand ConsoleCommand::parse(std::string_view line)
{
    const Fields fields = splitFields(line, ' ');
    const std::string_view verb = fields.front();
    // Verbs are matched case-sensitively and whole.
    if (verb == "v")
        return parseRead(fields);
    if (verb == "mf00r")
        return parseModuleRead(fields);
    if (verb == "w")
        return parseWrite(fields);
    if (verb == "x")
        return parseBlockWrite(fields);
    if (verb == "u")
        return parseMuxSelect(fields);
    if (verb == "i")
        return bare(Kind::Identify, fields);
    if (verb == "t")
        return bare(Kind::Telemetry, fields);
    if (verb == "z")
        return bare(Kind::Probe, fields);
    if (verb == "VAREN_DIAGNOSTICS_START")
        return bare(Kind::DiagnosticsStart, fields);
    return ConsoleCommand {};
}

} // namespace unitsim
