// The task allocator and class-id texts.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "com/ComApi.h"
#include "com/ComTestHooks.h"

namespace {

// Relaxed ordering is enough throughout, since the count guards no other data.
std::atomic<int64_t> g_liveBlocks { 0 };

// 32 hex digits, 4 hyphens and 2 braces.
constexpr int kGuidTextLength = 38; // without terminator

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads digits hex digits at text[pos]; false on a non-hex character.
template <typename T> bool readHex(const char16_t* text, int pos, int digits, T& out)
{
    // Holds up to 16 digits, and callers ask for at most 8. Each digit shifts the earlier ones up
    // by four bits: "1F" gives 1, then 31.
    uint64_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = hexValue(text[pos + i]);
        if (d < 0)
            return false;
        v = (v << 4) | unsigned(d);
    }
    out = static_cast<T>(v);
    return true;
}

HRESULT guidFromString(LPCOLESTR text, GUID* out)
{
    if (!text || !out)
        return E_INVALIDARG;
    *out = GUID_NULL;
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    for (int i = 0; i < kGuidTextLength; ++i)
        if (!text[i])
            return CO_E_CLASSSTRING;
    // The loop above proved 38 non-null characters, so reading text[38] stays within the text; it
    // must be the terminator, which refuses anything longer.
    if (text[0] != u'{' || text[9] != u'-' || text[14] != u'-' || text[19] != u'-' || text[24] != u'-'
        || text[37] != u'}' || text[38] != 0)
        return CO_E_CLASSSTRING;
    // Parsed into a local, so a bad digit halfway leaves *out at GUID_NULL and not half filled.
    GUID g {};
    bool ok = readHex(text, 1, 8, g.Data1) && readHex(text, 10, 4, g.Data2) && readHex(text, 15, 4, g.Data3)
        && readHex(text, 20, 2, g.Data4[0]) && readHex(text, 22, 2, g.Data4[1]);
    // The last group starts at 25: i = 0 reads characters 25 and 26 into Data4[2], i = 5 reads 35
    // and 36 into Data4[7].
    for (int i = 0; ok && i < 6; ++i)
        ok = readHex(text, 25 + 2 * i, 2, g.Data4[2 + i]);
    if (!ok)
        return CO_E_CLASSSTRING;
    *out = g;
    return S_OK;
}

HRESULT allocatedString(REFGUID guid, LPOLESTR* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidTextLength + 1) * sizeof(OLECHAR)));
    if (!*out)
        return E_OUTOFMEMORY;
    // Cannot fail here, as the block has exactly the 39 characters it asks for.
    StringFromGUID2(guid, *out, kGuidTextLength + 1);
    return S_OK;
}

} // namespace

void* CoTaskMemAlloc(size_t size)
{
    // malloc(0) may return null, which callers would take for out of memory.
    void* p = std::malloc(size ? size : 1);
    if (p)
        g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void* CoTaskMemRealloc(void* block, size_t size)
{
    if (!block)
        return CoTaskMemAlloc(size);
    if (size == 0) {
        CoTaskMemFree(block);
        return nullptr;
    }
    // The live count stays as it is: on success one block replaces another, on failure the old one
    // is still allocated.
    return std::realloc(block, size);
}

void CoTaskMemFree(void* block)
{
    if (!block)
        return;
    // Reached only for a non-null block, which keeps the count in step with CoTaskMemAlloc.
    g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

int64_t CoTaskMemLiveBlocks()
{
    return g_liveBlocks.load(std::memory_order_relaxed);
}

int StringFromGUID2(REFGUID g, LPOLESTR buffer, int capacity)
{
    if (!buffer || capacity < kGuidTextLength + 1)
        return 0;
    char text[kGuidTextLength + 1];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.Data1),
        unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
        g.Data4[5], g.Data4[6], g.Data4[7]);
    // Widens the ASCII text one character at a time; <= includes the terminator.
    for (int i = 0; i <= kGuidTextLength; ++i)
        buffer[i] = static_cast<OLECHAR>(text[i]);
    return kGuidTextLength + 1;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out)
{
    return allocatedString(clsid, out);
}
HRESULT StringFromIID(REFIID iid, LPOLESTR* out)
{
    return allocatedString(iid, out);
}
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out)
{
    return guidFromString(text, out);
}
HRESULT IIDFromString(LPCOLESTR text, IID* out)
{
    return guidFromString(text, out);
}
