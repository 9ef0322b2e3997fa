// Pieces of start-up and shut-down: the meta types that let the console's and the pages' types
// cross threads, the web engine's switches, and the bounded wait for the console thread.
#include "app/chromiumswitches.h"
#include "app/consolethreadwaiter.h"
#include "app/metatypes.h"
#include "modules/modulebase.h"
#include "tdi/types.h"

#include <QtTest>

namespace {
// Filled by `capture` while it is installed as the message handler; each test clears it before
// installing the handler.
QStringList captured;

// The message type is ignored; only the exact category "varen.app" is kept. `main` enables debug
// output for that category, so the waiter's messages reach this handler.
void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (qstrcmp(context.category, "varen.app") == 0)
        captured << message;
}

// Receives values through queued calls, which only work for registered types.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // Set only by the slots, after the queued call has been delivered.
    std::vector<std::string> list;
    StringMap map;

public slots:
    void takeList(std::vector<std::string> value) { list = std::move(value); }
    void takeMap(StringMap value) { map = std::move(value); }
};
} // namespace

class StartupTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void namesAreRegistered_data();
    void namesAreRegistered();
    void containersConvertToQtViews();
    void containersCrossQueuedCalls();
    void chromiumSwitchesAreAddedOnce_data();
    void chromiumSwitchesAreAddedOnce();
    void finishedThreadNeedsNoWaiting();
    void stuckThreadIsWaitedForFiveTimes();
};

void StartupTest::initTestCase()
{
    // Runs once before any test; the name lookups, variant conversions and queued calls below all
    // depend on this registration.
    MetaTypes::registerAll();
}

void StartupTest::namesAreRegistered_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("type");
    QTest::newRow("UInt32") << QByteArray("tdi::UInt32") << qMetaTypeId<tdi::UInt32>();
    QTest::newRow("UInt16") << QByteArray("tdi::UInt16") << qMetaTypeId<tdi::UInt16>();
    QTest::newRow("string") << QByteArray("std::string") << qMetaTypeId<std::string>();
    QTest::newRow("vector") << QByteArray("std::vector<std::string>")
                            << qMetaTypeId<std::vector<std::string>>();
    QTest::newRow("StringMap") << QByteArray("StringMap") << qMetaTypeId<StringMap>();
    // The same id is expected for both the alias and the spelled-out type (written with no
    // blanks), so both names must be registered.
    QTest::newRow("map by its full name")
        << QByteArray("std::map<std::string,std::vector<std::string>>") << qMetaTypeId<StringMap>();
    QTest::newRow("module pointer") << QByteArray("ModuleBasePtr") << qMetaTypeId<ModuleBasePtr>();
}

void StartupTest::namesAreRegistered()
{
    QFETCH(QByteArray, name);
    QFETCH(int, type);
    // `QMetaType::type` gives the id registered under that name, or the unknown type if there is
    // none, which fails the compare.
    QCOMPARE(QMetaType::type(name.constData()), type);
}

void StartupTest::chromiumSwitchesAreAddedOnce_data()
{
    // The marker tells "no variable" apart from "empty value"; the test unsets the variable for it
    // rather than setting it.
    QTest::addColumn<QByteArray>("before"); // "<unset>": no variable at all
    QTest::addColumn<QByteArray>("after");

    const QByteArray autoplay = "--autoplay-policy=user-gesture-required";
    QTest::newRow("no variable") << QByteArray("<unset>") << autoplay;
    QTest::newRow("empty") << QByteArray("") << autoplay;
    // An existing switch is kept, and the new one is appended after a blank.
    QTest::newRow("other switches kept")
        << QByteArray("--disable-gpu") << "--disable-gpu " + autoplay;
    QTest::newRow("added once") << autoplay << autoplay;
    // A switch with the same name is left as the user set it, whatever its value.
    QTest::newRow("the user's value stands")
        << QByteArray("--autoplay-policy=no-user-gesture-required --disable-gpu")
        << QByteArray("--autoplay-policy=no-user-gesture-required --disable-gpu");
    // A name that merely starts with the switch's name counts as a different switch, so the switch
    // is still appended.
    QTest::newRow("a longer name is another switch")
        << QByteArray("--autoplay-policy-x=1") << "--autoplay-policy-x=1 " + autoplay;
}

void StartupTest::chromiumSwitchesAreAddedOnce()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // The previous value is put back before the compare. `QCOMPARE` returns on failure, and
    // without this the change would leak into later rows.
    const QByteArray saved = qgetenv(ChromiumSwitches::FlagsVariable);
    if (before == "<unset>")
        qunsetenv(ChromiumSwitches::FlagsVariable);
    else
        qputenv(ChromiumSwitches::FlagsVariable, before);

    // Two calls check, in every row, that a second `add` finds the switch and appends nothing.
    ChromiumSwitches::add("--autoplay-policy", "user-gesture-required");
    ChromiumSwitches::add("--autoplay-policy", "user-gesture-required");
    const QByteArray flags = qgetenv(ChromiumSwitches::FlagsVariable);
    qputenv(ChromiumSwitches::FlagsVariable, saved);
    QCOMPARE(flags, after);
    // The switch name must not end up as an environment variable of its own.
    QVERIFY(!qEnvironmentVariableIsSet("--autoplay-policy"));
}

void StartupTest::containersConvertToQtViews()
{
    const QVariant list = QVariant::fromValue(std::vector<std::string> { "v 42 00 0100", "x" });
    // Conversion to a list view works only if a sequential converter was registered for the vector
    // type.
    QVERIFY(list.canConvert<QVariantList>());
    const auto sequence = list.value<QSequentialIterable>();
    QCOMPARE(sequence.size(), 2);
    QCOMPARE(sequence.at(0).value<std::string>(), std::string("v 42 00 0100"));

    const QVariant map = QVariant::fromValue(StringMap { { "a", { "1", "2" } }, { "b", {} } });
    // Either map view is accepted, since the conversion is only needed for iteration.
    QVERIFY(map.canConvert<QVariantMap>() || map.canConvert<QVariantHash>());
    const auto associative = map.value<QAssociativeIterable>();
    QCOMPARE(associative.size(), 2);
    QCOMPARE(associative.value(QVariant::fromValue(std::string("a")))
                 .value<std::vector<std::string>>()
                 .size(),
        std::size_t(2));
}

void StartupTest::containersCrossQueuedCalls()
{
    // The receiver lives on this thread. Each queued call posts an event, and nothing is delivered
    // until `processEvents` runs.
    Receiver receiver;
    // `invokeMethod` returns false when a queued argument's type is not registered, so this also
    // checks the registration.
    QVERIFY(QMetaObject::invokeMethod(&receiver, "takeList", Qt::QueuedConnection,
        Q_ARG(std::vector<std::string>, std::vector<std::string>({ "one", "two" }))));
    QVERIFY(QMetaObject::invokeMethod(&receiver, "takeMap", Qt::QueuedConnection,
        Q_ARG(StringMap, StringMap({ { "k", { "v" } } }))));
    QCoreApplication::processEvents();
    QCOMPARE(receiver.list, std::vector<std::string>({ "one", "two" }));
    QCOMPARE(receiver.map.at("k"), std::vector<std::string>({ "v" }));
}

void StartupTest::finishedThreadNeedsNoWaiting()
{
    QThread thread;
    // Started and stopped before the wait, so the waiter sees a thread that has already finished.
    // It must return true without logging anything.
    thread.start();
    thread.quit();
    thread.wait();
    captured.clear();
    const auto previous = qInstallMessageHandler(capture);
    const bool finished = ConsoleThreadWaiter::wait(thread);
    qInstallMessageHandler(previous);
    QVERIFY(finished);
    QCOMPARE(captured, QStringList());
}

void StartupTest::stuckThreadIsWaitedForFiveTimes()
{
    // A `QThread` with the default `run()` executes `exec()`, so it never ends by itself.
    QThread thread; // runs its event loop until told otherwise
    thread.start();
    captured.clear();
    const auto previous = qInstallMessageHandler(capture);
    // The expected log counts down from 5s to 1s, one message per step, before the waiter gives up
    // and returns false.
    const bool finished
        = ConsoleThreadWaiter::wait(thread, ConsoleThreadWaiter::DefaultSeconds, 10);
    // The handler is restored and the thread stopped before any check. A failed check returns
    // early, and Qt treats destroying a running `QThread` as an error.
    qInstallMessageHandler(previous);
    thread.quit();
    thread.wait();
    QVERIFY(!finished);
    QCOMPARE(captured,
        QStringList({ "Waiting for console thread: 5s", "Waiting for console thread: 4s",
            "Waiting for console thread: 3s", "Waiting for console thread: 2s",
            "Waiting for console thread: 1s" }));
}

int main(int argc, char** argv)
{
    // Provides the event loop that `processEvents` and the queued calls need.
    QCoreApplication application(argc, argv);
    // Without this rule, the category's debug messages would be filtered out before reaching
    // `capture`.
    QLoggingCategory::setFilterRules(QStringLiteral("varen.app.debug=true"));
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
