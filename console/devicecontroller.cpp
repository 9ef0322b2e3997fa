/*
 * Runs the console's device loop on its own thread. A single instance holds the devices (the state
 * device first, generic devices added on request), services each of them on every pass, and tells
 * a connected slot about device creations, state changes and the COM ports present. setState
 * drives the loop: Running starts the thread, Stopped lets it end and release every device, Paused
 * skips passes, and Resetting makes it drop all but the state device and then replay the creations
 * deferred meanwhile. USB events refresh the port list and raise `changed`, which the next pass
 * hands on to each device.
 */
#include "console/devicecontroller.h"

#include "console/genericdevice.h"
#include "console/portdiscovery.h"
#include "console/processorregistry.h"
#include "console/statedevice.h"
#include "tdi/statuscodes.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <iostream>

namespace console {

namespace status = tdi::status;

namespace {

// The loop's longest sleep between passes when nothing signals `wake`; the destructor also passes
// it to finish.
constexpr auto LoopPeriod = std::chrono::milliseconds(100);
// How long the hub stays paused during a reset before the devices are released.
constexpr auto ResetSettle = boost::chrono::milliseconds(1000);

// Seconds since 1980-01-01 00:00:00 local time, to the microsecond.
double messageTimestamp()
{
    using namespace boost::posix_time;
    // The epoch is built once; local_time() makes the stamps follow the local clock, not UTC.
    static const ptime epoch(boost::gregorian::date(1980, 1, 1));
    return static_cast<double>((microsec_clock::local_time() - epoch).total_microseconds()) / 1e6;
}

// Only these four device types get a GenericDevice; createDevice still announces any other type.
bool isGenericType(UInt32 deviceType)
{
    return deviceType == 0 || deviceType == 1 || deviceType == 3 || deviceType == 4;
}

} // namespace

DeviceController& DeviceController::instance()
{
    static DeviceController controller;
    return controller;
}

// The controller, its state device and the channel hub exist before main.
[[maybe_unused]] static DeviceController& createdBeforeMain = DeviceController::instance();

DeviceController::DeviceController()
    : Thread("DeviceController")
{
    // Devices destroy their processors and the controller stops port discovery at exit, so
    // both must outlive the controller: being built first, they are destroyed after it.
    Processor::ProcessorRegistry::instance();
    PortDiscovery::instance();
    // The hub is started in run() only when it could be obtained here.
    hubAvailable = tdi::ChannelHub::instance(&hub) == status::Ok;
    auto state = std::make_unique<StateDevice>();
    stateDevice = state.get();
    devices.push_back(std::move(state));
}

DeviceController::~DeviceController()
{
    // The loop is stopped before the devices go, so it never services a deleted device.
    if (everStarted) {
        // A loop that has already ended left `running` false, so only a live one is paused and
        // told to stop here.
        if (running) {
            running = false;
            currentState = Stopped;
            tdi::ChannelHub::pause(hubHandle(), true);
        }
        finish(LoopPeriod);
    }
    // Drops the state device too, so that stateDevice is null once the controller goes.
    releaseDevices(false);
    tdi::ChannelHub::stop(hubHandle());
    PortDiscovery::instance().stopUsbWatcher();
}

UInt32 DeviceController::withDevice(UInt16 device, const std::function<UInt32(IDevice&)>& call)
{
    // The lock is recursive, so `call` may come back into the controller, and it is held for the
    // whole call; the loop thread cannot delete the device meanwhile.
    std::lock_guard<std::recursive_mutex> guard(devicesLock);
    const auto it = std::find_if(devices.begin(), devices.end(),
        [device](const auto& entry) { return entry->id() == device; });
    return it == devices.end() ? status::DeviceNotAvailable : call(**it);
}

UInt32 DeviceController::setParam(UInt16 device, UInt32 id, UInt32 size, void* value)
{
    return withDevice(device, [&](IDevice& target) { return target.setParam(id, size, value); });
}

UInt32 DeviceController::setProperty(UInt16 device, UInt32 id, UInt32 size, void* value)
{
    return withDevice(device, [&](IDevice& target) { return target.setProperty(id, size, value); });
}

UInt32 DeviceController::getProperty(UInt16 device, UInt32 id, UInt32 size, void* value)
{
    return withDevice(device, [&](IDevice& target) { return target.getProperty(id, size, value); });
}

// The requested id, or one above every device's id, so that an id is not reused while messages
// of its earlier device may still be on their way. Past the top of the range the lowest free id
// is taken instead: the state device's id is never handed out. Called with the devices' lock.
std::optional<UInt16> DeviceController::newDeviceId(int requestedId) const
{
    // Example: other devices with ids 0, 2 and 5 and a request of -1 give 6; a request of 10 gives
    // 10. Only when the candidate reaches StateDeviceId is the lowest unused id taken (here 1).
    UInt32 candidate = requestedId < 0 ? 0 : static_cast<UInt32>(requestedId);
    std::vector<bool> used(StateDeviceId, false);
    for (const auto& device : devices) {
        if (device.get() == stateDevice)
            continue;
        used[device->id()] = true;
        if (device->id() >= candidate)
            candidate = device->id() + 1u;
    }
    if (candidate < StateDeviceId)
        return static_cast<UInt16>(candidate);
    const auto free = std::find(used.begin(), used.end(), false);
    if (free == used.end())
        return std::nullopt;
    return static_cast<UInt16>(free - used.begin());
}

void DeviceController::createDevice(const CreateDeviceRequest& request)
{
    {
        std::lock_guard<std::mutex> guard(deferredLock);
        // Checked under deferredLock, which reset() also holds while it switches to Ready, so a
        // request is either queued before the swap or created directly after it.
        if (currentState == Resetting) {
            deferredCreations.push_back(request);
            return;
        }
    }
    UInt32 newId = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(devicesLock);
        const std::optional<UInt16> id = newDeviceId(request.requestedId);
        if (!id) {
            std::cerr << "DeviceController: no device id is free" << std::endl;
            return;
        }
        // Other device types get no device; the creation message still tells the GUI, which
        // reports the unknown type.
        if (isGenericType(request.deviceType))
            devices.push_back(std::make_unique<GenericDevice>(*id));
        newId = *id;
    }
    // createdRecord is a single member reused for every creation; recordsLock keeps two posts from
    // filling it at once.
    std::lock_guard<std::recursive_mutex> guard(recordsLock);
    createdRecord.deviceId = newId;
    createdRecord.deviceType = request.deviceType;
    createdRecord.param = request.param;
    post(StateDeviceId, createdRecord.header, MsgDeviceCreated, sizeof(createdRecord),
        &createdRecord);
}

void DeviceController::setState(UInt32 state)
{
    switch (state) {
    case Running:
        // A second Running must not call start() on a thread that is already running.
        if (running)
            return;
        {
            // A stopped loop released the state device; without it there is nothing to run.
            std::lock_guard<std::recursive_mutex> guard(devicesLock);
            if (!stateDevice)
                return;
        }
        // Set before start(), since the new thread's loop runs only while `running` is true.
        running = true;
        announce(Running);
        everStarted = true;
        start();
        break;
    case Stopped:
        if (!running)
            return;
        // The loop sees this at its next wake, leaves, and releases every device, the state device
        // with them.
        running = false;
        announce(Stopped);
        tdi::ChannelHub::pause(hubHandle(), true);
        break;
    case Paused:
        if (!running)
            return;
        announce(Paused);
        tdi::ChannelHub::pause(hubHandle(), true);
        break;
    case Resumed:
        if (!running)
            return;
        announce(Resumed);
        tdi::ChannelHub::pause(hubHandle(), false);
        // Makes the next pass call onPortsChanged on every device, so they catch up with ports
        // that came or went while paused.
        changed = true;
        break;
    case Resetting:
        announce(Resetting);
        break;
    default:
        break;
    }
}

void DeviceController::announce(UInt32 state)
{
    // Repeating the current state posts nothing.
    if (currentState == state)
        return;
    currentState = state;
    postState(state);
}

void DeviceController::postState(UInt32 state)
{
    std::lock_guard<std::recursive_mutex> guard(recordsLock);
    stateRecord.state = state;
    post(StateDeviceId, stateRecord.header, MsgState, sizeof(stateRecord), &stateRecord);
}

void DeviceController::post(
    UInt16 poster, MessageHeader& header, UInt32 msgType, UInt32 size, const void* record)
{
    const UInt32 state = currentState;
    // The state read here already includes a change made by announce, since announce stores
    // currentState before it posts.
    if (state != Stopped && state != Resetting && slotConnected) {
        header.size = size;
        header.timestamp = messageTimestamp();
        // A record's deviceId is filled in only once; any later post of the same record keeps it.
        if (header.deviceId == 0)
            header.deviceId = poster;
        signal(poster, static_cast<int>(msgType), size, static_cast<const char*>(record));
    }
    // Signalled even when the message is dropped, so the loop wakes for an early pass either way.
    wake.signal();
}

void DeviceController::connectSlot(const Slot& slot)
{
    connection = signal.connect(slot);
    // Set after connect, so post never reaches the signal before the slot is attached.
    slotConnected = true;
}

void DeviceController::disconnectSlot()
{
    slotConnected = false;
    connection.disconnect();
}

std::vector<PortEntry> DeviceController::portList() const
{
    std::lock_guard<std::mutex> guard(portsLock);
    return ports;
}

bool DeviceController::onUsbEvent(
    unsigned, unsigned, const std::vector<PortDiscovery::PresentPort>& present)
{
    // A port numbered 3 becomes "COM3"; the list is in the order discovery reports it.
    std::vector<PortEntry> scanList;
    for (const auto& port : present) {
        scanList.push_back({ "COM" + std::to_string(port.number),
            static_cast<std::int32_t>(port.number), port.kind });
    }
    bool hasStateDevice;
    {
        std::lock_guard<std::recursive_mutex> guard(devicesLock);
        hasStateDevice = stateDevice != nullptr;
    }
    // Without a state device (the loop stopped) the list is neither stored nor posted; `changed`
    // is still raised.
    if (hasStateDevice) {
        {
            std::lock_guard<std::mutex> guard(portsLock);
            ports = scanList;
        }
        postPortList();
    }
    changed = true;
    // The result tells discovery whether any port is present.
    return !scanList.empty();
}

void DeviceController::run()
{
    PortDiscovery::instance().startUsbWatcher(
        [this](unsigned type, unsigned status,
            const std::vector<PortDiscovery::PresentPort>& present) {
            return onUsbEvent(type, status, present);
        });
    // The watcher is started first, so ports found while the hub opens are not missed.
    if (hubAvailable && tdi::ChannelHub::start(hub) != status::Ok)
        std::cerr << "Failed to open Hal device" << std::endl;
    while (running) {
        wake.take(LoopPeriod);
        // Exchanged, not read, so that a change raised during this pass is kept for the next one.
        const bool portsChanged = changed.exchange(false);
        const UInt32 state = currentState;
        if (state == Paused)
            continue;
        if (state == Resetting)
            reset();
        else
            servicePass(portsChanged);
    }
    // Runs on the loop thread once `running` is false, so no pass is under way while devices are
    // deleted.
    releaseDevices(false);
    // Wakes whoever is waiting on `wake` for the loop's end.
    wake.signal();
}

void DeviceController::servicePass(bool portsChanged)
{
    std::vector<IDevice*> snapshot;
    {
        std::lock_guard<std::recursive_mutex> guard(devicesLock);
        for (const auto& device : devices)
            snapshot.push_back(device.get());
    }
    // Only this thread deletes devices, so the snapshot stays valid without the lock.
    for (IDevice* device : snapshot) {
        // Called without the devices' lock, so a long service does not block withDevice or
        // createDevice.
        device->service();
        if (portsChanged)
            device->onPortsChanged();
    }
}

void DeviceController::reset()
{
    // Paused for the whole settle and release, so no hub traffic reaches devices that are being
    // deleted.
    tdi::ChannelHub::pause(hubHandle(), true);
    boost::this_thread::sleep_for(ResetSettle);
    releaseDevices(true);
    tdi::ChannelHub::pause(hubHandle(), false);
    changed = true;
    std::vector<CreateDeviceRequest> deferred;
    bool announce = false;
    {
        std::lock_guard<std::mutex> guard(deferredLock);
        // Ready is posted only when the state actually changes.
        announce = currentState != Ready;
        currentState = Ready;
        deferred.swap(deferredCreations);
    }
    if (announce)
        postState(Ready);
    // Port lists scanned during the reset were dropped with every other message; the GUI gets
    // the current list again, as its new modules need it.
    postPortList();
    // Each deferred request now finds Ready and creates its device directly, in the order the
    // requests came in.
    for (const auto& request : deferred)
        createDevice(request);
}

void DeviceController::postPortList()
{
    std::lock_guard<std::recursive_mutex> guard(recordsLock);
    portListRecord.ports = portList();
    post(
        StateDeviceId, portListRecord.header, MsgPortList, sizeof(portListRecord), &portListRecord);
}

void DeviceController::releaseDevices(bool keepStateDevice)
{
    std::lock_guard<std::recursive_mutex> guard(devicesLock);
    // The predicate is true for the devices to drop: every one, or every one except the state
    // device when it is kept.
    auto keep = std::remove_if(devices.begin(), devices.end(),
        [&](const auto& device) { return !(keepStateDevice && device.get() == stateDevice); });
    devices.erase(keep, devices.end());
    if (!keepStateDevice)
        stateDevice = nullptr;
}

} // namespace console
