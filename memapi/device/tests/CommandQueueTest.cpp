// The command queue without started threads: the test plays the command and output
// threads by calling their run operations, and a fake clock makes every wait instant.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "FakeClock.h"
#include "memapi/device/CmdSendThread.h"
#include "memapi/device/MidiSysExEncoder.h"
#include "memapi/device/OutThread.h"
#include "memapi/device/SysExMessages.h"
#include "memapi/device/testsupport/FakeUsbDriver.h"

namespace qb::mem {
namespace {

using test::FakeClock;
using test::FakeUsbPort;
using Bytes = std::vector<uint8_t>;

// One command in the tables below. The fields after type become the parameter block of parameter
// and effect commands; apply() ignores them for other types.
struct Op {
    uint32_t type;
    uint16_t address;
    uint16_t channel;
    int32_t value;
    uint16_t flags;
};

constexpr Op W(uint16_t address, uint16_t channel, int32_t value, uint16_t flags = 0)
{
    return { kCmdParamChange, address, channel, value, flags };
}
constexpr Op kBlob { kCmdSceneBlob, 0, 0, 0, 0 };
constexpr Op kVersion { kCmdVersionRequest, 0, 0, 0, 0 };
constexpr Op kInsertAmp { kCmdEffectInsert, 0, 1, 1, 0 };
constexpr Op kRemoveAmp { kCmdEffectRemove, 0, 1, 1, 0 };
constexpr uint16_t kPair = 0; // channel pairing
constexpr uint16_t kAmpType = 88; // the amp's model, reset when the amp is inserted or removed
constexpr uint16_t kRevType = 50; // reverb type

// Expected bytes come from the same builder the command thread's messages are compared with, so
// these tests check merging, order and write mode rather than the encoding itself.
Bytes paramMessage(uint16_t address, uint16_t channel, int32_t value, uint16_t flags = 0)
{
    ParamCommandData p { address, channel, value, flags };
    Bytes out;
    sysex::buildCommandMessage(kCmdParamChange, &p, 0, out);
    return out;
}

class QueueTest : public testing::Test {
protected:
    void SetUp() override
    {
        port = FakeUsbPort::create();
        cmd = std::make_unique<CmdSendThread>(port, WorkerOptions { &clock, false, {} });
    }
    void TearDown() override
    {
        // A handler may capture locals of the test body by reference, and those are gone by now.
        // Destroying cmd can sleep on the clock, which would call it, so it is cleared first.
        clock.onSleep = nullptr;
        cmd.reset();
        // The one reference left is the fixture's own, so the command and output threads have
        // given back theirs.
        EXPECT_EQ(port->liveReferences(), 1u);
        port->Release();
    }

    // Chooses the payload by command type: a parameter block, the fixed seven bytes for a blob, or
    // nothing. With batch set, the command announces that more will follow and the output is held.
    bool apply(const Op& op, bool batch = false)
    {
        static const uint8_t blob[7] = { 1, 2, 3, 4, 5, 6, 7 };
        if (op.type == kCmdParamChange || op.type == kCmdEffectInsert || op.type == kCmdEffectRemove) {
            ParamCommandData p { op.address, op.channel, op.value, op.flags };
            return cmd->enqueue(op.type, &p, 0, batch);
        }
        if (commandIsBlob(op.type))
            return cmd->enqueue(op.type, blob, sizeof blob, batch);
        return cmd->enqueue(op.type, nullptr, 0, batch);
    }
    // One pass of the command thread, then of the output thread.
    void pump()
    {
        cmd->run();
        // Runs second so that what the command pass has just encoded can leave in the same pump.
        cmd->output().run();
    }

    FakeClock clock;
    FakeUsbPort* port = nullptr;
    std::unique_ptr<CmdSendThread> cmd;
};

struct MergeCase {
    const char* name;
    std::vector<Op> writes;
    std::vector<Op> queued; // what stays queued, oldest first
};
// GoogleTest finds this overload by argument lookup and prints the case name in failure messages.
void PrintTo(const MergeCase& c, std::ostream* os)
{
    *os << c.name;
}

// A write replaces the value and flags of an older queued write to the same address and channel,
// unless a barrier lies between them. The merged entry keeps the older one's place: writing 1 and
// later 3 to address 5 on channel 1, with a reverb type write for channel 0 in between, leaves the
// 3 ahead of the reverb type. Channel 0xFFFF means all channels, so it merges only with itself and
// is a barrier to single-channel writes of that address, as they are to it.
const MergeCase kMerges[] = {
    { "SameParameterKeepsOneWithNewestValueAndFlags", { W(5, 0, 10), W(5, 0, 20, 4) }, { W(5, 0, 20, 4) } },
    { "PairingWriteInBetweenIsABarrier", { W(5, 0, 1), W(kPair, 0, 1), W(5, 0, 2) },
        { W(5, 0, 1), W(kPair, 0, 1), W(5, 0, 2) } },
    { "PairingWritesNeverMerge", { W(kPair, 0, 1), W(kPair, 0, 0) }, { W(kPair, 0, 1), W(kPair, 0, 0) } },
    { "ReverbTypeOfAnotherChannelIsNoBarrier", { W(5, 1, 1), W(kRevType, 0, 2), W(5, 1, 3) },
        { W(5, 1, 3), W(kRevType, 0, 2) } },
    { "ReverbTypeOfTheSameChannelIsABarrier", { W(5, 0, 1), W(kRevType, 0, 2), W(5, 0, 3) },
        { W(5, 0, 1), W(kRevType, 0, 2), W(5, 0, 3) } },
    { "ReverbTypeWritesNeverMerge", { W(kRevType, 0, 1), W(kRevType, 0, 2) },
        { W(kRevType, 0, 1), W(kRevType, 0, 2) } },
    // Removing and inserting the amp resets its type on the device, on whichever channel.
    { "EffectInsertAndRemoveAreBarriers", { W(kAmpType, 0, 2), kRemoveAmp, kInsertAmp, W(kAmpType, 0, 2) },
        { W(kAmpType, 0, 2), kRemoveAmp, kInsertAmp, W(kAmpType, 0, 2) } },
    { "PendingBlobIsABarrier", { W(5, 0, 1), kBlob, W(5, 0, 2) }, { W(5, 0, 1), kBlob, W(5, 0, 2) } },
    { "OtherChannelsAndCommandsArePassedOver", { W(5, 0, 1), W(5, 1, 7), kVersion, W(6, 0, 8), W(5, 0, 2) },
        { W(5, 0, 2), W(5, 1, 7), kVersion, W(6, 0, 8) } },
    { "AllChannelsWriteIsABarrierForOneChannel", { W(5, 0, 1), W(5, 0xFFFF, 2), W(5, 0, 3) },
        { W(5, 0, 1), W(5, 0xFFFF, 2), W(5, 0, 3) } },
    { "OneChannelWriteIsABarrierForAllChannels", { W(5, 0xFFFF, 1), W(5, 0, 2), W(5, 0xFFFF, 3) },
        { W(5, 0xFFFF, 1), W(5, 0, 2), W(5, 0xFFFF, 3) } },
    { "AllChannelsWritesMergeWithEachOther", { W(5, 0xFFFF, 1), W(6, 0, 2), W(5, 0xFFFF, 3) },
        { W(5, 0xFFFF, 3), W(6, 0, 2) } },
};

class MergeTest : public QueueTest, public testing::WithParamInterface<MergeCase> { };

TEST_P(MergeTest, QueueHoldsWhatMustReachTheDevice)
{
    for (const Op& op : GetParam().writes)
        ASSERT_TRUE(apply(op));
    // No pass has run yet, so the snapshot shows the effect of enqueue alone.
    const std::vector<DeviceCommand> queued = cmd->snapshot();
    const std::vector<Op>& expected = GetParam().queued;
    ASSERT_EQ(queued.size(), expected.size());
    for (size_t i = 0; i < queued.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queued[i].type, expected[i].type);
        // Other commands carry no parameters that matter to merging here, so their type and
        // position are enough.
        if (expected[i].type == kCmdParamChange) {
            EXPECT_EQ(queued[i].params.address, expected[i].address);
            EXPECT_EQ(queued[i].params.channel, expected[i].channel);
            EXPECT_EQ(queued[i].params.value, expected[i].value);
            EXPECT_EQ(queued[i].params.flags, expected[i].flags);
        }
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Queue, MergeTest, testing::ValuesIn(kMerges),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST_F(QueueTest, MergedWritesReachTheDeviceAsOneMessage)
{
    apply(W(5, 0, 10));
    apply(W(5, 0, 20, 4));
    pump();
    const auto writes = port->writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].mode, kUsbWriteAsync);
    EXPECT_EQ(writes[0].bytes, paramMessage(5, 0, 20, 4));
}

TEST_F(QueueTest, BatchOfThreeLeavesAsOne57ByteWrite)
{
    // A batched write holds the output: its message is encoded but stays in the buffer until a
    // write without the batch flag ends the batch.
    ASSERT_TRUE(apply(W(5, 0, 1), true));
    ASSERT_TRUE(apply(W(6, 1, 2), true));
    EXPECT_TRUE(cmd->output().held());
    pump(); // encoded, but held
    EXPECT_EQ(port->writeCount(), 0u);

    size_t writesWhileDraining = 0;
    // Plays both threads whenever the closing write sleeps to wait for the queue. The sum keeps
    // track of a write made in any of these passes, so zero proves that the hold lasted until
    // everything was encoded.
    clock.onSleep = [&](uint64_t) {
        pump();
        writesWhileDraining += port->writeCount();
    };
    ASSERT_TRUE(apply(W(7, 2, 3)));
    EXPECT_EQ(writesWhileDraining, 0u);
    EXPECT_FALSE(cmd->output().held());

    // The hold is lifted by now, so one output pass sends the three messages of 19 bytes as a
    // single block of 57.
    cmd->output().run();
    const auto writes = port->writes();
    ASSERT_EQ(writes.size(), 1u);
    Bytes expected = paramMessage(5, 0, 1);
    for (const Bytes& m : { paramMessage(6, 1, 2), paramMessage(7, 2, 3) })
        expected.insert(expected.end(), m.begin(), m.end());
    EXPECT_EQ(writes[0].bytes.size(), 57u);
    EXPECT_EQ(writes[0].bytes, expected);
}

TEST_F(QueueTest, BlobLeavesAsBulkDumpAndThePassPauses)
{
    apply(kBlob);
    // The output pass is left out, so the encoded dump is still pending when its size is checked.
    // The clock starts at zero, so its reading is exactly the pause.
    cmd->run();
    EXPECT_EQ(clock.nowMs(), CmdSendThread::kBlobPauseMs);
    EXPECT_EQ(cmd->output().pendingBytes(), 24u); // 7 bytes dumped
}

TEST_F(QueueTest, ImmediateSendWaitsForTheQueueThenWritesBlocking)
{
    apply(W(5, 0, 1));
    // The immediate send sleeps until earlier commands are out. Each sleep plays both threads and
    // then the driver's completion callback, without which the output would stay busy with its
    // asynchronous write.
    clock.onSleep = [&](uint64_t) {
        pump();
        cmd->output().onWriteCompleted();
    };
    ASSERT_TRUE(cmd->sendImmediate(kCmdStatusCommand, nullptr, 1));
    const auto writes = port->writes();
    // The queued write comes first and the blocking one second, so an immediate command does not
    // overtake earlier ones.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].mode, kUsbWriteAsync);
    EXPECT_EQ(writes[0].bytes, paramMessage(5, 0, 1));
    EXPECT_EQ(writes[1].mode, kUsbWriteSync);
    Bytes status;
    sysex::buildCommandMessage(kCmdStatusCommand, nullptr, 1, status);
    EXPECT_EQ(writes[1].bytes, status);
}

TEST_F(QueueTest, ImmediateSendOfAQueueOnlyCommandStillGoesAsynchronously)
{
    ASSERT_TRUE(cmd->sendImmediate(kCmdVersionRequest, nullptr, 0));
    EXPECT_EQ(port->writeCount(), 0u);
    // The command pass is not run, so the request must already be in the output's buffer when
    // sendImmediate returns.
    cmd->output().run();
    ASSERT_EQ(port->writeCount(), 1u);
    EXPECT_EQ(port->writes()[0].mode, kUsbWriteAsync);
}

// Covers a missing parameter block, a length without data, a negative length and a type past the
// last command. The unchanged clock shows that the immediate send is refused before it waits for
// anything.
TEST_F(QueueTest, RefusesCommandsItCouldNotSend)
{
    const uint8_t bytes[4] = {};
    EXPECT_FALSE(cmd->enqueue(kCmdParamChange, nullptr, 0, false));
    EXPECT_FALSE(cmd->enqueue(kCmdEffectInsert, nullptr, 0, false));
    EXPECT_FALSE(cmd->enqueue(kCmdText, nullptr, 5, false));
    EXPECT_FALSE(cmd->enqueue(kCmdSceneBlob, bytes, -1, false));
    EXPECT_FALSE(cmd->enqueue(kCmdCount, nullptr, 0, false));
    EXPECT_FALSE(cmd->sendImmediate(kCmdParamChange, nullptr, 0));
    EXPECT_EQ(cmd->queueLength(), 0u);
    EXPECT_EQ(clock.nowMs(), 0u);
}

TEST_F(QueueTest, FailedBuilderConsumesTheCommand)
{
    // The value 0x80 is 128, one more than a MIDI data byte can carry. enqueue accepts it and the
    // builder rejects it later; the command must then be dropped, or the valid write behind it
    // would be stuck.
    ParamCommandData tooLarge { 0, 1, 0x80, 0 };
    ASSERT_TRUE(cmd->enqueue(kCmdEffectInsert, &tooLarge, 0, false));
    apply(W(5, 0, 1));
    pump();
    EXPECT_EQ(cmd->queueLength(), 0u);
    EXPECT_EQ(port->writtenBytes(), paramMessage(5, 0, 1));
}

TEST_F(QueueTest, FinalReleaseEncodesAndWritesEverythingStillQueued)
{
    apply(W(5, 0, 1));
    apply(kBlob);
    apply(W(6, 0, 2));
    // Destruction has to do the work of both threads, since no pass has run: it encodes the three
    // commands in order and flushes them to the port.
    cmd.reset();

    Bytes expected = paramMessage(5, 0, 1);
    const uint8_t blob[7] = { 1, 2, 3, 4, 5, 6, 7 };
    Bytes dump;
    sysex::buildBulkDump(blob, 7, sysex::kDumpScene, dump);
    expected.insert(expected.end(), dump.begin(), dump.end());
    const Bytes last = paramMessage(6, 0, 2);
    expected.insert(expected.end(), last.begin(), last.end());
    EXPECT_EQ(port->writtenBytes(), expected);
    // The test signals no write completion, so the output waits through all its steps before
    // giving up. A pause after the blob would add to this total.
    EXPECT_EQ(clock.nowMs(), uint64_t { OutThread::kFlushSteps } * OutThread::kWaitStepMs)
        << "only the output's bounded wait, no pause after the blob";
    // An observer left registered would point into the destroyed output.
    EXPECT_EQ(port->writeObserver(), nullptr);
}

TEST(QueueWithoutDevice, WritesCollectUntilAPortIsSet)
{
    FakeClock clock;
    FakeUsbPort* port = FakeUsbPort::create();
    {
        // Lives in an inner block so that the port's references can be counted after its
        // destruction.
        CmdSendThread cmd(nullptr, WorkerOptions { &clock, false, {} });
        ParamCommandData p { 5, 0, 1, 0 };
        ASSERT_TRUE(cmd.enqueue(kCmdParamChange, &p, 0, false));
        cmd.run();
        cmd.output().run();
        // Without a port the message is still encoded, and its 19 bytes wait in the output until
        // setPort supplies one.
        EXPECT_EQ(cmd.output().pendingBytes(), 19u);
        EXPECT_FALSE(cmd.sendImmediate(kCmdMeterStop, nullptr, 0)) << "blocking write without a port";
        EXPECT_EQ(clock.nowMs(), 0u) << "fails at once";

        cmd.output().setPort(port);
        EXPECT_NE(port->writeObserver(), nullptr);
        cmd.output().run();
        EXPECT_EQ(port->writtenBytes(), paramMessage(5, 0, 1));

        // The write just made has had no completion, so its block counts as outstanding. Dropping
        // the port must clear that state, because the old port's completion can no longer arrive.
        EXPECT_TRUE(cmd.output().busy());
        cmd.output().setPort(nullptr); // closing the device
        EXPECT_EQ(port->writeObserver(), nullptr);
        EXPECT_FALSE(cmd.output().busy()) << "a block outstanding on the old port is forgotten";
    }
    EXPECT_EQ(port->liveReferences(), 1u);
    port->Release();
}

} // namespace
} // namespace qb::mem
