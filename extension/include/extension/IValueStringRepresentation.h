#pragma once
// How a value box shows and reads a value's text, when a controller does it instead of the
// host. VST world. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IHostValue;

class IValueStringRepresentation {
public:
    // The value's text into text (128 characters with the terminator); kResultFalse: the
    // host shows its own text.
    virtual tresult valueToText(IHostValue* value, char16* text) = 0;
    // The user typed text: kResultOk when the value was set from it, kResultFalse when the
    // text means nothing (the value is unchanged).
    virtual tresult textToValue(IHostValue* value, const char16* text) = 0;

protected:
    ~IValueStringRepresentation() = default;
};

// A value's own interface, through which its representation is given.
class IValueRepresentation : public FUnknown {
public:
    // {12DEC1ED-2E63-4D77-976D-D55B472A38FF}
    static constexpr TUID iid = QB_TUID(0x12DEC1ED, 0x2E634D77, 0x976DD55B, 0x472A38FF);
    // The representation (not held; null: the host's own).
    virtual tresult setRepresentation(IValueStringRepresentation* representation) = 0;
};

} // namespace Kolvarden
