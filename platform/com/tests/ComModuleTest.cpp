/*
 * Tests in-process servers from end to end with a real probe module. qb318-regsvr runs as a
 * separate process and writes or removes the registration in a temporary registry, while this
 * process reads the same store and creates objects from it. The ComModule fixture supplies that
 * store and the probe's path, and two tables of cases build on it, one for the tool's exit status
 * and one for failed creation. The paths of the tool, the probe and a library that is no server
 * come from environment variables, which must be set before the tests run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

#include "ProbeApi.h"
#include "com/ErrorReason.h"
#include "com/RegsvrStatus.h"
#include "com/com.h"
#include "registry/Registry.h"
#include "testsupport/TempDir.h"
#include "testsupport/TempRegistry.h"
#include "text/Utf.h"

namespace {

using qb::test::TempRegistry;

// An unset variable gives an empty string, since a std::string must not be built from a null
// pointer.
std::string envPath(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// exitCode is -1 when the command could not be started or did not end by exiting. output holds
// what the tool wrote to stdout and stderr, in one text.
struct ToolRun {
    int exitCode;
    std::string output;
};

// Runs qb318-regsvr in its own process, as an installer would (through launcher when given).
ToolRun regsvr(const std::string& args, const std::string& launcher = {})
{
    // The shell parses this line. The tool's path is quoted here, but args and launcher go in as
    // they are, so callers quote their own paths and end the launcher with a space.
    std::string command = launcher + "'";
    command += envPath("QB318_REGSVR");
    command += "' ";
    command += args;
    command += " 2>&1";
    ToolRun run { -1, {} };
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    // Read to the end before pclose: a tool with much to say would otherwise block on a full pipe
    // or be cut off by a closed one.
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Must spell CLSID_ComProbe as StringFromGUID2 does, braced and in upper case, because the runtime
// builds its key from that text.
const std::u16string kProbeKey = u"CLSID\\{3B1F6A52-0C7D-4E58-9A21-6F0E5D2B8C41}";

// The test framework builds a new fixture for each test, so a registration made in one test is not
// there in the next.
class ComModule : public testing::Test {
protected:
    void SetUp() override
    {
        probePath_ = envPath("QB318_COM_PROBE");
        ASSERT_FALSE(probePath_.empty()) << "QB318_COM_PROBE not set";
    }

    // Writes the path directly, without the tool, so that a test can register a file that does not
    // exist or a path that is not absolute.
    void registerInprocServer(const std::u16string& path)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, (kProbeKey + u"\\InprocServer32").c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        // The size is in bytes and includes the terminating zero: the 11 characters of ComProbe.so
        // give (11 + 1) * 2 = 24.
        ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                      DWORD((path.size() + 1) * 2)),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }

    TempRegistry registry;
    std::string probePath_;
};

TEST_F(ComModule, RegisteredByItsOwnExportThenCreatedByClassIdFromAnotherProcess)
{
    const ToolRun reg = regsvr("'" + probePath_ + "'");
    ASSERT_EQ(reg.exitCode, 0) << reg.output;

    std::u16string value;
    ASSERT_EQ(RegGetString(HKEY_CLASSES_ROOT, kProbeKey.c_str(), nullptr, value), ERROR_SUCCESS);
    EXPECT_EQ(value, u"ComProbe");
    char real[PATH_MAX];
    // The module registers its resolved path, so the expected text is resolved as well; the
    // environment variable may name a link.
    ASSERT_NE(::realpath(probePath_.c_str(), real), nullptr);
    ASSERT_EQ(RegGetString(HKEY_CLASSES_ROOT, (kProbeKey + u"\\InprocServer32").c_str(), nullptr, value),
        ERROR_SUCCESS);
    EXPECT_EQ(value, qb::text::utf8ToUtf16(real));
    ASSERT_EQ(
        RegGetString(HKEY_CLASSES_ROOT, (kProbeKey + u"\\InprocServer32").c_str(), u"ThreadingModel", value),
        ERROR_SUCCESS);
    EXPECT_EQ(value, u"Both");

    // A text allocated in the probe module is freed here, and one allocated here is
    // freed there: one allocator for the process.
    const int64_t blocks = CoTaskMemLiveBlocks();
    // The block count was taken before the object is created, so the checks below also show that
    // creation leaves no task memory behind.
    IComProbe* probe = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IComProbe,
                  reinterpret_cast<void**>(&probe)),
        S_OK);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->liveObjects(), 1u);
    char16_t* text = nullptr;
    ASSERT_EQ(probe->describe(&text), S_OK);
    EXPECT_EQ(std::u16string(text), u"ComProbe \u00B5");
    // The one extra block is the text the probe allocated. If the module had an allocator of its
    // own, it would not show in this count.
    EXPECT_EQ(CoTaskMemLiveBlocks(), blocks + 1);
    CoTaskMemFree(text);
    void* mine = CoTaskMemAlloc(64);
    EXPECT_EQ(probe->release(mine), S_OK);
    EXPECT_EQ(CoTaskMemLiveBlocks(), blocks);
    EXPECT_EQ(probe->Release(), 0u);

    // The removal happens in another process, and this one must notice it although it has already
    // read the store.
    const ToolRun unreg = regsvr("-u '" + probePath_ + "'");
    ASSERT_EQ(unreg.exitCode, 0) << unreg.output;
    HKEY left = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, kProbeKey.c_str(), 0, KEY_READ, &left), ERROR_FILE_NOT_FOUND);
    // The module stays loaded, but without its registration the class is unknown.
    EXPECT_EQ(CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IComProbe,
                  reinterpret_cast<void**>(&probe)),
        REGDB_E_CLASSNOTREG);
    // The variable still held the address of the released object, so null here proves that the
    // failed creation cleared it.
    EXPECT_EQ(probe, nullptr);
    const ToolRun again = regsvr("-u '" + probePath_ + "'");
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.output.find("0x80040201"), std::string::npos) << again.output; // SELFREG_E_CLASS
}

// Two installs register the same class; the last one's registration is the class's. Unregistering
// the other install's copy of the module leaves it, and says which module keeps the class.
TEST_F(ComModule, UnregisteringLeavesTheClassAnotherCopyRegistered)
{
    // The file need not exist: ComUnregisterInprocServer compares the stored path with its own as
    // text and does not open it.
    const std::u16string other = u"/opt/other/lib/qb318/ComProbe.so";
    registerInprocServer(other);
    const ToolRun unreg = regsvr("-u '" + probePath_ + "'");
    EXPECT_NE(unreg.exitCode, 0);
    EXPECT_NE(unreg.output.find("stays registered to /opt/other/lib/qb318/ComProbe.so"), std::string::npos)
        << unreg.output;
    std::u16string value;
    ASSERT_EQ(RegGetString(HKEY_CLASSES_ROOT, (kProbeKey + u"\\InprocServer32").c_str(), nullptr, value),
        ERROR_SUCCESS);
    EXPECT_EQ(value, other);

    // Registered again by this copy, the class is this copy's to remove.
    ASSERT_EQ(regsvr("'" + probePath_ + "'").exitCode, 0);
    const ToolRun own = regsvr("-u '" + probePath_ + "'");
    EXPECT_EQ(own.exitCode, 0) << own.output;
    HKEY left = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, kProbeKey.c_str(), 0, KEY_READ, &left), ERROR_FILE_NOT_FOUND);
}

// What came of unregistering, by qb318-regsvr's exit status alone: a program that runs it (the
// uninstall) decides by that, and its words name a path anyone may choose.
class RegsvrStatus;
// RegsvrStatus is declared before this struct because arrange takes it, while the class in turn
// needs the struct as its parameter type. arrange is a plain function pointer, so the lambdas in
// the table cannot capture and get what they need through test.
struct UnregisterCase {
    const char* name;
    // Sets up the store; returns the module to unregister.
    std::string (*arrange)(RegsvrStatus& test);
    int expected;
};
// The test framework finds this by argument lookup, so a failing case is shown by name and not as
// the raw bytes of the struct.
void PrintTo(const UnregisterCase& c, std::ostream* os)
{
    *os << c.name;
}

// Makes the fixture's protected members reachable for the lambdas in the table, which are not
// members of the class.
class RegsvrStatus : public ComModule, public testing::WithParamInterface<UnregisterCase> {
public:
    using ComModule::registerInprocServer;
    const std::string& probePath() const { return probePath_; }
    const std::filesystem::path& registryDir() const { return registry.dir(); }
    // The folder's name contains the words of another outcome on purpose. A message that quotes a
    // path in it then reads like "is not registered", and a status derived from the words would be
    // wrong.
    qb::test::TempDir folder { "x is not registered " };
};

const UnregisterCase kUnregisterCases[] = {
    { "ownRegistration",
        [](RegsvrStatus& t) {
            // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in
            // a function that returns one.
            EXPECT_EQ(regsvr("'" + t.probePath() + "'").exitCode, qb::com::kRegsvrDone);
            return t.probePath();
        },
        qb::com::kRegsvrDone },
    { "notRegistered", [](RegsvrStatus& t) { return t.probePath(); }, qb::com::kRegsvrNotRegistered },
    { "anotherCopyRegistered",
        [](RegsvrStatus& t) {
            t.registerInprocServer(u"/opt/other/lib/qb318/ComProbe.so");
            return t.probePath();
        },
        qb::com::kRegsvrRegisteredElsewhere },
    { "noModuleNamed",
        [](RegsvrStatus& t) {
            // Creates the class key without an InprocServer32 subkey. The class then exists but
            // names no module, which counts as registered elsewhere and is left alone.
            HKEY key = nullptr;
            EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, kProbeKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, &key, nullptr),
                ERROR_SUCCESS);
            RegCloseKey(key);
            return t.probePath();
        },
        qb::com::kRegsvrRegisteredElsewhere },
    // Its words say "... is not registered" (the path's), and it failed: the class may stay.
    { "emptiedModule",
        [](RegsvrStatus& t) {
            // Creates a file of zero bytes. It cannot be loaded as a module, so the tool fails
            // before it can ask about the class.
            std::ofstream(t.folder.file("ComProbe.so")).flush();
            return t.folder.file("ComProbe.so");
        },
        qb::com::kRegsvrFailed },
    { "notAServer", [](RegsvrStatus&) { return envPath("QB318_NOT_A_SERVER"); }, qb::com::kRegsvrFailed },
    // Whether the class is registered cannot be told.
    { "unreadableStore",
        [](RegsvrStatus& t) {
            // With a store that cannot be parsed, opening the class key fails with something other
            // than "not found". That must come out as a failure, since "not registered" would be a
            // claim nobody checked.
            std::ofstream(t.registryDir() / "classes.hive") << "not a hive\n";
            return t.probePath();
        },
        qb::com::kRegsvrFailed },
};

TEST_P(RegsvrStatus, UnregisteringSaysWhatCameOfItByStatus)
{
    ASSERT_FALSE(folder.path().empty());
    // arrange runs first: it prepares the store and also decides which file is to be unregistered.
    const std::string module = GetParam().arrange(*this);
    const ToolRun run = regsvr("-u '" + module + "'");
    EXPECT_EQ(run.exitCode, GetParam().expected) << run.output;
}

// The case's name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RegsvrStatus, testing::ValuesIn(kUnregisterCases),
    [](const auto& info) { return std::string(info.param.name); });

// The files of a folder, name and bytes.
std::map<std::string, std::string> filesIn(const std::filesystem::path& folder)
{
    // Sorted by name, so two readings compare equal whatever order the directory lists its files
    // in.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()]
            = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// Under a limit on the size of the files it writes (ulimit -f, prlimit --fsize) below the new
// hive's size, as a user with such a limit runs it: the registration fails with a status other
// than 0 and the reason on stderr, the hive stays byte for byte and nothing is left beside it.
TEST_F(ComModule, ARegistrationPastTheFileSizeLimitChangesNothing)
{
    // An unrelated class goes in first, so that there is a hive with content to preserve and a
    // size to derive the limit from.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-0000-0000-0000-000000000318}", 0, nullptr,
                  0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // Long enough to give the hive some bulk: (300 + 1) * 2 = 602 bytes of value data.
    const std::u16string text(300, u'x');
    ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  DWORD((text.size() + 1) * 2)),
        ERROR_SUCCESS);
    RegCloseKey(key);
    const std::map<std::string, std::string> before = filesIn(registry.dir());
    // The limit is set to the size of the largest file now present. The hive could be written
    // again as it is, but not with the probe's keys added.
    std::size_t largest = 0;
    for (const auto& [name, bytes] : before)
        largest = std::max(largest, bytes.size());
    ASSERT_GT(largest, 0u);

    // The signal at its default whatever this process has: the program must see to it itself.
    const ToolRun reg = regsvr("'" + probePath_ + "'",
        "env --default-signal=XFSZ prlimit --fsize=" + std::to_string(largest) + " -- ");

    // The default action of SIGXFSZ ends the process. An exit status of 1 together with the
    // system's error text shows that the tool got a failed write to report instead.
    EXPECT_EQ(reg.exitCode, 1) << reg.output;
    EXPECT_NE(reg.output.find("File too large"), std::string::npos) << reg.output;
    // Compares names as well as bytes, so a temporary file left behind fails the check just as a
    // changed hive does.
    EXPECT_EQ(filesIn(registry.dir()), before) << "the hive as it was, nothing beside it";
}

// Calls the entry points directly, without the runtime, so a failure here lies in the module and
// not in the lookup or the loading done by CoGetClassObject.
TEST_F(ComModule, ExportsFollowTheServerContract)
{
    void* module = ::dlopen(probePath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto getClassObject = reinterpret_cast<PFN_DllGetClassObject>(::dlsym(module, "DllGetClassObject"));
    auto canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(::dlsym(module, "DllCanUnloadNow"));
    auto registerServer = reinterpret_cast<PFN_DllRegisterServer>(::dlsym(module, "DllRegisterServer"));
    auto unregisterServer = reinterpret_cast<PFN_DllUnregisterServer>(::dlsym(module, "DllUnregisterServer"));
    ASSERT_TRUE(getClassObject && canUnload && registerServer && unregisterServer);
    // Nothing but the four entry points leaves the module.
    EXPECT_EQ(::dlsym(module, "_ZN12_GLOBAL__N_15ProbeD2Ev"), nullptr);

    // A pointer that is not null, so the checks show that the module clears the result when it
    // refuses. The first refusal is for an unknown class, the second for a known class with an
    // interface its class object lacks.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(IID_IUnknown, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(CLSID_ComProbe, IID_IComProbe, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_ComProbe, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IUnknown* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    object->Release();
    // The factory is still referenced here, yet the module may be unloaded: a reference to the
    // factory does not keep it, a live object or LockServer does.
    EXPECT_EQ(canUnload(), S_OK);
    factory->LockServer(TRUE);
    EXPECT_EQ(canUnload(), S_FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(canUnload(), S_OK);

    EXPECT_EQ(unregisterServer(), SELFREG_E_CLASS); // nothing registered yet
    EXPECT_EQ(registerServer(), S_OK);
    EXPECT_EQ(registerServer(), S_OK); // registering twice is harmless
    EXPECT_EQ(unregisterServer(), S_OK);
    EXPECT_EQ(unregisterServer(), SELFREG_E_CLASS);
}

// arrange takes the base fixture because ComCreationFailure is defined after this struct. The
// lambdas cast it down, which is valid only as long as the table is used with that fixture.
struct CreationFailure {
    const char* name;
    // Sets up the registration; returns the context to create with.
    DWORD (*arrange)(ComModule& test);
    HRESULT expected;
    // What the error reason says (CoTakeErrorReason), "" for none.
    const char* reason;
};
void PrintTo(const CreationFailure& c, std::ostream* os)
{
    *os << c.name;
}

class ComCreationFailure : public ComModule, public testing::WithParamInterface<CreationFailure> {
public:
    using ComModule::registerInprocServer;
    const std::string& probePath() const { return probePath_; }
    const std::filesystem::path& registryDir() const { return registry.dir(); }
};

const CreationFailure kCreationFailures[] = {
    { "notRegistered", [](ComModule&) { return DWORD(CLSCTX_INPROC_SERVER); }, REGDB_E_CLASSNOTREG, "" },
    { "relativePath",
        [](ComModule& t) {
            // Refused in registeredModule because it does not start with a slash. The loader is
            // not asked, so no reason is recorded.
            static_cast<ComCreationFailure&>(t).registerInprocServer(u"ComProbe.so");
            return DWORD(CLSCTX_INPROC_SERVER);
        },
        CO_E_DLLNOTFOUND, "" },
    { "missingFile",
        [](ComModule& t) {
            // An absolute path reaches dlopen, whose message becomes the error reason word for
            // word. The expected text is therefore the C library's own wording.
            static_cast<ComCreationFailure&>(t).registerInprocServer(u"/nonexistent/ComProbe.so");
            return DWORD(CLSCTX_INPROC_SERVER);
        },
        CO_E_DLLNOTFOUND,
        "/nonexistent/ComProbe.so: cannot open shared object file: No such file or directory" },
    { "notAServer",
        [](ComModule& t) {
            // This library loads but has no DllGetClassObject. The loader raised no complaint, so
            // moduleEntry sets no reason.
            static_cast<ComCreationFailure&>(t).registerInprocServer(
                qb::text::utf8ToUtf16(std::getenv("QB318_NOT_A_SERVER")));
            return DWORD(CLSCTX_INPROC_SERVER);
        },
        CO_E_ERRORINDLL, "" },
    { "outOfProcessOnly",
        [](ComModule& t) {
            auto& self = static_cast<ComCreationFailure&>(t);
            self.registerInprocServer(qb::text::utf8ToUtf16(self.probePath()));
            // Holds no in-process bit, so CoGetClassObject refuses before it looks at the
            // registry, although the probe is registered.
            return DWORD(CLSCTX_LOCAL_SERVER);
        },
        REGDB_E_CLASSNOTREG, "" },
    { "handlerOnly",
        [](ComModule& t) {
            auto& self = static_cast<ComCreationFailure&>(t);
            self.registerInprocServer(qb::text::utf8ToUtf16(self.probePath()));
            // Makes the lookup read InprocHandler32, while the registration above wrote only
            // InprocServer32.
            return DWORD(CLSCTX_INPROC_HANDLER);
        },
        REGDB_E_CLASSNOTREG, "" },
    { "corruptClassesHive",
        [](ComModule& t) {
            // The content breaks off in the middle of a line. Such a store must be reported as
            // unreadable, not as one without the class.
            std::ofstream(static_cast<ComCreationFailure&>(t).registryDir() / "classes.hive")
                << "qb318-registry 1\nke";
            return DWORD(CLSCTX_INPROC_SERVER);
        },
        REGDB_E_READREGDB, "" },
    { "interfaceRefused",
        [](ComModule& t) {
            auto& self = static_cast<ComCreationFailure&>(t);
            self.registerInprocServer(qb::text::utf8ToUtf16(self.probePath()));
            // Has both in-process bits, so the server key is chosen and the module does load. The
            // refusal then comes from the new object, which does not offer IID_IClassFactory.
            return DWORD(CLSCTX_INPROC);
        },
        E_NOINTERFACE, "" },
};

TEST_P(ComCreationFailure, ReportsTheCauseAndReturnsNoObject)
{
    const DWORD context = GetParam().arrange(*this);
    // IID_IClassFactory is not an interface of the probe object itself.
    void* out = reinterpret_cast<void*>(1);
    // A reason stays with the thread until it is taken, so one left by an earlier test is dropped
    // first.
    CoTakeErrorReason();
    EXPECT_EQ(
        CoCreateInstance(CLSID_ComProbe, nullptr, context, IID_IClassFactory, &out), GetParam().expected);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CoTakeErrorReason(), GetParam().reason);
    EXPECT_EQ(CoCreateInstance(CLSID_ComProbe, nullptr, context, IID_IUnknown, nullptr), E_POINTER);
}

INSTANTIATE_TEST_SUITE_P(Cases, ComCreationFailure, testing::ValuesIn(kCreationFailures),
    [](const auto& info) { return std::string(info.param.name); });

// A class object registered in-process, as fakes in tests use it.
class LocalObject final : public IUnknown {
public:
    // live belongs to the factory and counts the objects that exist; a leak shows as a count that
    // does not return to 0.
    explicit LocalObject(std::atomic<int>& live)
        : live_(live)
    {
        ++live_;
    }
    ~LocalObject() { --live_; }
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The new count is kept in a local because refs_ is gone once the object has deleted
        // itself.
        const ULONG left = --refs_;
        if (!left)
            delete this;
        return left;
    }

private:
    std::atomic<int>& live_;
    std::atomic<ULONG> refs_ { 1 };
};

// Lives on the test's stack, so Release counts without deleting. refs is public and starts at 1
// for the test itself, which lets the test read how many references the runtime holds.
class LocalFactory final : public IClassFactory {
public:
    std::atomic<int> refs { 1 };
    std::atomic<int> live { 0 };
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown && iid != IID_IClassFactory) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); } // owned by the test
    HRESULT CreateInstance(IUnknown*, REFIID iid, void** out) override
    {
        // The object starts with one reference. A successful QueryInterface makes it 2 and the
        // Release below leaves the caller's; a refused one leaves 1, and the Release deletes the
        // object.
        auto* object = new LocalObject(live);
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

TEST_F(ComModule, RegisteredClassObjectsWinUntilRevoked)
{
    registerInprocServer(qb::text::utf8ToUtf16(probePath_));
    LocalFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(
        CoRegisterClassObject(CLSID_ComProbe, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    // The test's own reference and the one the registration took.
    EXPECT_EQ(factory.refs, 2);

    // Many threads create and release at once through the one registration.
    std::vector<std::thread> threads;
    std::atomic<int> failures { 0 };
    // 4 threads with 200 rounds each make 800 creations. Each one references the factory and gives
    // it back, so lost or doubled counts would show in refs afterwards. CLSCTX_ALL matches because
    // it shares the in-process server bit with the registration.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            for (int i = 0; i < 200; ++i) {
                IUnknown* object = nullptr;
                if (FAILED(CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_ALL, IID_IUnknown,
                        reinterpret_cast<void**>(&object))))
                    ++failures;
                else
                    object->Release();
            }
            CoUninitialize();
        });
    // Joined before the counters are read, and before the factory the threads use goes out of
    // scope.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(factory.live, 0);
    EXPECT_EQ(factory.refs, 2);

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(factory.refs, 1);
    // The entry was erased with the first revoke, so a cookie works once and a second call cannot
    // release the factory again.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    // Back to the registry: the probe module itself now answers.
    IComProbe* probe = nullptr;
    // Success proves the switch: the objects of LocalFactory refuse IID_IComProbe, so this one can
    // only come from the module.
    ASSERT_EQ(CoCreateInstance(CLSID_ComProbe, nullptr, CLSCTX_INPROC_SERVER, IID_IComProbe,
                  reinterpret_cast<void**>(&probe)),
        S_OK);
    probe->Release();
    EXPECT_EQ(factory.live, 0);
}

} // namespace
