/*
 * Routes every channel operation of the device layer through one process-wide hub that owns an I/O
 * service, the thread that runs its loop and the list of open channels. instance() hands out the
 * single hub. start() takes the service's work guard and launches the loop thread, which
 * openChannel() and an unpause relaunch if the loop has run dry. openChannel() builds a pipe or a
 * serial channel, opens it with retries while the port is busy, and lists it; the listed raw
 * pointer is the handle that write, setBaudRate and closeChannel look up again. The file-scope hub
 * lock guards channel operations, loopLock the thread and the started flag, and listLock the list.
 */
#include "tdi/channelhub.h"

#include "tdi/asyncpipe.h"
#include "tdi/asyncserial.h"
#include "tdi/platform/serialdevice.h"
#include "tdi/statuscodes.h"

#include <boost/system/system_error.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <chrono>
#include <iostream>

namespace tdi {

namespace {

// Serialises hub creation, opening, writing, line settings and closing across threads.
std::mutex& hubLock()
{
    // A function-local static is constructed once, even under concurrent first calls, so every
    // caller locks the same mutex.
    static std::mutex lock;
    return lock;
}

// openChannel retries only on ChannelPortBusy, so a missing port or refused settings fails on the
// first attempt.
constexpr int BusyAttempts = 3;

void printOpenFailure(const std::string& name, const boost::system::error_code& error)
{
    std::cout << "error : Serial port open() failed...ComPort Name=" << name
              << ", e=" << error.message() << ". Error Code =" << error.value() << std::endl;
}

UInt32 openFailureCode(const boost::system::error_code& error)
{
    // Only the raw value is carried over, reinterpreted in the system category, so classify sees
    // the OS error number. Failures that are neither NotFound nor InUse yield status::Ok;
    // openChannel then keeps a serial channel only if isOpen() holds.
    switch (
        platform::SerialDevice::classify(std::error_code(error.value(), std::system_category()))) {
    case platform::SerialDevice::OpenFailure::NotFound:
        return status::ChannelPortMissing;
    case platform::SerialDevice::OpenFailure::InUse:
        return status::ChannelPortBusy;
    default:
        return status::Ok;
    }
}

} // namespace

// The service is held by shared_ptr so the loop thread can keep its own reference to it.
ChannelHub::ChannelHub()
    : service(std::make_shared<IoService>())
{
}

UInt32 ChannelHub::instance(ChannelHub** handle)
{
    if (!handle)
        return status::ChannelNoHub;
    std::lock_guard<std::mutex> guard(hubLock());
    // Built on first call and never deleted, so the same pointer is valid for the whole process
    // and every call returns it.
    static ChannelHub* const hub = new ChannelHub;
    *handle = hub;
    return status::Ok;
}

UInt32 ChannelHub::start(ChannelHub* hub)
{
    if (!hub)
        return status::ChannelNoHub;
    std::lock_guard<std::mutex> guard(hub->loopLock);
    // Only the first start after construction or a stop takes the work guard and launches the
    // loop, so repeated starts add no further retains.
    if (!hub->started) {
        hub->started = true;
        hub->service->retain();
        hub->ensureLoopRunning();
    }
    return status::Ok;
}

UInt32 ChannelHub::stop(ChannelHub* hub)
{
    if (!hub)
        return status::ChannelNoHub;
    std::lock_guard<std::mutex> guard(hub->loopLock);
    if (hub->started) {
        // Cleared before stopLoop so that ensureLoopRunning, reached from openChannel or an
        // unpause, will not relaunch the loop.
        hub->started = false;
        hub->stopLoop();
    }
    return status::Ok;
}

UInt32 ChannelHub::pause(ChannelHub* hub, bool paused)
{
    if (!hub)
        return status::ChannelNoHub;
    {
        std::lock_guard<std::mutex> guard(hub->loopLock);
        // Dropping the work guard lets run() return once no work is pending; the channels are
        // still told to pause below.
        if (paused) {
            hub->service->release();
        } else {
            // Without its work guard the loop would end once the last channel closed (as at a
            // reset), and channels opened afterwards would never be serviced.
            hub->service->retain();
            hub->ensureLoopRunning();
        }
    }
    // loopLock has been released before listLock is taken, so this method never holds both at
    // once; it does not take the hub lock.
    std::lock_guard<std::mutex> guard(hub->listLock);
    for (const auto& channel : hub->channels)
        channel->setPaused(paused ? 1 : 0);
    return status::Ok;
}

void ChannelHub::ensureLoopRunning()
{
    // Precondition: the caller holds loopLock. Before start() or after stop() no thread is
    // launched.
    if (!started)
        return;
    if (thread.joinable() && !loopEnded)
        return;
    // run() has returned: the finished thread is joined and the context restarted, since an Asio
    // context that ran out of work returns at once from run() until restarted.
    if (thread.joinable())
        thread.join();
    service->context().restart();
    loopEnded = false;
    // The copied pointer keeps the service alive for as long as run() executes; loopEnded, atomic
    // because the controller thread reads it, is set only after run() returns.
    thread = boost::thread([this, keep = service] {
        keep->run();
        loopEnded = true;
    });
}

void ChannelHub::stopLoop()
{
    service->stop();
    // From the loop thread itself a join of its own thread cannot complete, so it is skipped
    // there.
    if (thread.joinable() && thread.get_id() != boost::this_thread::get_id())
        thread.join();
}

// Matches by pointer identity; a null, unknown or closed handle gives nullptr. The returned
// shared_ptr keeps the channel alive for the caller after it leaves the list.
std::shared_ptr<IAsynComm> ChannelHub::find(ChannelHandle channel)
{
    std::lock_guard<std::mutex> guard(listLock);
    const auto it = std::find_if(channels.begin(), channels.end(),
        [channel](const auto& entry) { return entry.get() == channel; });
    return it == channels.end() ? nullptr : *it;
}

std::shared_ptr<IAsynComm> ChannelHub::create(UInt32 baudRate, UInt32 id,
    IAsynComm::DataCallback onData, IAsynComm::WrittenCallback onWritten,
    IAsynComm::ErrorCallback onError)
{
    // Baud rate 0 chooses a named pipe, any other value a serial port; nothing is opened here.
    if (baudRate == 0)
        return std::make_shared<AsyncPipe>(
            *service, id, std::move(onData), std::move(onWritten), std::move(onError));
    return std::make_shared<AsyncSerial>(
        *service, id, std::move(onData), std::move(onWritten), std::move(onError));
}

UInt32 ChannelHub::attemptOpen(const std::shared_ptr<IAsynComm>& channel, const std::string& name,
    UInt32 baudRate, UInt32 inputQueue, UInt32 outputQueue)
{
    boost::system::error_code error;
    channel->open(name, inputQueue, outputQueue, error);
    if (error) {
        printOpenFailure(name, error);
        return openFailureCode(error);
    }
    // Pipes have no line settings, so baud rate 0 skips them.
    if (baudRate != 0) {
        try {
            channel->setOptions(baudRate, LineSettings::defaults());
        } catch (const boost::system::system_error& refused) {
            // A driver that refuses the line settings leaves the port unusable: report a
            // failed open rather than letting the error escape the caller's thread.
            std::cout << "error : Serial port " << name
                      << " refused its line settings: " << refused.what() << std::endl;
            // The port is closed before the failure is returned, so the discarded channel leaves
            // no open device behind.
            channel->close();
            return status::ChannelOptionsRefused;
        }
    }
    return status::Ok;
}

UInt32 ChannelHub::openChannel(ChannelHub* hub, const std::string& name, UInt32 baudRate,
    UInt32 channelId, UInt32 inputQueue, UInt32 outputQueue, IAsynComm::DataCallback onData,
    IAsynComm::WrittenCallback onWritten, IAsynComm::ErrorCallback onError,
    ChannelHandle* channelOut, std::chrono::milliseconds firstSettle)
{
    if (!hub || !channelOut)
        return status::ChannelNoHub;
    UInt32 result = status::Ok;
    // With the default settle, three busy results take three one-second sleeps and return
    // ChannelPortBusy; busy then Ok takes two.
    for (int attempt = 0; attempt < BusyAttempts; ++attempt) {
        // The interruptible sleep lets a stopping controller thread leave promptly. It sleeps
        // outside the lock, which every write takes: a busy port must not hold up the commands
        // of the other units for longer than their time-out.
        const auto settle = attempt == 0 ? firstSettle : OpenSettle;
        boost::this_thread::sleep_for(boost::chrono::milliseconds(settle.count()));
        std::lock_guard<std::mutex> guard(hubLock());
        // Each attempt builds a new channel; one that is not listed is released at the end of the
        // iteration.
        auto channel = hub->create(baudRate, channelId, onData, onWritten, onError);
        result = hub->attemptOpen(channel, name, baudRate, inputQueue, outputQueue);
        // A pipe is delivered even when its peer is missing: it then drops writes, as a
        // pipe without a client would; a serial port only when it really opened.
        if (result == status::Ok && (baudRate == 0 || channel->isOpen())) {
            {
                // The hub lock is already held here, so the lock order is hub lock, then loopLock,
                // then listLock; the loop runs before the channel is listed.
                std::lock_guard<std::mutex> loopGuard(hub->loopLock);
                hub->ensureLoopRunning();
            }
            std::lock_guard<std::mutex> listGuard(hub->listLock);
            hub->channels.push_back(channel);
            *channelOut = channel.get();
        }
        // Ok and every failure except a busy port end the loop.
        if (result != status::ChannelPortBusy)
            break;
    }
    // The status of the last attempt; *channelOut is written only when a channel was listed.
    return result;
}

UInt32 ChannelHub::write(ChannelHub* hub, ChannelHandle channel, const void* data, std::size_t size)
{
    if (!hub)
        return status::ChannelNoHub;
    std::lock_guard<std::mutex> guard(hubLock());
    const auto entry = hub->find(channel);
    if (!entry)
        return status::ChannelUnknown;
    // Ok means the handle was found and write() was called on it.
    entry->write(data, size);
    return status::Ok;
}

UInt32 ChannelHub::setBaudRate(ChannelHub* hub, ChannelHandle channel, UInt32 baudRate)
{
    if (!hub)
        return status::ChannelNoHub;
    std::lock_guard<std::mutex> guard(hubLock());
    const auto entry = hub->find(channel);
    if (!entry)
        return status::ChannelUnknown;
    try {
        // A false return and a thrown system_error both become ChannelOptionsRefused; the channel
        // stays open and listed either way.
        return entry->setOptions(baudRate, LineSettings::defaults())
            ? status::Ok
            : status::ChannelOptionsRefused;
    } catch (const boost::system::system_error&) {
        return status::ChannelOptionsRefused;
    }
}

UInt32 ChannelHub::closeChannel(ChannelHub* hub, ChannelHandle* channel)
{
    if (!hub)
        return status::ChannelNoHub;
    if (!channel)
        return status::ChannelUnknown;
    std::lock_guard<std::mutex> guard(hubLock());
    // An unknown or already closed handle still gives Ok, and *channel is nulled in every case
    // that passes the null checks.
    if (const auto entry = hub->find(*channel)) {
        // Closed while still listed, then removed; the copy from find keeps the object alive until
        // this block ends.
        entry->close();
        std::lock_guard<std::mutex> listGuard(hub->listLock);
        hub->channels.remove(entry);
    }
    *channel = nullptr;
    return status::Ok;
}

} // namespace tdi
