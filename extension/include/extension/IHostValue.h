#pragma once
// A host value object: the integer behind a control of a skin pane or window. The locator
// hands out a new one per request of a value kind's id. The host's value objects lock themselves, so they may
// be read and set from any thread; a notification runs on the thread that set the value. VST world.

#include "extension/IPlugController.h"

namespace Kolvarden {

class IHostValue : public FUnknown {
public:
    // {0F96168A-12E0-4D62-90AD-16006B8C7B5D}
    static constexpr TUID iid = QB_TUID(0x0F96168A, 0x12E04D62, 0x90AD1600, 0x6B8C7B5D);
    // The id given by attach; -1 before.
    virtual int32 getId() = 0;
    virtual int32 getValue() = 0;
    // Clamped to the range. With notify, a change (and only a change) calls the attached
    // controller's valueChanged once. [any-thread]
    virtual tresult setValue(int32 value, TBool notify) = 0;
    // Parses the text as a value of the kind (a list entry, or a decimal integer) and sets it
    // with notification; kResultFalse when it does not parse.
    virtual tresult setValueText(const char16* text) = 0;
    // The value's text into text (size characters with the terminator; at most 256).
    virtual tresult getValueText(char16* text, int32 size) = 0;
    virtual tresult setRange(int32 minimum, int32 maximum) = 0;
    // Binds the value to a controller (not held) under id.
    virtual tresult attach(IPlugController* controller, int32 id) = 0;
    // Called with 0 when the controller refused a change: the value returns to what it was
    // before that change, without notification.
    virtual tresult reset(int32 mode) = 0;
};

// The value kinds: the ids a new value is requested by from the locator. The object handed
// out for a kind's id is its IHostValue.
// {D2D767F5-A3B7-4B44-8A8A-83FD04C1B489}
inline constexpr TUID kOnOffValueKind = QB_TUID(0xD2D767F5, 0xA3B74B44, 0x8A8A83FD, 0x04C1B489);
// {037B1E33-F364-4539-92F2-09B82602C80B}
inline constexpr TUID kSteppedValueKind = QB_TUID(0x037B1E33, 0xF3644539, 0x92F209B8, 0x2602C80B);
// {5730772A-32DA-4950-BD57-EC7C821EDC4E}
inline constexpr TUID kTextListValueKind = QB_TUID(0x5730772A, 0x32DA4950, 0xBD57EC7C, 0x821EDC4E);
// {C1B3E7B4-72C5-4C60-8ED7-01E1DA039AB6}
inline constexpr TUID kMatrixValueKind = QB_TUID(0xC1B3E7B4, 0x72C54C60, 0x8ED701E1, 0xDA039AB6);

// Default and flags of a value.
class IValueAttributes : public FUnknown {
public:
    // {F9EAE1EF-6373-4416-8560-41B38BF8BB15}
    static constexpr TUID iid = QB_TUID(0xF9EAE1EF, 0x63734416, 0x856041B3, 0x8BF8BB15);
    virtual tresult setDefault(float value) = 0;
    virtual tresult setFlags(int32 flags) = 0;
};

// The option texts of a text-list value; the value is the index of the selected text.
class IValueTextList : public FUnknown {
public:
    // {D96D547F-A0C4-4C71-B629-32490B911ACD}
    static constexpr TUID iid = QB_TUID(0xD96D547F, 0xA0C44C71, 0xB6293249, 0x0B911ACD);
    virtual tresult clearList() = 0;
    // Copies the texts of a null-terminated array; the range becomes 0..count - 1.
    virtual tresult setList(const char16* const* texts) = 0;
};

} // namespace Kolvarden
