// COM result codes with their Windows values. Negative means failure.
#pragma once

#include "wintypes/WinTypes.h"

using HRESULT = int32_t;

// Tests the sign only, so S_FALSE (1) counts as success; comparing with S_OK would treat it as a
// failure.
constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

// A Win32 error code (ERROR_*) as a failure HRESULT; 0 stays S_OK.
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t error)
{
    // Keeps the low 16 bits and sets the failure bit and the Win32 facility: 5 becomes 0x80070005,
    // which is E_ACCESSDENIED. Without the test for 0, success would turn into the failure
    // 0x80070000.
    return error == 0 ? 0 : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}

// Appends the u suffix and converts to the signed type, where the set top bit makes the code
// negative: 0x80004005 becomes -2147467259. Undefined again after the list, so it does not leak
// into including files.
#define QB_HR(v) static_cast<HRESULT>(v##u)
inline constexpr HRESULT S_OK = 0;
// A success code despite its name.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = QB_HR(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = QB_HR(0x80004002);
inline constexpr HRESULT E_POINTER = QB_HR(0x80004003);
inline constexpr HRESULT E_ABORT = QB_HR(0x80004004);
inline constexpr HRESULT E_FAIL = QB_HR(0x80004005);
inline constexpr HRESULT E_PENDING = QB_HR(0x8000000A);
inline constexpr HRESULT E_UNEXPECTED = QB_HR(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = QB_HR(0x80070005);
inline constexpr HRESULT E_HANDLE = QB_HR(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = QB_HR(0x8007000E);
// The same value as HRESULT_FROM_WIN32(87).
inline constexpr HRESULT E_INVALIDARG = QB_HR(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = QB_HR(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = QB_HR(0x80040111);
inline constexpr HRESULT REGDB_E_READREGDB = QB_HR(0x80040150);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = QB_HR(0x80040154);
inline constexpr HRESULT SELFREG_E_TYPELIB = QB_HR(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = QB_HR(0x80040201);
inline constexpr HRESULT CO_E_NOTINITIALIZED = QB_HR(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = QB_HR(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = QB_HR(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = QB_HR(0x800401F9);
inline constexpr HRESULT CO_E_OBJNOTREG = QB_HR(0x800401FB);
inline constexpr HRESULT RPC_E_CHANGED_MODE = QB_HR(0x80010106);
#undef QB_HR
