#pragma once
// A pane that carries a value: a normalized float in 0..1 whose tag is the index of the
// effect parameter it shows. Range, step, default and current value come from a value source
// (the effect's parameter storage) or from the control's own settings and callbacks.
// A control never commits a value it produces: it broadcasts (tag, value) to its listeners,
// and the editor writes the parameter and sets every control of that tag. [main-thread]

#include <cstddef>
#include <cstdint>

#include "framework/OFormatterSet.h"
#include "gui/widgets/OBroadcaster.h"
#include "gui/widgets/OPane.h"

class OParameterStorageBase;

// Framework key codes: those the value controls step with and those an edit field reads.
enum : int32_t {
    kOKeyBack = 1,
    kOKeyDelete = 3,
    kOKeyEnd = 4,
    kOKeyEnter = 5,
    kOKeyEscape = 6,
    kOKeyHome = 8,
    kOKeyPageDown = 10,
    kOKeyPageUp = 11,
    kOKeyReturn = 12,
    kOKeyLeft = 15,
    kOKeyUp = 16,
    kOKeyRight = 17,
    kOKeyDown = 18,
};

class OControl : public OPane, public OBroadcaster {
public:
    OControl(OGuiEditor* editor, const ORect& rect, int32_t tag);
    // Unlinks every listener, then leaves the parent view.
    ~OControl() override;

    // Pane and broadcaster both have an enabled flag; unqualified, a control's is the pane's
    // (mouse input). The broadcaster's is reached through OBroadcaster.
    using OPane::isEnabled;
    using OPane::setEnabled;

    // A Control-click (when enabled) resets to the default instead of pressing.
    bool dispatchMouseDown(OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers,
        uint32_t ticks) override;
    // Broadcasts the value `distance` steps away; false (not taken) when that changes nothing.
    bool onWheel(OEvent& event, const OPoint& point, int32_t distance, uint32_t ticks) override;
    // Up and Down step by the fine key step, Page Up and Page Down by the coarse one; true for
    // these four keys even when nothing changed, false for every other key.
    bool onKeyDown(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;
    bool onKeyRepeat(
        OEvent& event, char character, OModifierKeys modifiers, int32_t keyCode, uint32_t ticks) override;

    // Not owned; reads everything from it (updateFromSource(-1)).
    virtual void setValueSource(OParameterStorageBase* storage);
    // Reads step, range, default and value of the control's parameter when tag is the
    // control's own or kOAnyTag and the parameter exists; marks the control dirty.
    virtual void updateFromSource(int32_t tag);
    // Stores the value as it is (no clamping, no broadcast); a change makes the control dirty.
    virtual void setValue(float value);
    virtual float getValue() const { return value_; }
    virtual void setValueByTag(int32_t tag, float value);
    virtual bool dispatchResetToDefault(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    // Broadcasts the default value; false.
    virtual bool onResetToDefault(
        OEvent& event, const OPoint& point, OMouseButtons buttons, OModifierKeys modifiers, uint32_t ticks);
    virtual void setPlainValue(float plain);
    virtual float getPlainValue();
    virtual void setOn(bool on) { setValue(on ? 1.0f : 0.0f); }
    virtual bool isOn() const { return value_ >= 0.5f; }
    // Index i of n = round(1 / step) steps is the value i / (n - 1); with fewer than two steps
    // everything is index 0 and value 0.
    virtual void setStepIndex(int32_t index);
    virtual int32_t getStepIndex() const;
    virtual void setDefaultValue(float value) { defaultValue_ = value; }
    virtual float getDefaultValue() const { return defaultValue_; }
    // 0 means not set.
    virtual void setStep(float step) { step_ = step; }
    // The step, or 0.01 while none is set.
    virtual float getStep() const;
    virtual void setPlainMinimum(float v) { plainMinimum_ = v; }
    virtual float getPlainMinimum() const { return plainMinimum_; }
    virtual void setPlainMaximum(float v) { plainMaximum_ = v; }
    virtual float getPlainMaximum() const { return plainMaximum_; }
    virtual void setFormatters(const OFormatterSet& set);
    virtual void setTextFormatter(OTextFormatter f) { textFormatter_ = f; }
    virtual void setToPlainFunction(OToPlainFormatter f) { toPlainFunction_ = f; }
    virtual void setToNormalizedFunction(OToNormalizedFormatter f) { toNormalizedFunction_ = f; }
    virtual void setResetToDefaultEnabled(bool enabled) { resetToDefaultEnabled_ = enabled; }
    virtual bool isResetToDefaultClick(OModifierKeys modifiers) const;
    virtual void setFineModeEnabled(bool enabled) { fineModeEnabled_ = enabled; }
    virtual bool isFineMode(OModifierKeys modifiers) const;
    virtual void setKeySteps(int32_t fine, int32_t coarse);
    virtual int32_t getFineKeyStep() const { return fineKeyStep_; }
    virtual int32_t getCoarseKeyStep() const { return coarseKeyStep_; }
    // Texts: buffer holds size + 1 bytes; at most size characters are written and the
    // terminator goes to buffer[size]. Without a formatter and without a parameter the
    // buffer is left unchanged.
    virtual void normalizedToText(float value, char* buffer, int32_t size);
    virtual void plainToText(float plain, char* buffer, int32_t size);
    // The usual calls: the whole array, sized by the compiler.
    template <size_t N> void normalizedToText(float value, char (&buffer)[N])
    {
        static_assert(N >= 1);
        normalizedToText(value, buffer, static_cast<int32_t>(N - 1));
    }
    template <size_t N> void plainToText(float plain, char (&buffer)[N])
    {
        static_assert(N >= 1);
        plainToText(plain, buffer, static_cast<int32_t>(N - 1));
    }
    // Through the control's callback, else the parameter's conversion, else unchanged.
    virtual float toPlain(float normalized);
    virtual float toNormalized(float plain);
    // The value steps * scale steps away, limited to 0..1.
    virtual float offsetValue(float value, int32_t steps, float scale);

protected:
    // The value source when the control's tag names one of its parameters, else null.
    OParameterStorageBase* source() const;
    // The stepped widgets' rules: n positions of the step (0 when the step is 0 or less), the
    // position of a value (0 with fewer than two) and the value of a position (i / (n - 1)
    // limited to 0..1; 0 with fewer than two).
    int32_t positionCount() const;
    int32_t positionOf(float value) const;
    float valueOfPosition(int32_t index) const;
    // The current value while v lies in its position, else the value of v's position.
    float snappedValue(float v) const;
    // A drag of steps (times factor) from start, limited to 0..1. At either end the drag is
    // rebased there (start moves to the end, steps to 0), so a reversal takes effect at once.
    float rebasingOffsetValue(float& start, int32_t& steps, float factor);

private:
    OParameterStorageBase* valueSource_ = nullptr;
    float value_ = 0.0f;
    float defaultValue_ = 0.0f;
    float step_ = 0.0f;
    float plainMinimum_ = 0.0f;
    float plainMaximum_ = 1.0f;
    OTextFormatter textFormatter_ = nullptr;
    OToPlainFormatter toPlainFunction_ = nullptr;
    OToNormalizedFormatter toNormalizedFunction_ = nullptr;
    bool resetToDefaultEnabled_ = true;
    bool fineModeEnabled_ = true;
    int32_t fineKeyStep_ = 1;
    int32_t coarseKeyStep_ = 10;
};

// A normalized value limited to 0..1: not above 0 (NaN included) gives 0, not below 1 gives 1.
inline float oClampNormalized(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    if (!(v < 1.0f))
        return 1.0f;
    return v;
}
