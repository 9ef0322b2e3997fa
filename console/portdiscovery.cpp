/*
 * Runs the port scans. startUsbWatcher points the watcher's arrival and removal events at
 * scanPorts and starts a thread for the start-up scans. stopUsbWatcher wakes and joins that thread
 * and drops the callback. scanPorts reads the present ports under scanLock, so scans from
 * different threads run one at a time, and hands them to the callback.
 */
#include "console/portdiscovery.h"

#include <chrono>

namespace console {

namespace {
constexpr int StartupScans = 9;
constexpr auto StartupScanPause = std::chrono::milliseconds(1000);
} // namespace

PortDiscovery& PortDiscovery::instance()
{
    static PortDiscovery discovery;
    return discovery;
}

PortDiscovery::~PortDiscovery()
{
    stopUsbWatcher();
}

void PortDiscovery::startUsbWatcher(Callback onScan)
{
    std::lock_guard<std::mutex> guard(lock);
    if (started)
        return;
    started = true;
    stopRequested = false;
    callback = std::move(onScan);
    watcher.start([this](bool removal) { scanPorts(0, removal ? 1 : 0); });
    startupThread = std::thread([this] { initialScans(); });
}

void PortDiscovery::initialScans()
{
    for (int scan = 0; scan < StartupScans; ++scan) {
        {
            std::unique_lock<std::mutex> guard(lock);
            // The wait is also the pause before each scan. It returns true as soon as
            // stopRequested is set, so a stop ends the start-up thread without waiting out the
            // pause.
            if (stopped.wait_for(guard, StartupScanPause, [this] { return stopRequested; }))
                return;
        }
        // A true result means the callback found a port present, which ends the start-up scans
        // early.
        if (scanPorts(0, 0))
            return;
    }
}

void PortDiscovery::stopUsbWatcher()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!started)
            return;
        stopRequested = true;
    }
    stopped.notify_all();
    watcher.stop();
    if (startupThread.joinable())
        startupThread.join();
    std::lock_guard<std::mutex> guard(lock);
    callback = nullptr;
    started = false;
}

bool PortDiscovery::scanPorts(unsigned type, unsigned status)
{
    std::lock_guard<std::mutex> scanGuard(scanLock);
    lastScan = tdi::platform::PortRegistry::instance().presentPortsWithKinds();
    Callback onScan;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The callback is copied under the state lock and called outside it, so the callback can
        // take other locks without this one held.
        onScan = callback;
    }
    return onScan ? onScan(type, status, lastScan) : false;
}

} // namespace console
