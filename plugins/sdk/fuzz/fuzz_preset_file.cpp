// Preset files from disk or dropped by the user: the chunk list, the layout check of the
// component chunk and the loaded chunks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "StateComponent.h"
#include "sdk/vst/PresetFile.h"
#include "sdk/vst/PresetLoader.h"

using namespace Kolvarden;
using namespace Kolvarden::Vst;

namespace {

// Presents the fuzzer's bytes as a read-only, seekable stream in memory and runs the preset reader
// over it. The entry point lists the chunks, checks the layout against a component and then loads
// the preset, all on the same stream, and traps when a result breaks a rule.
class InputStream : public IBStream {
public:
    InputStream(const uint8_t* data, size_t size)
        : data_(data)
        , size_(int64(size))
    {
    }
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // The stream lives on the fuzz function's stack, so references are not counted.
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult read(void* buffer, int32 n, int32* done) override
    {
        // With 4 bytes left, a read of 10 copies 4 and returns kResultFalse; a negative count
        // copies nothing.
        int64 k = std::clamp<int64>(std::min<int64>(n, size_ - pos_), 0, n < 0 ? 0 : n);
        if (k > 0)
            std::memcpy(buffer, data_ + pos_, size_t(k));
        pos_ += k;
        if (done)
            *done = int32(k);
        return k == n ? kResultOk : kResultFalse;
    }
    tresult write(void*, int32, int32*) override { return kNotImplemented; }
    tresult seek(int64 p, int32 mode, int64* result) override
    {
        int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? pos_ : size_;
        // Comparing p with the room on either side avoids overflow in base + p. At 30 of 100
        // bytes, p may run from -30 to 70.
        if (p < -base || p > size_ - base)
            return kResultFalse;
        pos_ = base + p;
        if (result)
            *result = pos_;
        return kResultOk;
    }
    tresult tell(int64* p) override
    {
        *p = pos_;
        return kResultOk;
    }

private:
    const uint8_t* data_;
    int64 size_;
    int64 pos_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputStream stream(data, size);
    {
        PresetFile file(&stream);
        if (file.readChunkList()) {
            for (int32 i = 0; i < file.entryCount(); ++i) {
                const PresetFile::Entry& e = file.entryAt(i);
                if (e.offset < 0 || e.size < 0 || e.offset + e.size > int64(size))
                    __builtin_trap();
            }
        }
    }
    qb::test::StateComponent component;
    component.state = { '0', '0', '0', '0', 1, 2, 3, 4 };
    int64 at = -1;
    // The check may only look: it must not set the component's state, and must leave the stream at
    // 0 for the load.
    if (presetFitsComponent(&stream, &component) && component.setCalls != 0)
        __builtin_trap();
    if (stream.tell(&at) != kResultOk || at != 0)
        __builtin_trap();
    PresetFile::loadPreset(&stream, FUID(), &component);
    return 0;
}
