/*
 * Holds a string that can be read and set in 8-bit or UTF-16 form, and hands a ConstString over to
 * any object answering IString or to an attribute store.
 */
#include "extension/base/StringObject.h"

namespace Kolvarden {

const char8* StringObject::getText8()
{
    // The held string itself changes width, not a copy.
    text_.toMultiByte();
    return text_.narrowText();
}

const char16* StringObject::getText16()
{
    text_.toWideString();
    return text_.wideText();
}

void StringObject::setText8(const char8* text)
{
    text_.assign(text ? text : "");
}

void StringObject::setText16(const char16* text)
{
    text_.assign(text ? text : u"");
}

void StringObject::take(void* text, TBool wide)
{
    // The buffer is adopted, so the caller gives it up.
    text_.adopt(text, wide != 0);
}

bool handOverText(const ConstString& text, FUnknown* object)
{
    void* obj = nullptr;
    if (!object || object->queryInterface(IString::iid, &obj) != kResultOk || !obj)
        return false;
    auto* target = static_cast<IString*>(obj);
    if (text.isWide())
        target->setText16(text.wideText());
    else
        target->setText8(text.narrowText());
    // Gives back the reference that the successful query added.
    target->release();
    return true;
}

bool handOverText(const ConstString& text, IProjectAttributes* store, const char8* key)
{
    if (!store || !key)
        return false;
    FVariant value;
    text.toVariant(value);
    return store->setVariant(key, &value) == kResultOk;
}

} // namespace Kolvarden
