// USB serial adapters plugged in and out of a mocked udev (umockdev): the numbers they get, the
// numbers they keep, and the events the watcher reports. The program must run with umockdev's
// preload (as umockdev-wrapper does), which redirects /sys, /dev and the udev netlink socket to the
// testbed. Which adapter holds which number is read from the number map: umockdev 0.17's preload
// crashes in realpath() on a mocked device node, so PortRegistry::devicePath() cannot be called
// here.
#include "eventlog.h"
#include "portsandbox.h"
#include "tdi/platform/makedirectories.h"
#include "tdi/platform/portnumbermap.h"
#include "tdi/platform/portregistry.h"
#include "tdi/platform/portwatcher.h"
#include "tdi/platform/serialhardware.h"

#include <fstream>
#include <memory>
#include <umockdev.h>
#include <vector>

using tdi::platform::makeDirectories;
using tdi::platform::PortNumberMap;
using tdi::platform::PortRegistry;
using tdi::platform::PortWatcher;
using tdi::platform::SerialHardware;

namespace {

// An adapter as the kernel shows it: its tty device, with the usb-serial and USB interface parents
// in its description file.
struct Adapter
{
    const char* file;
    const char* syspath;
    const char* key;
};

const Adapter kFirst { "ftdi-adapter-a.umockdev",
    "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0",
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" };
// The first adapter again, plugged into another socket while its old device node is still held
// open, so the kernel names it ttyUSB2. (umockdev cannot recreate a removed tty node either.)
const Adapter kFirstElsewhere { "ftdi-adapter-a-other-socket.umockdev",
    "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/ttyUSB2/tty/ttyUSB2", kFirst.key };
const Adapter kSecond { "ftdi-adapter-b.umockdev",
    "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/ttyUSB1/tty/ttyUSB1",
    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_B71194CQ-if00-port0" };

// A virtual console (no parent device), a populated legacy UART slot (ttyS0) and an empty one.
const Adapter kOtherTtys { "other-ttys.umockdev", "/sys/devices/virtual/tty/tty1", nullptr };

// A mocked sysfs and /dev of its own for one test, into which adapters are plugged.
//
// Thread: the test's main thread. Owner: the fixture.
class Testbed
{
public:
    Testbed()
        : bed(umockdev_testbed_new())
    {
    }
    ~Testbed() { g_object_unref(bed); }
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    void plug(const Adapter& adapter)
    {
        // Adding a device sends its "add" uevent as well.
        GError* error = nullptr;
        const std::string file = std::string(VAREN_UDEV_DATA_DIR "/") + adapter.file;
        if (!umockdev_testbed_add_from_file(bed, file.c_str(), &error)) {
            ADD_FAILURE() << file << ": " << (error ? error->message : "not added");
            g_clear_error(&error);
        }
    }

    void unplug(const Adapter& adapter)
    {
        umockdev_testbed_uevent(bed, adapter.syspath, "remove");
        umockdev_testbed_remove_device(bed, adapter.syspath);
    }

private:
    UMockdevTestbed* bed;
};

class UsbSerialAdapter : public PortSandbox
{
protected:
    void SetUp() override
    {
        PortSandbox::SetUp();
        testbed = std::make_unique<Testbed>();
        ASSERT_TRUE(umockdev_in_mock_environment()) << "run this program with umockdev's preload";
    }

    void TearDown() override
    {
        testbed.reset();
        PortSandbox::TearDown();
    }

    // The number map as a previous run of the program left it.
    static void writeMap(const std::string& lines)
    {
        const std::string path = PortNumberMap::defaultPath();
        ASSERT_TRUE(makeDirectories(path.substr(0, path.rfind('/')), 0700));
        std::ofstream(path) << lines;
    }

    // The number the map in the configuration folder holds for `adapter`; 0 when none.
    static unsigned savedNumber(const Adapter& adapter)
    {
        PortNumberMap map(PortNumberMap::defaultPath());
        EXPECT_TRUE(map.load());
        return map.numberOf(adapter.key);
    }

    PortRegistry& registry = PortRegistry::instance();
    std::unique_ptr<Testbed> testbed;
};

using Numbers = std::vector<unsigned>;

TEST_F(UsbSerialAdapter, KeepsItsNumberAcrossReplugsAndTheNextAdapterGetsTheNextOne)
{
    EventLog events;
    PortWatcher watcher;
    ASSERT_TRUE(watcher.start(events.callback()));

    testbed->plug(kFirst);
    EXPECT_EQ(events.waitFor(1), std::vector<bool>({ kArrival }));
    EXPECT_EQ(registry.presentPorts(), Numbers({ 1 }));
    EXPECT_EQ(savedNumber(kFirst), 1u);

    testbed->unplug(kFirst);
    EXPECT_EQ(events.waitFor(2), std::vector<bool>({ kArrival, kRemoval }));
    EXPECT_EQ(registry.presentPorts(), Numbers({}));

    // COM1 stays reserved for the unplugged adapter.
    testbed->plug(kSecond);
    EXPECT_EQ(events.waitFor(3), std::vector<bool>({ kArrival, kRemoval, kArrival }));
    EXPECT_EQ(registry.presentPorts(), Numbers({ 2 }));
    EXPECT_EQ(savedNumber(kSecond), 2u);

    testbed->plug(kFirstElsewhere);
    EXPECT_EQ(events.waitFor(4), std::vector<bool>({ kArrival, kRemoval, kArrival, kArrival }));
    EXPECT_EQ(registry.presentPorts(), Numbers({ 1, 2 }));
    EXPECT_EQ(savedNumber(kFirst), 1u);
    watcher.stop();
}

TEST_F(UsbSerialAdapter, TakesItsNumberFromTheMapOfAnEarlierRun)
{
    writeMap(std::string("4 ") + kSecond.key + "\n7 " + kFirst.key + "\n");
    testbed->plug(kFirst);
    testbed->plug(kSecond);
    EXPECT_EQ(registry.presentPorts(), Numbers({ 4, 7 }));
}

TEST_F(UsbSerialAdapter, SkipsNumbersThePortDirectoryUses)
{
    link("COM1", "/dev/null");
    testbed->plug(kFirst);
    EXPECT_EQ(registry.presentPorts(), Numbers({ 1, 2 }));
    EXPECT_EQ(savedNumber(kFirst), 2u);
}

TEST_F(UsbSerialAdapter, EnumerationListsAdaptersAndPopulatedUartsOrderedByKey)
{
    testbed->plug(kSecond);
    testbed->plug(kOtherTtys);
    testbed->plug(kFirst);
    std::vector<std::pair<std::string, std::string>> found;
    for (const SerialHardware::Port& port : SerialHardware::enumerate())
        found.emplace_back(port.key, port.devicePath);
    const decltype(found) expected {
        { kFirst.key, "/dev/ttyUSB0" },
        { kSecond.key, "/dev/ttyUSB1" },
        { "/dev/ttyS0", "/dev/ttyS0" },
    };
    EXPECT_EQ(found, expected);
}

} // namespace
