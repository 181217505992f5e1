// Typed OUTPUT levels of the amp editors: a level the parse finds is a step 0..127 whose
// text reads back as that step, and what the value displays' analyzers take is a finite
// value (an OUTPUT step for the output analyzer). The first four bytes, as a float, also go
// through every value formatter, whose text must end inside the framework's buffer.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "ampsim/AmpTextAnalyzers.h"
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
    // As a display's field holds it: at most 255 bytes, up to the first NUL.
    char typed[256] = {};
    if (size > 0)
        std::memcpy(typed, data, size < 255 ? size : 255);
    OTextAnalyzerX10 x10;
    OTextAnalyzerOutput output;
    OTextAnalyzerX10AndOff x10AndOff;
    for (OTextAnalyzer* a : std::initializer_list<OTextAnalyzer*> { &x10, &output, &x10AndOff }) {
        char copy[256];
        std::memcpy(copy, typed, sizeof copy);
        if (!a->isValidText(copy))
            continue;
        const float v = a->textToValue(copy);
        if (!std::isfinite(v))
            std::abort();
        if (a == &output && (v < 0.0f || v > 127.0f || v != std::trunc(v)))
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
