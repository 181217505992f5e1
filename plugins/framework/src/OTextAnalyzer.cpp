#include "framework/OTextAnalyzer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// Typed numbers are read in the C locale: a host that adopted a decimal-comma locale must
// not make "1.5k" invalid.
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// The number at the start of text and where it ends (text itself when none was read).
double readNumber(const char* text, const char** end)
{
    char* stop = nullptr;
    const double v = strtod_l(text, &stop, cLocale());
    *end = stop;
    return v;
}

double suffixFactor(char suffix)
{
    switch (suffix) {
    case 'M':
        return 1e6;
    case 'k':
        return 1e3;
    case 'm':
        return static_cast<double>(1e-3f);
    case 'u':
        return static_cast<double>(1e-6f);
    case 'n':
        return static_cast<double>(1e-9f);
    default:
        return 1.0;
    }
}

} // namespace

void OTextAnalyzerReal::stripSpaces(char* text)
{
    if (text == nullptr)
        return;
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (*in != ' ')
            *out++ = *in;
    }
    *out = '\0';
}

bool OTextAnalyzerReal::isValidText(char* text)
{
    if (text == nullptr)
        return false;
    stripSpaces(text);
    if (text[0] == '\0')
        return false;
    const char* end = nullptr;
    const double v = readNumber(text, &end);
    const size_t rest = std::strlen(end);
    const bool read = end != text;
    const bool valid = rest == 0 || (read && rest == 1 && std::strchr("numkM", *end) != nullptr);
    // "nan", "inf" and overflowing texts would reach the parameter as no number at all.
    return valid && std::isfinite(v) && std::isfinite(textToValue(text));
}

float OTextAnalyzerReal::textToValue(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return 0.0f;
    const char* end = nullptr;
    const double v = readNumber(text, &end);
    return static_cast<float>(v * suffixFactor(text[std::strlen(text) - 1]));
}
