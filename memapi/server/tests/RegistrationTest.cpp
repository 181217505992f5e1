// The server module's exports: class objects, the class factory, unload checks and the
// self-registration it writes into the registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "com/com.h"
#include "memapi/IQBMemAPI.h"
#include "memapi/server/testsupport/ServerModule.h"
#include "registry/Registry.h"
#include "testsupport/TempRegistry.h"
#include "text/Utf.h"

namespace qb::mem {
namespace {

using qb::test::ServerModule;
using qb::test::TempRegistry;

// Drives the server module through its exported functions, with a temporary registry in place of
// the real one. Class objects come from getClassObject, a factory creates MemAPI objects, and
// registerServer writes the keys that CoCreateInstance later looks up, so creation by class id
// works only between registering and unregistering. The fixture ends a test by asking whether the
// module could be unloaded, which turns a forgotten object or lock into a failure. Tests must
// therefore release what they obtain.
const char16_t kClassKey[] = u"CLSID\\{7EB39A47-B511-479A-8B0C-A92FD5FA2C23}";
// The same class id as in the class key, so both strings have to change together. The key's
// default value is the module path, and ThreadingModel sits beside it.
const char16_t kServerKey[] = u"CLSID\\{7EB39A47-B511-479A-8B0C-A92FD5FA2C23}\\InprocServer32";

class Module : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(module.loaded()); }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the module is still loaded and can
        // answer.
        EXPECT_EQ(module.canUnloadNow(), S_OK) << "an object or lock was left behind";
    }

    // The caller owns the returned reference and must release it. On failure the result is null,
    // so callers check it first.
    IClassFactory* factory()
    {
        IClassFactory* f = nullptr;
        EXPECT_EQ(module.getClassObject(CLSID_MemAPI, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
        return f;
    }

    // Declared before the module, so it is set up first and torn down last: the module is loaded
    // and unloaded while the temporary registry is in place.
    TempRegistry registry;
    ServerModule module;
};

// One call with its expected result. outSet tells whether the call must hand out an interface,
// which the test then releases, or leave null.
struct ExportCase {
    const char* name;
    std::function<HRESULT(ServerModule&, void** out)> call;
    HRESULT result;
    bool outSet;
};

class ModuleExports : public Module, public ::testing::WithParamInterface<ExportCase> { };

TEST_P(ModuleExports, Answer)
{
    const ExportCase& c = GetParam();
    // Starts as a non-null dummy, so a null afterwards proves that the failing call cleared the
    // output and did not merely leave it alone.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(c.call(module, &out), c.result);
    if (c.outSet) {
        ASSERT_NE(out, nullptr);
        // Gives back the reference the call handed out, so that nothing is left over for the
        // unload check.
        static_cast<IUnknown*>(out)->Release();
    } else {
        EXPECT_EQ(out, nullptr);
    }
}

// The first two rows pass an interface id where it does not belong, once as the class and once as
// the interface, to tell the two refusals apart.
const ExportCase kExportCases[] = {
    { "OtherClassNotAvailable",
        [](ServerModule& m, void** out) { return m.getClassObject(IID_IQBMemAPI, IID_IClassFactory, out); },
        CLASS_E_CLASSNOTAVAILABLE, false },
    { "FactoryRefusesOtherInterfaces",
        [](ServerModule& m, void** out) { return m.getClassObject(CLSID_MemAPI, IID_IQBMemAPI, out); },
        E_NOINTERFACE, false },
    { "FactoryAsUnknown",
        [](ServerModule& m, void** out) { return m.getClassObject(CLSID_MemAPI, IID_IUnknown, out); }, S_OK,
        true },
    { "ObjectRefusedInterfaceIsDestroyed",
        [](ServerModule& m, void** out) {
            IClassFactory* f = nullptr;
            m.getClassObject(CLSID_MemAPI, IID_IClassFactory, reinterpret_cast<void**>(&f));
            // The factory is valid, but a MemAPI object does not answer to IClassFactory. The
            // object made for the request must be destroyed again, which the unload check in
            // TearDown confirms.
            const HRESULT hr = f->CreateInstance(nullptr, IID_IClassFactory, out);
            f->Release();
            return hr;
        },
        E_NOINTERFACE, false },
    { "ObjectNotAggregated",
        [](ServerModule& m, void** out) {
            IClassFactory* f = nullptr;
            m.getClassObject(CLSID_MemAPI, IID_IClassFactory, reinterpret_cast<void**>(&f));
            // The factory serves as the outer object, since any non-null pointer will do.
            // IID_IUnknown is the one interface COM allows when aggregating, so the refusal can
            // only be about aggregation.
            const HRESULT hr = f->CreateInstance(reinterpret_cast<IUnknown*>(f), IID_IUnknown, out);
            f->Release();
            return hr;
        },
        CLASS_E_NOAGGREGATION, false },
    { "ObjectAsServiceBeforeInitialize",
        [](ServerModule& m, void** out) {
            IClassFactory* f = nullptr;
            m.getClassObject(CLSID_MemAPI, IID_IClassFactory, reinterpret_cast<void**>(&f));
            // The factory does not call initialize(), so the new object has no model service yet
            // and cannot hand out this interface.
            const HRESULT hr = f->CreateInstance(nullptr, IID_IModelService, out);
            f->Release();
            return hr;
        },
        E_NOINTERFACE, false },
    { "UnregisterWhenAbsent",
        [](ServerModule& m, void** out) {
            *out = nullptr;
            // Takes no output, so the row clears it by hand to satisfy the common check. With
            // nothing registered, the answer is SELFREG_E_CLASS.
            return m.unregisterServer();
        },
        SELFREG_E_CLASS, false },
};

INSTANTIATE_TEST_SUITE_P(Cases, ModuleExports, ::testing::ValuesIn(kExportCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Module, LockServerHoldsTheModule)
{
    IClassFactory* f = factory();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->LockServer(TRUE), S_OK);
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    EXPECT_EQ(f->LockServer(2), S_OK); // anything but 1 unlocks
    // The factory reference is still held at this point, so it does not keep the module loaded;
    // only the lock did.
    EXPECT_EQ(module.canUnloadNow(), S_OK);
    EXPECT_EQ(f->Release(), 0u);
}

TEST_F(Module, RegistersItsOwnPathAndThreadingModel)
{
    ASSERT_EQ(module.registerServer(), S_OK);
    std::u16string name, path, threading;
    // A null value name reads the key's default value.
    ASSERT_EQ(RegGetString(HKEY_CLASSES_ROOT, kClassKey, nullptr, name), ERROR_SUCCESS);
    EXPECT_EQ(name, u"MemAPI");
    ASSERT_EQ(RegGetString(HKEY_CLASSES_ROOT, kServerKey, nullptr, path), ERROR_SUCCESS);
    // Compares the files themselves and not the text, so a different spelling of the same path
    // passes. That would let a relative path through, hence the separate check below.
    EXPECT_TRUE(std::filesystem::equivalent(qb::text::utf16ToUtf8(path), module.path()))
        << qb::text::utf16ToUtf8(path);
    EXPECT_TRUE(std::filesystem::path(qb::text::utf16ToUtf8(path)).is_absolute());
    ASSERT_EQ(RegGetString(HKEY_CLASSES_ROOT, kServerKey, u"ThreadingModel", threading), ERROR_SUCCESS);
    EXPECT_EQ(threading, u"Both");
    EXPECT_EQ(module.registerServer(), S_OK) << "registering again is fine";
}

TEST_F(Module, CreationFollowsRegistration)
{
    IUnknown* object = nullptr;
    // Tried before registering, to show that the later success comes from the registry entries.
    EXPECT_EQ(CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(&object)),
        REGDB_E_CLASSNOTREG);
    ASSERT_EQ(module.registerServer(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(&object)),
        S_OK);
    // Unlike a factory, a living object keeps the module loaded until its final Release.
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    EXPECT_EQ(object->Release(), 0u);

    ASSERT_EQ(module.unregisterServer(), S_OK);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, kClassKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CoCreateInstance(CLSID_MemAPI, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                  reinterpret_cast<void**>(&object)),
        REGDB_E_CLASSNOTREG);
    // The variable still held the address of the released object, so null shows that the failed
    // creation cleared it.
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(module.unregisterServer(), SELFREG_E_CLASS);
}

TEST_F(Module, UnregisterRemovesSubkeysOthersAdded)
{
    ASSERT_EQ(module.registerServer(), S_OK);
    HKEY extra = nullptr;
    // Creates both levels in one call. A key that has subkeys cannot be removed by a plain
    // RegDeleteKey, so unregistering has to work through the tree from the bottom.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, (std::u16string(kClassKey) + u"\\Extra\\Deeper").c_str(), 0,
                  nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &extra, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(extra);
    EXPECT_EQ(module.unregisterServer(), S_OK);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u"CLSID", 0, KEY_READ, &key), ERROR_SUCCESS);
    char16_t name[256];
    // Goes in as the buffer size in characters, terminator included.
    DWORD length = 256;
    // No entry even at index 0: the whole class key is gone, while the CLSID key above it remains
    // and can still be opened.
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

} // namespace
} // namespace qb::mem
