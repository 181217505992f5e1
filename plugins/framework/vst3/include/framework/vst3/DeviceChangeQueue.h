#pragma once
// Device memory changes on their way from the memory server's threads to the host's main
// thread. A change reported on a server thread is copied here (its text too, which the server
// owns only for the call) and handled when the controller's timer takes it, so controller,
// editor and host code never run on a server thread and a server thread never waits for the
// main thread. One entry per (address, unit): a newer value replaces a pending one in place,
// so the queue never holds more entries than the observer has registrations, and the main
// thread sees each parameter's latest value.

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qb::framework::vst3 {

// The record of the editor notification kDeviceMemoryChangeKind: one device parameter now
// holds value. text (16-bit, may be null) lives as long as the notification call.
struct DeviceMemoryChange {
    uint16_t address;
    uint16_t unit;
    int32_t value;
    const char16_t* text;
};
inline constexpr int32_t kDeviceMemoryChangeKind = 20000;

class DeviceChangeQueue {
public:
    // Texts longer than this are cut.
    static constexpr int32_t kTextUnits = 256;

    struct Entry {
        uint16_t address = 0;
        uint16_t unit = 0;
        int32_t value = 0;
        bool hasText = false;
        std::array<char16_t, kTextUnits + 1> text {};
        // The record that points at this entry's text.
        DeviceMemoryChange record() const
        {
            return { address, unit, value, hasText ? text.data() : nullptr };
        }
    };

    DeviceChangeQueue();

    // [any-thread] Keeps the change; a pending one of the same address and unit takes the
    // new value and text and keeps its place.
    void push(uint16_t address, uint16_t unit, int32_t value, const char16_t* text);
    // [any-thread] Forgets the pending change of address and unit, if any: a newer value
    // reached the main thread another way.
    void drop(uint16_t address, uint16_t unit);
    // [main-thread] Moves every pending change into out (cleared first), oldest first.
    void takeAll(std::vector<Entry>& out);
    // [any-thread]
    bool empty() const;
    int32_t size() const;

private:
    mutable std::mutex mutex_;
    std::vector<Entry> pending_;
};

} // namespace qb::framework::vst3
