// Typed value texts come from users: parse any UTF-16 text for any address and reverb
// setting, and show the value found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "memapi/texts/ParamValueText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const std::uint16_t address = data[0] % 164;
    const qb::mem::ReverbTextContext reverb { data[1] % 3, data[2] % 32 };
    std::u16string text;
    for (size_t i = 3; i + 1 < size; i += 2)
        text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    const auto value = qb::mem::paramValueFromText(address, text, reverb);
    if (value)
        (void)qb::mem::paramValueText(address, *value, reverb);
    return 0;
}
