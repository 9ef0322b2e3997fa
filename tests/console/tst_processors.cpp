// Framing of the unit's answers by the two response processors.
#include "console/processorregistry.h"
#include "console/varenk57qmrprocessor.h"
#include "console/varenk68tlcprocessor.h"
#include "tdi/statuscodes.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace Processor;
namespace status = tdi::status;

namespace {

// Collects each decoded item as tagged text, so that a case can compare one vector. The tests that
// feed a processor directly read `items` right after feeding, so they expect `process()` to have
// called back before it returns. There is no lock here because those tests run on one thread.
struct Output
{
    std::vector<std::string> items; // "E:<echo>", "S:<status>" or "D:<line>"
};

// Status items are read as a C string up to their zero, and the reported length is added after a
// `#`. This checks that the length counts the terminator. Echo and data items use the length
// alone.
AbstractDataProcessor::Callback recordInto(Output& output)
{
    // The lambda holds `output` by reference, so the `Output` must outlive the processor that is
    // given this callback.
    return [&output](IDataProcessor*, console::EProcessorDecodedType kind, const char* data,
               std::size_t length) {
        if (kind == console::Status)
            output.items.push_back("S:" + std::string(data) + "#" + std::to_string(length));
        else if (kind == console::Echo)
            output.items.push_back("E:" + std::string(data, length));
        else
            output.items.push_back("D:" + std::string(data, length));
    };
}

// Any kind other than `DecoderK57QMR` gets the K68TLC processor, so an unknown kind is never
// tested through this helper.
std::unique_ptr<AbstractDataProcessor> make(console::DecoderKind kind, Output& output)
{
    if (kind == console::DecoderK57QMR)
        return std::make_unique<VarenK57QMRProcessor>(recordInto(output));
    return std::make_unique<VarenK68TLCProcessor>(recordInto(output));
}

// Passes the whole string as one block, with 0 as the last argument.
void feed(AbstractDataProcessor& processor, const std::string& block)
{
    processor.process(reinterpret_cast<const unsigned char*>(block.data()), block.size(), 0);
}

// `name` becomes the suffix of the test's name through the lambda at the end of the instantiation.
// Google Test allows only letters, digits and underscores there, and each name must be unique.
struct FramingCase
{
    const char* name;
    console::DecoderKind kind;
    std::vector<std::string> blocks;
    std::vector<std::string> expected;
};

class Framing : public ::testing::TestWithParam<FramingCase>
{
};

// All blocks go to the same processor in turn, so an answer may be split across blocks. An empty
// `expected` means the answer is still incomplete and nothing has been reported yet.
TEST_P(Framing, ReportsStatusAndReplyLine)
{
    Output output;
    auto processor = make(GetParam().kind, output);
    for (const auto& block : GetParam().blocks)
        feed(*processor, block);
    EXPECT_EQ(output.items, GetParam().expected);
}

// The counts include the terminating zero. "COMMAND SUCCESSFUL" has 7 + 1 + 10 = 18 characters,
// plus the zero gives 19. "COMMAND FAILED" has 7 + 1 + 6 = 14, plus the zero gives 15.
const std::string success = "COMMAND SUCCESSFUL#19";
const std::string failure = "COMMAND FAILED#15";

// Across these cases, only the line right before the status text is reported as the echo. An
// answer that starts with its status has no echo. For DecoderK68TLC, the prompt that ends an
// answer depends on its status: "diag_mf00>" ends a success and "ModelK68_BNK>" ends a failure.
// The K57 prompt ends neither.
INSTANTIATE_TEST_SUITE_P(Answers, Framing,
    ::testing::Values(FramingCase { "whole_answer", console::DecoderK57QMR,
                          { "v 42 00 0002\r\nCOMMAND SUCCESSFUL\r\n01 02 \r\nModelK57>" },
                          { "E:v 42 00 0002", "S:" + success, "D:01 02 " } },
        FramingCase { "prompt_in_later_block", console::DecoderK57QMR,
            { "v 42 00 0001\r\nCOMMAND SUC", "CESSFUL\r\nAB \r\n", "Model", "K57>" },
            { "E:v 42 00 0001", "S:" + success, "D:AB " } },
        FramingCase { "status_without_prompt_waits", console::DecoderK57QMR,
            { "w 43 01 00 06\r\nCOMMAND SUCCESSFUL\r\n\r\n" }, {} },
        FramingCase { "failure", console::DecoderK57QMR, { "x\r\nCOMMAND FAILED\r\n\r\nModelK57>" },
            { "E:x", "S:" + failure, "D:" } },
        // The prompt ends an answer; it is never its reply line.
        FramingCase { "prompt_right_after_status_line_is_an_empty_reply", console::DecoderK57QMR,
            { "COMMAND SUCCESSFUL\r\nModelK57>" }, { "S:" + success, "D:" } },
        FramingCase { "prompt_on_the_status_line_is_an_empty_reply", console::DecoderK57QMR,
            { "COMMAND FAILED ModelK57>" }, { "S:" + failure, "D:" } },
        // A prompt before the status belongs to something earlier: the answer waits for its
        // own prompt, so its reply line is not lost.
        FramingCase { "prompt_before_status_waits_for_the_reply", console::DecoderK57QMR,
            { "ModelK57> COMMAND SUCCESSFUL", "\r\n2F \r\nModelK57>" },
            { "S:" + success, "D:2F " } },
        // The status line of an earlier answer is not an echoed command.
        FramingCase { "both_status_texts_success_wins", console::DecoderK57QMR,
            { "COMMAND FAILED\r\nCOMMAND SUCCESSFUL\r\n07 \r\nModelK57>" },
            { "S:" + success, "D:07 " } },
        FramingCase { "k68_success", console::DecoderK68TLC,
            { "i\r\nCOMMAND SUCCESSFUL\r\n0A \r\ndiag_mf00>" },
            { "E:i", "S:" + success, "D:0A " } },
        FramingCase { "k68_success_text_with_failure_prompt_is_incomplete", console::DecoderK68TLC,
            { "i\r\nCOMMAND SUCCESSFUL\r\n0A \r\nModelK68_BNK>" }, {} },
        FramingCase { "k68_failure", console::DecoderK68TLC,
            { "q\r\nCOMMAND FAILED\r\n\r\nModelK68_BNK>" }, { "E:q", "S:" + failure, "D:" } },
        FramingCase { "k57_prompt_does_not_end_k68_answer", console::DecoderK68TLC,
            { "COMMAND SUCCESSFUL\r\n\r\nModelK57>" }, {} },
        FramingCase { "two_answers_in_turn", console::DecoderK57QMR,
            { "a\r\nCOMMAND SUCCESSFUL\r\n01 \r\nModelK57>",
                "b\r\nCOMMAND FAILED\r\n\r\nModelK57>" },
            { "E:a", "S:" + success, "D:01 ", "E:b", "S:" + failure, "D:" } },
        FramingCase { "echo_after_earlier_noise", console::DecoderK57QMR,
            { "\r\nModelK57>junk\r\nv 43 00 0001\r\nCOMMAND SUCCESSFUL\r\n3C \r\nModelK57>" },
            { "E:v 43 00 0001", "S:" + success, "D:3C " } }),
    [](const auto& info) { return std::string(info.param.name); });

// Parameter 0 is a two-byte value that starts at 228 and can be written. Parameter 1 is a
// four-byte kind that can only be read. It reads 1 for this processor.
TEST(ProcessorParameters, IdZeroStartsAt228AndIdOneIsTheKind)
{
    Output output;
    VarenK68TLCProcessor processor(recordInto(output));
    tdi::UInt16 value = 0;
    EXPECT_EQ(processor.getParameter(0, sizeof value, &value), status::ProcessorOk);
    EXPECT_EQ(value, 228);
    // The 99 is overwritten only if `getParameter` really writes the value.
    tdi::UInt32 kind = 99;
    EXPECT_EQ(processor.getParameter(1, sizeof kind, &kind), status::ProcessorOk);
    EXPECT_EQ(kind, 1u);

    const tdi::UInt16 stored = 17;
    EXPECT_EQ(processor.setParameter(0, sizeof stored, &stored), status::ProcessorOk);
    EXPECT_EQ(processor.getParameter(0, sizeof value, &value), status::ProcessorOk);
    EXPECT_EQ(value, 17);
    // Sizes must match exactly. Four bytes to parameter 0 and two bytes from parameter 1 are both
    // refused.
    EXPECT_EQ(processor.setParameter(0, 4, &kind), status::ProcessorBadSize);
    EXPECT_EQ(processor.getParameter(1, 2, &value), status::ProcessorBadSize);
    EXPECT_EQ(
        processor.setParameter(1, sizeof stored, &stored), status::ProcessorReadOnlyParameter);
}

// The noise totals 40 × 4096 = 163840 bytes with no prompt in it. Holding exactly `BufferBound`
// bytes afterwards shows that the buffer stops growing at that bound. Once an answer completes,
// nothing remains buffered. The noise line before the status is not reported as an echo.
TEST(ProcessorBuffer, ABabblingUnitIsBoundedToTheNewestBytes)
{
    Output output;
    VarenK57QMRProcessor processor(recordInto(output));
    const std::string noise(4096, 'x');
    for (int i = 0; i < 40; ++i)
        feed(processor, noise);
    EXPECT_EQ(processor.buffered(), AbstractDataProcessor::BufferBound);
    // An answer arriving after the noise is still recognised.
    feed(processor, "\r\nCOMMAND SUCCESSFUL\r\n05 \r\nModelK57>");
    EXPECT_EQ(output.items, (std::vector<std::string> { "S:" + success, "D:05 " }));
    EXPECT_EQ(processor.buffered(), 0u);
}

// An unknown kind is refused, and the handle stays null. The callback takes a lock because it runs
// on the registry's thread, not the test's.
TEST(ProcessorRegistry, CreatesKnownKindsAndRunsWorkOnItsThreadInOrder)
{
    auto& registry = ProcessorRegistry::instance();
    ProcessorHandle handle = nullptr;
    EXPECT_EQ(registry.createProcessor(7, nullptr, &handle), status::ProcessorUnknownKind);
    EXPECT_EQ(handle, nullptr);

    std::mutex lock;
    std::condition_variable done;
    std::vector<std::string> lines;
    auto callback = [&](IDataProcessor*, console::EProcessorDecodedType kind, const char* data,
                        std::size_t length) {
        std::lock_guard<std::mutex> guard(lock);
        if (kind == console::Data)
            lines.emplace_back(data, length);
        done.notify_all();
    };
    ASSERT_EQ(
        registry.createProcessor(console::DecoderK57QMR, callback, &handle), status::ProcessorOk);
    // The three blocks make two answers. The first answer's prompt arrives alone in the second
    // block, so the first reply can be reported only after that block.
    const std::string blocks[]
        = { "COMMAND SUCCESSFUL\r\n1 \r\n", "ModelK57>", "COMMAND SUCCESSFUL\r\n2 \r\nModelK57>" };
    for (const auto& block : blocks)
        registry.processBlock(
            handle, reinterpret_cast<const unsigned char*>(block.data()), block.size(), 0);
    {
        std::unique_lock<std::mutex> guard(lock);
        // The wait is bounded, so a stuck processor thread fails the test instead of hanging it.
        ASSERT_TRUE(
            done.wait_for(guard, std::chrono::seconds(10), [&] { return lines.size() == 2; }));
    }
    EXPECT_EQ(lines, (std::vector<std::string> { "1 ", "2 " }));
    EXPECT_EQ(registry.tickProcessor(handle), status::ProcessorOk);
    EXPECT_EQ(registry.destroyProcessor(handle), status::ProcessorOk);
    // After `destroyProcessor` the handle is unknown. A second destroy, a block and a
    // configuration call on it are all refused.
    EXPECT_EQ(registry.destroyProcessor(handle), status::ProcessorUnknownHandle);
    EXPECT_EQ(registry.processBlock(handle, nullptr, 0, 0), status::ProcessorUnknownHandle);
    EXPECT_EQ(registry.configureProcessor(handle, 0, nullptr), status::ProcessorUnknownHandle);
}

} // namespace
