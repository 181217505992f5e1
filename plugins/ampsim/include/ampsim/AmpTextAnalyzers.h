#pragma once
// What the amp editors' value displays make of a typed value: the knobs show a tenth of their
// value ("5.5" is 55), OUTPUT shows a level in dB (typed as a number, as its own text such as
// "-11.9dB", or as "INF" for silence) and CLEAN's DISTORTION also takes "OFF". Numbers are
// read in the C locale whatever the process's; letters in any case. [main-thread]

#include "framework/OTextAnalyzer.h"

namespace qb::ampsim {

class OTextAnalyzerX10 : public OTextAnalyzerReal {
public:
    // The number times 10.
    float textToValue(const char* text) override;
};

class OTextAnalyzerOutput : public OTextAnalyzerReal {
public:
    // A number, "INF" or "-INF", or a level as the OUTPUT texts show it; blanks are removed.
    bool isValidText(char* text) override;
    // The OUTPUT step 0..127: "INF" and levels below -90 dB are 0, levels at or above 0 dB 127,
    // others round up to the next step.
    float textToValue(const char* text) override;
};

class OTextAnalyzerX10AndOff : public OTextAnalyzerReal {
public:
    // A number or "OFF"; blanks are removed.
    bool isValidText(char* text) override;
    // 0 for "OFF", else the number times 10.
    float textToValue(const char* text) override;
};

} // namespace qb::ampsim
