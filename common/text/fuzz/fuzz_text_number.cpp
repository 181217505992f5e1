// Number and UTF-8 parsers on arbitrary bytes: they must never crash, and whatever they
// accept must survive a round trip.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/Number.h"
#include "text/Utf.h"

using namespace qb::text;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view s(reinterpret_cast<const char*>(data), size);
    for (Spaces spaces : { Spaces::Reject, Spaces::Trim }) {
        if (auto v = parseDecimal(s, spaces)) {
            auto again = parseDecimal(formatShortest(*v));
            if (!again || *again != *v)
                std::abort();
        }
        if (auto v = parseInteger(s, spaces)) {
            if (parseInteger(formatInt(*v)) != v)
                std::abort();
        }
    }
    const std::u16string lenient = utf8ToUtf16(s);
    if (auto strict = utf8ToUtf16Strict(s)) {
        if (*strict != lenient || utf16ToUtf8Strict(*strict) != std::string(s))
            std::abort();
    }
    (void)utf16ToUtf8(lenient);
    return 0;
}
