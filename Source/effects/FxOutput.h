#pragma once

#include "effects/FxDsp.h"
#include "effects/FxDynamics.h"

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
    // L·(1 − p) for p > 0 and R·(1 + p) for p < 0; the untouched side is multiplied by exactly 1
    // (x·1 is x), as the four-lane loop below does.
    l *= 1.0f - std::max(c.pan, 0.0f);
    r *= 1.0f + std::min(c.pan, 0.0f);
    left = l * c.gain;
    right = r * c.gain;
}

// applyOutput over n stereo samples in place, from the per-sample rows of "fxMix", "width" and
// "pan" in percent and the linear gain; four samples at a time where SSE allows, with the same
// operations in the same order. Any thread, real-time safe.
inline void applyOutput(float* left, float* right, const float* dryLeft, const float* dryRight,
                        const float* fxMix, const float* width, const float* pan, const float* gain,
                        int n) noexcept
{
    int j = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128 percent = _mm_set1_ps(0.01f), half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f),
                 zero = _mm_setzero_ps();
    for (; j + 4 <= n; j += 4)
    {
        const __m128 mix = _mm_mul_ps(_mm_loadu_ps(fxMix + j), percent);
        const __m128 spread = _mm_mul_ps(_mm_loadu_ps(width + j), percent);
        const __m128 balance = _mm_mul_ps(_mm_loadu_ps(pan + j), percent);
        const __m128 dl = _mm_loadu_ps(dryLeft + j), dr = _mm_loadu_ps(dryRight + j);
        __m128 l = _mm_add_ps(dl, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(left + j), dl), mix));
        __m128 r = _mm_add_ps(dr, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(right + j), dr), mix));
        const __m128 mid = _mm_mul_ps(_mm_add_ps(l, r), half);
        const __m128 side = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(l, r), half), spread);
        l = _mm_mul_ps(_mm_add_ps(mid, side), _mm_sub_ps(one, _mm_max_ps(balance, zero)));
        r = _mm_mul_ps(_mm_sub_ps(mid, side), _mm_add_ps(one, _mm_min_ps(balance, zero)));
        const __m128 g = _mm_loadu_ps(gain + j);
        _mm_storeu_ps(left + j, _mm_mul_ps(l, g));
        _mm_storeu_ps(right + j, _mm_mul_ps(r, g));
    }
#endif
    for (; j < n; ++j)
        applyOutput(left[j], right[j], dryLeft[j], dryRight[j],
                    {fxMix[j] * 0.01f, width[j] * 0.01f, pan[j] * 0.01f, gain[j]});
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

    // Audio thread, real-time safe: keeps the unlimited copy of samples 0 … n − 1.
    void store(const float* left, const float* right, int n) noexcept
    {
        std::copy(left, left + n, preLimiter[0].begin());
        std::copy(right, right + n, preLimiter[1].begin());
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
    StereoLimiter limiter; // juce::dsp::Limiter to the bit
    float ceiling = 0.0f;
    int rampSteps = 0;       // the length of the limiter's 1 ms output-gain ramp
    int rampSamplesLeft = 0; // samples until a ramp started by a ceiling change has ended
    std::array<std::vector<float>, 2> preLimiter;
};
} // namespace acoustic::detail
