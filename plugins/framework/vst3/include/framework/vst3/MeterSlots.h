#pragma once
// The newest value of each device meter, handed from the memory server's receive thread to
// the host's audio thread without a lock or an allocation: one atomic slot per meter, made
// before the meter observer is registered and freed after it is removed. A meter counts as
// reported from its first value on.

#include <atomic>
#include <cstdint>
#include <memory>

namespace qb::framework::vst3 {

class MeterSlots {
public:
    // [main-thread] count slots (negative = 0), none reported; only while no other thread
    // uses the slots.
    void reset(int32_t count);
    int32_t count() const { return count_; }
    // [receive-thread, no-alloc] Ignored for a bad index.
    void store(int32_t index, double value);
    // [audio-thread, no-alloc] False (value untouched) while meter index was never reported.
    bool load(int32_t index, double& value) const;

private:
    struct Slot {
        std::atomic<double> value { 0.0 };
        std::atomic<bool> reported { false };
    };
    std::unique_ptr<Slot[]> slots_;
    int32_t count_ = 0;
};

} // namespace qb::framework::vst3
