#include "framework/TaskMemory.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

namespace qb::framework {

namespace {

using AllocFunction = void* (*)(std::size_t);
using FreeFunction = void (*)(void*);

// The COM library by its soname, and its two allocator functions (C++ names).
constexpr char kComLibrary[] = "libqbcom.so";
constexpr char kAllocSymbol[] = "_Z14CoTaskMemAllocm";
constexpr char kFreeSymbol[] = "_Z13CoTaskMemFreePv";

struct Allocator {
    AllocFunction alloc;
    FreeFunction free;
};

std::atomic<AllocFunction> gAlloc { nullptr };
std::atomic<FreeFunction> gFree { nullptr };

// Looks the library up only when it is already loaded: nothing is loaded from here. Found
// functions are kept (the library stays loaded once opened); a miss is asked again next time,
// since a server may load it later.
Allocator processAllocator()
{
    AllocFunction alloc = gAlloc.load(std::memory_order_acquire);
    FreeFunction release = gFree.load(std::memory_order_acquire);
    if (alloc != nullptr && release != nullptr)
        return { alloc, release };
    void* library = dlopen(kComLibrary, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return { nullptr, nullptr };
    alloc = reinterpret_cast<AllocFunction>(dlsym(library, kAllocSymbol));
    release = reinterpret_cast<FreeFunction>(dlsym(library, kFreeSymbol));
    // The count NOLOAD added goes; the library stays mapped for whoever loaded it.
    dlclose(library);
    if (alloc == nullptr || release == nullptr)
        return { nullptr, nullptr };
    gAlloc.store(alloc, std::memory_order_release);
    gFree.store(release, std::memory_order_release);
    return { alloc, release };
}

} // namespace

void* taskMemAlloc(std::size_t size)
{
    if (AllocFunction alloc = processAllocator().alloc)
        return alloc(size);
    return std::malloc(size ? size : 1);
}

void taskMemFree(void* block)
{
    if (block == nullptr)
        return;
    if (FreeFunction release = processAllocator().free) {
        release(block);
        return;
    }
    std::free(block);
}

bool taskMemFromProcess()
{
    return processAllocator().free != nullptr;
}

} // namespace qb::framework
