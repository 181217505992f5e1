// The hive file reader on arbitrary bytes: it must never crash, and whatever it accepts
// must be written back in a form that reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Hive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qb::registry;
    Key root;
    if (!parseHive(std::string_view(reinterpret_cast<const char*>(data), size), root).ok)
        return 0;
    const std::string once = serializeHive(root);
    Key again;
    if (!parseHive(once, again).ok || serializeHive(again) != once)
        std::abort();
    return 0;
}
