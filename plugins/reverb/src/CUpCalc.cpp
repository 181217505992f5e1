/*
 * Keeps two arrays of 16-bit values, parameters and taps, clamps what is written and calls a
 * recalculation method after each accepted write. As defined here those methods do nothing and
 * both counts are 0, so setValue() and setTapValue() refuse every index with kCalcBadIndex. The
 * ByKind methods only route a call by its kind, and a program change waits for applyProgram().
 */
#include "reverb/CUpCalc.h"

#include <algorithm>

namespace qb::reverb {
namespace {

// Stores value in slot index when the index is below count: clamped from above first, then
// from below, as the device's calculator does.
bool store(std::array<uint16_t, CUpCalc::kSlots>& slots, int32_t index, int32_t count, int32_t value,
    int32_t minimum, int32_t maximum)
{
    // The smaller of count and kSlots is the limit, so a count above the array's size cannot lead
    // to a write past its end.
    if (index < 0 || index >= std::min(count, CUpCalc::kSlots))
        return false;
    // With bounds 0 and 127, a value of 200 is stored as 127 and -5 as 0; if the bounds cross, the
    // minimum wins.
    slots[size_t(index)] = uint16_t(std::max(std::min(value, maximum), minimum));
    return true;
}

} // namespace

CUpCalc::CUpCalc(CLogicalRegs* registers)
    : registers_(registers)
{
}

int32_t CUpCalc::setValueByKind(int32_t kind, int32_t index, int32_t value)
{
    switch (kind) {
    case kCalcKindParameter:
        return setValue(index, value);
    case kCalcKindTap:
        return setTapValue(index, value);
    default:
        return kCalcUnknownKind;
    }
}

void CUpCalc::recalculateByKind(int32_t kind, int32_t index)
{
    switch (kind) {
    case kCalcKindFilters:
        recalculateFilters();
        break;
    case kCalcKindParameter:
        recalculateParameter(index);
        break;
    case kCalcKindTap:
        recalculateTap(index);
        break;
    default:
        break;
    }
}

void CUpCalc::recalculateFilters() { }

int32_t CUpCalc::setValue(int32_t index, int32_t value)
{
    if (!store(values_, index, parameterCount(), value, parameterMinimum(index), parameterMaximum(index)))
        return kCalcBadIndex;
    recalculateParameter(index);
    return kCalcOk;
}

void CUpCalc::recalculateParameter(int32_t) { }

int32_t CUpCalc::setTapValue(int32_t index, int32_t value)
{
    if (!store(taps_, index, tapCount(), value, tapMinimum(index), tapMaximum(index)))
        return kCalcBadIndex;
    recalculateTap(index);
    return kCalcOk;
}

void CUpCalc::recalculateTap(int32_t) { }

void CUpCalc::setProgram(uint8_t program)
{
    // Once cleared, the flag stays so until applyProgram(): from settled program 3, setting 5 and
    // then 3 again still leaves a recalculation due.
    programSettled_ = programSettled_ && program == program_;
    program_ = program;
}

void CUpCalc::applyProgram()
{
    if (programSettled_)
        return;
    recalculateFilters();
    programSettled_ = true;
}

int32_t CUpCalc::parameterCount() const
{
    return 0;
}

int32_t CUpCalc::parameterMinimum(int32_t) const
{
    return 0;
}

int32_t CUpCalc::parameterMaximum(int32_t) const
{
    return 127;
}

int32_t CUpCalc::tapCount() const
{
    return 0;
}

int32_t CUpCalc::tapMinimum(int32_t) const
{
    return 0;
}

int32_t CUpCalc::tapMaximum(int32_t) const
{
    return 127;
}

uint16_t CUpCalc::getValue(int32_t index) const
{
    // Bounded by kSlots, not parameterCount(), so a slot that setValue() refuses can still be
    // read.
    return index >= 0 && index < kSlots ? values_[size_t(index)] : 0;
}

uint16_t CUpCalc::getTapValue(int32_t index) const
{
    return index >= 0 && index < kSlots ? taps_[size_t(index)] : 0;
}

} // namespace qb::reverb
