// GUID in COM memory layout (16 bytes: u32, u16, u16, 8 bytes), compared by value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    // Compares field by field, which, unlike memcmp, also works in constant expressions.
    friend constexpr bool operator==(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
};
// The fields fill all 16 bytes without padding, which std::hash below relies on when it reads the
// raw bytes.
static_assert(sizeof(GUID) == 16 && offsetof(GUID, Data2) == 4 && offsetof(GUID, Data4) == 8);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL {};
inline constexpr IID IID_NULL {};
inline constexpr CLSID CLSID_NULL {};

constexpr bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return a == b;
}
constexpr bool IsEqualIID(REFIID a, REFIID b)
{
    return a == b;
}
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b)
{
    return a == b;
}

// Lets GUIDs key unordered containers.
template <> struct std::hash<GUID> {
    size_t operator()(const GUID& g) const noexcept
    {
        // Copied with memcpy because a GUID is only guaranteed 4-byte alignment, too little for
        // reading it through a uint64_t pointer.
        uint64_t lo, hi;
        std::memcpy(&lo, &g, 8);
        std::memcpy(&hi, reinterpret_cast<const char*>(&g) + 8, 8);
        // The multiplication keeps the halves from cancelling: with a plain XOR, every GUID whose
        // halves are equal would hash like zero.
        return std::hash<uint64_t> {}(lo ^ (hi * 0x9E3779B97F4A7C15ull));
    }
};
