/*
 * Feeds the same signal to a whole-sample delay that works in blocks and to a fractional delay
 * line that works sample by sample, and requires equal values and equal signs of zero. Each block
 * is written into the buffer from input(), then process() delivers the delayed samples. A stretch
 * skipped on one side is matched by pushed zeros on the other.
 */
#include "effects/FxDelayLine.h"
#include "effects/FxLatencyLine.h"

#include <cmath>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <vector>

using acoustic::detail::FractionalDelayLine;
using acoustic::detail::LatencyLine;

TEST(LatencyLine, EqualsADelayLineReadAtTheWholeDelayBitForBit)
{
    // Blocks of varying size, signed zeros among the samples (the line's read turns −0 into +0),
    // and a stretch of the silent shortcut's zeros in between.
    for (int delay : {1, 6, 9})
    {
        constexpr int maxBlock = 16;
        LatencyLine line;
        line.resize(delay, maxBlock);
        FractionalDelayLine reference;
        // The fractional line's longest delay is its capacity − 2, so delay + 8 leaves room: for 9
        // the capacity is 17 and the limit 15.
        reference.resize(delay + 8);
        const auto tap = reference.tap((float)delay);
        juce::Random random(5);
        std::vector<float> out(maxBlock);
        for (int b = 0; b < 60; ++b)
        {
            if (b == 30)
            {
                line.advance(23);
                for (int j = 0; j < 23; ++j)
                    reference.push(0.0f);
            }
            const int n = 1 + b % maxBlock;
            float* in = line.input();
            for (int j = 0; j < n; ++j)
            {
                const int pick = random.nextInt(4);
                in[j] = pick == 0 ? -0.0f : pick == 1 ? 0.0f : random.nextFloat() - 0.5f;
            }
            std::vector<float> expected((size_t)n);
            for (int j = 0; j < n; ++j)
            {
                expected[(size_t)j] = reference.read(tap);
                reference.push(in[j]);
            }
            line.process(n, out.data());
            for (int j = 0; j < n; ++j)
            {
                // ASSERT_EQ treats −0 and +0 as equal, so the sign has its own check.
                ASSERT_EQ(std::signbit(out[(size_t)j]), std::signbit(expected[(size_t)j]))
                    << "delay " << delay << " block " << b << " sample " << j;
                ASSERT_EQ(out[(size_t)j], expected[(size_t)j])
                    << "delay " << delay << " block " << b << " sample " << j;
            }
        }
    }
}
