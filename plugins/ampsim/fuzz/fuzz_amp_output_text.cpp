// Typed OUTPUT levels of the amp editors: a level the parse finds is a step 0..127 whose
// text reads back as that step. The first four bytes, as a float, also go through every
// value formatter, whose text must end inside the framework's buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "ampsim/AmpValueTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qb::ampsim;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto step = outputLevelFromText(text)) {
        if (*step < 0 || *step > 127)
            std::abort();
        if (outputLevelFromText(outputLevelText(*step)) != step)
            std::abort();
    }
    if (size >= sizeof(float)) {
        float plain;
        std::memcpy(&plain, data, sizeof plain);
        for (const OFormatterSet* f :
            { &kKnobFormatter, &kKnobOrOffFormatter, &kOutputFormatter, &kListFormatter, &kMeterFormatter }) {
            char buffer[kValueTextSize + 1];
            buffer[kValueTextSize] = '\x5a';
            f->text(plain, buffer);
            if (buffer[kValueTextSize] != '\x5a' || std::memchr(buffer, 0, kValueTextSize) == nullptr)
                std::abort();
            (void)f->toPlain(plain, 0.0f, 127.0f);
            (void)f->toNormalized(plain, 0.0f, 127.0f);
        }
    }
    return 0;
}
