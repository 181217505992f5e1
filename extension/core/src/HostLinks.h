#pragma once
// Small helpers for reaching host objects: queries and locator look-ups that hand back a
// held pointer or none.

#include "extension/IZRPXHostAccess.h"
#include "sdk/base/IPtr.h"

namespace qb::extension {

template <class I> Kolvarden::IPtr<I> query(Kolvarden::FUnknown* object, const Kolvarden::TUID id = I::iid)
{
    void* obj = nullptr;
    if (!object || object->queryInterface(id, &obj) != Kolvarden::kResultOk || !obj)
        return {};
    return Kolvarden::IPtr<I>::adopt(static_cast<I*>(obj));
}

template <class I>
Kolvarden::IPtr<I> locate(Kolvarden::IZRPXHostAccess* locator, const Kolvarden::TUID id = I::iid)
{
    void* obj = nullptr;
    if (!locator || locator->getInterface(id, &obj) != Kolvarden::kResultOk || !obj)
        return {};
    return Kolvarden::IPtr<I>::adopt(static_cast<I*>(obj));
}

// Whether two UTF-16 texts are equal; false when either is null.
bool sameText(const Kolvarden::char16* a, const Kolvarden::char16* b);

// The object's FUnknown identity (no reference kept), which tells host objects apart.
inline Kolvarden::FUnknown* identity(Kolvarden::FUnknown* object)
{
    return query<Kolvarden::FUnknown>(object).get();
}

// This module's own handle (its dlopen handle), which the host's services read the module's
// resources through; null when it cannot be had.
void* ownModuleHandle();

} // namespace qb::extension
