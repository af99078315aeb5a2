/*
 * Replaces the global operator new and delete so that heap use can be counted per thread. The
 * replaced forms go through allocate, allocateAligned or release, which raise the calling thread's
 * totals only while its counting flag is set. A ScopedAllocationCounter notes the totals and the
 * flag, sets the flag, and reports the growth since then; the totals are never reset.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t freeCount = 0;

void* allocate(std::size_t size)
{
    if (counting)
        ++allocationCount;
    // malloc(0) may return null, which would be taken for running out of memory below.
    if (size == 0)
        size = 1;
    if (void* p = std::malloc(size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocationCount;
    auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a multiple of the alignment: 40 bytes at 32 give 71 / 32 = 2 units, so
    // 64. A size of 0 stays 0 here and becomes one whole unit in the call.
    size = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, size == 0 ? align : size))
        return p;
    throw std::bad_alloc();
}

void release(void* p) noexcept
{
    // Deleting null is legal and frees nothing, so it does not count.
    if (p == nullptr)
        return;
    if (counting)
        ++freeCount;
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// clang declares the sized forms only under -fsized-deallocation, yet code built with it calls
// them; they are replaced all the same, so every free is counted.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wmissing-prototypes"
#endif
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace testing_support
{
ScopedAllocationCounter::ScopedAllocationCounter()
    : start{allocationCount, freeCount}, wasCounting(counting)
{
    counting = true;
}

// Restores the earlier flag rather than clearing it, so an inner scope leaves an outer one
// counting.
ScopedAllocationCounter::~ScopedAllocationCounter() { counting = wasCounting; }

AllocationCounts ScopedAllocationCounter::counts() const
{
    // The totals are thread-local, so this must be called on the thread that made the scope.
    return {allocationCount - start.allocations, freeCount - start.frees};
}
} // namespace testing_support
