#include "framework/vst3/DeviceChangeQueue.h"

#include <algorithm>

namespace qb::framework::vst3 {

namespace {

// Room for the registrations of a whole effect, so a push on a server thread does not
// allocate in the usual case.
constexpr size_t kReserved = 64;

} // namespace

DeviceChangeQueue::DeviceChangeQueue()
{
    pending_.reserve(kReserved);
}

void DeviceChangeQueue::push(uint16_t address, uint16_t unit, int32_t value, const char16_t* text)
{
    std::lock_guard guard(mutex_);
    auto it = std::find_if(pending_.begin(), pending_.end(),
        [&](const Entry& e) { return e.address == address && e.unit == unit; });
    Entry& e = it != pending_.end() ? *it : pending_.emplace_back();
    e.address = address;
    e.unit = unit;
    e.value = value;
    e.hasText = text != nullptr;
    int32_t n = 0;
    for (; text != nullptr && n < kTextUnits && text[n] != 0; ++n)
        e.text[size_t(n)] = text[n];
    e.text[size_t(n)] = 0;
}

void DeviceChangeQueue::drop(uint16_t address, uint16_t unit)
{
    std::lock_guard guard(mutex_);
    std::erase_if(pending_, [&](const Entry& e) { return e.address == address && e.unit == unit; });
}

void DeviceChangeQueue::takeAll(std::vector<Entry>& out)
{
    out.clear();
    std::lock_guard guard(mutex_);
    // Swapping keeps both vectors' room: the next pushes reuse out's old storage.
    out.swap(pending_);
    if (pending_.capacity() < kReserved)
        pending_.reserve(kReserved);
}

bool DeviceChangeQueue::empty() const
{
    std::lock_guard guard(mutex_);
    return pending_.empty();
}

int32_t DeviceChangeQueue::size() const
{
    std::lock_guard guard(mutex_);
    return int32_t(pending_.size());
}

} // namespace qb::framework::vst3
