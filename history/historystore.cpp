/*
 * Keeps a bounded in-memory history and exports it. There is one time column and one float column
 * per series key, kept row for row, plus series descriptions, per-key limits and a time-ordered
 * list of events. appendSample adds a row, and trim then drops the oldest rows by age and by byte
 * budget. setSeries, setLimits and addEvent keep only known fields and are capped by MaxSeries and
 * MaxEvents. readJson and samplesCsv both take their rows from sampleRange and their columns from
 * orderedKeys, so the two exports agree.
 */
#include "history/historystore.h"

#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace history {

namespace {

// Marks a missing value. It fills new rows that carry no value for a series and the past of a
// series that appears late. It is written as null in JSON and as an empty CSV field.
constexpr float Unknown = std::numeric_limits<float>::quiet_NaN();
const QByteArray CsvLineEnd = QByteArrayLiteral("\r\n");
// Spreadsheets tell UTF-8 from their own code page by this mark.
const QByteArray Utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

// The four limit fields kept for each key; any other field is dropped, and a non-number is kept as
// null.
const QStringList LimitNames = { QStringLiteral("alarmLow"), QStringLiteral("warnLow"),
    QStringLiteral("warnHigh"), QStringLiteral("alarmHigh") };
// Event fields kept as text; a missing or non-text one becomes an empty string. This order is also
// the column order of eventsCsv after the time.
const QStringList EventTexts = { QStringLiteral("side"), QStringLiteral("severity"),
    QStringLiteral("kind"), QStringLiteral("text"), QStringLiteral("series") };
// Numeric event fields, kept as a finite number or null and exported after the text fields.
const QStringList EventNumbers = { QStringLiteral("value"), QStringLiteral("limit") };
// The only fields a series description keeps, each one as text.
const QStringList DescriptionTexts
    = { QStringLiteral("key"), QStringLiteral("side"), QStringLiteral("quantity"),
          QStringLiteral("label"), QStringLiteral("unit"), QStringLiteral("plot") };

bool isNumber(double value)
{
    return !std::isnan(value);
}

// A NaN bound stands for an open end: the caller passes minus or plus infinity as `open`, so NaN
// for both ends selects everything.
double boundOr(double bound, double open)
{
    return std::isnan(bound) ? open : bound;
}

// Seven significant digits is about what a float holds. NaN and infinities become null, since JSON
// has no literal for them.
QByteArray jsonNumber(float value)
{
    return std::isfinite(value) ? QByteArray::number(static_cast<double>(value), 'g', 7)
                                : QByteArrayLiteral("null");
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray compact(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// A key as a JSON string literal, quotes included.
QByteArray jsonKey(const QString& key)
{
    // Serialises a one-element array, e.g. ["near.rxPower"], and cuts off the brackets, which
    // leaves the key quoted and escaped for JSON.
    return compact(QJsonArray { key }).mid(1).chopped(1);
}

QJsonValue numberOrNull(const QJsonValue& value)
{
    // Only finite numbers pass; anything else, strings included, becomes null.
    return value.isDouble() && std::isfinite(value.toDouble()) ? value : QJsonValue();
}

QJsonObject onlyTexts(const QJsonObject& from, const QStringList& names)
{
    QJsonObject object;
    for (const QString& name : names)
        object.insert(name, from.value(name).toString());
    return object;
}

} // namespace

// keep is the span in milliseconds kept behind the newest sample; bytes is the budget that trim
// holds the sample columns to.
HistoryStore::HistoryStore(qint64 keep, qint64 bytes)
    : keepMs(keep)
    , maxBytes(bytes)
{
}

void HistoryStore::clear()
{
    times.clear();
    order.clear();
    values.clear();
    descriptions.clear();
    describedOrder.clear();
    limits = QJsonObject();
    events.clear();
    unseen = 0;
}

// Counts one qint64 time plus one float per series for each row. For example, 1000 rows of 30
// series give 1000 × (8 + 4 × 30) = 128000 bytes.
qint64 HistoryStore::sampleBytes() const
{
    return static_cast<qint64>(times.size())
        * static_cast<qint64>(sizeof(qint64) + sizeof(float) * order.size());
}

// Returns the column for key and creates it when it is new. It returns null for an empty key or
// once MaxSeries keys exist, so values under such keys are dropped.
std::deque<float>* HistoryStore::seriesFor(const QString& key)
{
    const auto found = values.find(key);
    if (found != values.end())
        return &found->second;
    if (key.isEmpty() || static_cast<int>(order.size()) >= MaxSeries)
        return nullptr;
    order.push_back(key);
    // A series that appears late was unknown before.
    return &values.emplace(key, std::deque<float>(times.size(), Unknown)).first->second;
}

bool HistoryStore::appendSample(const QJsonObject& sample)
{
    const QJsonValue time = sample.value(QLatin1String("t"));
    if (!time.isDouble() || !std::isfinite(time.toDouble()))
        return false;
    // Truncated to whole milliseconds. For example, 1500.9 is stored as 1500, and a later sample
    // at 1500.5 is refused as not newer.
    const auto timeMs = static_cast<qint64>(time.toDouble());
    // A sample from before the newest would break the order every reader relies on.
    if (!times.empty() && timeMs <= times.back())
        return false;
    // A missing or non-object v gives an empty object: the row still gets its time and Unknown in
    // every column.
    const QJsonObject given = sample.value(QLatin1String("v")).toObject();
    // Columns are created before the time is pushed, so each column, new ones included, gets
    // exactly one value for this row and stays as long as times.
    for (auto it = given.begin(); it != given.end(); ++it)
        seriesFor(it.key());
    times.push_back(timeMs);
    for (auto& entry : values) {
        const QJsonValue value = given.value(entry.first);
        // A value that is not a number, such as a string or null, is stored as Unknown.
        entry.second.push_back(value.isDouble() ? static_cast<float>(value.toDouble()) : Unknown);
    }
    trim();
    return true;
}

// Drops samples from the oldest end: those older than keepMs before the newest, then as many as
// the byte budget needs.
void HistoryStore::trim()
{
    // Uses the current series count, so each new series shrinks the number of rows that fit. For
    // example, maxBytes 1000000 with 30 series gives 1000000 / 128 = 7812 rows. The budget never
    // goes below one row.
    const qint64 perSample = static_cast<qint64>(sizeof(qint64) + sizeof(float) * order.size());
    const size_t maxSamples = static_cast<size_t>(std::max<qint64>(1, maxBytes / perSample));
    size_t drop = 0;
    // Counts rows from the front while they are older than the age limit or too many rows remain.
    // The times are sorted, so the first row that passes both tests ends the count.
    while (drop < times.size()
        && (times[drop] < times.back() - keepMs || times.size() - drop > maxSamples))
        ++drop;
    if (drop == 0)
        return;
    // Times and every column lose the same leading rows, so they stay aligned.
    times.erase(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(drop));
    for (auto& entry : values)
        entry.second.erase(
            entry.second.begin(), entry.second.begin() + static_cast<std::ptrdiff_t>(drop));
}

// Merges descriptions by key. A known key is replaced and keeps its place in describedOrder. A new
// key is appended unless MaxSeries descriptions exist. Entries without a key are skipped.
void HistoryStore::setSeries(const QJsonArray& series)
{
    for (const QJsonValue& value : series) {
        const QJsonObject description = onlyTexts(value.toObject(), DescriptionTexts);
        const QString key = description.value(QLatin1String("key")).toString();
        if (key.isEmpty()
            || (!descriptions.count(key) && static_cast<int>(descriptions.size()) >= MaxSeries))
            continue;
        if (!descriptions.count(key))
            describedOrder.push_back(key);
        descriptions[key] = description;
    }
}

// The series with samples: those the pages described in their order (near and far of a
// quantity side by side), then the others as they came.
std::vector<QString> HistoryStore::orderedKeys() const
{
    std::vector<QString> keys;
    for (const QString& key : describedOrder) {
        if (values.count(key))
            keys.push_back(key);
    }
    // Only undescribed keys are added here, so a described key is never listed twice. A described
    // key with no samples is left out.
    for (const QString& key : order) {
        if (!descriptions.count(key))
            keys.push_back(key);
    }
    return keys;
}

// Replaces the limits of each given key as a whole; a new key is skipped once MaxSeries keys have
// limits.
void HistoryStore::setLimits(const QJsonObject& given)
{
    for (auto it = given.begin(); it != given.end(); ++it) {
        if (!limits.contains(it.key()) && limits.size() >= MaxSeries)
            continue;
        const QJsonObject from = it.value().toObject();
        QJsonObject kept;
        for (const QString& name : LimitNames)
            kept.insert(name, numberOrNull(from.value(name)));
        limits.insert(it.key(), kept);
    }
}

bool HistoryStore::addEvent(const QJsonObject& given)
{
    const QJsonValue time = given.value(QLatin1String("t"));
    if (!time.isDouble() || !std::isfinite(time.toDouble()))
        return false;
    QJsonObject event = onlyTexts(given, EventTexts);
    // Stored as whole milliseconds in a double, the form JSON numbers take.
    event.insert(QStringLiteral("t"), static_cast<double>(static_cast<qint64>(time.toDouble())));
    for (const QString& name : EventNumbers)
        event.insert(name, numberOrNull(given.value(name)));
    // Counts every added alarm event; clear resets the count, and dropping old events does not
    // lower it.
    if (event.value(QLatin1String("severity")).toString() == QLatin1String("alarm"))
        ++unseen;
    // Kept in time order: events of a page that came late go where they belong.
    const auto timeMs = static_cast<qint64>(time.toDouble());
    // upper_bound puts the event after any with the same time, so equal times keep their arrival
    // order. For example, with times 10, 20, 20, a new 20 goes last.
    const auto at = std::upper_bound(events.begin(), events.end(), timeMs,
        [](qint64 ms, const Event& other) { return ms < other.timeMs; });
    events.insert(at, Event { timeMs, event });
    // Past MaxEvents the earliest events go, which may be the one just inserted if it is the
    // oldest.
    while (static_cast<int>(events.size()) > MaxEvents)
        events.pop_front();
    return true;
}

// Returns the half-open row span [first, second) whose times lie between from and to inclusive,
// found by binary search. For example, times 100, 200, 300 with from 150 and to 300 give {1, 3}.
// The max keeps the span empty rather than reversed when to is below from.
std::pair<size_t, size_t> HistoryStore::sampleRange(double fromMs, double toMs) const
{
    const double from = boundOr(fromMs, -std::numeric_limits<double>::infinity());
    const double to = boundOr(toMs, std::numeric_limits<double>::infinity());
    const auto first = std::lower_bound(times.begin(), times.end(), from,
        [](qint64 time, double bound) { return static_cast<double>(time) < bound; });
    const auto last = std::upper_bound(times.begin(), times.end(), to,
        [](double bound, qint64 time) { return bound < static_cast<double>(time); });
    const auto begin = static_cast<size_t>(first - times.begin());
    return { begin, std::max(begin, static_cast<size_t>(last - times.begin())) };
}

// The description the pages gave, or one made from the key ("near.rxPower") when none came.
QJsonObject HistoryStore::descriptionOf(const QString& key) const
{
    const auto found = descriptions.find(key);
    if (found != descriptions.end())
        return found->second;
    // Text before the first dot is the side and everything after it is the quantity, so
    // near.rxPower gives near and rxPower; a key without a dot gets an empty quantity.
    const QString side = key.section(QLatin1Char('.'), 0, 0);
    const QString quantity = key.section(QLatin1Char('.'), 1);
    return QJsonObject { { QStringLiteral("key"), key }, { QStringLiteral("side"), side },
        { QStringLiteral("quantity"), quantity }, { QStringLiteral("label"), key },
        { QStringLiteral("unit"), QString() }, { QStringLiteral("plot"), quantity } };
}

// Produces {"series":[...],"limits":{...},"t":[...],"v":{key:[...]},"events":[...],"live":bool}.
// Each v array matches t element by element, and the v keys come in the same order as series.
QByteArray HistoryStore::readJson(double fromMs, double toMs, bool live) const
{
    const auto range = sampleRange(fromMs, toMs);
    const std::vector<QString> keys = orderedKeys();
    QJsonArray series;
    for (const QString& key : keys)
        series.append(descriptionOf(key));
    // Built by hand: a day of thirty series is millions of numbers.
    QByteArray text = QByteArrayLiteral("{\"series\":") + compact(series)
        + QByteArrayLiteral(",\"limits\":") + compact(limits) + QByteArrayLiteral(",\"t\":[");
    for (size_t i = range.first; i < range.second; ++i) {
        if (i > range.first)
            text += ',';
        text += QByteArray::number(times[i]);
    }
    text += QByteArrayLiteral("],\"v\":{");
    bool firstSeries = true;
    for (const QString& key : keys) {
        if (!firstSeries)
            text += ',';
        firstSeries = false;
        text += jsonKey(key) + QByteArrayLiteral(":[");
        // at() finds every key here, since orderedKeys lists only keys present in values.
        const std::deque<float>& column = values.at(key);
        for (size_t i = range.first; i < range.second; ++i) {
            if (i > range.first)
                text += ',';
            text += jsonNumber(column[i]);
        }
        text += ']';
    }
    text += QByteArrayLiteral("},\"events\":[");
    const double from = boundOr(fromMs, -std::numeric_limits<double>::infinity());
    const double to = boundOr(toMs, std::numeric_limits<double>::infinity());
    bool firstEvent = true;
    // Events use the same inclusive bounds as the samples, but are checked one by one because they
    // form a separate list.
    for (const Event& event : events) {
        if (static_cast<double>(event.timeMs) < from || static_cast<double>(event.timeMs) > to)
            continue;
        if (!firstEvent)
            text += ',';
        firstEvent = false;
        text += compact(event.object);
    }
    text += QByteArrayLiteral("],\"live\":") + (live ? "true" : "false") + '}';
    return text;
}

// The columns are the requested keys in the order given, or every shown series when none are
// requested; unknown and repeated keys are skipped. A header row holds each label, with the unit
// in parentheses when there is one, e.g. Rx power (dBm).
QByteArray HistoryStore::samplesCsv(double fromMs, double toMs, const QStringList& keys) const
{
    std::vector<QString> columns;
    const std::vector<QString> shown = orderedKeys();
    for (const QString& key : keys.isEmpty() ? QStringList(shown.begin(), shown.end()) : keys) {
        if (values.count(key) && std::find(columns.begin(), columns.end(), key) == columns.end())
            columns.push_back(key);
    }
    QByteArray text = Utf8Mark + csv::textField(QStringLiteral("Time"));
    for (const QString& key : columns) {
        const QJsonObject description = descriptionOf(key);
        const QString unit = description.value(QLatin1String("unit")).toString();
        const QString label = description.value(QLatin1String("label")).toString();
        text += ',' + csv::textField(unit.isEmpty() ? label : label + " (" + unit + ')');
    }
    text += CsvLineEnd;
    const auto range = sampleRange(fromMs, toMs);
    for (size_t i = range.first; i < range.second; ++i) {
        text += csv::timeField(times[i]);
        for (const QString& key : columns)
            text += ',' + csv::numberField(static_cast<double>(values.at(key)[i]));
        text += CsvLineEnd;
    }
    return text;
}

QByteArray HistoryStore::eventsCsv() const
{
    QByteArray text = Utf8Mark
        + QByteArrayLiteral("Time,Side,Severity,Kind,Event,Series,Value,Limit") + CsvLineEnd;
    for (const Event& event : events) {
        const QJsonObject& object = event.object;
        text += csv::timeField(event.timeMs);
        for (const QString& name : EventTexts)
            text += ',' + csv::textField(object.value(name).toString());
        for (const QString& name : EventNumbers) {
            const QJsonValue value = object.value(name);
            // A null number is passed on as NaN and so comes out as an empty field.
            text += ','
                + csv::numberField(
                    value.isDouble() ? value.toDouble() : std::numeric_limits<double>::quiet_NaN());
        }
        text += CsvLineEnd;
    }
    return text;
}

namespace csv {

// A leading =, +, - or @ gets an apostrophe, so a spreadsheet shows the text instead of reading it
// as a formula. A field with a comma, quote or line break is quoted, with inner quotes doubled:
// a"b becomes "a""b".
QByteArray textField(const QString& text)
{
    QString field = text;
    if (!field.isEmpty() && QStringLiteral("=+-@").contains(field.front()))
        field.prepend(QLatin1Char('\''));
    const bool quoted = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"'))
        || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
    if (!quoted)
        return field.toUtf8();
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + field.toUtf8() + '"';
}

// Rounds to seven significant digits by picking the number of decimals from the count of whole
// digits, then strips trailing zeros. For example, 12.3456789 has 2 whole digits, so 5 decimals
// give 12.34568. 0.001234567 has -2, so 9 decimals keep it whole.
QByteArray numberField(double value)
{
    if (!std::isfinite(value))
        return QByteArray();
    if (value == 0)
        return QByteArrayLiteral("0");
    constexpr int Significant = 7;
    const int wholeDigits = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
    QByteArray text = QByteArray::number(value, 'f', std::max(0, Significant - wholeDigits));
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    return text == "-0" ? QByteArrayLiteral("0") : text;
}

// Local time to the second, followed by its UTC offset. For example, an offset of -12600 seconds
// is 210 minutes and gives -03:30.
QByteArray timeField(qint64 epochMs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epochMs, Qt::LocalTime);
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1()
        + (offset < 0 ? '-' : '+')
        + QStringLiteral("%1:%2")
              .arg(minutes / 60, 2, 10, QLatin1Char('0'))
              .arg(minutes % 60, 2, 10, QLatin1Char('0'))
              .toLatin1();
}

} // namespace csv

} // namespace history
