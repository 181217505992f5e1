// Feeds arbitrary bytes, cut into deliveries, through the receive thread's framing and the
// parser into a memory stand-in over a real image. The first byte chooses the delivery size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "com/testsupport/StubUnknown.h"
#include "memapi/device/MidiReceiveThread.h"
#include "memapi/device/testsupport/ImageMemory.h"

namespace {

class CheckingSinks final : public qb::test::StubUnknown<IMeterObserver, IStatusObserver> {
public:
    HRESULT onMeterValues(const int32_t* values, uint32_t count) override
    {
        for (uint32_t i = 0; i < count; ++i)
            if (values[i] < 0 || values[i] > 0x1FFFFF)
                std::abort();
        return S_OK;
    }
    HRESULT onStatusChanged(uint32_t type, const void* data, int32_t value) override
    {
        if (type == kMemStatusVersions) {
            if (!data || value != 3 * sizeof(void*))
                std::abort();
            // Every text is readable up to its terminator, at most 8 characters long.
            for (int i = 0; i < 3; ++i) {
                const char16_t* text = static_cast<const char16_t* const*>(data)[i];
                for (int n = 0; text && text[n]; ++n)
                    if (n >= 8)
                        std::abort();
            }
        } else if (type != kMemStatusWord || data || value < 0 || value > 0x1FFFFF) {
            std::abort();
        }
        return S_OK;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // One image for the process, set back to the defaults for every input.
    static qb::test::ImageMemory memory;
    memory.reset();
    CheckingSinks sinks;
    qb::mem::WorkerOptions options;
    options.startThreads = false;
    qb::mem::MidiReceiveThread receiver(&memory, &sinks, &sinks, options);
    const size_t step = 1 + data[0] % 64;
    for (size_t pos = 1; pos < size; pos += step) {
        receiver.queueData(data + pos, std::min(step, size - pos));
        receiver.run();
    }
    return 0;
}
