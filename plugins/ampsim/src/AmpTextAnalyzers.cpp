#include "ampsim/AmpTextAnalyzers.h"

#include "ampsim/AmpValueTexts.h"
#include "text/Ascii.h"

namespace qb::ampsim {

namespace {

bool isOff(const char* text)
{
    return text != nullptr && text::asciiUpper(text) == "OFF";
}

} // namespace

float OTextAnalyzerX10::textToValue(const char* text)
{
    return OTextAnalyzerReal::textToValue(text) * 10.0f;
}

bool OTextAnalyzerOutput::isValidText(char* text)
{
    if (text == nullptr)
        return false;
    stripSpaces(text);
    // The level texts ("-11.9dB", "-INFdB", "INF") read back as their steps; any other number
    // (a metric suffix included) is a level too.
    return outputLevelFromText(text).has_value() || OTextAnalyzerReal::isValidText(text);
}

float OTextAnalyzerOutput::textToValue(const char* text)
{
    if (text == nullptr)
        return 0.0f;
    if (const std::optional<int32_t> step = outputLevelFromText(text))
        return float(*step);
    return float(outputStepOfLevel(double(OTextAnalyzerReal::textToValue(text))));
}

bool OTextAnalyzerX10AndOff::isValidText(char* text)
{
    if (text == nullptr)
        return false;
    stripSpaces(text);
    return isOff(text) || OTextAnalyzerReal::isValidText(text);
}

float OTextAnalyzerX10AndOff::textToValue(const char* text)
{
    if (isOff(text))
        return 0.0f;
    return OTextAnalyzerReal::textToValue(text) * 10.0f;
}

} // namespace qb::ampsim
