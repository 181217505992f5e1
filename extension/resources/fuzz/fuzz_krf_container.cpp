// The skin container's reader against arbitrary bytes: the directory and every entry it lists.
#include <cstddef>
#include <cstdint>

#include "extension/resources/KrfContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace krf = qb::extension::krf;
    if (auto records = krf::readDirectory(data, size))
        for (const krf::DirectoryRecord& r : *records)
            (void)krf::readEntry(data, size, r);
    return 0;
}
