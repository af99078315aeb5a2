#pragma once

#include "FxDelayLine.h"
#include "FxDsp.h"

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

    // Audio thread, real-time safe: conditions one sample of one channel and stores its aligned
    // dry copy at position j of the chunk. Returns the DC-blocked sample.
    float process(int channel, int j, float x) noexcept
    {
        auto& s = state[(size_t)channel];
        const float y = x - s.previousInput + blockerCoefficient * s.previousOutput;
        s.previousInput = x;
        s.previousOutput = y;
        auto& line = dryLines[(size_t)channel];
        dry[(size_t)channel][(size_t)j] = latency > 0 ? line.read(latencyTap) : y;
        line.push(y);
        return y;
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
    int latency = 0;
    std::array<Blocker, 2> state{};
    std::array<FractionalDelayLine, 2> dryLines;
    FractionalDelayLine::Tap latencyTap{};
    std::array<std::vector<float>, 2> dry;
};
} // namespace acoustic::detail
