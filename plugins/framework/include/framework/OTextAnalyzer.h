#pragma once
// Converters of typed text into values, used by the value fields of the editors.

#include <charconv>
#include <cstring>

// [main-thread]
class OTextAnalyzer {
public:
    virtual ~OTextAnalyzer() = default;
    // Whether text can be converted; null is never valid.
    virtual bool isValidText(const char* text) = 0;
    // The value of text; 0 when it is not valid.
    virtual double textToValue(const char* text) = 0;
};

// Decimal numbers in the C locale ("2.5", "-3", ".5e1"), spaces around allowed; no
// "inf", "nan" or hexadecimal.
class OTextAnalyzerReal : public OTextAnalyzer {
public:
    bool isValidText(const char* text) override
    {
        double v = 0.0;
        return parse(text, v);
    }
    double textToValue(const char* text) override
    {
        double v = 0.0;
        return parse(text, v) ? v : 0.0;
    }

private:
    static bool parse(const char* text, double& out)
    {
        if (!text) {
            return false;
        }
        const char* begin = text;
        const char* end = text + std::strlen(text);
        while (begin < end && *begin == ' ') {
            ++begin;
        }
        while (end > begin && end[-1] == ' ') {
            --end;
        }
        const char* digits = (begin < end && (*begin == '-' || *begin == '+')) ? begin + 1 : begin;
        if (digits == end || !((*digits >= '0' && *digits <= '9') || *digits == '.')) {
            return false;
        }
        // from_chars takes no leading '+'.
        const char* start = *begin == '+' ? begin + 1 : begin;
        const auto result = std::from_chars(start, end, out, std::chars_format::general);
        return result.ec == std::errc() && result.ptr == end;
    }
};
