// The probe server's class and interface, shared by the probe module and its tests.
#pragma once

#include "com/com.h"

// {3B1F6A52-0C7D-4E58-9A21-6F0E5D2B8C41}
inline constexpr CLSID CLSID_ComProbe { 0x3B1F6A52, 0x0C7D, 0x4E58,
    { 0x9A, 0x21, 0x6F, 0x0E, 0x5D, 0x2B, 0x8C, 0x41 } };
// {A7D4E1C9-5B32-4F06-8E7A-19C3B0D5F264}
inline constexpr IID IID_IComProbe { 0xA7D4E1C9, 0x5B32, 0x4F06,
    { 0x8E, 0x7A, 0x19, 0xC3, 0xB0, 0xD5, 0xF2, 0x64 } };

class IComProbe : public IUnknown {
public:
    // A task-allocated text naming the object; the caller frees it with CoTaskMemFree.
    virtual HRESULT describe(char16_t** text) = 0;
    // Frees a task-allocated block with the module's own call.
    virtual HRESULT release(void* block) = 0;
    // Live probe objects in the module.
    virtual ULONG liveObjects() = 0;

protected:
    ~IComProbe() = default;
};
