// Cuts the byte stream of one port into complete F0...F7 messages. A new F0 drops an unfinished
// message, bytes outside a message are dropped, and a message longer than the cap is dropped
// whole. One splitter per port; not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qb::devsim {

class SysExSplitter {
public:
    explicit SysExSplitter(std::size_t maxMessage = 65536)
        : max_(maxMessage)
    {
    }

    // Calls `message` for each message completed by `bytes`, in order; the span is valid only
    // during the call.
    void feed(std::span<const std::uint8_t> bytes,
        const std::function<void(std::span<const std::uint8_t>)>& message);

private:
    std::size_t max_;
    std::vector<std::uint8_t> pending_;
    bool inMessage_ = false;
    bool overflow_ = false;
};

} // namespace qb::devsim
