#pragma once

#include "effects/FxDsp.h"
#include "effects/FxLatencyLine.h"
#include "effects/FxOversampler.h"

#include <array>
#include <juce_dsp/juce_dsp.h>
#include <memory>

namespace acoustic::detail
{
// The three drive curves: 0 "Warm saturation", 1 "Overdrive", 2 "Fuzz". Any thread.
inline float driveCurve(int style, float u) noexcept
{
    switch (style)
    {
    case 0:
        return tanhFloat(u);
    case 1:
        return 0.636619747f * atanFloat(1.8f * u);
    default:
        // A hard clip whose level falls slowly as the input grows.
        return juce::jlimit(-1.0f, 1.0f, 2.5f * u) / (1.0f + 0.15f * std::abs(u));
    }
}

// The Fuzz curve of four values in place, u = gain·x + bias each; bit for bit driveCurve(2, u).
inline void fuzzFloat4(float* x, float gain, float bias) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    const __m128 u = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(gain), _mm_loadu_ps(x)), _mm_set1_ps(bias));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 clipped =
        _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_set1_ps(2.5f), u), _mm_sub_ps(_mm_setzero_ps(), one)), one);
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), u);
    _mm_storeu_ps(x, _mm_div_ps(clipped, _mm_add_ps(one, _mm_mul_ps(_mm_set1_ps(0.15f), magnitude))));
#else
    for (int i = 0; i < 4; ++i)
        x[i] = driveCurve(2, gain * x[i] + bias);
#endif
}

// The curves crossfaded by a smoothed style 0 … 2: between neighbours only, so a change from
// Warm saturation to Fuzz passes through Overdrive. Any thread.
inline float driveShape(float style, float u) noexcept
{
    // The whole styles take one curve; only a crossfade evaluates two neighbours.
    if (style <= 0.0f)
        return driveCurve(0, u);
    if (style == 1.0f)
        return driveCurve(1, u);
    if (style >= 2.0f)
        return driveCurve(2, u);
    if (style < 1.0f)
    {
        const float f0 = driveCurve(0, u);
        return f0 + (driveCurve(1, u) - f0) * style;
    }
    const float f1 = driveCurve(1, u);
    return f1 + (driveCurve(2, u) - f1) * (style - 1.0f);
}

// The drive's per-sample rows at the base rate, one value per base-rate sample of the chunk:
// linear input gain, asymmetry in percent (0 … 100), tone coefficient at four times the rate,
// cabinet amount in percent and linear output level.
struct DriveRows
{
    const float* gain = nullptr;
    const float* bias = nullptr;
    const float* tone = nullptr;
    const float* cabinet = nullptr;
    const float* level = nullptr;
};

// The 4× oversampled drive: shaping curve, a DC blocker, tone low-pass and a 90 Hz – 4.2 kHz
// cabinet band, with a latency-aligned copy of its input for the Dry / Wet. The blocker is there
// for the asymmetric curves: they turn the signal's swings into a steady offset, which the
// subtraction of the curve's value at the bias (exact only for silence) does not remove.
class DriveStage
{
public:
    DriveStage();

    // Prepare thread: allocates the oversampler, the aligned dry lines and the dry buffer.
    void prepare(double sampleRate, int maxBlock, float style);

    // The oversampler's latency in whole samples; valid after prepare.
    int latency() const noexcept { return latencySamples; }

    // Audio thread, real-time safe: the style the curves glide to over 50 ms.
    void setStyle(float style) noexcept { styleSmoother.setTargetValue(style); }

    // The style the curves stand at now (0 … 2).
    float currentStyle() const noexcept { return styleSmoother.getCurrentValue(); }

    // Audio thread, real-time safe: clears the wet path and the aligned dry lines.
    void reset() noexcept;

    // Audio thread, real-time safe: first pass, stores the drive input of n ≤ maxBlock samples of
    // one channel, aligned with the oversampler's delay.
    void storeDry(int channel, const float* x, int n) noexcept
    {
        auto& line = dryLines[(size_t)channel];
        std::copy(x, x + n, line.input());
        line.process(n, dry[(size_t)channel].data());
    }

    // Audio thread, real-time safe: second pass, the Dry / Wet of sample j (mix 0 … 1).
    float mix(int channel, int j, float wet, float amount) const noexcept
    {
        const float p = dry[(size_t)channel][(size_t)j];
        return p + (wet - p) * amount;
    }

    // Audio thread, real-time safe: drives the two channels of the block in place. After a rest
    // the wet path starts from silence, never from what it held when it went to rest.
    void process(juce::dsp::AudioBlock<float> stereo, const DriveRows& rows) noexcept;

    // Audio thread, real-time safe: a chunk of n samples over which the drive is not heard (its
    // Dry / Wet is 0 throughout), so neither the oversampler nor the curves run and the block
    // is left as it is. The dry lines still run (storeDry), and the style glides as in process.
    void rest(int samples) noexcept;

    // Audio thread, real-time safe: the silent-input shortcut's clock.
    void advanceEmpty(int samples) noexcept;

private:
    // The oversampler's history and the filters after the curve, not the dry lines.
    void clearWet() noexcept;

    struct Channel
    {
        OnePole tone, cabinetUpper, cabinetLower;
        // The DC blocker y = x − x₋₁ + a·y₋₁ after the curve.
        float blockerInput = 0.0f, blockerOutput = 0.0f;
    };

    // The shaping loop over the oversampled chunk, for a style source, the shaped value of an
    // input sample (shaped(x, gain, bias)) and the curve itself (for the bias offset).
    template <typename Style, typename Shaped, typename Shape>
    void shape(float* left, float* right, int count, const DriveRows& rows, Style&& nextStyle,
               Shaped&& shaped, Shape&& curve) noexcept;

    // The same for a style at rest: the curve runs first over the whole chunk, then the filters.
#if defined(__SSE2__) || defined(_M_X64)
    // The filters of shape() for a style at rest on shaped samples, both channels at once.
    template <typename Shape>
    void filterStereo(float* left, float* right, int count, const DriveRows& rows, float style,
                      Shape&& curve) noexcept;
#endif

    // curveOfFour(x, gain, bias) shapes four samples in place: x = curve(gain·x + bias).
    template <typename Four, typename Shape>
    void shapeWith(float* left, float* right, int count, const DriveRows& rows, float style, Four&& curveOfFour,
                   Shape&& curve) noexcept;

    StereoOversampler oversampler;
    LinearSmoother styleSmoother;
    int latencySamples = 0;
    float cabinetUpper = 0.0f;
    float cabinetLower = 0.0f;
    float blocker = 0.0f;
    float offsetStyle = 0.0f, offsetBias = 0.0f, biasOffset = 0.0f;
    bool resting = false; // the wet path has not run since the last rest
    std::array<Channel, 2> state{};
    std::array<LatencyLine, 2> dryLines;
    std::array<std::vector<float>, 2> dry;
};
} // namespace acoustic::detail
