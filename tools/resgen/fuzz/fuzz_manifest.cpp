// The manifest parser on arbitrary text: it must answer a manifest or an error, never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    const auto m = qb::resgen::parseManifest({ reinterpret_cast<const char*>(data), size }, error);
    if (!m && error.empty())
        __builtin_trap();
    return 0;
}
