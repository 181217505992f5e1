// The output without started threads: joined block writes, refused writes, the blocking
// write's bounded waits (on a fake clock, also while the driver's write of a block waits for
// the device) and the final flush; with started threads, the blocking write's bound while the
// driver's own write waits for the device.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "FakeClock.h"
#include "memapi/device/OutThread.h"
#include "memapi/device/testsupport/FakeUsbDriver.h"
#include "testsupport/Wait.h"

namespace qb::mem {
namespace {

using test::FakeClock;
using test::FakeCompletion;
using test::FakeUsbPort;
using Bytes = std::vector<uint8_t>;

class OutputTest : public testing::Test {
protected:
    void SetUp() override { port = FakeUsbPort::create(); }
    void TearDown() override
    {
        clock.onSleep = nullptr;
        out.reset();
        EXPECT_EQ(port->liveReferences(), 1u);
        port->Release();
    }
    void makeOutput(IUsbBulkPort* p)
    {
        out = std::make_unique<OutThread>(p, WorkerOptions { &clock, false, {} });
    }
    Bytes queue(size_t size, uint8_t seed)
    {
        Bytes b(size);
        for (size_t i = 0; i < size; ++i)
            b[i] = static_cast<uint8_t>(seed + i * 7);
        EXPECT_TRUE(out->queueMessage(b.data(), b.size()));
        return b;
    }

    FakeClock clock;
    FakeUsbPort* port = nullptr;
    std::unique_ptr<OutThread> out;
};

TEST_F(OutputTest, SeventyThousandBytesLeaveAs65536Then4464)
{
    port->setCompletion(FakeCompletion::Manual);
    makeOutput(port);
    Bytes all;
    for (uint8_t i = 0; i < 7; ++i) {
        const Bytes b = queue(10000, i);
        all.insert(all.end(), b.begin(), b.end());
    }
    out->run();
    const auto writes = port->writes();
    ASSERT_EQ(writes.size(), 2u) << "back to back, without waiting for the first completion";
    EXPECT_EQ(writes[0].bytes.size(), 65536u);
    EXPECT_EQ(writes[1].bytes.size(), 4464u);
    EXPECT_EQ(writes[0].mode, kUsbWriteAsync);
    EXPECT_EQ(port->writtenBytes(), all);
    EXPECT_EQ(out->pendingBytes(), 0u);
    EXPECT_TRUE(out->busy());
    EXPECT_EQ(port->completeWrites(), 2u);
}

TEST_F(OutputTest, NothingIsWrittenWhileHeldOrWithoutPort)
{
    makeOutput(nullptr);
    queue(19, 1);
    out->run();
    out->setPort(port);
    out->setHold(true);
    out->run();
    EXPECT_EQ(port->writeCount(), 0u);
    out->setHold(false);
    out->run();
    EXPECT_EQ(port->writeCount(), 1u);
}

struct ResultCase {
    const char* name;
    HRESULT result;
    bool accepted;
};
void PrintTo(const ResultCase& c, std::ostream* os)
{
    *os << c.name;
}

const ResultCase kResults[] = {
    { "Ok", S_OK, true },
    { "FalseIsSuccess", S_FALSE, true },
    { "PendingIsAccepted", E_PENDING, true },
    { "FailDropsAllPending", E_FAIL, false },
    { "OutOfMemoryDropsAllPending", E_OUTOFMEMORY, false },
};

class PortResultTest : public OutputTest, public testing::WithParamInterface<ResultCase> { };

TEST_P(PortResultTest, RefusedBlockEmptiesTheListAndIsNotRetried)
{
    port->setCompletion(FakeCompletion::Manual);
    makeOutput(port);
    queue(40000, 1);
    queue(40000, 2); // two blocks' worth
    port->pushResult(GetParam().result);
    out->run();
    EXPECT_EQ(out->pendingBytes(), 0u);
    EXPECT_EQ(port->writeCount(), GetParam().accepted ? 2u : 1u);
    EXPECT_EQ(port->outstandingWrites(), GetParam().accepted ? 2u : 0u);

    const Bytes later = queue(19, 3);
    out->run();
    EXPECT_EQ(port->writes().back().bytes, later);
    port->completeWrites();
}

INSTANTIATE_TEST_SUITE_P(Output, PortResultTest, testing::ValuesIn(kResults),
    [](const testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

struct BlockingCase {
    const char* name;
    bool blockOutstanding;
    int64_t completesAtMs; // -1: never
    bool heldOutput; // bytes wait in the list
    int64_t takenAtMs; // the output thread takes the held list then; -1: never
    HRESULT syncResult;
    uint64_t elapsedMs;
    bool synced; // the message went out as a synchronous write
    bool result;
};
void PrintTo(const BlockingCase& c, std::ostream* os)
{
    *os << c.name;
}

const BlockingCase kBlocking[] = {
    { "IdlePortWritesAtOnce", false, -1, false, -1, S_OK, 0, true, true },
    { "WaitsForTheOutstandingBlock", true, 200, false, -1, S_OK, 200, true, true },
    { "ABlockNeverTakenFailsWithoutWriting", true, -1, false, -1, S_OK, 240, false, false },
    { "AHeldListGetsTheSameBoundedWait", false, -1, true, -1, S_OK, 240, true, true },
    { "ListAfterALateCompletionGetsWhatIsLeft", true, 150, true, -1, S_OK, 240, true, true },
    { "ListTakenDuringTheWaitIsWaitedForToo", false, 100, true, 40, S_OK, 100, true, true },
    { "PortRefusal", false, -1, false, -1, E_FAIL, 0, true, false },
    { "PendingIsNoSuccessForASyncWrite", false, -1, false, -1, E_PENDING, 0, true, false },
};

class BlockingWriteTest : public OutputTest, public testing::WithParamInterface<BlockingCase> { };

TEST_P(BlockingWriteTest, WaitsBoundedThenWrites)
{
    const BlockingCase& c = GetParam();
    port->setCompletion(FakeCompletion::Never);
    port->setDefaultResults(S_OK, c.syncResult);
    makeOutput(port);
    if (c.blockOutstanding) {
        queue(19, 1);
        out->run();
        ASSERT_TRUE(out->busy());
    }
    if (c.heldOutput) {
        out->setHold(true);
        queue(19, 2);
    }
    bool taken = false;
    clock.onSleep = [&](uint64_t now) {
        if (c.takenAtMs >= 0 && !taken && now >= static_cast<uint64_t>(c.takenAtMs)) {
            taken = true;
            out->setHold(false);
            out->run();
        }
        if (c.completesAtMs >= 0 && now >= static_cast<uint64_t>(c.completesAtMs))
            out->onWriteCompleted();
    };
    const Bytes message { 0xF0, 0x7D, 0x10, 0x01, 0xF7 };
    EXPECT_EQ(out->writeBlocking(message.data(), message.size()), c.result);
    EXPECT_EQ(clock.nowMs(), c.elapsedMs);
    const auto writes = port->writes();
    if (c.synced) {
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back().mode, kUsbWriteSync);
        EXPECT_EQ(writes.back().bytes, message);
    } else {
        for (const auto& w : writes)
            EXPECT_NE(w.mode, kUsbWriteSync);
    }
    EXPECT_EQ(out->pendingBytes(), c.heldOutput && c.takenAtMs < 0 ? 19u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Output, BlockingWriteTest, testing::ValuesIn(kBlocking),
    [](const testing::TestParamInfo<BlockingCase>& info) { return std::string(info.param.name); });

// The driver's write of a block waits while the device takes nothing: a blocking write
// meanwhile (the GUI thread stopping the meters) must answer within its bound, not when the
// device reads again.
TEST_F(OutputTest, BlockingWriteIsNotHeldByABlockTheDeviceDoesNotTake)
{
    makeOutput(port);
    port->stallWrites(true);
    queue(19, 1);
    std::thread output([&] { out->run(); });
    ASSERT_TRUE(port->waitForStalledWrite(std::chrono::seconds(30)));

    const Bytes message { 0xF0, 0x7D, 0x10, 0x01, 0xF7 };
    auto answer
        = std::async(std::launch::async, [&] { return out->writeBlocking(message.data(), message.size()); });
    const bool answered = answer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    port->stallWrites(false);
    output.join();
    ASSERT_TRUE(answered) << "the blocking write waited for the stalled block";
    EXPECT_FALSE(answer.get());
    EXPECT_EQ(clock.nowMs(), OutThread::kBlockingWaitMs);
    for (const auto& w : port->writes())
        EXPECT_NE(w.mode, kUsbWriteSync);
}

// The driver's queued write timed out and the device still takes nothing: a blocking write
// answers within its bound instead of waiting in the driver's own synchronous write, and
// leaves the output lock free meanwhile.
TEST_F(OutputTest, BlockingWriteToAPortThatStoppedReadingAnswersWithinItsBound)
{
    out = std::make_unique<OutThread>(port, WorkerOptions { &clock, true, {} });
    port->pushResult(E_FAIL); // the queued write that timed out
    queue(19, 1);
    ASSERT_TRUE(port->waitForWrites(1, std::chrono::seconds(30)));
    ASSERT_TRUE(test::waitUntil([&] { return !out->busy(); }, 30000)) << "the refusal was handled";
    port->stallWrites(true);
    // The caller's clock moves only once the driver holds the write: what ends the wait is
    // the bound, not the order in which the threads run.
    clock.onSleep = [&](uint64_t) { port->waitForStalledWrite(std::chrono::seconds(30)); };

    const Bytes message { 0xF0, 0x7D, 0x10, 0x05, 0xF7 };
    auto answer
        = std::async(std::launch::async, [&] { return out->writeBlocking(message.data(), message.size()); });
    const bool answered = answer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    const bool lockFree = answered && out->queueMessage(message.data(), message.size());
    port->stallWrites(false);
    ASSERT_TRUE(answered) << "the blocking write waited for the driver";
    EXPECT_FALSE(answer.get());
    EXPECT_EQ(clock.nowMs(), OutThread::kBlockingWaitMs);
    EXPECT_TRUE(lockFree);
    clock.onSleep = nullptr;
    // Once the device reads again, the write that was in the driver and the list go out.
    ASSERT_TRUE(port->waitForWrites(3, std::chrono::seconds(30)));
    const auto writes = port->writes();
    EXPECT_EQ(writes[1].mode, kUsbWriteSync);
    EXPECT_EQ(writes[1].bytes, message);
    EXPECT_EQ(writes[2].mode, kUsbWriteAsync);
}

TEST_F(OutputTest, BlockingWriteWithoutPortFailsAtOnce)
{
    makeOutput(nullptr);
    queue(19, 1);
    const Bytes message { 0xF0, 0xF7 };
    EXPECT_FALSE(out->writeBlocking(message.data(), message.size()));
    EXPECT_EQ(clock.nowMs(), 0u);
}

TEST_F(OutputTest, CompletionObserverFreesTheBlockAndAnswersOnlyWriteDone)
{
    port->setCompletion(FakeCompletion::Manual);
    makeOutput(port);
    IUsbBulkPortObserver* observer = port->writeObserver();
    ASSERT_NE(observer, nullptr);
    void* iface = reinterpret_cast<void*>(1);
    EXPECT_EQ(observer->QueryInterface(IID_IUnknown, &iface), E_FAIL);
    EXPECT_EQ(iface, nullptr);
    EXPECT_EQ(observer->notify(0, kUsbEventReceived, 0, nullptr), E_FAIL);
    queue(19, 1);
    out->run();
    EXPECT_EQ(port->completeWrites(), 1u); // freed by the observer: ASan sees any leak
}

TEST_F(OutputTest, FinalReleaseWritesPendingOutputToAnOpenPort)
{
    port->setCompletion(FakeCompletion::Never);
    makeOutput(port);
    queue(19, 1);
    out->run(); // outstanding for ever
    out->setHold(true); // a batch left open
    const Bytes last = queue(19, 2);
    out.reset();
    ASSERT_EQ(port->writeCount(), 2u);
    EXPECT_EQ(port->writes()[1].bytes, last);
    EXPECT_EQ(clock.nowMs(), uint64_t { OutThread::kFlushSteps } * OutThread::kWaitStepMs) << "bounded wait";
    EXPECT_EQ(port->writeObserver(), nullptr);
}

TEST_F(OutputTest, FinalReleaseWithoutPortDiscards)
{
    makeOutput(nullptr);
    queue(19, 1);
    out.reset();
    EXPECT_EQ(clock.nowMs(), 0u);
}

} // namespace
} // namespace qb::mem
