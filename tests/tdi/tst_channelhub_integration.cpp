// The channel hub with two simulated units, the port of one held by another program: the hub's
// tries at the busy port must not hold up the commands of the other unit, whose module would
// otherwise report it unavailable after its command time-out.
#include "../support/unitsimprocess.h"
#include "portsandbox.h"
#include "tdi/channelhub.h"
#include "tdi/platform/serialdevice.h"
#include "tdi/statuscodes.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

using namespace tdi;
using testsupport::simArguments;
using testsupport::UnitSimProcess;

namespace {

// Counts the complete replies of a K57 unit: each ends with the prompt.
class Replies
{
public:
    IAsynComm::DataCallback onData()
    {
        return [this](UInt32, const unsigned char* bytes, std::size_t n) {
            std::lock_guard<std::mutex> guard(lock);
            text.append(reinterpret_cast<const char*>(bytes), n);
            arrived.notify_all();
        };
    }

    // Waits, with a bound far beyond any reply time, until `count` prompts have arrived.
    bool waitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return arrived.wait_for(
            guard, std::chrono::seconds(20), [&] { return prompts() >= count; });
    }

    std::size_t successes()
    {
        std::lock_guard<std::mutex> guard(lock);
        return occurrences("COMMAND SUCCESSFUL");
    }

private:
    std::size_t prompts() const { return occurrences("ModelK57>"); }
    std::size_t occurrences(const std::string& what) const
    {
        std::size_t count = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }

    std::mutex lock;
    std::condition_variable arrived;
    std::string text;
};

IAsynComm* openUnit(
    ChannelHub* hub, const std::string& name, UInt32 id, Replies& replies, UInt32* result = nullptr)
{
    IAsynComm* channel = nullptr;
    const UInt32 opened = ChannelHub::openChannel(
        hub, name, 115200, id, 0, 0, replies.onData(), [](std::size_t) {},
        [](const boost::system::error_code&) {}, &channel);
    if (result)
        *result = opened;
    return channel;
}

using ChannelHubWithUnits = PortSandbox;

} // namespace

TEST_F(ChannelHubWithUnits, TriesAtABusyPortDoNotHoldUpAnotherUnitsCommands)
{
    UnitSimProcess heldUnit(simArguments("qmr", 41));
    UnitSimProcess polledUnit(simArguments("qmr", 42, { "--baud", "0" }));
    ChannelHub* hub = nullptr;
    ASSERT_EQ(ChannelHub::instance(&hub), status::Ok);
    ChannelHub::start(hub);
    std::error_code error;
    const int holder = platform::SerialDevice::openExclusive("COM41", error);
    ASSERT_GE(holder, 0) << error.message();

    Replies polled;
    IAsynComm* channel = openUnit(hub, "COM42", 42, polled);
    ASSERT_NE(channel, nullptr);

    // Three tries, each after a second's pause: plenty of time for a few round trips to a unit
    // that answers at once, provided nothing keeps the writes waiting.
    Replies unused;
    UInt32 busyResult = status::Ok;
    auto opening = std::async(
        std::launch::async, [&] { return openUnit(hub, "COM41", 41, unused, &busyResult); });
    constexpr std::size_t Commands = 3;
    std::size_t answeredWhileOpening = 0;
    for (std::size_t sent = 1; sent <= Commands; ++sent) {
        const std::string command = "v 42 00 0001\r\n";
        ASSERT_EQ(ChannelHub::write(hub, channel, command.data(), command.size()), status::Ok);
        ASSERT_TRUE(polled.waitFor(sent)) << "no reply to command " << sent;
        if (opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            ++answeredWhileOpening;
    }
    EXPECT_EQ(opening.get(), nullptr);
    EXPECT_EQ(busyResult, status::ChannelPortBusy);
    EXPECT_EQ(answeredWhileOpening, Commands);
    EXPECT_EQ(polled.successes(), Commands);

    ChannelHub::closeChannel(hub, &channel);
    PortSandbox::closePort(holder);
}
