#pragma once
// The channel strip's 22 parameters: the static table and program the storage is set up
// from, the value texts and the typed-text parse. Every parameter's plain value is an
// integer step on its range; the steps index the scales of ChStripScales.h and equal the
// steps of the device's channel-strip memory. Constant data and pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/ParameterRecord.h"

class IQBMemAPI;

namespace qb::chstrip {

enum ChStripParam : int32_t {
    kDrive = 0,
    kAttack,
    kRelease,
    kRatio,
    kKnee,
    kThresholdOffset, // no name in the table; the device's compressor threshold offset
    kMakeupAmount, // no name in the table; the device's compressor makeup offset
    kSideChainF,
    kSideChainG,
    kSideChainQ,
    kHighF,
    kHighG,
    kMidF,
    kMidG,
    kMidQ,
    kLowF,
    kLowG,
    kTotalGain,
    kEqBypass,
    kCompBypass,
    kMorph,
    kBypass,
    kParamCount
};

enum ChStripKnee : int32_t { kKneeSoft = 0, kKneeMiddle = 1, kKneeHard = 2 };

constexpr int32_t kProgramCount = 1;

// kParamCount rows, in parameter order.
const ParameterDescriptor* parameterDescriptors();
// The one program, "Init1" (plain values).
const ProgramDescriptor* programDescriptors();

// Device parameter kind (memory-server address) of parameter index; Bypass answers 164,
// which lies above the server's kinds and is never sent; -1 for a bad index.
int32_t deviceAddress(int32_t index);

// Display text of a plain value (truncated to its step) as the effect shows it without a
// device: the formatter's text or the list string. Empty for a bad index.
std::string valueText(int32_t index, float plain);

// Step of parameter index that a typed text in the effect's own notation names: the
// nearest step of the parameter's scale to the number (a "k" after it multiplies by 1000,
// "INF" is 3000, a unit after it is ignored), clamped to the parameter's range; list and
// on/off parameters also take their list strings, in any letter case. Null for a bad
// index or a text that holds no number.
std::optional<int32_t> stepFromText(int32_t index, std::string_view text);

// The number a step of parameter index reads as in the effect's own notation (the inverse of
// stepFromText on its steps): Hz, ms, dB, the ratio, the Q; the step itself where the
// parameter has no scale.
double stepNumber(int32_t index, int32_t step);

// The storage's text-to-plain conversion. With a memory server: the server's parse of the
// device notation for the parameter's address and unit (a parameter without a device
// address falls back to the own notation). Without one: stepFromText. false (plain
// unchanged) when the text names no value. [any-thread]
bool textToPlain(int32_t index, const char* text, float& plain, IQBMemAPI* server, uint16_t unit);

} // namespace qb::chstrip
