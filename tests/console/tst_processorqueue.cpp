// Blocks queued for the processor thread: the registry must keep its own copy of each block,
// since the buffer it came from (a device's receive buffer) may be rewritten or freed, along with
// its device, before the processor thread gets to it.
#include "console/processorregistry.h"
#include "tdi/statuscodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace Processor;
namespace status = tdi::status;

namespace {

// Records what the processor decodes. The first item it decodes holds the processor thread
// until the test lets it go, so that later blocks stay queued meanwhile.
class HeldOutput
{
public:
    AbstractDataProcessor::Callback callback()
    {
        return [this](IDataProcessor*, console::EProcessorDecodedType kind, const char* data,
                   std::size_t length) {
            // A status text arrives with its terminating zero counted.
            const std::string text
                = kind == console::Status ? std::string(data) : std::string(data, length);
            std::unique_lock<std::mutex> guard(lock);
            items.push_back((kind == console::Data ? "D:" : "T:") + text);
            changed.notify_all();
            changed.wait(guard, [this] { return released; });
        };
    }

    bool waitForItems(std::size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(
            guard, std::chrono::seconds(20), [&] { return items.size() >= count; });
    }

    void release()
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }

    std::vector<std::string> decoded()
    {
        std::lock_guard<std::mutex> guard(lock);
        return items;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> items;
    bool released = false;
};

UInt32 queue(ProcessorHandle processor, const std::string& block)
{
    return ProcessorRegistry::instance().processBlock(
        processor, reinterpret_cast<const unsigned char*>(block.data()), block.size(), 0);
}

} // namespace

TEST(ProcessorQueue, QueuedBlocksOutliveTheBufferTheyCameFrom)
{
    HeldOutput output;
    ProcessorHandle processor = nullptr;
    ASSERT_EQ(ProcessorRegistry::instance().createProcessor(
                  console::DecoderK57QMR, output.callback(), &processor),
        status::ProcessorOk);

    const std::string first = "v 42 00 0001\r\nCOMMAND SUCCESSFUL\r\n01 \r\nModelK57>";
    ASSERT_EQ(queue(processor, first), status::ProcessorOk);
    ASSERT_TRUE(output.waitForItems(1)) << "the processor thread never decoded the first block";

    // While the processor thread is held, a second block arrives in a buffer that is then
    // overwritten and freed, as when its device goes.
    auto buffer = std::make_unique<std::string>(
        "v 42 00 0002\r\nCOMMAND SUCCESSFUL\r\n02 03 \r\nModelK57>");
    ASSERT_EQ(queue(processor, *buffer), status::ProcessorOk);
    std::fill(buffer->begin(), buffer->end(), '?');
    buffer.reset();
    output.release();

    ASSERT_TRUE(output.waitForItems(6)) << ::testing::PrintToString(output.decoded());
    EXPECT_EQ(output.decoded(),
        (std::vector<std::string> { "T:v 42 00 0001", "T:COMMAND SUCCESSFUL", "D:01 ",
            "T:v 42 00 0002", "T:COMMAND SUCCESSFUL", "D:02 03 " }));
    ProcessorRegistry::instance().destroyProcessor(processor);
}
