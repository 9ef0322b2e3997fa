/*
 * Reads and writes the JSON records of a recording: each line holds a description, a local date
 * and time, and a list of page entries whose registers are two-digit hexadecimal strings or null.
 * parseRecord() first tries CanonicalRecordReader, which scans the exact byte layout the pages
 * write. When that layout does not match, it falls back to QJsonDocument and parseEntry(), so only
 * the fallback produces error texts. applyEntries() folds a record's entries into a CacheState,
 * and entriesJson() writes such a state back in the canonical layout.
 */
#include "recording/recordformat.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstring>
#include <tuple>

namespace recording {

namespace {

const QString LocalModule = QStringLiteral("local");
const QString RemoteModule = QStringLiteral("remote");
// Memory spaces 0 to 2 are accepted; the canonical reader reads the space as a single digit, so
// this must stay below 10.
constexpr int MemorySpaces = 3;
// parsePageAddress accepts pages 0x0 to 0x7f.
constexpr int PagesPerSpace = 128;

// Unknown descriptions become RecordKind::Other rather than being rejected.
RecordKind kindOf(const QString& description)
{
    if (description == QLatin1String("delta"))
        return RecordKind::Delta;
    if (description == QLatin1String("header"))
        return RecordKind::Header;
    if (description == QLatin1String("status"))
        return RecordKind::Status;
    if (description == QLatin1String("session"))
        return RecordKind::Session;
    if (description == QLatin1String("end"))
        return RecordKind::End;
    if (description == QLatin1String("sample"))
        return RecordKind::Sample;
    if (description == QLatin1String("event"))
        return RecordKind::Event;
    return RecordKind::Other;
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// A JSON null stands for a register without a value (NoCell). Otherwise the value must be exactly
// two hex digits of either case, so "3F" gives 3 * 16 + 15 = 63.
bool parseCell(const QJsonValue& value, qint16& cell)
{
    if (value.isNull()) {
        cell = NoCell;
        return true;
    }
    const QString text = value.toString();
    if (text.size() != 2)
        return false;
    const int high = hexDigit(text[0]);
    const int low = hexDigit(text[1]);
    if (high < 0 || low < 0)
        return false;
    cell = static_cast<qint16>(high * 16 + low);
    return true;
}

// The page is written as 0x followed by hex digits: "0x7f" gives 127 and is accepted, while "0x80"
// gives 128 and is refused.
bool parsePageAddress(const QString& text, int& page)
{
    if (!text.startsWith(QLatin1String("0x")))
        return false;
    bool ok = false;
    page = text.mid(2).toInt(&ok, 16);
    return ok && page >= 0 && page < PagesPerSpace;
}

bool parseEntry(const QJsonValue& value, PageEntry& entry, QString& error)
{
    const QJsonObject object = value.toObject();
    const QString module = object.value(QLatin1String("module")).toString();
    // Any module name besides local and remote becomes -1 and fails the check below; a missing
    // memoryspace defaults to -1 and fails the same way.
    entry.key.module = module == LocalModule ? 0 : module == RemoteModule ? 1 : -1;
    entry.key.memorySpace = object.value(QLatin1String("memoryspace")).toInt(-1);
    // toObject() of a non-object is empty, so the fields above read as missing; the isObject test
    // gives such entries the same error.
    if (!value.isObject() || entry.key.module < 0 || entry.key.memorySpace < 0
        || entry.key.memorySpace >= MemorySpaces
        || !parsePageAddress(object.value(QLatin1String("page")).toString(), entry.key.page)) {
        error = QStringLiteral("a page entry has no valid module, memory space or page");
        return false;
    }
    const QJsonValue reg = object.value(QLatin1String("reg"));
    // A null reg removes the page from the state when the record is applied; a missing reg is not
    // null and fails the array check below.
    if (reg.isNull()) {
        entry.cells.reset();
        return true;
    }
    const QJsonArray cells = reg.toArray();
    if (!reg.isArray() || cells.size() != RegistersPerPage) {
        error = QStringLiteral("page %1 does not hold %2 registers")
                    .arg(object.value(QLatin1String("page")).toString())
                    .arg(RegistersPerPage);
        return false;
    }
    // The cells are filled into a local array first, so a bad register leaves entry.cells
    // untouched.
    PageCells parsed;
    for (int r = 0; r < RegistersPerPage; ++r) {
        if (!parseCell(cells.at(r), parsed[static_cast<size_t>(r)])) {
            error = QStringLiteral("register %1 of page %2 is not two hexadecimal digits")
                        .arg(r)
                        .arg(object.value(QLatin1String("page")).toString());
            return false;
        }
    }
    entry.cells = parsed;
    return true;
}

// Local times repeat the same date and hour for hours on end; the offset of an hour is asked
// of the time zone once (per hour, so a change to or from summer time is kept).
qint64 localHourStart(const QDate& date, int hour)
{
    // thread_local keeps this cache private to each thread, so readers on different threads
    // neither share nor race on it.
    static thread_local QDate cachedDate;
    static thread_local int cachedHour = -1;
    static thread_local qint64 cachedStart = 0;
    if (date != cachedDate || hour != cachedHour) {
        cachedDate = date;
        cachedHour = hour;
        cachedStart = QDateTime(date, QTime(hour, 0), Qt::LocalTime).toMSecsSinceEpoch();
    }
    return cachedStart;
}

// Reads exactly `digits` decimal digits starting at `from`; it makes no bounds test, so callers
// must pass a range inside text.
bool readNumber(const QString& text, int from, int digits, int& value)
{
    value = 0;
    for (int i = from; i < from + digits; ++i) {
        const ushort u = text[i].unicode();
        if (u < '0' || u > '9')
            return false;
        value = value * 10 + (u - '0');
    }
    return true;
}

// The records exactly as the pages write them (JSON.stringify of the record, members in order,
// no blanks), read without building JSON values: a day's recording holds a million of them.
// Anything else, or anything wrong, is left to the general reader, which says what is wrong.
class CanonicalRecordReader
{
public:
    // The reader holds only pointers into line, which must outlive it.
    explicit CanonicalRecordReader(const QByteArray& line)
        : at(line.constData())
        , end(line.constData() + line.size())
    {
    }

    // Any mismatch returns false at once; parseRecord then parses the same line again from the
    // start with the general reader.
    bool read(Record& record)
    {
        QLatin1String description;
        QLatin1String datetime;
        // Members must come in exactly this order with no spaces; a record with members after
        // state (board, port, unit) fails the final check and goes to the general reader.
        if (!literal("{\"description\":\"") || !word(description) || !literal(",\"datetime\":\"")
            || !word(datetime) || !literal(",\"state\":["))
            return false;
        // Reset only once the prefix has matched, so board, port, unit and object keep their
        // defaults on this path.
        record = Record {};
        record.kind = kindOf(QString(description));
        record.datetime = QString(datetime);
        const auto time = parseRecordTime(record.datetime);
        if (!time)
            return false;
        record.timeMs = *time;
        // An empty state list is "[]"; otherwise the entries are separated by commas and closed by
        // ].
        if (!literal("]")) {
            do {
                PageEntry entry;
                if (!readEntry(entry))
                    return false;
                record.entries.push_back(entry);
            } while (literal(","));
            if (!literal("]"))
                return false;
        }
        // at == end rejects any bytes after the closing brace.
        return literal("}") && at == end;
    }

private:
    bool literal(const char* text)
    {
        // Compares raw bytes; no whitespace is skipped anywhere.
        const size_t length = std::strlen(text);
        if (static_cast<size_t>(end - at) < length || std::memcmp(at, text, length) != 0)
            return false;
        at += length;
        return true;
    }

    // A string without escapes, up to its closing quote.
    bool word(QLatin1String& text)
    {
        const char* start = at;
        // A backslash makes the word fail, so any string with an escape is left to the general
        // reader.
        while (at < end && *at != '"' && *at != '\\')
            ++at;
        if (at == end || *at != '"')
            return false;
        text = QLatin1String(start, static_cast<int>(at - start));
        ++at;
        return true;
    }

    bool readEntry(PageEntry& entry)
    {
        QLatin1String module;
        QLatin1String page;
        if (!literal("{\"module\":\"") || !word(module) || !literal(",\"memoryspace\":")
            || at == end || *at < '0' || *at >= '0' + MemorySpaces)
            return false;
        entry.key.memorySpace = *at++ - '0';
        // Compared as Latin-1 against local and remote; any other name fails, as it does in
        // parseEntry.
        entry.key.module = module == LocalModule ? 0 : module == RemoteModule ? 1 : -1;
        if (entry.key.module < 0 || !literal(",\"page\":\"") || !word(page)
            || !parsePageAddress(QString(page), entry.key.page) || !literal(",\"reg\":"))
            return false;
        if (literal("null")) {
            entry.cells.reset();
            return literal("}");
        }
        PageCells cells;
        if (!literal("["))
            return false;
        for (int r = 0; r < RegistersPerPage; ++r) {
            // Exactly RegistersPerPage cells are read; one more or one fewer fails at a comma or
            // at the closing "]}".
            if ((r > 0 && !literal(",")) || !readCell(cells[static_cast<size_t>(r)]))
                return false;
        }
        entry.cells = cells;
        return literal("]}");
    }

    bool readCell(qint16& cell)
    {
        if (literal("null")) {
            cell = NoCell;
            return true;
        }
        // A cell takes four bytes, a quote, two hex digits and a quote, so "0a" gives 10.
        if (end - at < 4 || at[0] != '"' || at[3] != '"')
            return false;
        const int high = hexDigit(QLatin1Char(at[1]));
        const int low = hexDigit(QLatin1Char(at[2]));
        if (high < 0 || low < 0)
            return false;
        cell = static_cast<qint16>(high * 16 + low);
        at += 4;
        return true;
    }

    const char* at;
    const char* end;
};

} // namespace

bool PageKey::operator<(const PageKey& other) const
{
    // Orders by module, then memory space, then page, so local pages (module 0) sort before remote
    // ones.
    return std::tie(module, memorySpace, page)
        < std::tie(other.module, other.memorySpace, other.page);
}

bool PageKey::operator==(const PageKey& other) const
{
    return module == other.module && memorySpace == other.memorySpace && page == other.page;
}

QString moduleName(int module)
{
    // Any module other than 0 is named remote.
    return module == 0 ? LocalModule : RemoteModule;
}

std::optional<qint64> parseRecordTime(const QString& datetime)
{
    // "yyyy-MM-dd hh:mm:ss.zzz", read by hand: a day's recording holds a million of them.
    static const QString separators = QStringLiteral("-- ::.");
    static const int positions[] = { 4, 7, 10, 13, 16, 19 };
    // The layout is fixed at 23 characters, with the separators - - space : : . at positions 4, 7,
    // 10, 13, 16 and 19.
    if (datetime.size() != 23)
        return std::nullopt;
    for (int i = 0; i < 6; ++i) {
        if (datetime[positions[i]] != separators[i])
            return std::nullopt;
    }
    int year, month, day, hour, minute, second, millisecond;
    if (!readNumber(datetime, 0, 4, year) || !readNumber(datetime, 5, 2, month)
        || !readNumber(datetime, 8, 2, day) || !readNumber(datetime, 11, 2, hour)
        || !readNumber(datetime, 14, 2, minute) || !readNumber(datetime, 17, 2, second)
        || !readNumber(datetime, 20, 3, millisecond))
        return std::nullopt;
    const QDate date(year, month, day);
    // QDate rejects impossible dates, such as day 31 in a 30-day month; hours, minutes and seconds
    // are checked here, and three digits already bound the milliseconds to 999.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // For 10:05:30.250 the result is the start of hour 10 plus (5 * 60 + 30) * 1000 + 250 = 330250
    // ms.
    return localHourStart(date, hour) + (minute * 60 + second) * 1000 + millisecond;
}

QString formatRecordTime(qint64 timeMs)
{
    // Writes the same layout that parseRecordTime reads, in local time.
    return QDateTime::fromMSecsSinceEpoch(timeMs, Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

bool parseRecord(const QByteArray& line, Record& record, QString& error)
{
    // The fast path sets no error text; only the general reader below fills error.
    if (CanonicalRecordReader(line).read(record))
        return true;
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    // Separates text that is not JSON at all from JSON that is not an object, such as an array.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        error = parseError.error != QJsonParseError::NoError
            ? QStringLiteral("the record is not JSON text (%1)").arg(parseError.errorString())
            : QStringLiteral("the record is not a JSON object");
        return false;
    }
    const QJsonObject object = document.object();
    const QJsonValue description = object.value(QLatin1String("description"));
    if (!description.isString()) {
        error = QStringLiteral("the record has no description");
        return false;
    }
    record = Record {};
    record.kind = kindOf(description.toString());
    // A missing or non-string datetime becomes empty and fails the time check below.
    record.datetime = object.value(QLatin1String("datetime")).toString();
    const auto time = parseRecordTime(record.datetime);
    if (!time) {
        error = QStringLiteral("the record's time is not a date and time");
        return false;
    }
    record.timeMs = *time;
    const QJsonValue state = object.value(QLatin1String("state"));
    if (!state.isArray()) {
        error = QStringLiteral("the record has no page list");
        return false;
    }
    // The first bad entry stops the record, and its reason is left in error.
    for (const QJsonValue& value : state.toArray()) {
        PageEntry entry;
        if (!parseEntry(value, entry, error))
            return false;
        record.entries.push_back(entry);
    }
    record.board = object.value(QLatin1String("board")).toString();
    record.port = object.value(QLatin1String("port")).toString();
    record.unit = object.value(QLatin1String("unit")).toString();
    // The whole JSON object is kept only for samples and events; other kinds carry just the fields
    // above.
    if (record.kind == RecordKind::Sample || record.kind == RecordKind::Event)
        record.object = object;
    return true;
}

void applyEntries(const Record& record, CacheState& state)
{
    // Entries apply in order, so a later entry for the same page wins: the page is replaced whole,
    // or erased when its cells are null.
    for (const PageEntry& entry : record.entries) {
        if (entry.cells)
            state[entry.key] = *entry.cells;
        else
            state.erase(entry.key);
    }
}

QByteArray entriesJson(const CacheState& state)
{
    // Built by hand in the record's own member order, as the pages write it.
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out;
    // Reserves about 1400 bytes per page plus the two brackets; this is only an estimate, and
    // QByteArray still grows if it is exceeded.
    out.reserve(static_cast<int>(state.size()) * 1400 + 2);
    out += '[';
    bool first = true;
    // Entries come out in the state's own iteration order.
    for (const auto& [key, cells] : state) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"module\":\"" + moduleName(key.module).toLatin1()
            + "\",\"memoryspace\":" + QByteArray::number(key.memorySpace) + ",\"page\":\"0x"
            + QByteArray::number(key.page, 16) + "\",\"reg\":[";
        for (int r = 0; r < RegistersPerPage; ++r) {
            if (r > 0)
                out += ',';
            const qint16 cell = cells[static_cast<size_t>(r)];
            if (cell == NoCell) {
                out += "null";
            } else {
                // A cell of 63 becomes "3F": 63 >> 4 is 3 and 63 & 0xF is 15, giving uppercase
                // digits, which both readers accept.
                const char text[] = { '"', digits[cell >> 4], digits[cell & 0xF], '"' };
                out.append(text, 4);
            }
        }
        out += "]}";
    }
    out += ']';
    return out;
}

} // namespace recording
