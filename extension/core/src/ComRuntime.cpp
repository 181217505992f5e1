/*
 * Binds five COM functions from libqbcom.so at run time and offers them behind plain wrappers. The
 * first wrapper that needs the library starts the search, and its result, found or not, stays for
 * the life of the process. The functions are taken as a complete set or not at all. Without them
 * initialization and object creation return error codes, while the task memory calls use the C
 * heap.
 */
#include "extension/core/ComRuntime.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace qb::extension {

namespace {

constexpr char kComLibrary[] = "libqbcom.so";

// The library's functions by their C++ names.
using InitializeFunction = HRESULT (*)(void*);
using UninitializeFunction = void (*)();
using CreateFunction = HRESULT (*)(const CLSID&, IUnknown*, DWORD, const IID&, void**);
using AllocFunction = void* (*)(std::size_t);
using FreeFunction = void (*)(void*);

struct Runtime {
    InitializeFunction initialize = nullptr;
    UninitializeFunction uninitialize = nullptr;
    CreateFunction create = nullptr;
    AllocFunction alloc = nullptr;
    FreeFunction free = nullptr;
    // A partly filled table counts as absent, so allocation and release cannot come from two
    // different heaps.
    bool complete() const { return initialize && uninitialize && create && alloc && free; }
};

constexpr DWORD kInprocServer = 0x1;

std::string ownFolder()
{
    Dl_info info {};
    if (!dladdr(reinterpret_cast<void*>(&ownFolder), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    // Keeps the final slash so that the library name can be appended directly: "/a/b/module.so"
    // gives "/a/b/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The library the process has, else the one beside this module, else one on the loader's
// path. A library opened here stays open: objects it made may outlive any of our calls.
void* openLibrary()
{
    // RTLD_NOLOAD returns a handle only if the library is already loaded, so the process keeps
    // using that one copy.
    if (void* loaded = dlopen(kComLibrary, RTLD_NOW | RTLD_NOLOAD))
        return loaded;
    const std::string folder = ownFolder();
    if (!folder.empty())
        if (void* beside = dlopen((folder + kComLibrary).c_str(), RTLD_NOW | RTLD_GLOBAL))
            return beside;
    return dlopen(kComLibrary, RTLD_NOW | RTLD_GLOBAL);
}

const Runtime& runtime()
{
    static Runtime found;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = openLibrary();
        if (!library)
            return;
        Runtime r;
        // The strings are mangled C++ names and encode the parameter types; the "m" that ends
        // CoTaskMemAlloc's name is unsigned long. A changed signature needs a new string as well
        // as a new function type.
        r.initialize = reinterpret_cast<InitializeFunction>(dlsym(library, "_Z12CoInitializePv"));
        r.uninitialize = reinterpret_cast<UninitializeFunction>(dlsym(library, "_Z14CoUninitializev"));
        r.create = reinterpret_cast<CreateFunction>(
            dlsym(library, "_Z16CoCreateInstanceRK4GUIDP8IUnknownjS1_PPv"));
        r.alloc = reinterpret_cast<AllocFunction>(dlsym(library, "_Z14CoTaskMemAllocm"));
        r.free = reinterpret_cast<FreeFunction>(dlsym(library, "_Z13CoTaskMemFreePv"));
        if (r.complete())
            found = r;
    });
    return found;
}

} // namespace

bool comAvailable()
{
    return runtime().complete();
}

HRESULT comInitialize()
{
    const Runtime& r = runtime();
    return r.initialize ? r.initialize(nullptr) : E_FAIL;
}

void comUninitialize()
{
    if (const Runtime& r = runtime(); r.uninitialize)
        r.uninitialize();
}

HRESULT comCreateInstance(const CLSID& clsid, const IID& iid, void** out)
{
    // Without an output pointer nothing is created. Otherwise the output is null before the call,
    // so a missing library never leaves an old pointer in it.
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const Runtime& r = runtime();
    return r.create ? r.create(clsid, nullptr, kInprocServer, iid, out) : REGDB_E_CLASSNOTREG;
}

void* taskMemAlloc(std::size_t size)
{
    const Runtime& r = runtime();
    // malloc(0) may return null, which would look like a failure, so the fallback asks for at
    // least one byte.
    return r.alloc ? r.alloc(size) : std::malloc(size ? size : 1);
}

void taskMemFree(void* block)
{
    if (!block)
        return;
    // Uses the same fixed table as taskMemAlloc, so a block returns to the heap it came from.
    if (const Runtime& r = runtime(); r.free)
        r.free(block);
    else
        std::free(block);
}

} // namespace qb::extension
