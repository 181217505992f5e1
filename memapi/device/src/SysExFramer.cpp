#include "memapi/device/SysExFramer.h"

#include "memapi/device/SysExMessages.h"

namespace qb::mem {

void SysExFramer::feed(const uint8_t* bytes, size_t length, const Sink& sink)
{
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        if (b == sysex::kStart) {
            // The end of the unfinished message was lost: joining it to this one would mix
            // the fields of two messages.
            fragment_.clear();
            fragment_.push_back(b);
            inMessage_ = true;
            continue;
        }
        if (!inMessage_)
            continue;
        if (fragment_.size() >= kMaxMessage) {
            fragment_.clear();
            fragment_.shrink_to_fit();
            inMessage_ = false;
            continue;
        }
        fragment_.push_back(b);
        if (b == sysex::kEnd) {
            std::vector<uint8_t> message;
            message.swap(fragment_);
            inMessage_ = false;
            sink(std::move(message));
        }
    }
}

} // namespace qb::mem
