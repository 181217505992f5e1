#pragma once
// Converters of typed text into plain values: the value fields of the editors ask one of these
// whether a text is valid and what it means. Effects derive their own from OTextAnalyzerReal.
// Texts are 8-bit strings of at most 255 bytes. [main-thread]

class OTextAnalyzer {
public:
    virtual ~OTextAnalyzer() = default;
    // May rewrite the caller's text in place (OTextAnalyzerReal strips its blanks). Null is
    // never valid.
    virtual bool isValidText(char* text) = 0;
    // The plain (unnormalised) value. Does not validate: callers ask isValidText first.
    virtual float textToValue(const char* text) = 0;
};

// A decimal number in the C locale (whatever the process locale), optionally followed by one
// of the metric suffixes n, u, m, k and M; blanks anywhere are ignored. Numbers that are not
// finite, or whose value is not, are refused.
class OTextAnalyzerReal : public OTextAnalyzer {
public:
    // Removes every blank from text.
    static void stripSpaces(char* text);
    // Strips the blanks from text first.
    bool isValidText(char* text) override;
    float textToValue(const char* text) override;
};
