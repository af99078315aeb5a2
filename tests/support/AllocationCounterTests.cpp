#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using testing_support::ScopedAllocationCounter;

TEST(AllocationCounter, CountsOnlyTheCallingThreadInsideTheScope)
{
    auto before = std::make_unique<int>(1); // outside any scope: not counted

    ScopedAllocationCounter counter;
    EXPECT_EQ(counter.counts().allocations, 0u);

    std::thread other([] { std::vector<int> v(1000); (void) v; });
    other.join();
    const auto afterThread = counter.counts();

    {
        std::vector<int> v(64);
        v.push_back(1);
    }
    before.reset();
    const auto c = counter.counts();

    // std::thread allocates its own state on this thread; the vector on the other thread is not counted.
    EXPECT_GE(c.allocations, afterThread.allocations + 2);
    EXPECT_GE(c.frees, afterThread.frees + 3);
}
