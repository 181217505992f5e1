// Proves that the audio-path operations of the buffers allocate nothing once built. The
// global operator new of this binary counts while a scope is armed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "framework/OOldMidiEvent.h"
#include "framework/OVuBuffer.h"
#include "framework/ParamChangeList.h"

namespace {

std::atomic<bool> gArmed{false};
std::atomic<long> gAllocations{0};

void* countedAlloc(std::size_t size)
{
    if (gArmed.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

class AllocationScope {
public:
    AllocationScope()
    {
        gAllocations = 0;
        gArmed = true;
    }
    ~AllocationScope() { gArmed = false; }
    long count() const { return gAllocations.load(); }
};

} // namespace

void* operator new(std::size_t size)
{
    return countedAlloc(size);
}

void* operator new[](std::size_t size)
{
    return countedAlloc(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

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
    uint8_t notes[128];
    AllocationScope scope;
    for (int block = 0; block < 200; ++block) {
        for (int i = 0; i < 300; ++i) {
            static const int kStatus[] = {0x90, 0x80, 0xB0, 0xE0};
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
