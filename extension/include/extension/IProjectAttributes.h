#pragma once
// A host attribute store: values and binary blocks under 8-bit keys. The locator hands out a
// new, empty one per request; projects keep them. VST world. [main-thread]

#include "extension/HostVariant.h"

namespace Kolvarden {

class IProjectAttributes : public FUnknown {
public:
    // {FA1E32F9-CA6D-46F5-A982-F956B1191B58}
    static constexpr TUID iid = QB_TUID(0xFA1E32F9, 0xCA6D46F5, 0xA982F956, 0xB1191B58);
    // Stores a copy: texts are copied, objects get a reference; replaces the key's value.
    // kInvalidArgument for a null key or an unknown type.
    virtual tresult setVariant(const char8* key, const HostVariant* value) = 0;
    // kResultFalse when the key holds no value. Texts point into the store (valid until the
    // key changes); an object comes with one reference and the owned flag.
    virtual tresult getVariant(const char8* key, HostVariant* value) = 0;
    // Copies size bytes; replaces the key's value.
    virtual tresult setBinaryData(const char8* key, const void* data, uint32 size) = 0;
    // 0 when the key holds no binary data.
    virtual uint32 getBinaryDataSize(const char8* key) = 0;
    // Copies exactly the stored size; kResultFalse when there is none or size differs.
    virtual tresult getBinaryData(const char8* key, void* buffer, uint32 size) = 0;
};

} // namespace Kolvarden
