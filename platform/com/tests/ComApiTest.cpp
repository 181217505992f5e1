/*
 * Checks the parts of the COM interface that need neither a registry nor a loaded server: error
 * codes, GUID layout and text, the order of the virtual table, task memory, initialisation counts,
 * error reasons and module paths. Several tests lean on state that outlives them, namely the count
 * of live task memory blocks and the thread's own depth and reason. The memory tests therefore
 * compare with a count taken at their start, while the initialisation and reason tests expect the
 * thread to arrive with depth 0 and no reason.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "com/ErrorReason.h"
#include "com/com.h"

namespace {

// Callers in other modules hard-code these numbers.
static_assert(E_NOTIMPL == HRESULT(0x80004001u) && E_NOINTERFACE == HRESULT(0x80004002u)
    && E_POINTER == HRESULT(0x80004003u) && E_FAIL == HRESULT(0x80004005u)
    && E_OUTOFMEMORY == HRESULT(0x8007000Eu) && E_INVALIDARG == HRESULT(0x80070057u)
    && E_PENDING == HRESULT(0x8000000Au) && CLASS_E_CLASSNOTAVAILABLE == HRESULT(0x80040111u)
    && REGDB_E_CLASSNOTREG == HRESULT(0x80040154u) && SELFREG_E_CLASS == HRESULT(0x80040201u)
    && E_ACCESSDENIED == HRESULT_FROM_WIN32(5));
// S_FALSE is not zero and still a success: it is the sign bit that marks a failure.
static_assert(FAILED(E_PENDING) && SUCCEEDED(S_FALSE) && HRESULT_FROM_WIN32(0) == S_OK);

TEST(Guid, HasTheComByteLayout)
{
    const GUID g { 0x7EB39A47, 0xB511, 0x479A, { 0x8B, 0x0C, 0xA9, 0x2F, 0xD5, 0xFA, 0x2C, 0x23 } };
    // The first three fields are stored low byte first, so 0x7EB39A47 becomes 47 9A B3 7E; Data4
    // is a byte array and keeps its order.
    const uint8_t expected[16]
        = { 0x47, 0x9A, 0xB3, 0x7E, 0x11, 0xB5, 0x9A, 0x47, 0x8B, 0x0C, 0xA9, 0x2F, 0xD5, 0xFA, 0x2C, 0x23 };
    EXPECT_EQ(std::memcmp(&g, expected, 16), 0);
    GUID h = g;
    EXPECT_TRUE(h == g);
    // One bit of the last byte (0x23 becomes 0x22) must be enough to change both the comparison
    // and the hash.
    h.Data4[7] ^= 1;
    EXPECT_TRUE(h != g);
    EXPECT_NE(std::hash<GUID> {}(h), std::hash<GUID> {}(g));
}

// Interfaces cross module boundaries as raw vtables: QueryInterface must be slot 0,
// AddRef 1, Release 2, with nothing (no destructor) before them.
class Counter final : public IUnknown {
public:
    // Each method returns a different value, so the result of a raw call shows which slot was
    // reached.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    ULONG AddRef() override { return 101; }
    ULONG Release() override { return 102; }
};

TEST(Unknown, VtableStartsWithQueryInterface)
{
    Counter c;
    IUnknown* unknown = &c;
    using Slot0 = HRESULT (*)(IUnknown*, REFIID, void**);
    using Slot1 = ULONG (*)(IUnknown*);
    // An object with virtual functions begins with the pointer to its table in the platform's C++
    // ABI. The calls below pass the object as an ordinary first argument, as a caller from another
    // module would.
    void** vtable = *reinterpret_cast<void***>(unknown);
    EXPECT_EQ(reinterpret_cast<Slot0>(vtable[0])(unknown, IID_IUnknown, nullptr), E_NOTIMPL);
    EXPECT_EQ(reinterpret_cast<Slot1>(vtable[1])(unknown), 101u);
    EXPECT_EQ(reinterpret_cast<Slot1>(vtable[2])(unknown), 102u);
}

TEST(ClassIdText, FormatsBracedUpperCaseAndParsesBack)
{
    const CLSID id { 0x909CF5D1, 0x593F, 0x4919, { 0xA9, 0xEA, 0x9B, 0x4E, 0x1C, 0x0A, 0x9D, 0x84 } };
    const int64_t before = CoTaskMemLiveBlocks();
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(id, &text), S_OK);
    EXPECT_EQ(std::u16string(text), u"{909CF5D1-593F-4919-A9EA-9B4E1C0A9D84}");
    EXPECT_EQ(CoTaskMemLiveBlocks(), before + 1);
    CLSID back {};
    EXPECT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_EQ(back, id);
    CoTaskMemFree(text);
    EXPECT_EQ(CoTaskMemLiveBlocks(), before);

    EXPECT_EQ(IIDFromString(u"{909cf5d1-593f-4919-a9ea-9b4e1c0a9d84}", &back), S_OK);
    EXPECT_EQ(back, id);
    // One place short: the text has 38 characters and needs a 39th for the zero. The function must
    // refuse rather than cut it off.
    char16_t small[38];
    EXPECT_EQ(StringFromGUID2(id, small, 38), 0);
    EXPECT_EQ(StringFromCLSID(id, nullptr), E_INVALIDARG);
}

class BadClassIdText : public testing::TestWithParam<const char16_t*> { };

TEST_P(BadClassIdText, IsRefused)
{
    // Starts as an id other than CLSID_NULL, so the last check proves that a refused text clears
    // the result.
    CLSID out = IID_IUnknown;
    EXPECT_EQ(CLSIDFromString(GetParam(), &out), CO_E_CLASSSTRING);
    EXPECT_EQ(out, CLSID_NULL);
}

// In turn: empty, no braces, a digit short, a character too many, a digit that is not hexadecimal,
// a wrong separator, a space for a digit, and a missing dash made up by an extra digit so that the
// length is still 38.
INSTANTIATE_TEST_SUITE_P(Cases, BadClassIdText,
    testing::Values(u"", u"909CF5D1-593F-4919-A9EA-9B4E1C0A9D84", u"{909CF5D1-593F-4919-A9EA-9B4E1C0A9D8}",
        u"{909CF5D1-593F-4919-A9EA-9B4E1C0A9D84}x", u"{909CF5D1-593F-4919-A9EA-9B4E1C0A9D8G}",
        u"{909CF5D1+593F-4919-A9EA-9B4E1C0A9D84}", u"{ 09CF5D1-593F-4919-A9EA-9B4E1C0A9D84}",
        u"{909CF5D1-593F-4919-A9EA9B4E1C0A9D84F}"));

TEST(TaskMemory, AllocReallocFreeContract)
{
    const int64_t before = CoTaskMemLiveBlocks();
    void* zero = CoTaskMemAlloc(0);
    ASSERT_NE(zero, nullptr);
    char* p = static_cast<char*>(CoTaskMemRealloc(nullptr, 4));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abc", 4);
    p = static_cast<char*>(CoTaskMemRealloc(p, 1 << 20));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    // Two blocks: the one of zero bytes counts as well, and the reallocation replaced its block
    // instead of adding one.
    EXPECT_EQ(CoTaskMemLiveBlocks(), before + 2);
    EXPECT_EQ(CoTaskMemRealloc(p, 0), nullptr);
    CoTaskMemFree(zero);
    CoTaskMemFree(nullptr);
    EXPECT_EQ(CoTaskMemLiveBlocks(), before);
}

TEST(Initialize, CountsPerThreadAndIgnoresExtraUninitialize)
{
    EXPECT_EQ(CoInitializeDepth(), 0);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    std::thread([] {
        EXPECT_EQ(CoInitializeDepth(), 0);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
    EXPECT_EQ(CoInitializeDepth(), 2);
    CoUninitialize();
    CoUninitialize();
    // One call more than was initialised. The depth goes 2, 1, 0, 0; at -1 the CoInitialize below
    // would return S_FALSE.
    CoUninitialize();
    EXPECT_EQ(CoInitializeDepth(), 0);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST(ErrorReason, IsTheCallingThreadsAndTakenOnce)
{
    EXPECT_EQ(CoTakeErrorReason(), "");
    CoSetErrorReason("first");
    CoSetErrorReason("no thread could be started");
    std::thread([] {
        EXPECT_EQ(CoTakeErrorReason(), "") << "another thread's reason is not this one's";
        CoSetErrorReason("its own");
    }).join();
    EXPECT_EQ(CoTakeErrorReason(), "no thread could be started") << "the latest";
    EXPECT_EQ(CoTakeErrorReason(), "") << "a reason is taken once";
}

TEST(ModulePath, NamesTheSharedObjectOfAnAddress)
{
    const std::u16string path = CoModulePathFromAddress(reinterpret_cast<const void*>(&CoTaskMemAlloc));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], u'/');
    EXPECT_NE(path.find(u"/libqbcom.so"), std::u16string::npos);
    EXPECT_TRUE(CoModulePathFromAddress(nullptr).empty());
}

} // namespace
