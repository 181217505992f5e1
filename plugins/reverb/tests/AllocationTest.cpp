// The reverb core's audio path allocates nothing once its buffers fit the block: this
// binary's operator new counts while a block runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "framework/ParamChangeList.h"
#include "reverb/ReverbParameters.h"
#include "support/ReverbFixtures.h"

namespace {

std::atomic<bool> gCounting { false };
std::atomic<long> gNews { 0 };

} // namespace

namespace {

void* counted(std::size_t size)
{
    if (gCounting.load(std::memory_order_relaxed))
        gNews.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return counted(size);
}

void* operator new[](std::size_t size)
{
    return counted(size);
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

namespace qb::test {
namespace {

// Allocations made by one process call.
long allocationsOf(reverb::CSReverb& core, OProcessRecord record)
{
    gNews = 0;
    gCounting = true;
    core.process(record);
    gCounting = false;
    return gNews.load();
}

TEST(AllocationTest, ProcessAllocatesOnlyWhenTheBlockGrows)
{
    ReverbInstance instance(ReverbType::kPlate);
    instance.effect().setBlockSize(256);
    ParamChangeList changes;
    changes.reserve(8);
    changes.addEntry(0, reverb::kParamRoomSize, 0.5f);
    changes.addEntry(3, reverb::kParamMix, 0.25f);
    for (const int32_t frames : { 256, 1, 100, 256 }) {
        StereoBlock block(frames, 0.25f, -0.25f);
        OProcessRecord record = block.record(2);
        record.mode = 2; // offline: the queue's changes recalculate registers inside the call
        record.parameterChanges = &changes;
        EXPECT_EQ(allocationsOf(instance.core(), record), 0) << frames << " frames";
    }
    StereoBlock longer(1024);
    EXPECT_GT(allocationsOf(instance.core(), longer.record(2)), 0); // the buffers grow once
    EXPECT_EQ(allocationsOf(instance.core(), longer.record(2)), 0);
}

} // namespace
} // namespace qb::test
