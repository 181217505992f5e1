#pragma once
// A typed value of 16 bytes: a type word and an integer, a float, a text or an object. The
// same record passes values to and from hosts.

#include <cstddef>
#include <cstdlib>

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

struct FVariant {
    enum Type : uint16 {
        kInteger = 1,
        kFloat = 2,
        kString8 = 4,
        kObject = 8,
        kOwned = 16, // clear frees the text (C heap) or releases the object
        kString16 = 32,
    };
    uint16 type = 0;
    uint8 reserved[6] = {};
    union {
        int64 intValue = 0;
        double floatValue;
        const char8* string8;
        const char16* string16;
        FUnknown* object;
    };

    bool is(uint16 kind) const { return (type & kind) != 0; }
    // Frees or releases an owned content, then empties the value.
    void clear()
    {
        if (is(kOwned)) {
            if (is(kString8))
                std::free(const_cast<char8*>(string8));
            else if (is(kString16))
                std::free(const_cast<char16*>(string16));
            else if (is(kObject) && object)
                object->release();
        }
        *this = FVariant {};
    }
};
static_assert(sizeof(FVariant) == 16 && offsetof(FVariant, intValue) == 8);

} // namespace Kolvarden
