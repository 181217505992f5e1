// Typed values of the value fields: any text up to the field's 255 bytes. A text the analyzer
// takes reads as a finite value, its blanks are gone, and taking it again changes nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/OTextAnalyzer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char text[256] = {};
    const size_t n = size < 255 ? size : 255;
    if (n > 0)
        std::memcpy(text, data, n);
    OTextAnalyzerReal analyzer;
    if (!analyzer.isValidText(text))
        return 0;
    if (std::strchr(text, ' ') != nullptr)
        std::abort();
    if (!std::isfinite(analyzer.textToValue(text)))
        std::abort();
    char again[256] = {};
    std::memcpy(again, text, sizeof again - 1);
    if (!analyzer.isValidText(again) || std::strcmp(again, text) != 0)
        std::abort();
    return 0;
}
