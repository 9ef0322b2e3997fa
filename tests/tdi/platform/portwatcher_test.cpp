/*
 * Tests PortWatcher on the fixture's port directory, collecting its callbacks in an EventLog.
 * Start must create a missing directory for the user only. Each COMn entry arriving or leaving,
 * renames included, must give one callback, in order. Stop must end callbacks even under a stream
 * of events, and a second start must neither replace the callback nor fail.
 */
#include "eventlog.h"
#include "portsandbox.h"
#include "tdi/platform/portwatcher.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

using tdi::platform::PortWatcher;

class PortWatcherTest : public PortSandbox
{
protected:
    // Each round adds and removes the entry, giving one arrival and one removal.
    void churn(const std::string& name, int rounds) const
    {
        for (int round = 0; round < rounds; ++round) {
            link(name, "/dev/null");
            unlink(name);
        }
    }

    EventLog log;
};

TEST_F(PortWatcherTest, StartCreatesAMissingPortDirectoryForTheUserOnly)
{
    const std::string nested = portDir() + "/run/varen/ports";
    ScopedEnvironment portDirVariable("VAREN_PORT_DIR", nested.c_str());
    PortWatcher watcher;
    ASSERT_TRUE(watcher.start(log.callback()));
    EXPECT_TRUE(watcher.isRunning());

    struct stat status;
    ASSERT_EQ(::stat(nested.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // Masking with 07777 checks the setuid, setgid and sticky bits too: only rwx for the owner.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST_F(PortWatcherTest, EachPortEntryArrivingOrLeavingGivesOneCallback)
{
    PortWatcher watcher;
    ASSERT_TRUE(watcher.start(log.callback()));

    std::ofstream(entryPath("notes.txt")) << "not a port"; // ignored
    link("COM07", "/dev/null"); // ignored: not a port name
    link("COM5", "/dev/null"); // arrival
    link("incoming", "/dev/null"); // ignored
    // A rename into a port name counts as an arrival, and a rename out of one as a removal.
    ASSERT_EQ(std::rename(entryPath("incoming").c_str(), entryPath("COM6").c_str()), 0); // arrival
    ASSERT_EQ(std::rename(entryPath("COM6").c_str(), entryPath("old").c_str()), 0); // removal
    unlink("COM5"); // removal
    unlink("COM07"); // ignored
    // Inotify keeps order, so a last arrival shows that nothing else came before it.
    link("COM9", "/dev/null");

    const std::vector<bool> expected { kArrival, kArrival, kRemoval, kRemoval, kArrival };
    EXPECT_EQ(log.waitFor(expected.size()), expected);
}

TEST_F(PortWatcherTest, NoCallbackAfterStopEvenWhileEventsPourIn)
{
    PortWatcher watcher;
    ASSERT_TRUE(watcher.start(log.callback()));
    std::atomic<bool> pouring { true };
    std::thread source([&] {
        while (pouring)
            churn("COM7", 1);
    });
    // Waits until the watcher is busy delivering before stopping it.
    ASSERT_GE(log.waitFor(10).size(), 10u);

    watcher.stop();
    const std::size_t atStop = log.size();
    EXPECT_FALSE(watcher.isRunning());
    // A hundred rounds after stop must add nothing to the log.
    churn("COM8", 100);
    pouring = false;
    source.join();
    EXPECT_EQ(log.size(), atStop);

    watcher.stop(); // a second stop does nothing
    EXPECT_FALSE(watcher.isRunning());
}

TEST_F(PortWatcherTest, StartWhileRunningKeepsTheFirstCallbackAndRestartWorks)
{
    PortWatcher watcher;
    EventLog second;
    ASSERT_TRUE(watcher.start(log.callback()));
    // A start while running returns true but keeps the first callback.
    EXPECT_TRUE(watcher.start(second.callback()));
    link("COM5", "/dev/null");
    EXPECT_EQ(log.waitFor(1), std::vector<bool> { kArrival });
    EXPECT_EQ(second.size(), 0u);

    watcher.stop();
    // After stop, start takes the new callback, and log keeps its one event.
    ASSERT_TRUE(watcher.start(second.callback()));
    unlink("COM5");
    EXPECT_EQ(second.waitFor(1), std::vector<bool> { kRemoval });
    EXPECT_EQ(log.size(), 1u);
}
