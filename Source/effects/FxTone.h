#pragma once

#include "effects/FxDsp.h"

#include <array>

namespace acoustic::detail
{
// The per-sample values of the tone stage: filter coefficients, linear shelf gains and the
// Dry / Wet amount (0 … 1, page switch included).
struct ToneControls
{
    float lowCut = 0.0f;
    float bodyFrequency = 0.0f;
    float bodyGain = 1.0f;
    float airGain = 1.0f;
    float highCut = 0.0f;
    float mix = 0.0f;
};

// Tone and body equaliser from one-pole filters: low cut, bass shelf, air shelf at 4.5 kHz and
// high cut, mixed in parallel with the input.
class ToneStage
{
public:
    // Prepare thread.
    void prepare(double sampleRate) noexcept;

    // Audio thread, real-time safe.
    void reset() noexcept { state = {}; }

    // Audio thread, real-time safe.
    float process(int channel, float y, const ToneControls& c) noexcept
    {
        return step(state[(size_t)channel], y, c, airCoefficient);
    }

    // Audio thread, real-time safe: n samples of one channel in place, with the controls of
    // sample j from controlsAt(j); the same as process sample by sample.
    template <typename ControlsAt>
    void process(int channel, float* x, int n, ControlsAt&& controlsAt) noexcept
    {
        // The filter states live in a local for the loop: x could alias them, which would
        // otherwise force them through memory on every sample.
        Channel s = state[(size_t)channel];
        const float air = airCoefficient;
        for (int j = 0; j < n; ++j)
            x[j] = step(s, x[j], controlsAt(j), air);
        state[(size_t)channel] = s;
    }

private:
    struct Channel
    {
        OnePole low, body, air, high;
    };

    static float step(Channel& s, float y, const ToneControls& c, float airCoefficient) noexcept
    {
        const float h = y - s.low.lowPass(y, c.lowCut);
        const float v = h + (c.bodyGain - 1.0f) * s.body.lowPass(h, c.bodyFrequency);
        const float w = v + (c.airGain - 1.0f) * (v - s.air.lowPass(v, airCoefficient));
        const float l4 = s.high.lowPass(w, c.highCut);
        return y + (l4 - y) * c.mix;
    }

    float airCoefficient = 0.0f;
    std::array<Channel, 2> state{};
};
} // namespace acoustic::detail
