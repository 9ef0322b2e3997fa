#pragma once
// The console side of one module: owns the module's serial channel and response processor,
// opens and closes the port on request, turns the unit's answers into output messages and
// reports every change of its port status once.
//
// Thread: setProperty on the console thread; service and onPortsChanged on the device-controller
// thread (the three serialised by the device's lock); onReceived on the channel I/O thread;
// onDecoded on the processor thread. Owner: the device controller.
//
// A channel that fails (the unit hung up, the adapter was pulled out mid-read, a write failed)
// is closed by the next service step and reported exactly like an unplugged port; the ports are
// scanned again at once, so a port whose device is gone leaves the list.
#include "console/commondevice.h"
#include "tdi/channelhub.h"

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace console {

class GenericDevice : public CommonDevice
{
public:
    // A longer block is no unit's answer; it is dropped rather than queued.
    static constexpr std::size_t MaxBlockSize = 8192;
    static constexpr std::chrono::seconds RetryPeriod { 5 };

    enum Pending : UInt32 { None = 0, Reopen = 2, Close = 3 };

    explicit GenericDevice(UInt16 id);
    ~GenericDevice() override;

    UInt32 service() override;
    UInt32 setParam(UInt32, UInt32, void*) override { return 0; }
    UInt32 getParam(UInt32, UInt32, void*) override { return 0; }
    UInt32 setProperty(UInt32 id, UInt32 size, void* value) override;
    UInt32 getProperty(UInt32 id, UInt32 size, void* value) override;
    UInt32 onDecoded(Processor::IDataProcessor* processor, EProcessorDecodedType kind,
        std::size_t length, const char* data) override;
    void onPortsChanged() override;

private:
    struct PortConfig
    {
        SerialConfig serial;
        tdi::ChannelHub::ChannelHandle channel = nullptr;
        UInt32 portNumber = 0;
        // The device file the port name stood for when it opened: a port-directory entry that
        // takes over the name of a piece of hardware makes the port another one.
        std::string devicePath;
        bool inUse = false;
        // A port that another program holds, or whose line failed while its device stayed
        // listed, is opened again by the service step every RetryPeriod until it opens or the
        // module asks for something else.
        bool retry = false;
        std::chrono::steady_clock::time_point retryAt;
    };

    UInt32 open(const SerialConfig& wanted);
    UInt32 ensureProcessor(UInt32 decoderKind);
    void destroyProcessor();
    void closeChannel();
    void onChannelError(const boost::system::error_code& error);
    std::string closeFailedChannel();
    void rescanAfterFailure(const std::string& portName);
    void scheduleRetry();
    void retryIfDue();
    void reportPortStatus();
    UInt32 selectPort(UInt32 size, const void* value);
    UInt32 writeToPort(UInt32 size, const void* value);
    void onReceived(UInt32 channelId, const unsigned char* data, std::size_t n);
    bool isOpen() const;

    std::mutex lock;
    Processor::IDataProcessor* processor = nullptr;
    UInt32 decoderKind = DecoderNone;
    std::atomic<double> lastReceived { 0 };
    // Set on the channel I/O thread, which must not wait for the device lock: the service step
    // holds it while it closes the channel, and closing waits for the channel's handlers.
    std::atomic<bool> channelFailed { false };
    std::unique_ptr<PortConfig> config;
    UInt32 pending = None;
    DeviceOutputMessage dataMessage;
    DeviceOutputMessage textMessage;
    DeviceOutputMessage echoMessage;
    PortStatusMessage statusMessage;
};

} // namespace console
