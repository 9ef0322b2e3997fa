#pragma once
// The history of one unit's link values: samples of every series the pages decode (at most one
// a second), the transceivers' own limits, and the events told from them. Kept compact, so a
// day of a fully fitted unit stays well under MaxBytes: a time array and one float per series per
// sample (NaN where the value was unknown), dropped from the oldest end once older than keepMs
// or beyond maxBytes.
//
// The texts the pages read are built here: the history as JSON (readJson), and the CSV files a
// technician opens in a spreadsheet (samplesCsv, eventsCsv: UTF-8 with a byte-order mark, comma
// separated, a header row, CRLF line ends, local time in ISO 8601 with its offset).
//
// What the pages send is untrusted text: a sample without a time, or older than the newest kept,
// is refused; at most MaxSeries series and MaxEvents events are kept; events are rebuilt from
// their known members only.
//
// Thread: any, one at a time. Owner: the page bridge (one per module web view, the live
// history) and the recording reader (a recording's history).
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <deque>
#include <map>
#include <vector>

namespace history {

class HistoryStore
{
public:
    // A day at one sample a second is kept, and a little more.
    static constexpr qint64 KeepMs = 24LL * 3600 * 1000 + 60 * 1000;
    static constexpr qint64 MaxBytes = 20LL * 1024 * 1024;
    static constexpr int MaxSeries = 64;
    static constexpr int MaxEvents = 20000;

    explicit HistoryStore(qint64 keepMs = KeepMs, qint64 maxBytes = MaxBytes);

    // Forgets everything: samples, series, limits, events and unseen alarms.
    void clear();

    // {"t": epoch ms, "v": {key: number or null}}; false when refused.
    bool appendSample(const QJsonObject& sample);
    // The series' descriptions, [{key, side, quantity, label, unit, plot}], as the pages define
    // them; replaces those known.
    void setSeries(const QJsonArray& series);
    // {key: {alarmLow, warnLow, warnHigh, alarmHigh}}; merged into those known.
    void setLimits(const QJsonObject& limits);
    // An event (see the pages' link-events.js); false when it has no time. An alarm counts as
    // unseen until markSeen.
    bool addEvent(const QJsonObject& event);

    int unseenAlarms() const { return unseen; }
    void markSeen() { unseen = 0; }

    // {"series":[descriptions of the series with samples], "limits":{...}, "t":[...],
    //  "v":{key:[...]}, "events":[...], "live":live} of the samples and events from fromMs to
    // toMs inclusive; a bound that is not a number is open.
    QByteArray readJson(double fromMs, double toMs, bool live) const;
    // The samples from fromMs to toMs of the series named (all when keys is empty; unknown keys
    // are left out): a Time column and one per series, "<label> (<unit>)".
    QByteArray samplesCsv(double fromMs, double toMs, const QStringList& keys) const;
    QByteArray eventsCsv() const;

    size_t sampleCount() const { return times.size(); }
    size_t seriesCount() const { return order.size(); }
    size_t eventCount() const { return events.size(); }
    qint64 firstMs() const { return times.empty() ? 0 : times.front(); }
    qint64 lastMs() const { return times.empty() ? 0 : times.back(); }
    // What the samples take: a time and a float per series each.
    qint64 sampleBytes() const;

private:
    struct Event
    {
        qint64 timeMs;
        QJsonObject object;
    };

    std::deque<float>* seriesFor(const QString& key);
    void trim();
    std::pair<size_t, size_t> sampleRange(double fromMs, double toMs) const;
    QJsonObject descriptionOf(const QString& key) const;
    std::vector<QString> orderedKeys() const;

    qint64 keepMs;
    qint64 maxBytes;
    std::deque<qint64> times;
    std::vector<QString> order; // series keys in the order they first came
    std::map<QString, std::deque<float>> values;
    std::map<QString, QJsonObject> descriptions;
    std::vector<QString> describedOrder;
    QJsonObject limits;
    std::deque<Event> events;
    int unseen = 0;
};

// Texts of the CSV files, shared by both files and tested on their own.
namespace csv {
// A field as text: quoted when it holds a comma, a quote or a line end; a text a spreadsheet
// would take for a formula (=, +, -, @ first) is kept as text with a leading apostrophe.
QByteArray textField(const QString& text);
// A value with up to 7 significant digits, never in exponent form; "" when not a finite number.
QByteArray numberField(double value);
// Local time in ISO 8601 with the offset from UTC: "2026-12-13T11:00:05+01:00".
QByteArray timeField(qint64 epochMs);
} // namespace csv

} // namespace history
