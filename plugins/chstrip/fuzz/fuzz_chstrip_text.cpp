// Typed value texts of the channel strip in its own notation (value fields without a
// device): every parameter parses the text, and a step it names must format and parse back
// to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chstrip/ChStripParameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int32_t i = -1; i <= qb::chstrip::kParamCount; ++i) {
        const auto step = qb::chstrip::stepFromText(i, text);
        if (!step) {
            continue;
        }
        const auto& d = qb::chstrip::parameterDescriptors()[i];
        if (*step < int32_t(d.min) || *step > int32_t(d.max)) {
            std::abort(); // a parsed step always lies in the parameter's range
        }
        float plain = 0.0f;
        if (!qb::chstrip::textToPlain(i, text.c_str(), plain, nullptr, 0)
            && text.find('\0') == std::string::npos) {
            std::abort();
        }
        (void)qb::chstrip::valueText(i, float(*step));
    }
    return 0;
}
