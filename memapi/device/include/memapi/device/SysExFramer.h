// Cuts the byte stream of the device into system-exclusive messages. A message cut between
// two deliveries is kept as a fragment and completed by the next delivery.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qb::mem {

class SysExFramer {
public:
    // A fragment that grows past this without its 0xF7 is dropped (the longest message of
    // the device, a bulk dump, stays far below it).
    static constexpr size_t kMaxMessage = 64 * 1024;

    // Called with each complete message, 0xF0 to 0xF7 included.
    using Sink = std::function<void(std::vector<uint8_t>&& message)>;

    // Walks one delivery. Bytes outside a 0xF0...0xF7 pair are dropped; a 0xF0 starts a new
    // message and drops an unfinished one. Not thread-safe: one caller at a time.
    void feed(const uint8_t* bytes, size_t length, const Sink& sink);

    // Bytes of the unfinished message kept for the next delivery.
    size_t fragmentSize() const { return fragment_.size(); }

private:
    std::vector<uint8_t> fragment_;
    bool inMessage_ = false;
};

} // namespace qb::mem
