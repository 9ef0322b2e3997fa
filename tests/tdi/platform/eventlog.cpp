/*
 * Each callback appends its removal flag under the mutex and wakes waiters; waitFor returns a copy
 * of all events, which holds fewer than asked if 20 s pass first.
 */
#include "eventlog.h"

#include <chrono>

tdi::platform::PortWatcher::Callback EventLog::callback()
{
    return [this](bool removal) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(removal);
        changed.notify_all();
    };
}

std::vector<bool> EventLog::waitFor(std::size_t count)
{
    std::unique_lock<std::mutex> guard(lock);
    changed.wait_for(guard, std::chrono::seconds(20), [&] { return events.size() >= count; });
    return events;
}

std::size_t EventLog::size()
{
    std::lock_guard<std::mutex> guard(lock);
    return events.size();
}
