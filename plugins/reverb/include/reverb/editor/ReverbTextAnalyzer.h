#pragma once
// What a typed value of a reverb parameter means: a number in the unit the parameter shows
// (seconds, ms, Hz with an optional k, a ratio, a plain step), with or without that unit,
// turned into the parameter's step. [main-thread]

#include <cstdint>

#include "framework/OTextAnalyzer.h"

namespace qb::reverb {

class OSReverbStorage;

class ReverbTextAnalyzer : public OTextAnalyzerReal {
public:
    // storage (not owned, may be null) gives the type and Room Size that Reverb Time's
    // seconds depend on.
    ReverbTextAnalyzer(int32_t parameter, const OSReverbStorage* storage);

    // Drops the unit the parameter shows ("s", "ms", "Hz", "kHz") and the blanks, then the
    // decimal rules.
    bool isValidText(char* text) override;
    // The nearest step, within the parameter's range.
    float textToValue(const char* text) override;

private:
    int32_t parameter_;
    const OSReverbStorage* storage_;
};

} // namespace qb::reverb
