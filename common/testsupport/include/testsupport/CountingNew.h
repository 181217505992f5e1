#pragma once
// The global operator new of a test binary that shows a path allocates nothing: while an
// AllocationScope lives, every allocation of any thread is counted. This header defines the
// replaceable allocation functions: include it in exactly one source file of a binary of
// its own.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace qb::test::detail {

inline std::atomic<bool> gAllocationsArmed { false };
inline std::atomic<long> gAllocations { 0 };

inline void* countedAlloc(std::size_t size)
{
    if (gAllocationsArmed.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace qb::test::detail

void* operator new(std::size_t size)
{
    return qb::test::detail::countedAlloc(size);
}

void* operator new[](std::size_t size)
{
    return qb::test::detail::countedAlloc(size);
}

namespace qb::test::detail {

// Out of line, so that the compiler never pairs an inlined free with a new it can see.
[[gnu::noinline]] inline void countedFree(void* p) noexcept
{
    std::free(p);
}

} // namespace qb::test::detail

void operator delete(void* p) noexcept
{
    qb::test::detail::countedFree(p);
}

void operator delete[](void* p) noexcept
{
    qb::test::detail::countedFree(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    qb::test::detail::countedFree(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    qb::test::detail::countedFree(p);
}

namespace qb::test {

// Counts from construction to destruction; one scope at a time.
class AllocationScope {
public:
    AllocationScope()
    {
        detail::gAllocations = 0;
        detail::gAllocationsArmed = true;
    }
    ~AllocationScope() { detail::gAllocationsArmed = false; }
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

    long count() const { return detail::gAllocations.load(); }
};

} // namespace qb::test
