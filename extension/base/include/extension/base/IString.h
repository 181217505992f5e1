#pragma once
// A string object: text held by another object, read and written through an interface so
// that it can cross module boundaries in either width. [main-thread]

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

class IString : public FUnknown {
public:
    // {F99DB7A3-0FC1-4821-800B-0CF98E348EDF}
    static constexpr TUID iid = QB_TUID(0xF99DB7A3, 0x0FC14821, 0x800B0CF9, 0x8E348EDF);
    // The text in that width (converted in place when it is held in the other one); never
    // null; valid until the object changes.
    virtual const char8* getText8() = 0;
    virtual const char16* getText16() = 0;
    // Whether the text is held as UTF-16.
    virtual TBool isWideString() const = 0;
    // Copies text (null: empty) and takes its width.
    virtual void setText8(const char8* text) = 0;
    virtual void setText16(const char16* text) = 0;
    // Takes over a terminated text from the C heap (the object frees it).
    virtual void take(void* text, TBool wide) = 0;
};

} // namespace Kolvarden
