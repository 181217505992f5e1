#include "memapi/device/SysExFramer.h"

#include "memapi/device/SysExMessages.h"

namespace memapi {

void SysExFramer::feed(const uint8_t* bytes, size_t length, const Sink& sink)
{
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        if (b == sysex::kStart) {
            // The end of the unfinished message was lost: joining it to this one would mix
            // the fields of two messages.
            m_fragment.clear();
            m_fragment.push_back(b);
            m_inMessage = true;
            continue;
        }
        if (!m_inMessage)
            continue;
        if (m_fragment.size() >= kMaxMessage) {
            m_fragment.clear();
            m_fragment.shrink_to_fit();
            m_inMessage = false;
            continue;
        }
        m_fragment.push_back(b);
        if (b == sysex::kEnd) {
            std::vector<uint8_t> message;
            message.swap(m_fragment);
            m_inMessage = false;
            sink(std::move(message));
        }
    }
}

} // namespace memapi
