/*
 * Keeps the latest value of each meter in atomics, so one thread can store while another loads;
 * reset replaces the array and must not overlap either.
 */
#include "framework/vst3/MeterSlots.h"

namespace qb::framework::vst3 {

void MeterSlots::reset(int32_t count)
{
    count_ = count > 0 ? count : 0;
    slots_ = count_ > 0 ? std::make_unique<Slot[]>(size_t(count_)) : nullptr;
}

void MeterSlots::store(int32_t index, double value)
{
    if (index < 0 || index >= count_)
        return;
    slots_[size_t(index)].value.store(value, std::memory_order_relaxed);
    // Release pairs with the acquire in load: seeing the flag means seeing a value.
    slots_[size_t(index)].reported.store(true, std::memory_order_release);
}

bool MeterSlots::load(int32_t index, double& value) const
{
    if (index < 0 || index >= count_ || !slots_[size_t(index)].reported.load(std::memory_order_acquire))
        return false;
    value = slots_[size_t(index)].value.load(std::memory_order_relaxed);
    return true;
}

} // namespace qb::framework::vst3
