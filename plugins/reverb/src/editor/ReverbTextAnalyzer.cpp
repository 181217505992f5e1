/*
 * Checks typed parameter text and turns it into a plain step, not a value from 0 to 1. Both
 * methods strip spaces and the parameter's unit before the base class reads the number;
 * textToValue() then inverts the display formula or table of that parameter. Reverb Time also
 * needs the storage, because its shown time depends on type and Room Size.
 */
#include "reverb/editor/ReverbTextAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "reverb/OSReverbStorage.h"
#include "reverb/ReverbParameters.h"
#include "reverb/ReverbTables.h"
#include "reverb/ReverbTexts.h"

namespace qb::reverb {
namespace {

void dropUnit(char* text, const char* unit)
{
    const size_t n = std::strlen(text);
    const size_t u = std::strlen(unit);
    // The unit must match exactly and stand at the end: with the unit "Hz", "120Hz" becomes "120"
    // and "120hz" stays.
    if (u > 0 && n >= u && std::strcmp(text + n - u, unit) == 0)
        text[n - u] = 0;
}

} // namespace

ReverbTextAnalyzer::ReverbTextAnalyzer(int32_t parameter, const OSReverbStorage* storage)
    : parameter_(parameter)
    , storage_(storage)
{
}

bool ReverbTextAnalyzer::isValidText(char* text)
{
    if (text == nullptr)
        return false;
    // This and the next call change the caller's text in place.
    stripSpaces(text);
    dropUnit(text, unitSuffix(parameter_));
    return OTextAnalyzerReal::isValidText(text);
}

float ReverbTextAnalyzer::textToValue(const char* text)
{
    char scratch[256] = {};
    // Works on a copy because the input is const. Longer text is cut to 255 characters, and the
    // zeroed last byte ends the string.
    std::strncpy(scratch, text != nullptr ? text : "", sizeof scratch - 1);
    stripSpaces(scratch);
    dropUnit(scratch, unitSuffix(parameter_));
    const double v = OTextAnalyzerReal::textToValue(scratch);
    const auto& rows = reverbParameterDescriptors();
    const ParameterDescriptor& d = rows[size_t(std::clamp(parameter_, 0, kReverbParameterCount - 1))];
    auto within
        = [&d](double step) { return float(std::clamp(std::round(step), double(d.min), double(d.max))); };
    switch (parameter_) {
    case kParamReverbTime: {
        const ReverbType type = storage_ != nullptr ? storage_->getType() : ReverbType::kHall;
        const int32_t room
            = storage_ != nullptr ? int32_t(std::lround(storage_->getPlain(kParamRoomSize))) : 30;
        // The step whose shown time is nearest to what was typed.
        int32_t best = 0;
        for (int32_t i = 1; i < kReverbTimeSteps; ++i)
            if (std::fabs(reverbTimeSeconds(type, room, i) - v)
                < std::fabs(reverbTimeSeconds(type, room, best) - v))
                best = i;
        return float(best);
    }
    case kParamInitialDelay:
        return float(initialDelayStepFromMs(v));
    case kParamHpf:
        return float(hpfStepFromHz(v));
    case kParamLpf:
        return float(lpfStepFromHz(v));
    case kParamLowFreq:
        return float(lowFreqStepFromHz(v));
    case kParamHighRatio:
    case kParamLowRatio:
        // The steps are tenths, so 0.7 becomes step 7.
        return within(v * 10.0);
    case kParamMix:
        // Maps percent to steps around the middle: 0 gives 1, 50 gives 64 and 100 gives 127,
        // before the descriptor's limits apply.
        return within((v - 50.0) / 50.0 * 63.0 + 64.0);
    default:
        return within(v);
    }
}

} // namespace qb::reverb
