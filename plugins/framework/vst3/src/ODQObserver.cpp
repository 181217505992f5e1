#include "framework/vst3/ODQObserver.h"

#include <limits>

HRESULT ODQMemObserver::onValueChanged(
    uint16_t address, uint16_t channel, int32_t value, const char16_t* text)
{
    if (ODQMemHandler* handler = getHandler())
        handler->onMemoryChanged(address, channel, value, text);
    return S_OK;
}

HRESULT ODQMeterObserver::onMeterValues(const int32_t* values, uint32_t count)
{
    if (ODQMeterHandler* handler = getHandler()) {
        // A message never holds more than a few dozen values; a count beyond int32 is cut.
        const uint32_t limit = uint32_t(std::numeric_limits<int32_t>::max());
        handler->onMeters(reinterpret_cast<const uint32_t*>(values), int32_t(count < limit ? count : limit));
    }
    return S_OK;
}
