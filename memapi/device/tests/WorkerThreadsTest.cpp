// The worker threads running for real: start and stop order, wake-ups, stopping during a
// pass, and client threads writing through the whole path to the fake driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FakeClock.h"
#include "RefusedThreadStarts.h"
#include "memapi/device/CmdSendThread.h"
#include "memapi/device/IntervalThread.h"
#include "memapi/device/MidiReceiveThread.h"
#include "memapi/device/OutThread.h"
#include "memapi/device/WorkerThreadRegistry.h"
#include "memapi/device/testsupport/FakeUsbDriver.h"
#include "testsupport/Wait.h"

namespace qb::mem {
namespace {

using namespace std::chrono_literals;
using test::FakeClock;
using test::FakeCompletion;
using test::FakeUsbPort;
using test::waitUntil;

// Shared by the test thread and the worker, hence atomic. It is declared before the thread that
// refers to it, so it is destroyed after that thread has stopped.
struct Counters {
    std::atomic<int> runs { 0 };
    std::atomic<bool> block { false };
};

class CountingThread final : public IntervalThread {
public:
    CountingThread(int32_t interval, Counters& counters)
        : IntervalThread(interval, "Test", "the test's thread")
        , counters_(counters)
    {
        // Started in the body, after counters_ is bound, because the new thread may enter run() at
        // once.
        start();
    }
    // stop() has to be called here and not left to the base destructor: by then this part of the
    // object is gone, while a pass could still be using run() and counters_.
    ~CountingThread() override { stop(); }
    void run() override
    {
        ++counters_.runs;
        // While block is set the pass stays inside run(), which lets a test hold the thread busy
        // for as long as it needs.
        while (counters_.block)
            std::this_thread::sleep_for(1ms);
    }

private:
    Counters& counters_;
};

TEST(IntervalThread, WithoutIntervalRunsOnceThenOnlyWhenWoken)
{
    Counters c;
    CountingThread t(-1, c);
    ASSERT_TRUE(waitUntil([&] { return c.runs >= 1; }));
    EXPECT_EQ(c.runs, 1);
    // Each wake gives exactly one pass: a thread that also ran on a timer would run ahead.
    for (int pass = 2; pass <= 5; ++pass) {
        t.wake();
        ASSERT_TRUE(waitUntil([&] { return c.runs >= pass; }));
        // The wait above ends at pass or more, so this exact check is what catches a surplus pass.
        // After the first wake, for example, runs must be 2 and not 3.
        EXPECT_EQ(c.runs, pass);
    }
}

TEST(IntervalThread, RunsAgainAfterEachInterval)
{
    Counters c;
    CountingThread t(5, c);
    // No wake() is called, so the passes after the first can only come from the interval.
    EXPECT_TRUE(waitUntil([&] { return c.runs >= 3; }));
}

TEST(IntervalThread, StopWaitsForTheRunningPassAndRunsNoMore)
{
    // The registry counts for the whole process, so the checks compare with the value at the start
    // and not with zero.
    const size_t before = WorkerThreadRegistry::count();
    Counters c;
    auto* t = new CountingThread(-1, c);
    ASSERT_TRUE(waitUntil([&] { return c.runs == 1; }));
    EXPECT_EQ(WorkerThreadRegistry::count(), before + 1);
    // Set before the wake, so that the pass it starts finds the flag. Set afterwards, the pass
    // could already be over and stop would have nothing to wait for.
    c.block = true;
    t->wake();
    ASSERT_TRUE(waitUntil([&] { return c.runs == 2; })); // now inside the pass

    std::atomic<bool> stopped { false };
    std::thread stopper([&] {
        delete t;
        stopped = true;
    });
    // Reading t while the other thread deletes it is valid only because the blocked pass holds the
    // destructor in stop(). After block is cleared, t must not be touched.
    ASSERT_TRUE(waitUntil([&] { return t->stopping(); })); // stop has begun
    EXPECT_FALSE(stopped) << "stop returned while run() was busy";
    c.block = false;
    stopper.join();
    EXPECT_EQ(c.runs, 2);
    EXPECT_EQ(WorkerThreadRegistry::count(), before);
}

TEST(CommandThreadStopping, ImmediateSendGivesUpInsteadOfWaitingForever)
{
    // Without a running command thread the queue never drains; only stopping ends the wait.
    FakeClock clock;
    std::atomic<bool> waiting { false };
    // The hook runs on the sleeping thread, here the client inside sendImmediate(). The fake sleep
    // returns at once, so the hook yields to keep the wait from taking the whole processor.
    clock.onSleep = [&](uint64_t) {
        waiting = true;
        std::this_thread::yield();
    };
    auto cmd = std::make_unique<CmdSendThread>(nullptr, WorkerOptions { &clock, false, {} });
    ParamCommandData queued { 5, 0, 1, 0 };
    // This entry stays in the queue and gives the immediate send something to wait behind.
    ASSERT_TRUE(cmd->enqueue(kCmdParamChange, &queued, 0, false));
    std::atomic<int> result { -1 };
    // The client needs its own pointer, since cmd.reset() changes the unique_ptr while the client
    // is still using the object.
    CmdSendThread* raw = cmd.get();
    std::thread client([&] { result = raw->sendImmediate(kCmdMeterStop, nullptr, 0) ? 1 : 0; });
    ASSERT_TRUE(waitUntil([&] { return waiting.load(); }));
    cmd.reset();
    client.join();
    // The initial -1 would mean that the call never returned; 0 means that it returned false.
    EXPECT_EQ(result, 0);
}

// The output's bounded waits, stretched so that a loaded machine's scheduling cannot end
// them: these tests show order, not the bound (OutputTest shows that on a fake clock).
class PatientClock final : public DeviceClock {
public:
    void sleepMs(uint32_t ms) override
    {
        // Only a sleep of exactly kWaitStepMs is stretched, by 25; others keep their real length.
        const uint32_t real = ms == OutThread::kWaitStepMs ? ms * 25 : ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(real));
    }
};

// Gives each test a fake port, real-time options and a log of thread events. The options point at
// clock and their callback uses lock and events, so a test must destroy its workers before the
// fixture goes.
class RecordingPort : public testing::Test {
protected:
    void SetUp() override
    {
        options.clock = &clock;
        port = FakeUsbPort::create();
        port->setCompletion(FakeCompletion::DriverThread);
        options.onThreadState = [this](const char* prefix, bool running) {
            // Workers can report from their own threads while the test reads the list, so both
            // sides take the lock.
            std::lock_guard guard(lock);
            events.push_back(std::string(prefix) + (running ? " started" : " stopped"));
        };
    }
    void TearDown() override
    {
        // Only the reference from create() may be left. A test that still had a worker alive, or a
        // completion still queued on the driver thread, would fail here.
        EXPECT_EQ(port->liveReferences(), 1u);
        port->Release();
    }
    std::vector<std::string> takeEvents()
    {
        std::lock_guard guard(lock);
        return std::exchange(events, {});
    }

    PatientClock clock;
    FakeUsbPort* port = nullptr;
    WorkerOptions options;
    std::mutex lock;
    std::vector<std::string> events;
};

TEST_F(RecordingPort, ThreadsStartAndStopInOrder)
{
    const size_t before = WorkerThreadRegistry::count();
    auto cmd = std::make_unique<CmdSendThread>(port, options);
    // There is no wait before this check, so the constructor must have reported all three starts
    // by the time it returns.
    EXPECT_EQ(takeEvents(), (std::vector<std::string> { "SendOb started", "Out started", "Send started" }));
    EXPECT_EQ(WorkerThreadRegistry::count(), before + 3);

    // Its options carry no callback, so its threads add nothing to events, but they do add three
    // to the registry. That is why the last count is before + 3 although the first object is gone.
    CmdSendThread other(nullptr, WorkerOptions {});
    EXPECT_NE(cmd->name(), other.name());
    EXPECT_NE(cmd->output().name(), other.output().name());

    cmd.reset();
    EXPECT_EQ(takeEvents(), (std::vector<std::string> { "Send stopped", "Out stopped", "SendOb stopped" }));
    EXPECT_EQ(WorkerThreadRegistry::count(), before + 3) << "only the other object's threads remain";
}

// A worker whose thread the system does not give (the user's process limit): it names that
// thread and the system's reason, starts none of the threads after it, gives up a client's
// immediate write at once, and stops and joins those before it; the port is let go.
struct RefusedStartRow {
    const char* name;
    bool receive; // the receive thread, else the command path
    int allowed; // starts that go ahead before the one refused
    const char* thread;
    std::vector<std::string> running; // meanwhile
};

void PrintTo(const RefusedStartRow& row, std::ostream* out)
{
    *out << row.name;
}

class RefusedStart : public RecordingPort, public testing::WithParamInterface<RefusedStartRow> { };

TEST_P(RefusedStart, NamesTheThreadAndLeavesNothingRunning)
{
    const RefusedStartRow& row = GetParam();
    const size_t before = WorkerThreadRegistry::count();
    // Declared outside the block so that the half-started worker outlives the refusal and its
    // events can be checked before it is destroyed.
    std::unique_ptr<IntervalThread> worker;
    std::string problem;
    {
        test::RefusedThreadStarts refused(row.allowed);
        if (row.receive) {
            auto receiver = std::make_unique<MidiReceiveThread>(nullptr, nullptr, nullptr, options);
            problem = receiver->startProblem();
            worker = std::move(receiver);
        } else {
            auto cmd = std::make_unique<CmdSendThread>(port, options);
            problem = cmd->threadsProblem();
            EXPECT_FALSE(cmd->sendImmediate(kCmdMeterStop, nullptr, 0)) << "nothing would drain the queue";
            worker = std::move(cmd);
        }
        EXPECT_EQ(refused.refused(), 1) << "no start after the refused one";
    }
    // The text in brackets is the system's message for EAGAIN, the error thread creation gives at
    // the process limit.
    EXPECT_EQ(problem,
        "no thread could be started for " + std::string(row.thread) + " (Resource temporarily unavailable)");
    EXPECT_EQ(takeEvents(), row.running);
    EXPECT_EQ(WorkerThreadRegistry::count(), before + row.running.size());

    worker.reset();
    std::vector<std::string> stopped;
    // Stops are expected in reverse order of the starts: "SendOb started", "Out started" becomes
    // "Out stopped", "SendOb stopped". The name is the part before the first space.
    for (auto it = row.running.rbegin(); it != row.running.rend(); ++it)
        stopped.push_back(it->substr(0, it->find(' ')) + " stopped");
    EXPECT_EQ(takeEvents(), stopped);
    EXPECT_EQ(WorkerThreadRegistry::count(), before);
}

INSTANTIATE_TEST_SUITE_P(Threads, RefusedStart,
    testing::Values(RefusedStartRow { "Receive", true, 0, "the device link's receive thread", {} },
        RefusedStartRow { "WriteCompletion", false, 0, "the device link's write-completion thread", {} },
        RefusedStartRow { "Output", false, 1, "the device link's output thread", { "SendOb started" } },
        RefusedStartRow {
            "Command", false, 2, "the device link's command thread", { "SendOb started", "Out started" } }),
    [](const testing::TestParamInfo<RefusedStartRow>& info) { return std::string(info.param.name); });

// Parameter changes found in the written bytes, per (address, channel), in order.
std::map<std::pair<int, int>, std::vector<int32_t>> valuesWritten(const std::vector<uint8_t>& bytes)
{
    std::map<std::pair<int, int>, std::vector<int32_t>> values;
    size_t i = 0;
    // One parameter change takes 19 bytes, from 0xF0 at offset 0 to 0xF7 at offset 18. A shorter
    // rest ends the loop and fails the size check below.
    while (i + 19 <= bytes.size()) {
        // EXPECT is used because ASSERT can only be used in a function returning void.
        EXPECT_EQ(bytes[i], 0xF0);
        EXPECT_EQ(bytes[i + 18], 0xF7);
        const uint8_t* m = bytes.data() + i;
        const int address = (m[7] << 14) | (m[8] << 7) | m[9];
        const int channel = (m[10] << 14) | (m[11] << 7) | m[12];
        // Five groups of seven bits, highest first: 2 and 44 in the last two give 2 * 128 + 44 =
        // 300. The first group supplies only the top four bits, so 0F 7F 7F 7F 7F gives -1.
        // Unsigned arithmetic keeps the shift by 28 defined.
        const uint32_t v = (uint32_t { m[13] } << 28) | (uint32_t { m[14] } << 21)
            | (uint32_t { m[15] } << 14) | (uint32_t { m[16] } << 7) | m[17];
        values[{ address, channel }].push_back(static_cast<int32_t>(v));
        i += 19;
    }
    EXPECT_EQ(i, bytes.size());
    return values;
}

TEST_F(RecordingPort, FaderBurstFromSeveralClientsLosesNoWrite)
{
    constexpr int kClients = 4;
    constexpr int kMoves = 500;
    auto cmd = std::make_unique<CmdSendThread>(port, options);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&cmd, c] {
            for (int v = 0; v < kMoves; ++v) {
                // Each client has its own address, and the parity of v picks the channel. Channel
                // 0 gets 0, 2, ... 498 and channel 1 gets 1, 3, ... 499, so both lists must rise.
                ParamCommandData p { static_cast<uint16_t>(10 + c), static_cast<uint16_t>(v % 2), v, 0 };
                ASSERT_TRUE(cmd->enqueue(kCmdParamChange, &p, 0, false));
                if (v % 50 == 0)
                    std::this_thread::sleep_for(1ms);
            }
        });
    }
    for (std::thread& t : clients)
        t.join();
    cmd.reset(); // the last values must still leave

    const auto values = valuesWritten(port->writtenBytes());
    ASSERT_EQ(values.size(), size_t { kClients * 2 });
    for (const auto& [key, list] : values) {
        SCOPED_TRACE(testing::Message() << "address " << key.first << " channel " << key.second);
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << "values left out of order";
        // 500 - 2 + 0 = 498 for channel 0 and 499 for channel 1. Values in between may be missing,
        // so 250 is only an upper limit, but the last one must arrive.
        EXPECT_EQ(list.back(), kMoves - 2 + key.second);
        EXPECT_LE(list.size(), size_t { kMoves / 2 });
    }
}

TEST_F(RecordingPort, ImmediateWriteNeverOvertakesAQueuedOne)
{
    auto cmd = std::make_unique<CmdSendThread>(port, options);
    constexpr int kRounds = 50;
    for (int i = 0; i < kRounds; ++i) {
        // Both writes of a round go to the same address and channel: round 3 queues 6 and sends 7
        // at once. An overtaking write would put 7 before 6 and break the sorting.
        ParamCommandData queued { 5, 0, 2 * i, 0 };
        ASSERT_TRUE(cmd->enqueue(kCmdParamChange, &queued, 0, false));
        ParamCommandData immediate { 5, 0, 2 * i + 1, 0 };
        ASSERT_TRUE(cmd->sendImmediate(kCmdParamChange, &immediate, 0));
    }
    cmd.reset();

    // Async and sync writes in the order the port saw them.
    std::vector<uint8_t> all;
    // writes() is used because writtenBytes() returns a single mode and would drop the other kind.
    for (const auto& w : port->writes())
        all.insert(all.end(), w.bytes.begin(), w.bytes.end());
    const auto values = valuesWritten(all);
    const std::vector<int32_t>& list = values.at({ 5, 0 });
    ASSERT_EQ(list.size(), size_t { 2 * kRounds });
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
}

TEST_F(RecordingPort, BatchFromAClientLeavesInOneWrite)
{
    auto cmd = std::make_unique<CmdSendThread>(port, options);
    for (uint16_t i = 0; i < 3; ++i) {
        ParamCommandData p { static_cast<uint16_t>(20 + i), 0, i, 0 };
        // The last argument is true for the first two changes and false for the third, which
        // closes the batch: 3 * 19 = 57 bytes in one write.
        ASSERT_TRUE(cmd->enqueue(kCmdParamChange, &p, 0, i < 2));
    }
    // Waiting before the reset shows that the batch leaves in normal running and not just when the
    // thread stops.
    ASSERT_TRUE(port->waitForWrites(1, 5s));
    cmd.reset();
    const auto writes = port->writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].bytes.size(), 57u);
}

TEST_F(RecordingPort, ReopeningMovesOutputToTheNewPort)
{
    FakeUsbPort* second = FakeUsbPort::create();
    second->setCompletion(FakeCompletion::DriverThread);
    auto cmd = std::make_unique<CmdSendThread>(port, options);
    cmd->output().setPort(nullptr); // device closed
    ParamCommandData p { 7, 1, 3, 0 };
    ASSERT_TRUE(cmd->enqueue(kCmdParamChange, &p, 0, false));
    // With no port the 19 bytes of the message must stay pending. Waiting for them ensures that
    // the message reached the output before the new port is set.
    ASSERT_TRUE(waitUntil([&] { return cmd->output().pendingBytes() == 19; }));
    cmd->output().setPort(second); // opened again
    EXPECT_TRUE(second->waitForWrites(1, 5s));
    cmd.reset();
    EXPECT_EQ(port->writeCount(), 0u);
    EXPECT_EQ(second->writtenBytes().size(), 19u);
    // The fixture checks only its own port, so this one is checked and released here, after cmd
    // has dropped its reference.
    EXPECT_EQ(second->liveReferences(), 1u);
    second->Release();
}

} // namespace
} // namespace qb::mem
