// The channel strip's state data as a host hands it back: the reader over any bytes, the
// effect's check of them, then the effect loading them. Whatever the bytes, the reader stays
// inside them, the name stays terminated, the check takes only what the reader reads whole,
// and the effect's values stay normalized.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "chstrip/ChStripFile.h"
#include "chstrip/OChannel_StripEffect.h"
#include "chstrip/OChannel_StripFactory.h"
#include "framework/OMemoryStream.h"

namespace {

using namespace qb::chstrip;

OChannel_StripEffect& effect()
{
    // One instance for the whole run; its storage scans a folder that does not exist.
    static OChannel_StripFactory factory(false, "/nonexistent/PZBX");
    static OChannel_StripEffect* instance = [] {
        auto* e = static_cast<OChannel_StripEffect*>(factory.createEffect(nullptr));
        factory.createParameterStorage(e, 2);
        e->attachCore(factory.createPluginCore(e));
        return e;
    }();
    return *instance;
}

} // namespace

// The module's factory, as a module defines it.
OWqzFactory* newPluginFactory()
{
    return new OChannel_StripFactory(false);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16) {
        return 0;
    }
    std::vector<uint8_t> bytes(data, data + size);
    {
        OMemoryStream stream(bytes.data(), 0, int32_t(bytes.size()));
        ChStripValues values {};
        MorphName name {};
        MorphTable morph {};
        ChStripFileError error {};
        const bool ok = readChStripFile(probeByteOrder(), stream, error, values, name, morph);
        if (name.back() != '\0' || ok == (error.failed != 0) || stream.tell() > int32_t(bytes.size())) {
            std::abort();
        }
        OMemoryStream checked(bytes.data(), 0, int32_t(bytes.size()));
        if (effect().checkExtraState(&checked) && !(ok && stream.tell() == int32_t(bytes.size()))) {
            std::abort();
        }
    }
    OMemoryStream stream(bytes.data(), 0, int32_t(bytes.size()));
    effect().loadChStripData(&stream);
    for (int32_t i = 0; i < kParamCount; ++i) {
        const float v = effect().getNormalized(i);
        if (!(v >= 0.0f && v <= 1.0f)) {
            std::abort();
        }
    }
    return 0;
}
