#pragma once

#include "effects/FxDsp.h"
#include "effects/FxLatencyLine.h"

#include <array>
#include <vector>

namespace acoustic::detail
{
// Input conditioning: a 5 Hz DC blocker per channel, and the dry copy of its output delayed by
// the oversampler's latency so that "FX Dry / Wet" mixes two time-aligned signals.
class InputStage
{
public:
    // Prepare thread: allocates the dry buffer and the two latency lines.
    void prepare(double sampleRate, int latencySamples, int maxBlock);

    // Audio thread, real-time safe.
    void reset() noexcept;

    // Audio thread, real-time safe: conditions n ≤ maxBlock samples of one channel in place and
    // stores their aligned dry copy for the chunk.
    void process(int channel, float* x, int n) noexcept
    {
        // The state lives in locals for the loop: x could alias it, which would otherwise force
        // it through memory on every sample.
        Blocker s = state[(size_t)channel];
        auto& line = dryLines[(size_t)channel];
        float* held = line.input();
        const float a = blockerCoefficient;
        for (int j = 0; j < n; ++j)
        {
            const float in = x[j];
            const float y = in - s.previousInput + a * s.previousOutput;
            s.previousInput = in;
            s.previousOutput = y;
            x[j] = y;
            held[j] = y;
        }
        state[(size_t)channel] = s;
        line.process(n, dry[(size_t)channel].data());
    }

    // The aligned dry signal of the current chunk.
    const float* dryChannel(int channel) const noexcept { return dry[(size_t)channel].data(); }

    // Audio thread, real-time safe: the silent-input shortcut's clock.
    void advanceEmpty(int samples) noexcept;

private:
    struct Blocker
    {
        float previousInput = 0.0f;
        float previousOutput = 0.0f;
    };

    float blockerCoefficient = 0.0f;
    std::array<Blocker, 2> state{};
    std::array<LatencyLine, 2> dryLines;
    std::array<std::vector<float>, 2> dry;
};
} // namespace acoustic::detail
