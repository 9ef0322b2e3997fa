// The link history store: samples kept in order and trimmed by age and size, limits and events
// taken from untrusted page text, the JSON the Trends screen reads and the CSV files.
#include "history/historystore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <ctime>
#include <limits>

using history::HistoryStore;
namespace csv = history::csv;

namespace {

// NaN as a range bound is used here to read every sample and event. `readJson(Open, Open, …)` is
// treated as the whole history throughout these tests.
const double Open = std::numeric_limits<double>::quiet_NaN();

// Builds a sample in the shape `appendSample` takes. The time is stored as a double, because a
// JSON number is a double.
QJsonObject sample(qint64 t, const QJsonObject& values)
{
    return QJsonObject { { QStringLiteral("t"), static_cast<double>(t) },
        { QStringLiteral("v"), values } };
}

// `QCOMPARE` returns from the function it is in, which needs a void function, so it is wrapped in
// a lambda. A parse error fails the test, yet `parse` still returns the (empty) document object.
QJsonObject parse(const QByteArray& text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    [&] { QCOMPARE(error.error, QJsonParseError::NoError); }();
    return document.object();
}

// Builds an event with every member the store keeps. Its value of -31.5 lies below its limit of
// -30, as for a low alarm.
QJsonObject eventOf(qint64 t, const QString& severity, const QString& text)
{
    return QJsonObject { { QStringLiteral("t"), static_cast<double>(t) },
        { QStringLiteral("side"), QStringLiteral("far") }, { QStringLiteral("severity"), severity },
        { QStringLiteral("kind"), QStringLiteral("limit") }, { QStringLiteral("text"), text },
        { QStringLiteral("series"), QStringLiteral("far.rxPower") },
        { QStringLiteral("value"), -31.5 }, { QStringLiteral("limit"), -30 } };
}

// Describes both received-power series. The far label holds a comma and quotes, so the CSV headers
// built from it must be quoted and escaped.
QJsonArray rxSeries()
{
    return QJsonArray { QJsonObject { { QStringLiteral("key"), QStringLiteral("near.rxPower") },
                            { QStringLiteral("side"), QStringLiteral("near") },
                            { QStringLiteral("quantity"), QStringLiteral("rxPower") },
                            { QStringLiteral("label"), QStringLiteral("Near received power") },
                            { QStringLiteral("unit"), QStringLiteral("dBm") },
                            { QStringLiteral("plot"), QStringLiteral("rxPower") } },
        QJsonObject { { QStringLiteral("key"), QStringLiteral("far.rxPower") },
            { QStringLiteral("side"), QStringLiteral("far") },
            { QStringLiteral("quantity"), QStringLiteral("rxPower") },
            { QStringLiteral("label"), QStringLiteral("Far received power, \"B\"") },
            { QStringLiteral("unit"), QStringLiteral("dBm") },
            { QStringLiteral("plot"), QStringLiteral("rxPower") } } };
}

// Setting `TZ` alone is not enough: `tzset` makes the C library's local-time functions read the
// new zone. `cleanupTestCase` unsets `TZ` after the last test.
void setTimeZone(const char* zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Builds milliseconds since the epoch from a UTC wall time, so the result does not depend on the
// `TZ` being set.
qint64 utcMs(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC)
        .toMSecsSinceEpoch();
}

} // namespace

class TestHistoryStore : public QObject
{
    Q_OBJECT
private slots:
    // Runs once after every test slot, so a zone set by `timeField` or the CSV tests does not
    // outlive this run.
    void cleanupTestCase() { qunsetenv("TZ"); }

    void samplesKeepTheirOrderAndUnknownValues();
    void refusedSamples_data();
    void refusedSamples();
    void readsARangeOfSamplesAndEvents();
    void trimsByAgeAndBySize_data();
    void trimsByAgeAndBySize();
    void seriesBeyondTheLimitAreNotKept();
    void eventsAreRebuiltFromKnownMembers();
    void unseenAlarmsCountUntilSeen();
    void eventsAreKeptInTimeOrderAndBounded();
    void limitsKeepNumbersOnly();
    void clearForgetsEverything();

    void numberField_data();
    void numberField();
    void textField_data();
    void textField();
    void timeField_data();
    void timeField();
    void samplesCsv();
    void samplesCsvOfChosenSeries();
    void eventsCsv();
};

// A series first seen late reads as null for the earlier times. A key left out and an explicit
// null both read as null. Each series array holds one entry per time. The last argument to
// `readJson` comes back as `live`.
void TestHistoryStore::samplesKeepTheirOrderAndUnknownValues()
{
    HistoryStore store;
    QVERIFY(store.appendSample(sample(1000, { { "near.rxPower", -12.5 } })));
    // far.rxPower appears late: unknown before; near.rxPower is missing and then null.
    QVERIFY(store.appendSample(sample(2000, { { "far.rxPower", -14.25 } })));
    QVERIFY(store.appendSample(
        sample(3000, { { "near.rxPower", QJsonValue() }, { "far.rxPower", -14.0 } })));
    const QJsonObject read = parse(store.readJson(Open, Open, true));
    QCOMPARE(read.value("t").toArray(), (QJsonArray { 1000, 2000, 3000 }));
    QCOMPARE(read.value("v").toObject().value("near.rxPower").toArray(),
        (QJsonArray { -12.5, QJsonValue(), QJsonValue() }));
    QCOMPARE(read.value("v").toObject().value("far.rxPower").toArray(),
        (QJsonArray { QJsonValue(), -14.25, -14.0 }));
    QCOMPARE(read.value("live").toBool(), true);
    // Without descriptions from the pages, each series is described by its key.
    const QJsonObject first = read.value("series").toArray().at(0).toObject();
    QCOMPARE(first.value("key").toString(), QStringLiteral("near.rxPower"));
    QCOMPARE(first.value("side").toString(), QStringLiteral("near"));
    QCOMPARE(first.value("plot").toString(), QStringLiteral("rxPower"));
}

// Each row goes to a store already holding a sample at 2000. A time must be a JSON number strictly
// later than the newest one kept.
void TestHistoryStore::refusedSamples_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("no time") << QByteArray(R"({"v":{"near.rxPower":1}})");
    QTest::newRow("time as text") << QByteArray(R"({"t":"5000","v":{}})");
    QTest::newRow("same time as the newest") << QByteArray(R"({"t":2000,"v":{}})");
    QTest::newRow("older than the newest") << QByteArray(R"({"t":1500,"v":{}})");
}

// A refused sample changes nothing, so one sample remains.
void TestHistoryStore::refusedSamples()
{
    QFETCH(QByteArray, json);
    HistoryStore store;
    QVERIFY(store.appendSample(sample(2000, { { "near.rxPower", 1 } })));
    QVERIFY(!store.appendSample(parse(json)));
    QCOMPARE(store.sampleCount(), size_t(1));
}

// Both ends of the range are included, so 2000 to 4000 gives three samples. Events are cut by the
// same range, which keeps only the one at 3000 and drops those at 1500 and 5500.
void TestHistoryStore::readsARangeOfSamplesAndEvents()
{
    HistoryStore store;
    for (qint64 t = 1000; t <= 5000; t += 1000)
        QVERIFY(store.appendSample(sample(t, { { "near.rxPower", double(t) / 1000 } })));
    store.addEvent(eventOf(1500, "warning", "before"));
    store.addEvent(eventOf(3000, "alarm", "inside"));
    store.addEvent(eventOf(5500, "info", "after"));
    const QJsonObject read = parse(store.readJson(2000, 4000, false));
    QCOMPARE(read.value("t").toArray(), (QJsonArray { 2000, 3000, 4000 }));
    QCOMPARE(read.value("v").toObject().value("near.rxPower").toArray(), (QJsonArray { 2, 3, 4 }));
    QCOMPARE(read.value("events").toArray().size(), 1);
    QCOMPARE(read.value("events").toArray().at(0).toObject().value("text").toString(),
        QStringLiteral("inside"));
    QCOMPARE(read.value("live").toBool(), false);
    // A range with nothing in it reads as empty, not as everything.
    QCOMPARE(parse(store.readJson(6000, 7000, true)).value("t").toArray().size(), 0);
    // A reversed range, with its start after its end, also reads as empty.
    QCOMPARE(parse(store.readJson(4000, 2000, true)).value("t").toArray().size(), 0);
}

// Times run from 1000 to 200000 in steps of 1000, which makes 200 samples. Keeping 60000 ms back
// from 200000 keeps the times from 140000 to 200000, which is 61 samples.
void TestHistoryStore::trimsByAgeAndBySize_data()
{
    QTest::addColumn<qint64>("keepMs");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("series");
    QTest::addColumn<int>("kept");
    // One sample a second for 200 s.
    QTest::newRow("by age: the last 60 s and the sample at its edge")
        << qint64(60000) << qint64(1 << 20) << 4 << 61;
    // 8 bytes of time and 4 of each of 4 series: 24 bytes a sample.
    QTest::newRow("by size") << qint64(1000000) << qint64(24 * 50) << 4 << 50;
    // With 10 series a sample takes 8 + 10 × 4 = 48 bytes, so 1200 bytes hold 25 samples.
    QTest::newRow("by size, more series take more room")
        << qint64(1000000) << qint64(24 * 50) << 10 << 24 * 50 / 48;
}

// The first time kept must be 200000 − (kept − 1) × 1000, which is 140000 for 61 samples. The
// oldest samples therefore go first. The size budget is never exceeded.
void TestHistoryStore::trimsByAgeAndBySize()
{
    QFETCH(qint64, keepMs);
    QFETCH(qint64, maxBytes);
    QFETCH(int, series);
    QFETCH(int, kept);
    HistoryStore store(keepMs, maxBytes);
    QJsonObject values;
    for (int s = 0; s < series; ++s)
        values.insert(QStringLiteral("near.s%1").arg(s), s);
    for (qint64 t = 1000; t <= 200000; t += 1000)
        QVERIFY(store.appendSample(sample(t, values)));
    QCOMPARE(int(store.sampleCount()), kept);
    QCOMPARE(store.lastMs(), qint64(200000));
    QCOMPARE(store.firstMs(), 200000 - (kept - 1) * 1000);
    QVERIFY(store.sampleBytes() <= maxBytes);
    // Every series still lines up with the times.
    const QJsonObject read = parse(store.readJson(Open, Open, true));
    // A series array as long as the time array shows that trimming removed the same samples from
    // every series.
    QCOMPARE(read.value("v").toObject().value("near.s1").toArray().size(), kept);
}

// One sample carries `MaxSeries` + 10 keys, padded to three digits. Only `MaxSeries` series are
// kept, and the sample itself is still accepted.
void TestHistoryStore::seriesBeyondTheLimitAreNotKept()
{
    HistoryStore store;
    QJsonObject values;
    for (int s = 0; s < HistoryStore::MaxSeries + 10; ++s)
        values.insert(QStringLiteral("k%1").arg(s, 3, 10, QLatin1Char('0')), s);
    QVERIFY(store.appendSample(sample(1000, values)));
    QCOMPARE(int(store.seriesCount()), HistoryStore::MaxSeries);
}

// Unknown members such as "script" are dropped. The text is kept exactly as given, without
// escaping. A value given as text becomes null, and a side that is not text becomes an empty
// string. An event without a time is refused.
void TestHistoryStore::eventsAreRebuiltFromKnownMembers()
{
    HistoryStore store;
    QJsonObject given = eventOf(1000, "alarm", "<b>Far</b> received power");
    given.insert("script", "alert(1)");
    given.insert("value", "12"); // a number as text is no number
    given.insert("side", 5); // not a text
    QVERIFY(store.addEvent(given));
    QVERIFY(!store.addEvent(QJsonObject { { "text", "no time" } }));
    const QJsonArray events = parse(store.readJson(Open, Open, true)).value("events").toArray();
    QCOMPARE(events.size(), 1);
    const QJsonObject kept = events.at(0).toObject();
    QVERIFY(!kept.contains("script"));
    QCOMPARE(kept.value("text").toString(), QStringLiteral("<b>Far</b> received power"));
    QVERIFY(kept.value("value").isNull());
    QCOMPARE(kept.value("limit").toDouble(), -30.0);
    QCOMPARE(kept.value("side").toString(), QString());
}

// Only "alarm" severity counts. `markSeen` brings the count to zero, and later alarms count from
// there.
void TestHistoryStore::unseenAlarmsCountUntilSeen()
{
    HistoryStore store;
    store.addEvent(eventOf(1000, "alarm", "a"));
    store.addEvent(eventOf(2000, "warning", "w"));
    store.addEvent(eventOf(3000, "alarm", "b"));
    QCOMPARE(store.unseenAlarms(), 2);
    store.markSeen();
    QCOMPARE(store.unseenAlarms(), 0);
    store.addEvent(eventOf(4000, "alarm", "c"));
    QCOMPARE(store.unseenAlarms(), 1);
}

// Events given out of order read back sorted by time.
void TestHistoryStore::eventsAreKeptInTimeOrderAndBounded()
{
    HistoryStore store;
    store.addEvent(eventOf(3000, "info", "third"));
    store.addEvent(eventOf(1000, "info", "first"));
    store.addEvent(eventOf(2000, "info", "second"));
    QJsonArray events = parse(store.readJson(Open, Open, true)).value("events").toArray();
    QCOMPARE(events.at(0).toObject().value("text").toString(), QStringLiteral("first"));
    QCOMPARE(events.at(2).toObject().value("text").toString(), QStringLiteral("third"));

    // After `MaxEvents` more events with later times, the count stops at `MaxEvents`. "e0" reads
    // first, so the three oldest events were dropped.
    for (int k = 0; k < HistoryStore::MaxEvents; ++k)
        store.addEvent(eventOf(10000 + k, "info", QStringLiteral("e%1").arg(k)));
    QCOMPARE(int(store.eventCount()), HistoryStore::MaxEvents);
    events = parse(store.readJson(Open, Open, true)).value("events").toArray();
    QCOMPARE(events.at(0).toObject().value("text").toString(), QStringLiteral("e0"));
}

// Each of the four limit names keeps its value only if it is a number. Text becomes null, a given
// null stays null, and unknown names such as "extra" are dropped. Setting limits for another
// series keeps those already set.
void TestHistoryStore::limitsKeepNumbersOnly()
{
    HistoryStore store;
    store.setLimits(parse(R"({"far.rxPower":{"alarmLow":-30,"warnLow":"x","warnHigh":null,
        "alarmHigh":2.5,"extra":1}})"));
    store.setLimits(parse(R"({"near.rxPower":{"alarmLow":-31}})"));
    const QJsonObject limits = parse(store.readJson(Open, Open, true)).value("limits").toObject();
    QCOMPARE(limits.value("far.rxPower").toObject(),
        parse(R"({"alarmLow":-30,"warnLow":null,"warnHigh":null,"alarmHigh":2.5})"));
    QCOMPARE(limits.value("near.rxPower").toObject().value("alarmLow").toDouble(), -31.0);
}

// `clear` forgets series, limits, events, the unseen alarm count and the newest time.
void TestHistoryStore::clearForgetsEverything()
{
    HistoryStore store;
    store.setSeries(rxSeries());
    store.setLimits(parse(R"({"far.rxPower":{"alarmLow":-30}})"));
    store.appendSample(sample(5000, { { "near.rxPower", 1 } }));
    store.addEvent(eventOf(5000, "alarm", "a"));
    store.clear();
    QCOMPARE(store.unseenAlarms(), 0);
    const QJsonObject read = parse(store.readJson(Open, Open, true));
    QCOMPARE(read.value("series").toArray().size(), 0);
    QCOMPARE(read.value("limits").toObject().size(), 0);
    QCOMPARE(read.value("events").toArray().size(), 0);
    // An earlier time is taken again: the new history has its own order.
    QVERIFY(store.appendSample(sample(1000, { { "near.rxPower", 2 } })));
}

// A float widened to a double is written as the float's shortest text, so -12.3f gives "-12.3".
// Small values have no exponent and whole numbers have no decimal point. Negative zero gives "0".
// NaN and infinity leave the field empty.
void TestHistoryStore::numberField_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("decibels kept as a float") << double(-12.3f) << QByteArray("-12.3");
    QTest::newRow("volts") << double(3.3f) << QByteArray("3.3");
    QTest::newRow("small, no exponent") << 0.0001234 << QByteArray("0.0001234");
    QTest::newRow("whole count") << 1234567.0 << QByteArray("1234567");
    QTest::newRow("large count, every digit") << 4294967295.0 << QByteArray("4294967295");
    QTest::newRow("zero") << 0.0 << QByteArray("0");
    QTest::newRow("negative zero") << -0.0 << QByteArray("0");
    QTest::newRow("tiny, every digit") << -0.00000001 << QByteArray("-0.00000001");
    QTest::newRow("unknown") << std::nan("") << QByteArray();
    QTest::newRow("no light") << -std::numeric_limits<double>::infinity() << QByteArray();
}

void TestHistoryStore::numberField()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(csv::numberField(value), text);
}

// A field is quoted when it holds a comma, quote, line feed or carriage return, and inside it
// quotes are doubled. A leading =, +, - or @ gets an apostrophe in front, which goes inside the
// quotes when both apply. The text is written as UTF-8, and empty text gives an empty field.
void TestHistoryStore::textField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("plain") << "Near received power (dBm)"
                           << QByteArray("Near received power (dBm)");
    QTest::newRow("comma") << "Loss, far" << QByteArray("\"Loss, far\"");
    QTest::newRow("quote") << "the \"B\" side" << QByteArray("\"the \"\"B\"\" side\"");
    QTest::newRow("line end") << "two\nlines" << QByteArray("\"two\nlines\"");
    QTest::newRow("carriage return") << "a\rb" << QByteArray("\"a\rb\"");
    QTest::newRow("formula") << "=1+2" << QByteArray("'=1+2");
    QTest::newRow("plus first") << "+3.3 V" << QByteArray("'+3.3 V");
    QTest::newRow("minus and comma") << "-x,y" << QByteArray("\"'-x,y\"");
    QTest::newRow("at first") << "@SUM" << QByteArray("'@SUM");
    QTest::newRow("degrees in UTF-8")
        << "Temperature (°C)" << QByteArray("Temperature (\xC2\xB0\x43)");
    QTest::newRow("empty") << "" << QByteArray();
}

void TestHistoryStore::textField()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QCOMPARE(csv::textField(text), field);
}

// Times are written in the `TZ` zone with its offset, including daylight saving and half-hour
// offsets. UTC is written as +00:00. The 999 ms in the first row are dropped, not rounded, so only
// whole seconds appear.
void TestHistoryStore::timeField_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("winter in Berlin")
        << QByteArray("Europe/Berlin") << utcMs(2026, 12, 13, 10, 0, 5) + 999
        << QByteArray("2026-12-13T11:00:05+01:00");
    QTest::newRow("summer in Berlin") << QByteArray("Europe/Berlin") << utcMs(2026, 7, 1, 22, 30, 0)
                                      << QByteArray("2026-07-02T00:30:00+02:00");
    QTest::newRow("west of UTC") << QByteArray("America/New_York") << utcMs(2026, 1, 15, 3, 0, 0)
                                 << QByteArray("2026-01-14T22:00:00-05:00");
    QTest::newRow("half-hour offset") << QByteArray("Asia/Kolkata") << utcMs(2026, 1, 15, 0, 0, 0)
                                      << QByteArray("2026-01-15T05:30:00+05:30");
    QTest::newRow("UTC") << QByteArray("UTC") << utcMs(2026, 1, 15, 0, 0, 0)
                         << QByteArray("2026-01-15T00:00:00+00:00");
}

// The zone is set for each row and stays set for any later test until another one sets it.
void TestHistoryStore::timeField()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, ms);
    QFETCH(QByteArray, text);
    setTimeZone(zone.constData());
    QCOMPARE(csv::timeField(ms), text);
}

// The columns are Time and then each series: the described ones in their given order, then
// "unit.other", which is added when first seen. A header is the label followed by its unit in
// parentheses. Unknown values are left empty, and every row ends with CR LF.
void TestHistoryStore::samplesCsv()
{
    setTimeZone("UTC");
    HistoryStore store;
    store.setSeries(rxSeries());
    const qint64 t0 = utcMs(2026, 1, 15, 8, 0, 0);
    store.appendSample(sample(t0, { { "near.rxPower", -12.3 }, { "far.rxPower", -14.5 } }));
    store.appendSample(sample(t0 + 1000, { { "near.rxPower", QJsonValue() } }));
    // A series the pages never described keeps its key as its name, without a unit.
    store.appendSample(sample(t0 + 2000, { { "unit.other", 7 } }));
    QCOMPARE(store.samplesCsv(Open, Open, {}),
        QByteArray("\xEF\xBB\xBFTime,Near received power (dBm),\"Far received power, \"\"B\"\" "
                   "(dBm)\",unit.other\r\n"
                   "2026-01-15T08:00:00+00:00,-12.3,-14.5,\r\n"
                   "2026-01-15T08:00:01+00:00,,,\r\n"
                   "2026-01-15T08:00:02+00:00,,,7\r\n"));
}

// The range t0 + 1000 to t0 + 2000 includes both ends, which gives two rows.
void TestHistoryStore::samplesCsvOfChosenSeries()
{
    setTimeZone("UTC");
    HistoryStore store;
    store.setSeries(rxSeries());
    const qint64 t0 = utcMs(2026, 1, 15, 8, 0, 0);
    for (int k = 0; k < 4; ++k)
        store.appendSample(sample(t0 + k * 1000, { { "near.rxPower", -k }, { "far.rxPower", k } }));
    // Unknown and repeated keys are left out; the order asked is kept.
    QCOMPARE(store.samplesCsv(t0 + 1000, t0 + 2000,
                 { "far.rxPower", "near.nothing", "near.rxPower", "far.rxPower" }),
        QByteArray("\xEF\xBB\xBFTime,\"Far received power, \"\"B\"\" (dBm)\",Near received power "
                   "(dBm)\r\n"
                   "2026-01-15T08:00:01+00:00,1,-1\r\n"
                   "2026-01-15T08:00:02+00:00,2,-2\r\n"));
}

// Every event row has the same eight columns. A status event with no series, value or limit leaves
// those three fields empty. Its time of t0 + 500 is written as the same second as t0, because
// milliseconds are dropped.
void TestHistoryStore::eventsCsv()
{
    setTimeZone("UTC");
    HistoryStore store;
    const qint64 t0 = utcMs(2026, 1, 15, 8, 0, 0);
    store.addEvent(eventOf(t0, "alarm",
        "Far received power -31.5 dBm at or below its low alarm "
        "limit -30 dBm"));
    QJsonObject status { { "t", double(t0 + 500) }, { "side", "unit" }, { "severity", "info" },
        { "kind", "status" }, { "text", "Board status: Connected" } };
    store.addEvent(status);
    QCOMPARE(store.eventsCsv(),
        QByteArray("\xEF\xBB\xBFTime,Side,Severity,Kind,Event,Series,Value,Limit\r\n"
                   "2026-01-15T08:00:00+00:00,far,alarm,limit,Far received power -31.5 dBm at or "
                   "below its low alarm limit -30 dBm,far.rxPower,-31.5,-30\r\n"
                   "2026-01-15T08:00:00+00:00,unit,info,status,Board status: Connected,,,\r\n"));
}

// Runs the tests with a non-GUI application object, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
