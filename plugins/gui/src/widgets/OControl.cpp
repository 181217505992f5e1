/*
 * Holds a control's normalized value and translates between it, plain values, text and step
 * positions. Wheel, key and reset input does not store a value: it works out a new one and
 * broadcasts it, while setValue does the storing. Range, step and conversions come from the
 * parameter storage when the tag names one of its parameters, but conversion functions set on the
 * control go first. With neither, plain and normalized values are the same.
 */
#include "gui/widgets/OControl.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "framework/OParameterStorageBase.h"
#include "gui/platform/OSaturate.h"

namespace {

// n of the step: the number of positions a value of that step takes.
int32_t stepCountOf(float step)
{
    // Adding 0.5 before the cut rounds to the nearest count: a step of 0.25 gives 4.5 and so 4.
    return oSaturatingTrunc(1.0 / static_cast<double>(step) + 0.5);
}

} // namespace

OControl::OControl(OGuiEditor* editor, const ORect& rect, int32_t tag)
    : OPane(editor)
{
    setRect(rect);
    setTag(tag);
}

OControl::~OControl() = default;

OParameterStorageBase* OControl::source() const
{
    const int32_t tag = getTag();
    // A tag outside the storage counts as having no storage, so callers take their fallbacks and
    // the index they pass is in range.
    if (valueSource_ == nullptr || tag < 0 || tag >= valueSource_->getParameterCount())
        return nullptr;
    return valueSource_;
}

bool OControl::dispatchMouseDown(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (isResetToDefaultClick(modifiers))
        return dispatchResetToDefault(event, point, buttons, modifiers, ticks);
    return OPane::dispatchMouseDown(event, point, buttons, modifiers, ticks);
}

bool OControl::onWheel(OEvent&, const OPoint&, int32_t distance, uint32_t)
{
    const float v = getValue();
    const float w = oClampNormalized(offsetValue(v, distance, 1.0f));
    // At either end of the range the clamped value does not move, and the event is reported as not
    // handled.
    if (w == v)
        return false;
    broadcastValue(getTag(), w);
    return true;
}

bool OControl::onKeyDown(OEvent&, char, OModifierKeys, int32_t keyCode, uint32_t)
{
    int32_t steps = 0;
    switch (keyCode) {
    case kOKeyUp:
        steps = fineKeyStep_;
        break;
    case kOKeyDown:
        steps = -fineKeyStep_;
        break;
    case kOKeyPageUp:
        steps = coarseKeyStep_;
        break;
    case kOKeyPageDown:
        steps = -coarseKeyStep_;
        break;
    default:
        return false;
    }
    if (steps != 0) {
        const float v = getValue();
        const float w = oClampNormalized(offsetValue(v, steps, 1.0f));
        if (w != v)
            broadcastValue(getTag(), w);
    }
    // Unlike the wheel, a known key counts as handled even when the value is already at its limit.
    return true;
}

bool OControl::onKeyRepeat(
    OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks)
{
    return onKeyDown(event, character, modifiers, keyCode, ticks);
}

void OControl::setValueSource(OParameterStorageBase* storage)
{
    valueSource_ = storage;
    if (storage != nullptr)
        updateFromSource(kOAnyTag);
}

void OControl::updateFromSource(int32_t tag)
{
    if (tag != getTag() && tag != kOAnyTag)
        return;
    OParameterStorageBase* s = source();
    if (s == nullptr)
        return;
    const int32_t i = getTag();
    setStep(s->getStepSize(i));
    setPlainMinimum(s->getMin(i));
    setPlainMaximum(s->getMax(i));
    setDefaultValue(s->getDefaultNormalized(i));
    setValue(s->getNormalized(i));
    // setValue marks the control dirty just for a changed value; this also covers a new range or
    // step with the value unchanged.
    setDirty(true);
}

void OControl::setValue(float value)
{
    // A NaN on either side counts as a change.
    if (value == value_)
        return;
    value_ = value;
    setDirty(true);
}

void OControl::setValueByTag(int32_t tag, float value)
{
    if (tag == getTag())
        setValue(value);
}

bool OControl::dispatchResetToDefault(
    OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks)
{
    if (!isVisible() || !isEnabled())
        return false;
    return inOwnSpace(
        event, point, [&](const OPoint& p) { return onResetToDefault(event, p, buttons, modifiers, ticks); });
}

bool OControl::onResetToDefault(OEvent&, const OPoint&, OMouseButtons, OModifierKeys, uint32_t)
{
    broadcastValue(getTag(), getDefaultValue());
    return false;
}

void OControl::setPlainValue(float plain)
{
    setValue(toNormalized(plain));
}

float OControl::getPlainValue()
{
    return toPlain(getValue());
}

int32_t OControl::positionCount() const
{
    const float step = getStep();
    // getStep turns 0 into 0.01, so a step of 0 gives 100 positions; a negative one gives 0.
    return step > 0.0f ? stepCountOf(step) : 0;
}

int32_t OControl::positionOf(float value) const
{
    const int32_t n = positionCount();
    if (n <= 1)
        return 0;
    // Splits the range into n equal parts. With n = 4, a value of 0.5 gives 2, while 1.0 gives 4
    // and is cut to the last index, 3.
    const int32_t i = oSaturatingTrunc(static_cast<double>(static_cast<float>(n) * value));
    return i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
}

float OControl::valueOfPosition(int32_t index) const
{
    const int32_t n = positionCount();
    if (n <= 1)
        return 0.0f;
    // The positions include both ends: with n = 4 they are 0, 1/3, 2/3 and 1, which positionOf
    // maps back to 0, 1, 2 and 3.
    return oClampNormalized(static_cast<float>(index) / static_cast<float>(n - 1));
}

float OControl::snappedValue(float v) const
{
    const float c = getValue();
    // Keeps the current value while v falls in the same position, so a value between two steps is
    // not moved without need. With 4 positions and a current value of 0.3, an input of 0.4 returns
    // 0.3 and 0.6 returns 2/3.
    return positionOf(c) == positionOf(v) ? c : valueOfPosition(positionOf(v));
}

// Moves start to the limit once the steps reach it, so that turning back acts at once. With start
// 0.9, a step of 0.01 and 20 steps at factor 1, start becomes 1 and steps 0; one step back then
// gives 0.99 instead of first undoing 10 surplus steps.
float OControl::rebasingOffsetValue(float& start, int32_t& steps, float factor)
{
    const float v = offsetValue(start, steps, factor);
    if (v <= 0.0f) {
        if (steps < 0) {
            start = 0.0f;
            steps = 0;
        }
        return 0.0f;
    }
    if (v >= 1.0f) {
        if (steps > 0) {
            start = 1.0f;
            steps = 0;
        }
        return 1.0f;
    }
    return v;
}

void OControl::setStepIndex(int32_t index)
{
    setValue(valueOfPosition(index));
}

int32_t OControl::getStepIndex() const
{
    return positionOf(getValue());
}

float OControl::getStep() const
{
    return step_ == 0.0f ? 0.01f : step_;
}

void OControl::setFormatters(const OFormatterSet& set)
{
    setTextFormatter(set.text);
    setToPlainFunction(set.toPlain);
    setToNormalizedFunction(set.toNormalized);
}

bool OControl::isResetToDefaultClick(OModifierKeys modifiers) const
{
    return resetToDefaultEnabled_ && (modifiers & kOModControl) != 0;
}

bool OControl::isFineMode(OModifierKeys modifiers) const
{
    return fineModeEnabled_ && (modifiers & kOModShift) != 0;
}

void OControl::setKeySteps(int32_t fine, int32_t coarse)
{
    fineKeyStep_ = fine;
    coarseKeyStep_ = coarse;
}

void OControl::normalizedToText(float value, char* buffer, int32_t size)
{
    plainToText(toPlain(value), buffer, size);
}

void OControl::plainToText(float plain, char* buffer, int32_t size)
{
    // size counts characters without the terminator, so buffer needs size + 1 bytes. With size 5,
    // the text "12.50 dB" becomes "12.50" and the terminator goes to buffer[5].
    assert(buffer != nullptr && size >= 0);
    if (buffer == nullptr || size < 0)
        return;
    if (textFormatter_ != nullptr) {
        char text[256] = {};
        textFormatter_(plain, text);
        // The formatter is not told a size, so its output has to fit the 256 bytes of text.
        text[255] = '\0';
        const size_t n = std::min(std::strlen(text), static_cast<size_t>(size));
        std::memcpy(buffer, text, n);
        buffer[n] = '\0';
        buffer[size] = '\0';
        return;
    }
    if (OParameterStorageBase* s = source())
        s->plainToText(getTag(), plain, buffer, size);
}

float OControl::toPlain(float normalized)
{
    if (toPlainFunction_ != nullptr)
        return toPlainFunction_(normalized, plainMinimum_, plainMaximum_);
    if (OParameterStorageBase* s = source())
        return s->toPlain(getTag(), normalized);
    return normalized;
}

float OControl::toNormalized(float plain)
{
    if (toNormalizedFunction_ != nullptr)
        return toNormalizedFunction_(plain, plainMinimum_, plainMaximum_);
    if (OParameterStorageBase* s = source())
        return s->toNormalized(getTag(), plain);
    return plain;
}

float OControl::offsetValue(float value, int32_t steps, float scale)
{
    if (OParameterStorageBase* s = source())
        return s->offsetNormalized(getTag(), value, steps, scale);
    // Without a storage the step is linear: 0.5 moved by -3 steps of 0.01 at scale 1 gives 0.47.
    return oClampNormalized(value + getStep() * (static_cast<float>(steps) * scale));
}
