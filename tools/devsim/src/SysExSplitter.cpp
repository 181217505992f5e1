/*
 * Cuts a byte stream into messages from 0xF0 to 0xF7 and keeps a partial one between calls.
 */
#include "devsim/SysExSplitter.h"

namespace qb::devsim {

void SysExSplitter::feed(
    std::span<const std::uint8_t> bytes, const std::function<void(std::span<const std::uint8_t>)>& message)
{
    for (const std::uint8_t b : bytes) {
        if (b == 0xF0) {
            pending_.assign(1, b);
            inMessage_ = true;
            overflow_ = false;
            continue;
        }
        if (!inMessage_)
            continue;
        // Once max_ bytes are held, the message is given up, yet its 0xF7 still ends it.
        if (pending_.size() < max_)
            pending_.push_back(b);
        else
            overflow_ = true;
        if (b == 0xF7) {
            if (!overflow_)
                message(pending_);
            pending_.clear();
            inMessage_ = false;
        }
    }
}

} // namespace qb::devsim
