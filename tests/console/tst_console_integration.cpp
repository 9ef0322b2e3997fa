// The console layer against simulated units over pseudo-terminals: device creation, opening,
// commands and replies, port arrival and removal, busy and missing ports, reset.
#include "consolefixture.h"

#include "tdi/platform/portregistry.h"
#include "tdi/platform/serialdevice.h"
#include "tdi/statuscodes.h"

#include <csignal>
#include <thread>
#include <unistd.h>

using namespace console;
using namespace testsupport;
namespace status = tdi::status;

namespace {

std::string comName(int number)
{
    return "COM" + std::to_string(number);
}

// A whole-register read of `count` bytes answers `count` two-digit values, each with a blank.
void expectBytes(const std::string& line, std::size_t count)
{
    ASSERT_EQ(line.size(), count * 3) << line;
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(line[3 * i]))) << line;
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(line[3 * i + 1]))) << line;
        EXPECT_EQ(line[3 * i + 2], ' ') << line;
    }
}

// Nothing announces that a request changed nothing, so a check for absence waits: the console
// services each device every 100 ms, and ten passes leave a slow machine plenty of room.
void waitForServicePasses()
{
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

} // namespace

TEST_F(ConsoleTest, GivesDeviceIdsAboveEveryExistingDevice)
{
    const struct
    {
        int requested;
        UInt32 expected;
    } cases[] = { { -1, 0 }, { -1, 1 }, { 5, 5 }, { -1, 6 }, { 2, 7 } };
    for (const auto& c : cases)
        EXPECT_EQ(createDevice(c.requested), c.expected) << "requested " << c.requested;
}

TEST_F(ConsoleTest, UnknownDeviceTypeCreatesNoDevice)
{
    const UInt16 id = createDevice(-1, 9);
    std::string name = "COM1";
    EXPECT_EQ(request(id, ReqSelectPort, sizeof name, &name), status::DeviceNotAvailable);
}

TEST_F(ConsoleTest, OpensSendsAndReportsStatusAndData)
{
    UnitSimProcess unit(simArguments("qmr", 21));
    waitForPort(comName(21));
    const UInt16 device = createDevice();
    ASSERT_EQ(openPort(device, comName(21)), status::Ok);
    const auto opened = nextPortStatus(device);
    EXPECT_TRUE(opened.open);
    EXPECT_EQ(opened.portName, comName(21));

    send(device, "v 42 00 0004\r\n");
    const auto [text, data] = nextReply(device);
    EXPECT_EQ(text, "COMMAND SUCCESSFUL");
    expectBytes(data, 4);

    send(device, "v 42 00 0100\r\n");
    expectBytes(nextReply(device).second, 256);
}

TEST_F(ConsoleTest, K68ModuleAnswersWithItsOwnPrompts)
{
    UnitSimProcess unit(simArguments("k68", 22));
    waitForPort(comName(22));
    const UInt16 device = createDevice(-1, 3);
    ASSERT_EQ(openPort(device, comName(22), DecoderK68TLC), status::Ok);
    ASSERT_TRUE(nextPortStatus(device).open);

    send(device, "v 42 14 0001\r\n");
    EXPECT_EQ(nextReply(device).first, "COMMAND SUCCESSFUL");
    send(device, "no such command\r\n");
    const auto [text, data] = nextReply(device);
    EXPECT_EQ(text, "COMMAND FAILED");
    EXPECT_EQ(data, "");
}

TEST_F(ConsoleTest, OpenOfAnUnlistedPortFailsAndOpensNothing)
{
    const UInt16 device = createDevice();
    EXPECT_EQ(openPort(device, "COM199"), status::DeviceBadValue);
    std::string name = "COM199";
    EXPECT_EQ(request(device, ReqSelectPort, sizeof name, &name), status::Ok);
    // Without an earlier open there is no configuration, so the request changes nothing.
    waitForServicePasses();
    EXPECT_TRUE(recorder().received(ofType(MsgPortStatus, device)).empty());
}

TEST_F(ConsoleTest, BaudRateBeforeAnyOpenChangesNothing)
{
    UnitSimProcess unit(simArguments("qmr", 23));
    waitForPort(comName(23));
    const UInt16 device = createDevice();
    UInt32 baud = 9600;
    EXPECT_EQ(request(device, ReqBaudRate, sizeof baud, &baud), status::Ok);
    waitForServicePasses();
    EXPECT_TRUE(recorder().received(ofType(MsgPortStatus, device)).empty());

    ASSERT_EQ(openPort(device, comName(23)), status::Ok);
    ASSERT_TRUE(nextPortStatus(device).open);
    send(device, "v 42 00 0001\r\n");
    EXPECT_EQ(nextReply(device).first, "COMMAND SUCCESSFUL");
}

TEST_F(ConsoleTest, BaudRateChangeOnAnOpenPortKeepsItWorking)
{
    UnitSimProcess unit(simArguments("qmr", 24, { "--baud", "0" }));
    waitForPort(comName(24));
    const UInt16 device = createDevice();
    ASSERT_EQ(openPort(device, comName(24)), status::Ok);
    ASSERT_TRUE(nextPortStatus(device).open);
    UInt32 baud = 57600;
    EXPECT_EQ(request(device, ReqBaudRate, sizeof baud, &baud), status::Ok);
    send(device, "v 42 00 0002\r\n");
    EXPECT_EQ(nextReply(device).first, "COMMAND SUCCESSFUL");
}

TEST_F(ConsoleTest, UnplugClosesOnceAndReplugReopensOnSelect)
{
    const UInt16 device = createDevice();
    {
        UnitSimProcess unit(simArguments("qmr", 25));
        waitForPort(comName(25));
        ASSERT_EQ(openPort(device, comName(25)), status::Ok);
        ASSERT_TRUE(nextPortStatus(device).open);
    }
    // The simulator removed its link on exit: the port leaves the list and the device closes.
    const auto closed = nextPortStatus(device);
    EXPECT_FALSE(closed.open);
    EXPECT_EQ(closed.portName, "");

    UnitSimProcess again(simArguments("qmr", 25));
    ASSERT_TRUE(recorder().next([](const Recorded& m) {
        if (m.type() != MsgPortList)
            return false;
        const auto& ports = m.as<PortListMessage>().ports;
        return std::any_of(ports.begin(), ports.end(),
            [](const PortEntry& p) { return p.name == "COM25" && p.number == 25; });
    }));
    std::string name = comName(25);
    ASSERT_EQ(request(device, ReqSelectPort, sizeof name, &name), status::Ok);
    const auto reopened = nextPortStatus(device);
    EXPECT_TRUE(reopened.open);
    EXPECT_EQ(reopened.portName, comName(25));
    send(device, "v 42 00 0001\r\n");
    EXPECT_EQ(nextReply(device).first, "COMMAND SUCCESSFUL");
    // Opened, closed once by the unplug, opened again: no second close, no flapping.
    std::vector<bool> states;
    for (const auto& status : recorder().received(ofType(MsgPortStatus, device)))
        states.push_back(status.as<PortStatusMessage>().open);
    EXPECT_EQ(states, (std::vector<bool> { true, false, true }));
}

// A port chosen a moment before the module's port list names it is opened by the choice; the
// open that the list then asks for keeps that line, and the answer under way arrives whole.
TEST_F(ConsoleTest, OpeningThePortAlreadyOpenKeepsItsLine)
{
    UnitSimProcess first(simArguments("qmr", 38));
    UnitSimProcess second(simArguments("qmr", 39, { "--baud", "9600" }));
    waitForPort(comName(38));
    waitForPort(comName(39));
    const UInt16 device = createDevice();
    ASSERT_EQ(openPort(device, comName(38), DecoderK57QMR, 9600), status::Ok);
    ASSERT_TRUE(nextPortStatus(device).open);
    std::string name = comName(39);
    ASSERT_EQ(request(device, ReqSelectPort, sizeof name, &name), status::Ok);
    const auto chosen = nextPortStatus(device);
    ASSERT_TRUE(chosen.open);
    ASSERT_EQ(chosen.portName, name);
    // About a second of reply at 9600 baud: a reopen would drop what arrives meanwhile.
    send(device, "v 42 00 0100\r\n");
    EXPECT_EQ(openPort(device, name, DecoderK57QMR, 9600), status::Ok);
    const auto [text, data] = nextReply(device);
    EXPECT_EQ(text, "COMMAND SUCCESSFUL");
    expectBytes(data, 256);
    waitForServicePasses();
    EXPECT_EQ(recorder().received(ofType(MsgPortStatus, device)).size(), 2u)
        << "the port was closed and opened again";
}

// "<None>" chosen and the same port chosen again before the next service step: the close asked
// for first is carried out, and the port chosen again ends open and answers. Whichever way the
// close and the open meet the service step, the port ends open; a line still busy for a moment
// after its close is opened by the device's retry, so the command is sent again until it is
// answered or the patience runs out.
TEST_F(ConsoleTest, APortGivenUpAndChosenAgainAtOnceIsOpen)
{
    UnitSimProcess unit(simArguments("qmr", 40));
    waitForPort(comName(40));
    const UInt16 device = createDevice();
    ASSERT_EQ(openPort(device, comName(40)), status::Ok);
    ASSERT_TRUE(nextPortStatus(device).open);
    std::string none = "<None>";
    ASSERT_EQ(request(device, ReqClose, sizeof none, &none), status::Ok);
    openPort(device, comName(40));
    // Room for a close left pending to be carried out before anything is sent.
    waitForServicePasses();
    const auto answered = [&] {
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < patience) {
            send(device, "v 42 00 0001\r\n");
            const auto status = recorder().next(
                [device](const Recorded& message) {
                    return ofType(MsgDeviceOutput, device)(message)
                        && message.as<DeviceOutputMessage>().header.kind == OutputText;
                },
                std::chrono::seconds(3));
            if (status) {
                const auto& text = status->as<DeviceOutputMessage>();
                return std::string(text.data, text.length) == "COMMAND SUCCESSFUL";
            }
        }
        return false;
    };
    EXPECT_TRUE(answered()) << "the port chosen again stays closed";
}

// A port chosen from a menu filled before it went away: the line left is closed, so that its
// unit cannot answer for the port chosen, which is reported closed by name.
TEST_F(ConsoleTest, ChoosingAnUnlistedPortClosesThePortLeft)
{
    UnitSimProcess unit(simArguments("qmr", 37));
    waitForPort(comName(37));
    const UInt16 device = createDevice();
    ASSERT_EQ(openPort(device, comName(37)), status::Ok);
    ASSERT_TRUE(nextPortStatus(device).open);
    std::string name = "COM197";
    EXPECT_EQ(request(device, ReqSelectPort, sizeof name, &name), status::DeviceBadValue);
    const auto chosen = nextPortStatus(device);
    EXPECT_FALSE(chosen.open);
    EXPECT_EQ(chosen.portName, name);
    std::error_code error;
    const int fd = tdi::platform::SerialDevice::openExclusive(comName(37), error);
    EXPECT_GE(fd, 0) << "the port left is still held: " << error.message();
    if (fd >= 0)
        close(fd);
}

TEST_F(ConsoleTest, KilledUnitLeavesADanglingLinkThatCountsAsGone)
{
    const UInt16 device = createDevice();
    UnitSimProcess unit(simArguments("qmr", 26));
    waitForPort(comName(26));
    ASSERT_EQ(openPort(device, comName(26)), status::Ok);
    ASSERT_TRUE(nextPortStatus(device).open);
    unit.stop(SIGKILL);
    // Nothing announces a dangling link; the next scan (any arrival or removal of a port
    // entry) finds it gone. The entry used here points nowhere, so it never lists itself.
    const std::string other = tdi::platform::PortRegistry::portDirectory() + "/COM254";
    unlink(other.c_str());
    ASSERT_EQ(symlink("/nonexistent/tty", other.c_str()), 0);
    unlink(other.c_str());
    const auto closed = nextPortStatus(device);
    EXPECT_FALSE(closed.open);
    EXPECT_EQ(closed.portName, "");
    unlink((tdi::platform::PortRegistry::portDirectory() + "/COM26").c_str());
}

// The pseudo-terminal of a killed unit fails the channel's read: the device closes at once,
// as for an unplug, and the port leaves the list without any other scan; once the unit is back
// and the port is chosen again, commands flow.
TEST_F(ConsoleTest, HungUpUnitClosesTheDeviceAndLeavesTheList)
{
    const UInt16 device = createDevice();
    UnitSimProcess unit(simArguments("qmr", 33));
    waitForPort(comName(33));
    ASSERT_EQ(openPort(device, comName(33)), status::Ok);
    ASSERT_TRUE(nextPortStatus(device).open);
    unit.stop(SIGKILL);
    const auto closed = nextPortStatus(device);
    EXPECT_FALSE(closed.open);
    EXPECT_FALSE(closed.inUse);
    waitForPort(comName(33), false);

    UnitSimProcess again(simArguments("qmr", 33));
    waitForPort(comName(33));
    std::string name = comName(33);
    ASSERT_EQ(request(device, ReqSelectPort, sizeof name, &name), status::Ok);
    ASSERT_TRUE(nextPortStatus(device).open);
    send(device, "v 42 00 0001\r\n");
    EXPECT_EQ(nextReply(device).first, "COMMAND SUCCESSFUL");
}

// A port that another program holds is reported in use, and the device opens it by itself once
// it is free, with no further request.
TEST_F(ConsoleTest, BusyPortIsReportedInUseAndOpenedOnceFree)
{
    UnitSimProcess unit(simArguments("qmr", 34));
    waitForPort(comName(34));
    std::error_code error;
    const int holder = tdi::platform::SerialDevice::openExclusive(comName(34), error);
    ASSERT_GE(holder, 0) << error.message();
    const UInt16 device = createDevice();
    EXPECT_EQ(openPort(device, comName(34)), status::DeviceNotAvailable);
    const auto busy = nextPortStatus(device);
    EXPECT_FALSE(busy.open);
    EXPECT_TRUE(busy.inUse);
    EXPECT_EQ(busy.portName, comName(34));
    close(holder);
    const auto opened = nextPortStatus(device);
    EXPECT_TRUE(opened.open);
    EXPECT_FALSE(opened.inUse);
    send(device, "v 42 00 0001\r\n");
    EXPECT_EQ(nextReply(device).first, "COMMAND SUCCESSFUL");
}

// A name that comes to stand for another device (a port-directory entry taking over the name
// of a piece of hardware) is opened afresh: commands reach the device now behind the name.
TEST_F(ConsoleTest, PortWhoseNameMovesToAnotherDeviceIsReopened)
{
    UnitSimProcess silent(simArguments("qmr", 35, { "--silent" }));
    UnitSimProcess answering(simArguments("qmr", 36));
    waitForPort(comName(35));
    const UInt16 device = createDevice();
    ASSERT_EQ(openPort(device, comName(35)), status::Ok);
    ASSERT_TRUE(nextPortStatus(device).open);

    const std::string dir = tdi::platform::PortRegistry::portDirectory();
    const std::string temporary = dir + "/moving";
    ASSERT_EQ(symlink(answering.ptyPath().c_str(), temporary.c_str()), 0);
    ASSERT_EQ(rename(temporary.c_str(), (dir + "/COM35").c_str()), 0);
    std::optional<Recorded> reply;
    for (int attempt = 0; attempt < 20 && !reply; ++attempt) {
        send(device, "v 42 00 0001\r\n");
        reply = recorder().next(ofType(MsgDeviceOutput, device), std::chrono::seconds(1));
    }
    EXPECT_TRUE(reply) << "no answer from the device now named COM35";
}

TEST_F(ConsoleTest, BusyPortIsReportedAsUnavailable)
{
    UnitSimProcess unit(simArguments("qmr", 27));
    waitForPort(comName(27));
    std::error_code error;
    const int holder = tdi::platform::SerialDevice::openExclusive(comName(27), error);
    ASSERT_GE(holder, 0) << error.message();
    const UInt16 device = createDevice();
    EXPECT_EQ(openPort(device, comName(27)), status::DeviceNotAvailable);
    close(holder);
    EXPECT_EQ(openPort(device, comName(27)), status::Ok);
}

TEST_F(ConsoleTest, RefusedLineSettingFailsTheOpenAndTheConsoleGoesOn)
{
    UnitSimProcess unit(simArguments("qmr", 28));
    waitForPort(comName(28));
    const UInt16 device = createDevice();
    EXPECT_EQ(openPort(device, comName(28), DecoderK57QMR, 123457), status::DeviceNotAvailable);
    EXPECT_EQ(openPort(device, comName(28)), status::Ok);
    send(device, "v 42 00 0001\r\n");
    EXPECT_EQ(nextReply(device).first, "COMMAND SUCCESSFUL");
}

TEST_F(ConsoleTest, GarbageOnOnePortLosesNothingOnAnother)
{
    UnitSimProcess babbler(simArguments("qmr", 29, { "--garbage" }));
    UnitSimProcess good(simArguments("qmr", 30, { "--split" }));
    waitForPort(comName(29));
    waitForPort(comName(30));
    const UInt16 noisy = createDevice();
    const UInt16 healthy = createDevice();
    ASSERT_EQ(openPort(noisy, comName(29)), status::Ok);
    ASSERT_EQ(openPort(healthy, comName(30)), status::Ok);
    for (int i = 0; i < 5; ++i) {
        send(noisy, "v 42 00 0100\r\n");
        send(healthy, "v 42 00 0010\r\n");
        const auto [text, data] = nextReply(healthy);
        EXPECT_EQ(text, "COMMAND SUCCESSFUL");
        expectBytes(data, 16);
    }
    EXPECT_TRUE(recorder().received(ofType(MsgDeviceOutput, noisy)).empty());
}

TEST_F(ConsoleTest, UnitVanishingMidSessionClosesTheDevice)
{
    UnitSimProcess unit(simArguments("qmr", 31, { "--disconnect-after", "1" }));
    waitForPort(comName(31));
    const UInt16 device = createDevice();
    ASSERT_EQ(openPort(device, comName(31)), status::Ok);
    ASSERT_TRUE(nextPortStatus(device).open);
    send(device, "v 42 00 0001\r\n");
    EXPECT_EQ(nextReply(device).first, "COMMAND SUCCESSFUL");
    const auto closed = nextPortStatus(device);
    EXPECT_FALSE(closed.open);
    send(device, "v 42 00 0001\r\n"); // a write to a closed device goes nowhere
}

TEST_F(ConsoleTest, ResetReleasesEveryDeviceAndItsPort)
{
    UnitSimProcess unit(simArguments("qmr", 32));
    waitForPort(comName(32));
    const UInt16 first = createDevice();
    const UInt16 second = createDevice();
    const UInt16 third = createDevice();
    ASSERT_EQ(openPort(first, comName(32)), status::Ok);

    resetConsole();
    // The port list is announced again after the reset, since lists scanned during it were
    // dropped.
    const auto announced = recorder().next(ofType(MsgPortList, StateDeviceId));
    ASSERT_TRUE(announced);
    const auto& listed = announced->as<PortListMessage>().ports;
    EXPECT_TRUE(std::any_of(
        listed.begin(), listed.end(), [](const PortEntry& p) { return p.name == "COM32"; }));
    std::string name = comName(32);
    for (UInt16 id : { first, second, third })
        EXPECT_EQ(request(id, ReqSelectPort, sizeof name, &name), status::DeviceNotAvailable);
    std::vector<PortEntry> ports;
    EXPECT_EQ(
        DeviceController::instance().getProperty(StateDeviceId, ReqPortList, sizeof ports, &ports),
        status::Ok);
    EXPECT_FALSE(ports.empty());
    std::error_code error;
    const int fd = tdi::platform::SerialDevice::openExclusive(comName(32), error);
    EXPECT_GE(fd, 0) << "the reset left the port held: " << error.message();
    if (fd >= 0)
        close(fd);
}

TEST_F(ConsoleTest, DeviceRequestedDuringAResetIsCreatedAfterIt)
{
    UInt32 resetting = Resetting;
    request(StateDeviceId, ReqConsoleState, sizeof resetting, &resetting);
    CreateDeviceRequest create { -1, 4, nullptr };
    ASSERT_EQ(request(StateDeviceId, ReqCreateDevice, sizeof create, &create), status::Ok);

    ASSERT_TRUE(recorder().next([](const Recorded& m) {
        return m.type() == MsgState && m.as<StateMessage>().state == Ready;
    }));
    const auto created = recorder().next(ofType(MsgDeviceCreated, StateDeviceId));
    ASSERT_TRUE(created);
    const auto id = static_cast<UInt16>(created->as<DeviceCreatedMessage>().deviceId);
    std::string name = "COM1";
    EXPECT_NE(request(id, ReqSelectPort, sizeof name, &name), status::DeviceNotAvailable)
        << "the device did not survive the reset";
}
