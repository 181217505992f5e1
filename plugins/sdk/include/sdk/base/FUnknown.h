#pragma once
// The root interface, the dependent interface and id comparison. Interfaces are pure
// abstract classes without a virtual destructor, so slot 0 is queryInterface.

#include <cstring>

#include "sdk/base/InterfaceIds.h"

namespace Kolvarden {

class FUnknown {
public:
    QB_TABLE_IID(FUnknown);
    // On success *obj holds the interface with one reference added; else null and kNoInterface.
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32 addRef() = 0;
    // Destroys the object when the count reaches zero.
    virtual uint32 release() = 0;
};

class IDependent : public FUnknown {
public:
    QB_TABLE_IID(IDependent);
    enum ChangeMessage : int32 { kChanged = 1, kDestroyed = 2 };
    virtual void update(FUnknown* changedUnknown, int32 message) = 0;
};

// True when both 16-byte ids are equal; a null id equals nothing.
inline bool iidEqual(const void* a, const void* b)
{
    return a != nullptr && b != nullptr && std::memcmp(a, b, 16) == 0;
}

// Atomically adds amount to var; returns the new value. [any-thread]
int32 interlockedAdd(int32& var, int32 amount);
inline int32 atomicAdd(int32& var, int32 amount)
{
    return interlockedAdd(var, amount);
}

// queryInterface helper: when iid names I, stores self as I with a reference added.
template <class I, class Self> bool queryAs(Self* self, const TUID iid, void** obj)
{
    if (!iidEqual(iid, I::iid))
        return false;
    I* part = self;
    part->addRef();
    *obj = part;
    return true;
}

} // namespace Kolvarden
