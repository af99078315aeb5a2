#pragma once

#include <cstddef>

// Counts heap allocations and frees made by the calling thread while a scope is active.
// The test binary replaces the global operator new/delete; other threads are never counted,
// so a loader thread working in the background does not disturb an audio-thread check.
namespace testing_support
{
struct AllocationCounts
{
    std::size_t allocations = 0;
    std::size_t frees = 0;
};

class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    AllocationCounts counts() const;

    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

private:
    AllocationCounts start;
    bool wasCounting = false;
};
} // namespace testing_support
