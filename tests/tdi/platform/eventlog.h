#pragma once
// Collects a PortWatcher's callbacks, which come on its own thread, for a test to wait on.
//
// Thread: written by the watcher thread, read by the test's thread. Owner: the test.
#include "tdi/platform/portwatcher.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

constexpr bool kArrival = false;
constexpr bool kRemoval = true;

class EventLog
{
public:
    tdi::platform::PortWatcher::Callback callback();

    // The events so far once there are `count` of them, or after a generous bound.
    std::vector<bool> waitFor(std::size_t count);

    std::size_t size();

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<bool> events;
};
