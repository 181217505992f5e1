// The two base interfaces. No virtual destructor, so slot 0 of every interface vtable is
// QueryInterface, as callers across modules expect. Objects delete themselves in Release:
// an implementation class that does so should be `final` or add its own virtual destructor
// (which lands after the interface slots).
#pragma once

#include "com/Guid.h"
#include "com/HResult.h"

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown { 0x00000000, 0x0000, 0x0000,
    { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
// {00000001-0000-0000-C000-000000000046}
inline constexpr IID IID_IClassFactory { 0x00000001, 0x0000, 0x0000,
    { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

class IUnknown {
public:
    // E_POINTER when out is null; E_NOINTERFACE (out set to null) for an unknown iid;
    // otherwise S_OK with one added reference.
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    // Return the new count; the count is for diagnostics only.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    // A new object asked for iid; CLASS_E_NOAGGREGATION when outer is refused.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
    // TRUE keeps the module's server locked, anything else unlocks once.
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};
