#include "console/genericdevice.h"

#include "console/devicecontroller.h"
#include "console/portdiscovery.h"
#include "console/processorregistry.h"
#include "tdi/platform/portregistry.h"
#include "tdi/statuscodes.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>

namespace console {

namespace status = tdi::status;
using Processor::ProcessorRegistry;

namespace {

const PortEntry* findPort(const std::vector<PortEntry>& ports, const std::string& name)
{
    const auto it = std::find_if(
        ports.begin(), ports.end(), [&name](const PortEntry& entry) { return entry.name == name; });
    return it == ports.end() ? nullptr : &*it;
}

tdi::ChannelHub* hub()
{
    return DeviceController::instance().hubHandle();
}

} // namespace

GenericDevice::GenericDevice(UInt16 id)
    : CommonDevice(id, GenericDeviceType)
{
}

GenericDevice::~GenericDevice()
{
    std::lock_guard<std::mutex> guard(lock);
    closeChannel();
    config.reset();
    destroyProcessor();
}

UInt32 GenericDevice::setProperty(UInt32 id, UInt32 size, void* value)
{
    if (!value)
        return status::DeviceBadValue;
    std::lock_guard<std::mutex> guard(lock);
    switch (id) {
    case ReqOpen:
        if (size != sizeof(SerialConfig))
            return status::Ok;
        // A close still waiting for the service step is carried out first: the open would
        // otherwise keep the line the close then shuts, and a port given up and chosen again at
        // once would stay closed.
        if (pending == Close) {
            closeChannel();
            reportPortStatus();
        }
        return open(*static_cast<const SerialConfig*>(value));
    case ReqSelectPort:
        return selectPort(size, value);
    case ReqClose:
        pending = Close;
        return status::Ok;
    case ReqBaudRate:
        if (size != sizeof(UInt32))
            return status::Ok;
        if (config)
            config->serial.baudRate = *static_cast<const UInt32*>(value);
        // Applied before the request returns: the change purges the line, so a command sent
        // after it must not go out at the old rate and have its answer purged.
        if (isOpen())
            tdi::ChannelHub::setBaudRate(hub(), config->channel, config->serial.baudRate);
        return status::Ok;
    case ReqConfigureProcessor:
        if (processor)
            ProcessorRegistry::instance().configureProcessor(processor, size, value);
        return status::Ok;
    case ReqWrite:
        return writeToPort(size, value);
    default:
        return status::DeviceUnknownRequest;
    }
}

UInt32 GenericDevice::getProperty(UInt32, UInt32, void* value)
{
    return value ? status::Ok : status::DeviceBadValue;
}

UInt32 GenericDevice::selectPort(UInt32 size, const void* value)
{
    pending = Reopen;
    if (size != sizeof(std::string) || !config)
        return status::Ok;
    const auto& name = *static_cast<const std::string*>(value);
    if (name == config->serial.portName) {
        pending = None;
        return status::Ok;
    }
    if (findPort(DeviceController::instance().portList(), name)) {
        config->serial.portName = name;
        return status::Ok;
    }
    // The port left is closed even so: its unit must not answer for the port chosen, which is
    // reported closed by name (it went away after the menu was filled, or is not listed yet).
    closeChannel();
    config->serial.portName = name;
    return status::DeviceBadValue;
}

UInt32 GenericDevice::writeToPort(UInt32 size, const void* value)
{
    if (size != sizeof(std::string) || !isOpen() || !hub())
        return status::Ok;
    const auto& text = *static_cast<const std::string*>(value);
    tdi::ChannelHub::write(hub(), config->channel, text.data(), text.size());
    return status::Ok;
}

bool GenericDevice::isOpen() const
{
    return config && config->channel;
}

UInt32 GenericDevice::open(const SerialConfig& wanted)
{
    const auto ports = DeviceController::instance().portList();
    const PortEntry* port = findPort(ports, wanted.portName);
    if (!port)
        return status::DeviceBadValue;
    const std::string openName = "COM" + std::to_string(port->number);
    // The line already open on that port, at that rate and for that decoder, is kept: a port
    // chosen a moment before the module's port list names it is opened by the choice, and the
    // open the list then asks for must not close it again (an answer under way would be lost,
    // and the quick second open of the same line can fail).
    if (isOpen() && config->serial.portName == wanted.portName
        && config->serial.baudRate == wanted.baudRate && decoderKind == wanted.decoderKind
        && config->devicePath == tdi::platform::PortRegistry::instance().devicePath(openName))
        return status::Ok;
    closeChannel();
    channelFailed = false;
    // A unit that hung up mid-answer leaves part of it in the processor; a fresh one keeps it
    // from being read as the start of the next unit's first answer.
    destroyProcessor();
    if (ensureProcessor(wanted.decoderKind) != status::ProcessorOk)
        return status::ProcessorNotCreated;
    if (!config)
        config = std::make_unique<PortConfig>();

    UInt32 result = status::Ok;
    tdi::ChannelHub::ChannelHandle channel = nullptr;
    if (tdi::ChannelHub* channels = hub()) {
        const UInt32 opened = tdi::ChannelHub::openChannel(
            channels, openName, wanted.baudRate, static_cast<UInt32>(port->number), 0, 0,
            [this](UInt32 channelId, const unsigned char* data, std::size_t n) {
                onReceived(channelId, data, n);
            },
            [](std::size_t) {},
            [this](const boost::system::error_code& error) { onChannelError(error); }, &channel,
            std::chrono::milliseconds(wanted.openSettleMs));
        if (opened != status::Ok)
            result = status::DeviceNotAvailable;
        config->inUse = opened == status::ChannelPortBusy;
    }
    config->serial = wanted;
    // Retries come later, on their own time: they settle as long as any open.
    config->serial.openSettleMs = SerialConfig {}.openSettleMs;
    if (config->inUse)
        scheduleRetry();
    if (result == status::Ok && channel) {
        config->channel = channel;
        config->portNumber = static_cast<UInt32>(port->number);
        config->devicePath = tdi::platform::PortRegistry::instance().devicePath(openName);
    }
    return result;
}

UInt32 GenericDevice::ensureProcessor(UInt32 kind)
{
    if (processor && kind == decoderKind)
        return status::ProcessorOk;
    destroyProcessor();
    auto output
        = [this](Processor::IDataProcessor* source, EProcessorDecodedType decoded, const char* data,
              std::size_t length) { onDecoded(source, decoded, length, data); };
    const UInt32 created = ProcessorRegistry::instance().createProcessor(kind, output, &processor);
    if (created != status::ProcessorOk) {
        processor = nullptr;
        decoderKind = DecoderNone;
        return created;
    }
    decoderKind = kind;
    return status::ProcessorOk;
}

void GenericDevice::destroyProcessor()
{
    if (processor)
        ProcessorRegistry::instance().destroyProcessor(processor);
    processor = nullptr;
}

void GenericDevice::closeChannel()
{
    if (config && config->channel && hub())
        tdi::ChannelHub::closeChannel(hub(), &config->channel);
    pending = None;
    if (config) {
        config->channel = nullptr;
        config->serial.portName.clear();
        config->retry = false;
        config->inUse = false;
    }
}

void GenericDevice::onChannelError(const boost::system::error_code& error)
{
    // A close cancels the channel's operations, but drops this callback first; what arrives here
    // is a real failure of the line.
    std::cerr << "Device " + std::to_string(id()) + ": channel error (" + error.message()
            + "), closing its port\n";
    channelFailed = true;
}

std::string GenericDevice::closeFailedChannel()
{
    const std::string name = config->serial.portName;
    closeChannel();
    return name;
}

// A unit that hung up leaves its port entry pointing at a dead terminal, and nothing else
// announces that; a scan now takes the port out of the list until it really returns. The scan
// takes the controller's locks and reaches every device's, so it runs without this one held.
void GenericDevice::rescanAfterFailure(const std::string& portName)
{
    PortDiscovery::instance().scanPorts(0, 1);
    const auto ports = DeviceController::instance().portList();
    std::lock_guard<std::mutex> guard(lock);
    if (config && !isOpen() && findPort(ports, portName)) {
        config->serial.portName = portName;
        scheduleRetry();
    }
}

void GenericDevice::scheduleRetry()
{
    config->retry = true;
    config->retryAt = std::chrono::steady_clock::now() + RetryPeriod;
}

void GenericDevice::retryIfDue()
{
    if (!config->retry || isOpen() || std::chrono::steady_clock::now() < config->retryAt)
        return;
    config->retryAt = std::chrono::steady_clock::now() + RetryPeriod;
    const SerialConfig stored = config->serial;
    open(stored);
}

UInt32 GenericDevice::service()
{
    std::string failedPort;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (channelFailed.exchange(false) && isOpen())
            failedPort = closeFailedChannel();
    }
    if (!failedPort.empty())
        rescanAfterFailure(failedPort);
    std::lock_guard<std::mutex> guard(lock);
    if (pending == None)
        reportPortStatus();
    if (!config)
        return status::Ok;
    switch (pending) {
    case Reopen: {
        const SerialConfig stored = config->serial;
        open(stored);
        break;
    }
    case Close:
        closeChannel();
        break;
    default:
        retryIfDue();
        break;
    }
    if (processor)
        ProcessorRegistry::instance().tickProcessor(processor);
    return status::Ok;
}

void GenericDevice::reportPortStatus()
{
    const bool open = isOpen();
    const std::string name = config ? config->serial.portName : std::string();
    const bool inUse = config && config->inUse;
    if (open == statusMessage.open && name == statusMessage.portName
        && inUse == statusMessage.inUse)
        return;
    statusMessage.open = open;
    statusMessage.portName = name;
    statusMessage.inUse = inUse;
    statusMessage.header.deviceId = id();
    post(statusMessage.header, MsgPortStatus, sizeof(statusMessage), &statusMessage);
}

void GenericDevice::onPortsChanged()
{
    std::lock_guard<std::mutex> guard(lock);
    if (!isOpen())
        return;
    const auto ports = DeviceController::instance().portList();
    if (ports.empty() || !findPort(ports, config->serial.portName)) {
        closeChannel();
        return;
    }
    const std::string openName = "COM" + std::to_string(config->portNumber);
    if (tdi::platform::PortRegistry::instance().devicePath(openName) != config->devicePath)
        pending = Reopen;
}

void GenericDevice::onReceived(UInt32, const unsigned char* data, std::size_t n)
{
    if (n > MaxBlockSize)
        return;
    // The registry queues a copy of the block for the processor thread: the channel's buffer is
    // reused by its next read.
    ProcessorRegistry::instance().processBlock(processor, data, n, 0);
    lastReceived
        = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
              .count();
}

UInt32 GenericDevice::onDecoded(
    Processor::IDataProcessor*, EProcessorDecodedType kind, std::size_t length, const char* data)
{
    DeviceOutputMessage* message = nullptr;
    if (kind == Status) {
        message = &textMessage;
        message->header.kind = OutputText;
        message->isData = 0;
        message->length = static_cast<std::uint16_t>(std::strlen(data));
    } else if (kind == Data || kind == Echo) {
        message = kind == Data ? &dataMessage : &echoMessage;
        message->header.kind = kind == Data ? OutputData : OutputEcho;
        message->isData = 1;
        // The record's length field is 16 bits; the processor's bounded buffer keeps a reply
        // line within it except for a unit that babbles a whole bound without a line end.
        message->length = static_cast<std::uint16_t>(std::min<std::size_t>(length, 0xFFFF));
    } else {
        return status::Ok;
    }
    message->header.deviceId = id();
    message->data = data;
    post(message->header, MsgDeviceOutput, sizeof(*message), message);
    return status::Ok;
}

} // namespace console
