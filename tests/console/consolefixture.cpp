/*
 * Helpers for the console tests, which drive the `DeviceController` singleton through
 * `setProperty` requests and read back its asynchronous messages through the shared recorder.
 * `SetUpTestSuite` brings the console to Running once per suite. `SetUp` drops messages left over
 * from earlier tests. `TearDown` resets the console and waits for Ready. Each helper pairs a
 * request with the recorded message that answers it. On a missing message a helper reports a
 * non-fatal failure and returns a default value, so the test goes on.
 */
#include "consolefixture.h"

#include <chrono>
#include <thread>

namespace testsupport {

using namespace console;

void ConsoleTest::SetUpTestSuite()
{
    // Obtained before the state request, ahead of any message that request may produce.
    recorder();
    if (DeviceController::instance().state() != Running) {
        UInt32 running = Running;
        DeviceController::instance().setProperty(
            StateDeviceId, ReqConsoleState, sizeof running, &running);
    }
}

void ConsoleTest::SetUp()
{
    // Without this, `next()` could match a message left by an earlier test or by the suite set-up.
    recorder().skipAll();
}

void ConsoleTest::TearDown()
{
    resetConsole();
}

void ConsoleTest::resetConsole()
{
    UInt32 resetting = Resetting;
    request(StateDeviceId, ReqConsoleState, sizeof resetting, &resetting);
    // The reset counts as done only when a state message with Ready arrives; the next test starts
    // from a console with no devices.
    ASSERT_TRUE(recorder().next([](const Recorded& m) {
        return m.type() == MsgState && m.as<StateMessage>().state == Ready;
    }));
}

UInt32 ConsoleTest::request(UInt16 device, UInt32 id, UInt32 size, void* value)
{
    return DeviceController::instance().setProperty(device, id, size, value);
}

UInt16 ConsoleTest::createDevice(int requestedId, UInt32 type)
{
    // A requested id of -1 leaves the choice to the console; the integration tests expect new ids
    // above every existing device.
    CreateDeviceRequest create { requestedId, type, nullptr };
    EXPECT_EQ(request(StateDeviceId, ReqCreateDevice, sizeof create, &create), 0u);
    const auto created = recorder().next(ofType(MsgDeviceCreated, StateDeviceId));
    if (!created) {
        ADD_FAILURE() << "no device-created message";
        // 0 is also a real device id (the first device created gets 0), so only the reported
        // failure tells the two apart.
        return 0;
    }
    EXPECT_EQ(created->as<DeviceCreatedMessage>().deviceType, type);
    return static_cast<UInt16>(created->as<DeviceCreatedMessage>().deviceId);
}

void ConsoleTest::waitForPort(const std::string& name, bool listed)
{
    // Polls every 20 ms for up to 20 s until the port's presence matches `listed`; this works for
    // both arrival and removal.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto ports = DeviceController::instance().portList();
        const bool found = std::any_of(
            ports.begin(), ports.end(), [&](const PortEntry& entry) { return entry.name == name; });
        if (found == listed)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // `FAIL()` returns from this function and fails the test.
    FAIL() << name << (listed ? " never appeared" : " never went away") << " in the port list";
}

UInt32 ConsoleTest::openPort(UInt16 device, const std::string& name, UInt32 decoder, UInt32 baud)
{
    SerialConfig config;
    config.baudRate = baud;
    config.decoderKind = decoder;
    config.portName = name;
    return request(device, ReqOpen, sizeof config, &config);
}

void ConsoleTest::send(UInt16 device, const std::string& command)
{
    // The address of a `std::string` object is passed with its `sizeof`, not its characters; the
    // request needs a non-const pointer, hence the copy.
    std::string text = command;
    EXPECT_EQ(request(device, ReqWrite, sizeof text, &text), 0u);
}

PortStatusMessage ConsoleTest::nextPortStatus(UInt16 device)
{
    const auto status = recorder().next(ofType(MsgPortStatus, device));
    if (!status) {
        ADD_FAILURE() << "no port status message from device " << device;
        return {};
    }
    return status->as<PortStatusMessage>();
}

std::pair<std::string, std::string> ConsoleTest::nextReply(UInt16 device)
{
    // The echoed command line comes first when the unit echoed one; the replies compared here
    // are the status and the reply line.
    auto text = recorder().next(ofType(MsgDeviceOutput, device));
    // Example: echo, status, data arrive in that order; the echo is skipped, `text` becomes the
    // status and `data` the next message. Without an echo, the first message is already the
    // status.
    if (text && text->as<DeviceOutputMessage>().header.kind == OutputEcho)
        text = recorder().next(ofType(MsgDeviceOutput, device));
    const auto data = text ? recorder().next(ofType(MsgDeviceOutput, device)) : std::nullopt;
    if (!text || !data) {
        ADD_FAILURE() << "no complete reply from device " << device;
        return {};
    }
    const auto& status = text->as<DeviceOutputMessage>();
    const auto& line = data->as<DeviceOutputMessage>();
    EXPECT_EQ(status.header.kind, OutputText);
    EXPECT_EQ(status.isData, 0);
    EXPECT_EQ(line.header.kind, OutputData);
    EXPECT_EQ(line.isData, 1);
    // The stored lengths bound each string, since `data` is not assumed to end in a terminator.
    return { std::string(status.data, status.length), std::string(line.data, line.length) };
}

} // namespace testsupport
