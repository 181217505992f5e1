#pragma once
// The string object over a Kolvarden::String, and the hand-over of a text to a string object
// or to an attribute store, in the text's own width. [main-thread]

#include "extension/IProjectAttributes.h"
#include "extension/base/IString.h"
#include "extension/base/RefCounted.h"
#include "sdk/base/String.h"

namespace Kolvarden {

class StringObject final : public qb::extension::RefCountedUnknown<qb::extension::Answers<IString>> {
public:
    // Made with one reference for the caller; an empty wide text.
    StringObject() = default;

    const char8* getText8() override;
    const char16* getText16() override;
    TBool isWideString() const override { return text_.isWide() ? 1 : 0; }
    void setText8(const char8* text) override;
    void setText16(const char16* text) override;
    void take(void* text, TBool wide) override;

    String& text() { return text_; }

private:
    ~StringObject() = default;
    String text_;
};

// Gives text to an object answering IString: UTF-16 text through its UTF-16 setter, 8-bit
// text through its 8-bit setter. False when the object has no IString.
bool handOverText(const ConstString& text, FUnknown* object);
// Stores text under key as a text value of its own width (the store copies it). False for a
// null store or key, or when the store refuses.
bool handOverText(const ConstString& text, IProjectAttributes* store, const char8* key);

} // namespace Kolvarden
