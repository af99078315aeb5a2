#pragma once

#include "FxDsp.h"

#include <array>
#include <juce_dsp/juce_dsp.h>
#include <vector>

namespace acoustic::detail
{
// The per-sample values of the output stage.
struct OutputControls
{
    float fxMix = 1.0f; // 0 … 1: 0 is the aligned dry input
    float width = 1.0f; // 0 … 2: 0 mono, 2 doubles the side signal
    float pan = 0.0f;   // −1 … 1
    float gain = 1.0f;  // linear
};

// FX Dry / Wet, stereo width, balance (no centre boost or cut) and output gain of one stereo
// sample. Any thread, real-time safe.
inline void applyOutput(float& left, float& right, float dryLeft, float dryRight,
                        const OutputControls& c) noexcept
{
    float l = dryLeft + (left - dryLeft) * c.fxMix;
    float r = dryRight + (right - dryRight) * c.fxMix;
    const float mid = (l + r) * 0.5f;
    const float side = (l - r) * 0.5f * c.width;
    l = mid + side;
    r = mid - side;
    if (c.pan > 0.0f)
        l *= 1.0f - c.pan;
    if (c.pan < 0.0f)
        r *= 1.0f + c.pan;
    left = l * c.gain;
    right = r * c.gain;
}

// The output limiter, faded in and out by the Output page switch, and the final clip that keeps
// every sample inside ±0.999999 whether the limiter is on or not.
class OutputLimiter
{
public:
    static constexpr float clipLevel = 0.999999f;

    // Prepare thread: allocates the pre-limiter buffer.
    void prepare(double sampleRate, int maxBlock);

    // Audio thread, real-time safe: ceiling in dB, release in ms; applied without smoothing.
    void setParameters(float ceilingDb, float releaseMs) noexcept;

    // Audio thread, real-time safe.
    void reset() noexcept
    {
        limiter.reset();
        rampSamplesLeft = 0;
    }

    // Audio thread, real-time safe: keeps the unlimited copy of sample j.
    void store(int j, float left, float right) noexcept
    {
        preLimiter[0][(size_t)j] = left;
        preLimiter[1][(size_t)j] = right;
    }

    // Audio thread, real-time safe: limits the two channels of the block in place, crossfades
    // with the unlimited copy by the switch values (one per sample, 0 … 1) and clips.
    void process(juce::dsp::AudioBlock<float> stereo, const float* enable) noexcept;

    // Audio thread, real-time safe: the silent-input shortcut, only between a reset and the first
    // sound. The limiter's envelopes stay at zero on silence, so the only thing that moves is its
    // output-gain ramp after a ceiling change; the silent block is run through the limiter while
    // that ramp lasts and skipped otherwise, which leaves the limiter exactly as processing would.
    void advanceEmpty(juce::dsp::AudioBlock<float> stereo) noexcept;

private:
    juce::dsp::Limiter<float> limiter;
    float ceiling = 0.0f;
    int rampSteps = 0;       // the length of the limiter's 1 ms output-gain ramp
    int rampSamplesLeft = 0; // samples until a ramp started by a ceiling change has ended
    std::array<std::vector<float>, 2> preLimiter;
};
} // namespace acoustic::detail
