#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

namespace acoustic::detail
{
// A fixed whole-sample delay run a block at a time, for the latency-aligned dry copies. Each
// output sample is the interpolating read of a FractionalDelayLine at the same whole delay,
// b + (a − b)·0, so that swapping one for the other changes no bit (the zero fraction still turns
// −0 into +0 where the line's read does). A block costs one pass over contiguous samples instead
// of a read and a push with wrap tests per sample.
class LatencyLine
{
public:
    // Prepare thread only: allocates room for blocks of up to maxBlock samples; holds zeros.
    void resize(int delaySamples, int maxBlock)
    {
        delay = std::max(delaySamples, 0);
        capacity = std::max(maxBlock, 1);
        // The last delay + 1 inputs, followed by the current block's inputs.
        samples.assign((size_t)(delay + 1 + capacity), 0.0f);
    }

    // Audio thread, real-time safe.
    void clear() noexcept { std::fill(samples.begin(), samples.end(), 0.0f); }

    // Where the next block's input samples go (room for maxBlock samples).
    float* input() noexcept { return samples.data() + delay + 1; }

    // Audio thread, real-time safe: out[j] is the input delay samples before input()[j], for the
    // n ≤ maxBlock samples just written to input(); out must not overlap the line.
    void process(int n, float* out) noexcept
    {
        const float* s = samples.data();
        if (delay == 0)
            std::copy(s + 1, s + 1 + n, out);
        else
            for (int j = 0; j < n; ++j)
            {
                const float b = s[j + 1];
                out[j] = b + (s[j] - b) * 0.0f;
            }
        std::memmove(samples.data(), samples.data() + n, (size_t)(delay + 1) * sizeof(float));
    }

    // Audio thread, real-time safe: n zero inputs, as the silent-input shortcut's clock.
    void advance(int n) noexcept
    {
        const int kept = delay + 1;
        if (n <= 0)
            return;
        if (n < kept)
            std::memmove(samples.data(), samples.data() + n, (size_t)(kept - n) * sizeof(float));
        std::fill(samples.begin() + std::max(0, kept - n), samples.begin() + kept, 0.0f);
    }

private:
    std::vector<float> samples;
    int delay = 0;
    int capacity = 1;
};
} // namespace acoustic::detail
