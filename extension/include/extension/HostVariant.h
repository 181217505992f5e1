#pragma once
// The 16-byte value record passed to and from the host's attribute stores.

#include <cstddef>

#include "sdk/base/FUnknown.h"

namespace Kolvarden {

struct HostVariant {
    enum Type : uint16 {
        kInteger = 1,
        kFloat = 2,
        kString8 = 4,
        kObject = 8,
        kOwned = 16, // the variant frees its string or releases its object when cleared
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
};
static_assert(sizeof(HostVariant) == 16 && offsetof(HostVariant, intValue) == 8);

} // namespace Kolvarden
