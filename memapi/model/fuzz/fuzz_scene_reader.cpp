// Feeds arbitrary bytes to the blob reader as each section it knows, on an image at a normal
// and at a high sample rate, and checks what every load must guarantee.
#include "support/SceneBlobSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace qb::mem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const std::uint8_t rate : { 1, 5 }) {
        ParamMemoryImage image;
        std::int32_t code = rate;
        image.model().writeValue(WriteClamp, WriteModePrivate, 0, code, *paramDescriptor(SysFsCode), 0);
        for (const std::string_view name : { kSectionCurrentScene, kSectionMorphingTable, kSectionAll }) {
            const std::string broken = qb::test::sceneLoadViolation(image, data, size, name);
            if (!broken.empty()) {
                std::fprintf(
                    stderr, "%.*s: %s\n", static_cast<int>(name.size()), name.data(), broken.c_str());
                std::abort();
            }
        }
    }
    return 0;
}
