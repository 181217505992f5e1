// Proves that the audio-path operations of the buffers allocate nothing once built. The
// global operator new of this binary counts while a scope is armed.
#include <gtest/gtest.h>

#include "framework/FrameworkGlobals.h"
#include "framework/OOldEffect.h"
#include "framework/OOldMidiEvent.h"
#include "framework/OOldPluginCore.h"
#include "framework/OParameterStorageBase.h"
#include "framework/OVuBuffer.h"
#include "framework/ParamChangeList.h"
#include "testsupport/CountingNew.h"

using qb::test::AllocationScope;

namespace {

// Checks the counter itself, because the zero counts expected below would also pass if operator
// new were not being counted. The delete must not raise the count.
TEST(RingAllocation, CountingOperatorNewSeesAllocations)
{
    AllocationScope scope;
    auto* probe = new int(1);
    delete probe;
    EXPECT_EQ(scope.count(), 1);
}

TEST(RingAllocation, MeterBufferBlocksAllocateNothing)
{
    OVuBuffer vu(4, 0.0f);
    // Armed after the buffer is built, so its own storage is not counted; the pushes, the
    // refusals, the block steps and the resets are.
    AllocationScope scope;
    for (int block = 0; block < 1000; ++block) {
        vu.setOffsetBase(block % 3);
        for (int i = 0; i < 300; ++i) // more than the ring holds: refusals must not allocate
            vu.pushValue(i % 4, float(i), i % 64);
        vu.endBlock(64);
        vu.consumeDue();
        (void)vu.getValue(block % 4);
    }
    vu.resetAll(0.0f);
    vu.resetValue(1, 0.5f);
    EXPECT_EQ(scope.count(), 0);
}

TEST(RingAllocation, MidiBufferBlocksAllocateNothing)
{
    OOldMidiEvent midi;
    // One slot for each of the 128 MIDI note numbers, on the stack so that reading the held notes
    // needs no heap.
    uint8_t notes[128];
    AllocationScope scope;
    for (int block = 0; block < 200; ++block) {
        for (int i = 0; i < 300; ++i) {
            // Note on, note off, controller and pitch bend take turns, so the queries below have
            // different kinds of message to look through. The modulo keeps the data bytes within
            // 0..127.
            static const int kStatus[] = { 0x90, 0x80, 0xB0, 0xE0 };
            midi.addMessage(kStatus[i % 4], (i * 7) % 128, i % 128, i % 64);
        }
        midi.beginBlock();
        (void)midi.getHeldCountAt(10);
        (void)midi.getHeldNotes(20, notes);
        (void)midi.notesChanged(30);
        (void)midi.getControllerAt(5, 40);
        (void)midi.getPitchBendAtEnd();
        midi.endBlock();
    }
    EXPECT_EQ(scope.count(), 0);
}

TEST(RingAllocation, ParamChangeListWithinItsReserveAllocatesNothing)
{
    ParamChangeList list;
    ASSERT_EQ(list.reserve(64), 0);
    AllocationScope scope;
    for (int block = 0; block < 100; ++block) {
        // Clearing must keep the reserved room: a list that released it would allocate again on
        // the next 64 entries, which fill the reserve exactly.
        list.clear();
        for (int i = 0; i < 64; ++i)
            list.addEntry(i, i % 5, 0.5f);
        int32_t offset = 0, index = 0;
        float value = 0;
        list.getEntry(63, &offset, &index, &value);
    }
    EXPECT_EQ(scope.count(), 0);
}

} // namespace

namespace {

// A core that touches everything a real one does per block: meters, MIDI state and the
// record's parameter points.
class BusyCore : public OOldPluginCore {
public:
    using OOldPluginCore::OOldPluginCore;
    // Halves two channels and uses both buffers at the middle of the block. The effect must have
    // its meter and MIDI buffers before this runs, as the core calls straight through both
    // pointers.
    void processReplacing(float** inputs, float** outputs, int32_t frames) override
    {
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < frames; ++i)
                outputs[c][i] = inputs[c][i] * 0.5f;
        getVuBuffer()->pushValue(0, outputs[0][0], frames / 2);
        held += getMidiBuffer()->getHeldCountAt(frames / 2);
    }
    int32_t held = 0;
};

TEST(RingAllocation, EffectBlocksAllocateNothingAfterSetUp)
{
    ASSERT_TRUE(FrameworkGlobals::acquireOk());
    static const char* const kModes[] = { "A", "B", nullptr };
    const ParameterDescriptor params[] = {
        { kParameterContinuous, 0.0f, 1.0f, 0.01f, "Level", "", standardFormatterSet(1), nullptr, 0, 0 },
        { kParameterList, 0, 0, 0, "Mode", "", standardFormatterSet(7), kModes, 0, 0 },
    };
    const float values[] = { 0.5f, 1.0f };
    const ProgramDescriptor program = { "Init", values };
    auto* effect = new OOldEffect(nullptr);
    // The storage and the core are handed over here and the test keeps no pointer to them;
    // teardown goes through releaseAll and then delete.
    effect->attachStorage(new OParameterStorageBase, params, &program, 1, 2);
    effect->createVuBuffer(2);
    effect->createMidiBuffer();
    effect->attachCore(new BusyCore(effect));

    std::vector<float> in[2], out[2];
    float* inPtr[2];
    float* outPtr[2];
    for (int c = 0; c < 2; ++c) {
        in[c].assign(512, 0.25f);
        out[c].assign(512, 0.0f);
        inPtr[c] = in[c].data();
        outPtr[c] = out[c].data();
    }
    ParamChangeList points;
    ASSERT_EQ(points.reserve(64), 0);
    OProcessRecord record;
    record.mode = 2; // offline: the points are applied through the effect
    record.inputs = inPtr;
    record.outputs = outPtr;
    record.inputChannels = record.outputChannels = 2;
    record.frames = 512;
    record.parameterChanges = &points;

    // Setting up is finished, and the sample vectors and the change list have their memory, so a
    // count above 0 comes from the blocks.
    AllocationScope scope;
    for (int block = 0; block < 100; ++block) {
        points.clear();
        for (int i = 0; i < 64; ++i)
            points.addEntry(i * 8, i % 2, float(i) / 64.0f);
        effect->midiEvent(0x90, 60 + block % 12, 100, 3);
        // Every third block sets the two low flag bits, so blocks with and without silence flags
        // are both covered.
        record.silenceFlags = block % 3 == 0 ? 3 : 0;
        effect->process(record);
        effect->processEnd(record);
        (void)effect->getVuBuffer()->getValue(0);
    }
    EXPECT_EQ(scope.count(), 0);

    effect->releaseAll();
    delete effect;
}

} // namespace
