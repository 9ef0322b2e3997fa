// The module manager on its own, fed the console's messages as the client bridge delivers them:
// module descriptors, module kinds, creation, selection and removal, the port list and the
// project's module entries. The road through the real console is tst_modules_integration.
#include "logcapture.h"
#include "modules/modulek57qmr.h"
#include "modules/modulek68tlc.h"
#include "modules/modulemanager.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <map>
#include <sstream>

using namespace console;
using boost::property_tree::ptree;

namespace {

// The creation requests a manager sends while the log exists, read while they are signalled.
class RequestLog
{
public:
    // Listens to the manager's setProperty signal for as long as the log exists. Each emission is
    // checked and its payload appended, so requests[0], requests[1] follow the order of the
    // AddModule or loadModules calls that caused them.
    explicit RequestLog(ModuleManager& manager)
    {
        // The private context object is the receiver. When the log is destroyed the connection
        // ends with it. Helpers such as addModule build short-lived logs, and without this a later
        // request would be appended to a vector that no longer exists.
        QObject::connect(&manager, &ClientDevice::setProperty, &context,
            [this](tdi::UInt16 device, tdi::UInt32 id, tdi::UInt32 size, void* value) {
                // A failed QCOMPARE here returns only from the lambda, but QtTest still records
                // the failure against the running case. Every setProperty the manager emits while
                // a log exists must be a creation request sent to the state device.
                QCOMPARE(device, StateDeviceId);
                QCOMPARE(id, tdi::UInt32(ReqCreateDevice));
                QCOMPARE(size, tdi::UInt32(sizeof(CreateDeviceRequest)));
                // The request is copied out of the pointer, so the log keeps it after the signal
                // returns and answer() can echo its param later.
                requests.push_back(*static_cast<CreateDeviceRequest*>(value));
            });
    }
    // Requests in emission order. Tests read requestedId and deviceType from them and hand them
    // back to answer().
    std::vector<CreateDeviceRequest> requests;

private:
    // Declared last but used only as a connection context: a plain QObject member whose lifetime
    // bounds the connection.
    QObject context; // ends the connection with the log
};

// The console's answer to a creation request.
void answer(ModuleManager& manager, const CreateDeviceRequest& request, UInt32 deviceId)
{
    // The answer echoes the request's type and param, and the console's chosen id goes in
    // deviceId. The param is how the manager recognises its own request: a param it never sent is
    // logged as an answer to an unknown request.
    DeviceCreatedMessage created;
    created.deviceId = deviceId;
    created.deviceType = request.deviceType;
    created.param = request.param;
    // sizeof created is passed exactly, because the manager ignores messages whose size does not
    // match their kind (see messagesOfTheWrongSizeAreIgnored).
    manager.onMessage(MsgDeviceCreated, sizeof created, &created);
}

// Builds a list whose ports carry no kind. They are numbered 1, 2, 3 in the given order, so for {
// "COM3", "com2", "COM10" } the numbers are unrelated to the names.
void deliverPorts(ModuleManager& manager, const std::vector<std::string>& names)
{
    PortListMessage list;
    int number = 1;
    for (const auto& name : names)
        list.ports.push_back({ name, number++ });
    manager.onMessage(MsgPortList, sizeof list, &list);
}

// "COM3:simulated COM1:uart": the console's list, each port with the kind of its device.
void deliverKindedPorts(ModuleManager& manager, const QString& spec)
{
    using tdi::platform::PortKind;
    // Words a step may use after the colon. kinds.at throws std::out_of_range on any other word,
    // so a mistyped step fails loudly instead of delivering a wrong kind.
    const std::map<QString, PortKind> kinds { { "simulated", PortKind::Simulated },
        { "usb", PortKind::Usb }, { "acm", PortKind::Acm }, { "uart", PortKind::Uart },
        { "other", PortKind::Other } };
    PortListMessage list;
    // SkipEmptyParts lets "ports " with nothing after it deliver an empty list, the case where
    // every port has vanished.
    for (const QString& port : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = port.split(QLatin1Char(':'));
        // mid(3) drops the three-letter prefix, so "COM10" gives 10. Text that is not a number
        // gives 0 from toInt.
        const int number = parts.at(0).mid(3).toInt();
        // parts.at(1) needs a colon in every entry. Each port carries its name, its number and the
        // kind looked up above.
        list.ports.push_back({ parts.at(0).toStdString(), number, kinds.at(parts.at(1)) });
    }
    manager.onMessage(MsgPortList, sizeof list, &list);
}

// The first argument of moduleAdded arrives wrapped in a QVariant. The cast works only because
// main registers the module metatypes before any test runs.
ModuleBasePtr moduleFrom(const QSignalSpy& spy, int index)
{
    return qvariant_cast<ModuleBasePtr>(spy.at(index).at(0));
}

// The homepage both built-in descriptors are expected to have.
QString stackView()
{
    return QStringLiteral("qrc:/html/K57-QMR/stack-view.html");
}

// What a creation answer hands back: nothing, the manager's own request, or someone else's.
enum class Param { None, OwnRequest, Foreign };

} // namespace

// Lets Param be used as a QTest data column in creationAnswersThatMakeNoModule_data.
Q_DECLARE_METATYPE(Param)

class ModuleManagerTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every case. All cases share one temporary directory, so a descriptor file
    // written by an earlier case is removed here. Without it, the next manager would read that
    // file instead of the built-in descriptors.
    void init()
    {
        QVERIFY(appDir.isValid());
        QFile::remove(appDir.filePath("moduledescriptors.xml"));
    }

    // Runs after each case, failed ones included, so deferred deletions never pile up across
    // cases.
    void cleanup()
    {
        // Modules are deleted later, on their own thread; let that happen between cases.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each row gives the file's content and the descriptors expected, field by field in order. A
    // file that parses with a modules root replaces the built-ins, even when it yields none. A
    // file that cannot be used leaves the two built-ins.
    void descriptorFile_data()
    {
        QTest::addColumn<QString>("xml"); // empty: no file at all
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QStringList>("homepages");
        QTest::addColumn<QStringList>("images");

        // Relative homepage and image paths are expected to be resolved against this directory.
        const QString dir = appDir.path();
        const QStringList builtInNames { "K68-TLC", "K57-QMR" };
        // The built-in types in their expected order: 3 for K68-TLC first, then 4 for K57-QMR.
        const QList<int> builtInTypes { 3, 4 };
        const QStringList builtInPages { stackView(), stackView() };
        const QStringList builtInImages { ":/icons/K68-TLC.png", ":/icons/K57-QMR.png" };

        // An empty xml column makes descriptorFile skip writing, so no file exists at all.
        QTest::newRow("missing file")
            << QString() << builtInNames << builtInTypes << builtInPages << builtInImages;
        // Unclosed elements do not parse, so the built-ins remain.
        QTest::newRow("not XML") << "<modules><module>" << builtInNames << builtInTypes
                                 << builtInPages << builtInImages;
        // A root other than modules is not accepted, even though it holds a well-formed module.
        QTest::newRow("another root")
            << "<descriptors><module><name>X</name><type>4</type></module></descriptors>"
            << builtInNames << builtInTypes << builtInPages << builtInImages;
        // Nested deeper than the parser's recursion survives: refused before parsing.
        QTest::newRow("nested 100000 levels deep")
            << "<modules>" + QString("<m>").repeated(100000) + QString("</m>").repeated(100000)
                + "</modules>"
            << builtInNames << builtInTypes << builtInPages << builtInImages;
        // A readable file with an empty modules root gives no descriptors at all, not the
        // built-ins.
        QTest::newRow("empty modules")
            << "<modules/>" << QStringList() << QList<int>() << QStringList() << QStringList();
        // Children not named module are skipped, leaving an empty list.
        QTest::newRow("only other elements")
            << "<modules><unit><name>X</name></unit></modules>" << QStringList() << QList<int>()
            << QStringList() << QStringList();
        // Descriptors keep file order, not type order. A missing homepage or image becomes an
        // empty string rather than a built-in default.
        QTest::newRow("file order and types")
            << "<modules><module><name>B</name><type>4</type></module>"
               "<module><name>A</name><type>3</type></module></modules>"
            << QStringList { "B", "A" } << QList<int> { 4, 3 } << QStringList { "", "" }
            << QStringList { "", "" };
        // A missing type element falls back to 3.
        QTest::newRow("type absent")
            << "<modules><module><name>N</name></module></modules>" << QStringList { "N" }
            << QList<int> { 3 } << QStringList { "" } << QStringList { "" };
        // Text that is not an integer also falls back to 3.
        QTest::newRow("type not an integer")
            << "<modules><module><name>N</name><type>four</type></module></modules>"
            << QStringList { "N" } << QList<int> { 3 } << QStringList { "" } << QStringList { "" };
        // "0x4" is not read as hexadecimal, so the type falls back to 3. The missing name gives an
        // empty string.
        QTest::newRow("type in hexadecimal")
            << "<modules><module><type>0x4</type></module></modules>" << QStringList { "" }
            << QList<int> { 3 } << QStringList { "" } << QStringList { "" };
        // Relative paths are joined to the application directory: "pages/start.html" becomes dir +
        // "/pages/start.html".
        QTest::newRow("relative paths")
            << "<modules><module><homepage>pages/start.html</homepage>"
               "<image>icons/unit.png</image><type>4</type></module></modules>"
            << QStringList { "" } << QList<int> { 4 } << QStringList { dir + "/pages/start.html" }
            << QStringList { dir + "/icons/unit.png" };
        // qrc: URLs, ":/" resource paths and absolute paths are kept as written. Both modules lack
        // a type, so both get 3.
        QTest::newRow("qrc, resource and absolute paths")
            << "<modules><module><homepage>qrc:/html/x.html</homepage>"
               "<image>:/icons/x.png</image></module>"
               "<module><homepage>/opt/varen/start.html</homepage>"
               "<image>/opt/varen/x.png</image></module></modules>"
            << QStringList { "", "" } << QList<int> { 3, 3 }
            << QStringList { "qrc:/html/x.html", "/opt/varen/start.html" }
            << QStringList { ":/icons/x.png", "/opt/varen/x.png" };
    }

    // The manager reads the descriptor file when it is constructed, so the file is written first.
    // A row with empty xml leaves the directory without one.
    void descriptorFile()
    {
        QFETCH(QString, xml);
        if (!xml.isEmpty())
            writeDescriptorFile(xml);
        const ModuleManager manager(appDir.path());
        QStringList names, homepages, images;
        QList<int> types;
        // Gathers each field in descriptor order so that a single comparison per column also
        // checks the order.
        for (const auto& descriptor : manager.descriptors()) {
            names << descriptor->name;
            types << descriptor->deviceType;
            homepages << descriptor->homepage;
            images << descriptor->image;
        }
        QTEST(names, "names");
        QTEST(types, "types");
        QTEST(homepages, "homepages");
        QTEST(images, "images");
    }

    // Shortcut elements are read in order and other children of shortcuts are skipped. A relative
    // url is resolved like a homepage, a qrc: image is kept, and a shortcut without url or image
    // gets empty strings.
    void descriptorShortcutsAreReadAndResolved()
    {
        writeDescriptorFile("<modules><module><name>K57-QMR</name><type>4</type><shortcuts>"
                            "<shortcut><name>Help</name><url>help/index.html</url>"
                            "<image>qrc:/icons/help.png</image></shortcut>"
                            "<other/><shortcut><name>Bare</name></shortcut>"
                            "</shortcuts></module></modules>");
        const ModuleManager manager(appDir.path());
        QCOMPARE(manager.descriptors().size(), std::size_t(1));
        const auto& shortcuts = manager.descriptors().front()->shortcuts;
        QCOMPARE(shortcuts.size(), std::size_t(2));
        QCOMPARE(shortcuts[0].name, QString("Help"));
        // "help/index.html" joined to the application directory.
        QCOMPARE(shortcuts[0].url, appDir.path() + "/help/index.html");
        QCOMPARE(shortcuts[0].image, QString("qrc:/icons/help.png"));
        QCOMPARE(shortcuts[1].name, QString("Bare"));
        QVERIFY(shortcuts[1].url.isEmpty());
        QVERIFY(shortcuts[1].image.isEmpty());
    }

    // Per module kind: its start command, decoder kind, and the refresh list's size, first and
    // last entries, plus a pattern every entry must match.
    void moduleKinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("startCommand");
        QTest::addColumn<int>("decoderKind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("pattern"); // every entry matches it

        // 40 entries numbered in decimal from 38 to 77 inclusive (77 − 38 + 1 = 40). Here the
        // start command differs in form from the refresh entries.
        QTest::newRow("K57-QMR") << 4 << "VAREN_DIAGNOSTICS_START\r\n"
                                 << 0 << 40 << "v 38 00 0100\r\n"
                                 << "v 77 00 0100\r\n"
                                 << "^v [0-9]{2} 00 0100\r\n$";
        // 112 entries whose register byte runs in hexadecimal from 08 to 77 inclusive (0x77 − 0x08
        // + 1 = 112). The start command has the same form as the single-register commands.
        QTest::newRow("K68-TLC") << 3 << "v 42 14 0001\r\n"
                                 << 1 << 112 << "mf00r 00 00 08 00 100\r\n"
                                 << "mf00r 00 00 77 00 100\r\n"
                                 << "^mf00r 00 00 [0-9A-F]{2} 00 100\r\n$";
    }

    // The pages rely on these exact texts: each entry reads one whole register page.
    void moduleKinds()
    {
        // The module is made the way the console makes it, a request and then an answer with
        // device id 0.
        QFETCH(int, type);
        ModuleManager manager(appDir.path());
        RequestLog log(manager);
        QSignalSpy added(&manager, &ModuleManager::moduleAdded);
        manager.AddModule(descriptorOf(manager, type));
        QCOMPARE(log.requests.size(), std::size_t(1));
        answer(manager, log.requests.front(), 0);
        QCOMPARE(added.count(), 1);
        const ModuleBasePtr module = moduleFrom(added, 0);

        QTEST(QString::fromStdString(module->startCommand()), "startCommand");
        QTEST(module->decoderKind(), "decoderKind");
        // The list starts with a stray entry. If defaultRefreshCommands appended instead of
        // replacing, the count would be one higher and the first entry would be "left over".
        std::vector<std::string> list { "left over" };
        module->defaultRefreshCommands(list);
        QTEST(int(list.size()), "count");
        QTEST(QString::fromStdString(list.front()), "first");
        QTEST(QString::fromStdString(list.back()), "last");
        QFETCH(QString, pattern);
        // The patterns are anchored with ^ and $, so each entry must be exactly one whole command,
        // line ending included.
        const QRegularExpression form(pattern);
        QSet<QString> distinct;
        for (const auto& entry : list) {
            const QString text = QString::fromStdString(entry);
            QVERIFY2(form.match(text).hasMatch(), qPrintable(text));
            distinct << text;
        }
        // Equal sizes mean no entry appears twice.
        QCOMPARE(distinct.size(), int(list.size()));
    }

    void addModuleCreatesTheModuleWhenTheConsoleAnswers_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("className");
        QTest::newRow("K68-TLC") << 3 << "ModuleK68TLC";
        QTest::newRow("K57-QMR") << 4 << "ModuleK57QMR";
    }

    // AddModule only sends a request. The module exists only once the console answers, and it
    // takes the id from the answer.
    void addModuleCreatesTheModuleWhenTheConsoleAnswers()
    {
        QFETCH(int, type);
        ModuleManager manager(appDir.path());
        RequestLog log(manager);
        QSignalSpy added(&manager, &ModuleManager::moduleAdded);
        QSignalSpy selected(&manager, &ModuleManager::moduleSelected);

        manager.AddModule(descriptorOf(manager, type));
        QCOMPARE(log.requests.size(), std::size_t(1));
        // -1 in requestedId leaves the choice of id to the console.
        QCOMPARE(log.requests[0].requestedId, -1);
        QCOMPARE(log.requests[0].deviceType, UInt32(type));
        // No moduleAdded yet: nothing is made before the answer arrives.
        QCOMPARE(added.count(), 0);

        // The console answers with id 6, which the module must carry as its deviceID.
        answer(manager, log.requests[0], 6);
        QCOMPARE(added.count(), 1);
        const ModuleBasePtr module = moduleFrom(added, 0);
        QTEST(QString(module->metaObject()->className()), "className");
        QCOMPARE(module->deviceID(), tdi::UInt16(6));
        // QCOMPARE on shared pointers compares addresses, so the module must hold the very
        // descriptor passed to AddModule.
        QCOMPARE(module->descriptor(), descriptorOf(manager, type));
        QCOMPARE(manager.modules(), std::vector<ModuleBasePtr> { module });
        // The first module of an empty project becomes the selection, announced once.
        QCOMPARE(selected.count(), 1);
        QCOMPARE(manager.selectedModule(), module);

        // A second module joins the list but leaves the selection alone.
        manager.AddModule(descriptorOf(manager, type));
        // The second request is answered separately with id 7.
        answer(manager, log.requests[1], 7);
        QCOMPARE(manager.modules().size(), std::size_t(2));
        QCOMPARE(selected.count(), 1);
    }

    // Four answers that must create nothing. The logged column holds the text expected in the log;
    // an empty one means nothing may be logged.
    void creationAnswersThatMakeNoModule_data()
    {
        QTest::addColumn<UInt32>("deviceType");
        QTest::addColumn<UInt32>("deviceId");
        QTest::addColumn<Param>("param");
        QTest::addColumn<QString>("logged");

        // Type 9 matches no module kind, so it is logged.
        QTest::newRow("unrecognised type")
            << UInt32(9) << UInt32(2) << Param::None
            << "ModuleManager::onMessage() - unrecognised device type 9";
        // Type 3 is a known kind, but the descriptor file written below holds only type 4. That
        // answer is dropped without a log line.
        QTest::newRow("no descriptor of the type") << UInt32(3) << UInt32(2) << Param::None << "";
        // Echoing the manager's own param is not enough: device id 0xFFFF is refused as unusable.
        QTest::newRow("the manager's own id") << UInt32(4) << UInt32(0xFFFF) << Param::OwnRequest
                                              << "ModuleManager::onMessage() - unusable device id";
        // A param pointing at a tree the manager never sent is refused as an answer to an unknown
        // request.
        QTest::newRow("a request the manager never made")
            << UInt32(4) << UInt32(2) << Param::Foreign
            << "ModuleManager::onMessage() - answer to an unknown request";
    }

    void creationAnswersThatMakeNoModule()
    {
        QFETCH(UInt32, deviceType);
        QFETCH(UInt32, deviceId);
        QFETCH(Param, param);
        QFETCH(QString, logged);
        // Only type 4 gets a descriptor, which is what makes the type-3 row fail.
        writeDescriptorFile("<modules><module><name>K57-QMR</name><type>4</type></module>"
                            "</modules>");
        ModuleManager manager(appDir.path());
        RequestLog log(manager);
        // A request is left pending, so the OwnRequest row has a real param to echo.
        manager.AddModule(manager.descriptors().front());
        // The spy starts after AddModule and counts only what the crafted answer causes.
        QSignalSpy added(&manager, &ModuleManager::moduleAdded);
        LogCapture logs;

        // Lives on the stack, so its address matches no param the manager sent.
        ptree foreign;
        DeviceCreatedMessage created;
        created.deviceId = deviceId;
        created.deviceType = deviceType;
        if (param == Param::OwnRequest)
            created.param = log.requests.front().param;
        else if (param == Param::Foreign)
            created.param = &foreign;
        manager.onMessage(MsgDeviceCreated, sizeof created, &created);

        QCOMPARE(added.count(), 0);
        QVERIFY(manager.modules().empty());
        if (logged.isEmpty())
            QVERIFY2(logs.lines().isEmpty(), qPrintable(logs.lines().join('\n')));
        else
            QVERIFY2(logs.anyContains(logged), qPrintable(logs.lines().join('\n')));
    }

    // Three malformed messages come first: a state message one byte short, a creation message four
    // bytes long, and a state message of the right size with a null payload. None may emit
    // anything. A correct state message afterwards shows the manager still reacts.
    void messagesOfTheWrongSizeAreIgnored()
    {
        ModuleManager manager(appDir.path());
        QSignalSpy ready(&manager, &ModuleManager::consoleReady);
        QSignalSpy added(&manager, &ModuleManager::moduleAdded);
        StateMessage state;
        state.state = Running;
        manager.onMessage(MsgState, sizeof state - 1, &state);
        DeviceCreatedMessage created;
        created.deviceType = 4;
        manager.onMessage(MsgDeviceCreated, sizeof created + 4, &created);
        manager.onMessage(MsgState, sizeof state, nullptr);
        QCOMPARE(ready.count(), 0);
        QCOMPARE(added.count(), 0);
        manager.onMessage(MsgState, sizeof state, &state);
        QCOMPARE(ready.count(), 1);
    }

    // Only the Ready and Running states announce the console as ready; Paused and Resumed do not.
    void consoleReadyFollowsReadyAndRunningOnly_data()
    {
        QTest::addColumn<UInt32>("state");
        QTest::addColumn<int>("announcements");
        QTest::newRow("Ready") << UInt32(Ready) << 1;
        QTest::newRow("Running") << UInt32(Running) << 1;
        QTest::newRow("Paused") << UInt32(Paused) << 0;
        QTest::newRow("Resumed") << UInt32(Resumed) << 0;
    }

    void consoleReadyFollowsReadyAndRunningOnly()
    {
        QFETCH(UInt32, state);
        ModuleManager manager(appDir.path());
        QSignalSpy ready(&manager, &ModuleManager::consoleReady);
        StateMessage message;
        message.state = state;
        manager.onMessage(MsgState, sizeof message, &message);
        QTEST(ready.count(), "announcements");
    }

    // "<None>" comes first, then names compared without case, character by character. "com1…"
    // sorts before "com2" before "com3", so COM10 precedes com2; the order is not numeric.
    void portListStartsWithNoneAndIsSortedWithoutCase()
    {
        ModuleManager manager(appDir.path());
        const ModuleBasePtr module = addModule(manager, 4, 1);
        // Registration comes before the list, so the module receives it.
        announceRegistration(manager, 1);
        QSignalSpy updated(module.get(), &ModuleBase::portsUpdated);

        deliverPorts(manager, { "COM3", "com2", "COM10" });

        const QStringList expected { "<None>", "COM10", "com2", "COM3" };
        QCOMPARE(manager.ports(), expected);
        QCOMPARE(updated.count(), 1);
        // The list also travels as the first argument of portsUpdated.
        QCOMPARE(updated.at(0).at(0).toStringList(), expected);
        QCOMPARE(module->ports(), expected);
    }

    // Until the bridge has registered a module it does not carry the module's requests: a port
    // list then would make the module open its stored port into the void.
    void onlyRegisteredModulesGetPortLists()
    {
        ModuleManager manager(appDir.path());
        const ModuleBasePtr module = addModule(manager, 4, 1);
        // The project entry stores COM4 as the module's port before any list arrives.
        boost::property_tree::ptree entry;
        entry.put("settings.port", "COM4");
        module->loadSettings(entry);
        QSignalSpy updated(module.get(), &ModuleBase::portsUpdated);

        // Not registered yet: no update, and COM4 is not selected even though it is in the list.
        deliverPorts(manager, { "COM4" });
        QCOMPARE(updated.count(), 0);
        QVERIFY(module->selectedPort().empty());

        // Registration itself hands over the list received earlier, and only then is the stored
        // port selected.
        announceRegistration(manager, 1);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(module->selectedPort(), std::string("COM4"));
        // Once registered, each new list reaches the module directly.
        deliverPorts(manager, { "COM4", "COM5" });
        QCOMPARE(updated.count(), 2);
    }

    // The list arrives before any module exists. Registering device 2 hands the remembered list to
    // that module only, so the first module, still unregistered, gets nothing.
    void registeredModuleGetsThePortList()
    {
        ModuleManager manager(appDir.path());
        deliverPorts(manager, { "COM4" });
        const ModuleBasePtr first = addModule(manager, 4, 1);
        const ModuleBasePtr second = addModule(manager, 3, 2);
        QSignalSpy firstUpdated(first.get(), &ModuleBase::portsUpdated);
        QSignalSpy secondUpdated(second.get(), &ModuleBase::portsUpdated);

        announceRegistration(manager, 2);

        QCOMPARE(firstUpdated.count(), 0);
        QCOMPARE(secondUpdated.count(), 1);
        QCOMPARE(second->ports(), (QStringList { "<None>", "COM4" }));
    }

    // Steps: "ports <name:kind ...>" (a list from the console), "choose <port>" (the user's
    // choice in the header), "second" (another module without a port joins the project; the
    // expectations are about the first module). The program's manager chooses by itself unless
    // "hands off" is given.
    void onlyUnitPortIsChosenForAModuleThatNeverHadOne_data()
    {
        QTest::addColumn<QString>("storedPort"); // empty: a new module, no project entry
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("port"); // what the project keeps
        // True when the expected port was chosen by the manager rather than by the project or the
        // user.
        QTest::addColumn<bool>("automatic");

        const QString none = "<None>";
        const QString noEntry;
        // An empty list leaves the port at "<None>".
        QTest::newRow("no port") << noEntry << QStringList { "ports " } << none << false;
        // A single port of kind simulated, usb or acm is chosen for a module that never had one.
        QTest::newRow("one simulated unit")
            << noEntry << QStringList { "ports COM3:simulated" } << "COM3" << true;
        QTest::newRow("one USB adapter")
            << noEntry << QStringList { "ports COM4:usb" } << "COM4" << true;
        QTest::newRow("one ACM device")
            << noEntry << QStringList { "ports COM2:acm" } << "COM2" << true;
        // A stored "<None>" counts as never having had a port.
        QTest::newRow("project says <None>")
            << none << QStringList { "ports COM3:simulated" } << "COM3" << true;
        // Neither a UART nor a port of kind other is chosen on its own.
        QTest::newRow("a built-in UART alone")
            << noEntry << QStringList { "ports COM1:uart" } << none << false;
        QTest::newRow("a port of no known kind")
            << noEntry << QStringList { "ports COM1:other" } << none << false;
        // The UART is not a candidate, so the USB adapter is the only one and is chosen.
        QTest::newRow("one USB adapter beside a UART")
            << noEntry << QStringList { "ports COM1:uart COM5:usb" } << "COM5" << true;
        // Two candidates give no choice.
        QTest::newRow("two simulated units")
            << noEntry << QStringList { "ports COM3:simulated COM4:simulated" } << none << false;
        QTest::newRow("a USB adapter and an ACM device")
            << noEntry << QStringList { "ports COM4:usb COM6:acm" } << none << false;
        // A stored port is kept even when it is missing from the list, and it is not replaced.
        QTest::newRow("project names a missing port")
            << "COM9" << QStringList { "ports COM3:simulated" } << "COM9" << false;
        QTest::newRow("project names a UART that is present")
            << "COM1" << QStringList { "ports COM1:uart COM3:simulated" } << "COM1" << false;
        // With choosing switched off, even a lone unit is left alone.
        QTest::newRow("a manager that leaves the choice to its caller")
            << noEntry << QStringList { "hands off", "ports COM3:simulated" } << none << false;
        QTest::newRow("the unit arrives after the start")
            << noEntry << QStringList { "ports ", "ports COM3:simulated" } << "COM3" << true;
        // The user's explicit "<None>" blocks the choice when a unit arrives later.
        QTest::newRow("the user chose <None>, then a unit arrives")
            << noEntry << QStringList { "ports ", "choose <None>", "ports COM3:simulated" } << none
            << false;
        // A port chosen by hand before any list is not overridden.
        QTest::newRow("the user chose a missing port")
            << noEntry << QStringList { "choose COM8", "ports COM3:simulated" } << "COM8" << false;
        // Two candidates first give no choice. When one of them remains, it is chosen.
        QTest::newRow("one of two units left before anything was chosen")
            << noEntry << QStringList { "ports COM3:simulated COM4:usb", "ports COM4:usb" }
            << "COM4" << true;
        // Once chosen, COM3 stays even after it vanishes, and the newly arrived COM4 is not taken.
        QTest::newRow("chosen once: the unit goes and another arrives")
            << noEntry << QStringList { "ports COM3:simulated", "ports ", "ports COM4:simulated" }
            << "COM3" << true;
        // Moving by hand from the chosen COM3 to COM1 clears the automatic flag.
        QTest::newRow("the user moves to another port")
            << noEntry << QStringList { "ports COM3:simulated COM1:uart", "choose COM1" } << "COM1"
            << false;
        // The first module holds COM3, so the second, without a port, is not given it.
        QTest::newRow("the port another module is on is not offered again")
            << noEntry << QStringList { "ports COM3:simulated", "second" } << "COM3" << true;
    }

    void onlyUnitPortIsChosenForAModuleThatNeverHadOne()
    {
        QFETCH(QString, storedPort);
        QFETCH(QStringList, steps);
        ModuleManager manager(appDir.path());
        // Every row except "hands off" lets the manager choose.
        manager.setChoosesOnlyUnitPort(!steps.contains("hands off"));
        const ModuleBasePtr module = addModule(manager, 4, 1);
        // The stored port goes in before registration, so it is in place before any list reaches
        // the module.
        if (!storedPort.isEmpty()) {
            ptree entry;
            entry.put("settings.port", storedPort.toStdString());
            module->loadSettings(entry);
        }
        announceRegistration(manager, 1);
        // Made after registration, so it sees only what the steps cause.
        QSignalSpy updated(module.get(), &ModuleBase::portsUpdated);
        ModuleBasePtr second;

        // Steps run in order; the expectations describe the state after the last one.
        for (const QString& step : steps) {
            if (step.startsWith("ports "))
                deliverKindedPorts(manager, step.mid(6));
            else if (step.startsWith("choose "))
                module->onSetSerialPort(step.mid(7));
            else if (step == "second") {
                // A second type-4 module with id 2, registered at once so it receives the current
                // list.
                second = addModule(manager, 4, 2);
                announceRegistration(manager, 2);
            }
        }

        QTEST(QString::fromStdString(module->settings()->port()), "port");
        QTEST(module->portChosenAutomatically(), "automatic");
        // The pages learn the choice and how it was made with the list (a choice by hand they
        // made themselves).
        QVERIFY(!updated.isEmpty());
        // The last emission: argument 1 carries the selected port and argument 4 the automatic
        // flag.
        const QList<QVariant> last = updated.last();
        if (module->portChosenAutomatically())
            QCOMPARE(last.at(1).toString(), QString::fromStdString(module->selectedPort()));
        // After a choice by hand the last emission need not describe that choice, so the flag is
        // compared only when a list came last.
        if (steps.last().startsWith("ports "))
            QTEST(last.at(4).toBool(), "automatic");
        // Only the row with a "second" step creates the other module. It must keep "<None>" with
        // no automatic choice.
        if (second) {
            QCOMPARE(second->settings()->port(), std::string("<None>"));
            QVERIFY(!second->portChosenAutomatically());
        }
    }

    // Kinds are reported as lower-case words keyed by port name. The map comes from the manager,
    // as argument 3 of portsUpdated, and from the module.
    void portKindsTravelWithTheList()
    {
        ModuleManager manager(appDir.path());
        const ModuleBasePtr module = addModule(manager, 4, 1);
        announceRegistration(manager, 1);
        QSignalSpy updated(module.get(), &ModuleBase::portsUpdated);

        deliverKindedPorts(manager, "COM3:simulated COM1:uart COM10:usb COM2:acm COM7:other");

        const QVariantMap expected { { "COM1", "uart" }, { "COM10", "usb" }, { "COM2", "acm" },
            { "COM3", "simulated" }, { "COM7", "other" } };
        QCOMPARE(manager.portKinds(), expected);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(updated.at(0).at(3).toMap(), expected);
        QCOMPARE(module->portKinds(), expected);
    }

    // The first module was selected when it was added. Removing the unselected second emits only
    // its removal. Removing the selected first emits "selected none" before "removed 1". Removing
    // it again emits nothing.
    void removingTheSelectedModuleClearsTheSelectionFirst()
    {
        ModuleManager manager(appDir.path());
        const ModuleBasePtr first = addModule(manager, 4, 1);
        const ModuleBasePtr second = addModule(manager, 4, 2);
        QStringList events;
        connect(&manager, &ModuleManager::moduleSelected, this, [&](const ModuleBasePtr& m) {
            events << (m ? QString("selected %1").arg(m->deviceID()) : QString("selected none"));
        });
        connect(&manager, &ModuleManager::moduleRemoved, this,
            [&](const ModuleBasePtr& m) { events << QString("removed %1").arg(m->deviceID()); });

        manager.RemoveModule(second);
        manager.RemoveModule(first);
        manager.RemoveModule(first);

        QCOMPARE(events, (QStringList { "removed 2", "selected none", "removed 1" }));
        QVERIFY(manager.modules().empty());
        QVERIFY(!manager.selectedModule());
    }

    // Choosing the current selection again emits nothing. A removed module cannot be selected.
    // Passing nullptr clears the selection and emits once more.
    void onlyAModuleOfTheProjectCanBeSelected()
    {
        ModuleManager manager(appDir.path());
        const ModuleBasePtr first = addModule(manager, 4, 1);
        const ModuleBasePtr second = addModule(manager, 4, 2);
        QSignalSpy selected(&manager, &ModuleManager::moduleSelected);
        manager.SelectModule(second);
        manager.SelectModule(second);
        manager.RemoveModule(first);
        manager.SelectModule(first);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(manager.selectedModule(), second);
        manager.SelectModule(nullptr);
        QCOMPARE(selected.count(), 2);
        QVERIFY(!manager.selectedModule());
    }

    // One moduleRemoved per module, and the selection is cleared as well.
    void removeAllModulesEmptiesTheProject()
    {
        ModuleManager manager(appDir.path());
        addModule(manager, 4, 1);
        addModule(manager, 3, 2);
        addModule(manager, 4, 3);
        QSignalSpy removed(&manager, &ModuleManager::moduleRemoved);
        manager.removeAllModules();
        QCOMPARE(removed.count(), 3);
        QVERIFY(manager.modules().empty());
        QVERIFY(!manager.selectedModule());
    }

    // Saving writes one "module" child per module in the order added, holding type, id and
    // settings. Loading sends requests that reuse the saved ids, and each setting comes back once
    // the console answers.
    void savedEntriesRecreateTheModulesWithTheirSettings()
    {
        ModuleManager manager(appDir.path());
        const ModuleBasePtr k68 = addModule(manager, 3, 5);
        const ModuleBasePtr k57 = addModule(manager, 4, 8);
        // Saved under settings.remote.serial.slot2card4_serial4, as checked below.
        k68->onSettingUpdated("remote_serial_slot2card4_serial4", "Alarm panel");
        k57->onSettingUpdated("motherboard_video3", "Gate");
        ptree project;
        QVERIFY(manager.saveModules(project));

        QCOMPARE(project.get_child("modules").size(), std::size_t(2));
        const ptree& first = project.get_child("modules").begin()->second;
        QCOMPARE(project.get_child("modules").begin()->first, std::string("module"));
        QCOMPARE(first.get<int>("type"), 3);
        QCOMPARE(first.get<int>("id"), 5);
        // A module that never got a port saves "<None>".
        QCOMPARE(first.get<std::string>("settings.port"), std::string("<None>"));
        QCOMPARE(first.get<std::string>("settings.remote.serial.slot2card4_serial4"),
            std::string("Alarm panel"));

        manager.removeAllModules();
        // The log is made after removeAllModules, so it sees only the requests from loading.
        RequestLog log(manager);
        QSignalSpy added(&manager, &ModuleManager::moduleAdded);
        QVERIFY(manager.loadModules(project));
        QCOMPARE(log.requests.size(), std::size_t(2));
        // The saved id is requested again instead of -1.
        QCOMPARE(log.requests[0].requestedId, 5);
        QCOMPARE(log.requests[0].deviceType, UInt32(3));
        QCOMPARE(log.requests[1].requestedId, 8);
        QCOMPARE(log.requests[1].deviceType, UInt32(4));
        // Loading alone creates nothing; the answers do.
        QCOMPARE(added.count(), 0);

        answer(manager, log.requests[0], 5);
        answer(manager, log.requests[1], 8);
        QCOMPARE(added.count(), 2);
        const ModuleBasePtr loadedK68 = moduleFrom(added, 0);
        QVERIFY(qobject_cast<ModuleK68TLC*>(loadedK68.get()));
        // The setting set before saving is read back from the recreated K68-TLC module.
        QCOMPARE(loadedK68->onSettingRequested("remote_serial_slot2card4_serial4"),
            QString("Alarm panel"));
        QCOMPARE(moduleFrom(added, 1)->onSettingRequested("motherboard_video3"), QString("Gate"));
    }

    // Rows give an optional descriptor file, the project's entries, the expected result of
    // loadModules and the ids requested in order.
    void loadingModuleEntries_data()
    {
        QTest::addColumn<QString>("descriptors"); // empty: the built-in ones
        QTest::addColumn<QString>("entries");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QList<int>>("requestedIds");

        // No modules element at all: loading fails and nothing is requested.
        QTest::newRow("no modules element") << ""
                                            << "" << false << QList<int>();
        // Only children not named module: loading also fails.
        QTest::newRow("only other elements")
            << ""
            << "<modules><unit><type>4</type><id>1</id></unit></modules>" << false << QList<int>();
        // Kept for writing back, so the project counts as loaded.
        QTest::newRow("a type without descriptor")
            << ""
            << "<modules><module><type>7</type><id>1</id></module></modules>" << true
            << QList<int>();
        // 65535, -3 and 70000 are each requested with -1, leaving the id to the console, while
        // 65534 is requested as written.
        QTest::newRow("ids the console cannot give")
            << ""
            << "<modules><module><type>4</type><id>65535</id></module>"
               "<module><type>4</type><id>-3</id></module>"
               "<module><type>4</type><id>70000</id></module>"
               "<module><type>4</type><id>65534</id></module></modules>"
            << true << QList<int> { -1, -1, -1, 65534 };
        // Two descriptors share type 4, yet the entry still yields exactly one request.
        QTest::newRow("two descriptors of one type")
            << "<modules><module><name>A</name><type>4</type></module>"
               "<module><name>B</name><type>4</type></module></modules>"
            << "<modules><module><type>4</type><id>2</id></module></modules>" << true
            << QList<int> { 2 };
    }

    void loadingModuleEntries()
    {
        QFETCH(QString, descriptors);
        QFETCH(QString, entries);
        if (!descriptors.isEmpty())
            writeDescriptorFile(descriptors);
        ModuleManager manager(appDir.path());
        RequestLog log(manager);
        // The entries become the project tree as a project file would provide it.
        const ptree project = xmlTree(entries);
        QTEST(manager.loadModules(project), "result");
        QList<int> ids;
        for (const auto& request : log.requests)
            ids << request.requestedId;
        QTEST(ids, "requestedIds");
    }

    // A descriptor file that names none of the project's types (empty, or from another
    // installation) must not cost the user the modules: their entries are written back as read,
    // and the types are reported; a new project forgets them.
    void entriesOfUnknownTypesAreWrittenBackAndReported()
    {
        // Only type 3 is described, so both 4 and 9 are unknown.
        writeDescriptorFile("<modules><module><name>K68-TLC</name><type>3</type></module>"
                            "</modules>");
        ModuleManager manager(appDir.path());
        RequestLog log(manager);
        QSignalSpy unknown(&manager, &ModuleManager::unknownModuleTypes);
        const QString entries = "<modules><module><type>4</type><id>0</id><settings><port>COM3"
                                "</port><baudrate>9600</baudrate></settings></module>"
                                "<module><type>9</type><id>1</id><future>x</future></module>"
                                "<module><type>4</type><id>2</id></module></modules>";
        const ptree project = xmlTree(entries);
        QVERIFY(manager.loadModules(project));
        // Unknown types send no requests.
        QVERIFY(log.requests.empty());
        QCOMPARE(unknown.count(), 1);
        // One report holding each unknown type once, in order of appearance, although type 4
        // occurs twice.
        QCOMPARE(unknown.at(0).at(0).toStringList(), (QStringList { "4", "9" }));

        ptree saved;
        QVERIFY(manager.saveModules(saved));
        // Kept entries are written back unchanged, settings and unknown children such as future
        // included.
        QVERIFY(saved.get_child("modules") == project.get_child("modules"));

        // Removing all modules also forgets the kept entries: the modules element is still
        // written, but empty.
        manager.removeAllModules();
        ptree emptied;
        QVERIFY(manager.saveModules(emptied));
        QCOMPARE(emptied.get_child("modules").size(), std::size_t(0));
    }

    // A module entry whose type or id is missing or not a number makes loadModules throw a
    // ptree_error, which the caller must handle.
    void brokenModuleEntriesReachTheProjectLoader_data()
    {
        QTest::addColumn<QString>("entries");
        QTest::newRow("type missing") << "<modules><module><id>1</id></module></modules>";
        QTest::newRow("id missing") << "<modules><module><type>4</type></module></modules>";
        QTest::newRow("type not a number")
            << "<modules><module><type>K57</type><id>1</id></module></modules>";
        QTest::newRow("id not a number")
            << "<modules><module><type>4</type><id>first</id></module></modules>";
    }

    void brokenModuleEntriesReachTheProjectLoader()
    {
        QFETCH(QString, entries);
        ModuleManager manager(appDir.path());
        const ptree project = xmlTree(entries);
        QVERIFY_EXCEPTION_THROWN(manager.loadModules(project), boost::property_tree::ptree_error);
    }

private:
    // Truncate keeps a shorter file from ending in leftovers of a longer one. A failed QVERIFY
    // here ends only this helper, not the calling case, but the failure is still recorded.
    void writeDescriptorFile(const QString& xml)
    {
        QFile file(appDir.filePath("moduledescriptors.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml.toUtf8());
    }

    // Returns the first descriptor of the type, or nullptr if none has it.
    static std::shared_ptr<ModuleDescriptor> descriptorOf(const ModuleManager& manager, int type)
    {
        for (const auto& descriptor : manager.descriptors()) {
            if (descriptor->deviceType == type)
                return descriptor;
        }
        return nullptr;
    }

    // A module made the way the console makes it: a request, then the answer.
    static ModuleBasePtr addModule(ModuleManager& manager, int type, UInt32 deviceId)
    {
        // A local log sees only this call's request. at(0) throws if no request was sent. A
        // nullptr result means the answer made no module.
        RequestLog log(manager);
        QSignalSpy added(&manager, &ModuleManager::moduleAdded);
        manager.AddModule(descriptorOf(manager, type));
        answer(manager, log.requests.at(0), deviceId);
        return added.count() == 1 ? moduleFrom(added, 0) : nullptr;
    }

    // The client bridge's word that it has registered the module with this device id.
    static void announceRegistration(ModuleManager& manager, UInt32 deviceId)
    {
        // The payload is the device id itself, a UInt32.
        manager.onMessage(MsgModuleRegistered, sizeof deviceId, &deviceId);
    }

    // read_xml throws on malformed text, which fails the calling case.
    static ptree xmlTree(const QString& xml)
    {
        std::istringstream input(xml.toStdString());
        ptree tree;
        boost::property_tree::read_xml(input, tree);
        return tree;
    }

    // One directory for the whole test object, removed with it. init deletes the descriptor file
    // between cases.
    QTemporaryDir appDir;
};

// The application object must exist before any QObject test runs. The module metatypes are
// registered before qExec so signal spies can store ModuleBasePtr arguments.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ModuleBase::registerMetaTypes();
    ModuleManagerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_modulemanager.moc"
