#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace acoustic::detail
{
// juce::dsp::Compressor<float> (peak ballistics, hard knee) for a stereo pair, bit for bit: the
// same coefficients from the same formulas, the same operations on each channel in the same
// order, both channels in two lanes of one register where SSE allows.
class StereoCompressor
{
public:
    // Prepare thread.
    void prepare(double sampleRate) noexcept;

    // Audio thread, real-time safe: threshold in dB, ratio ≥ 1, times in ms.
    void setParameters(float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept;

    // Audio thread, real-time safe: the envelopes back to zero.
    void reset() noexcept { envelope = {}; }

    // Audio thread, real-time safe: n samples of both channels in place.
    void process(float* left, float* right, int n) noexcept;

    // A run of samples through the compressor, its envelopes in a register meanwhile: step
    // compresses one sample of both channels in place, store hands the envelopes back.
    class Run
    {
    public:
        explicit Run(const StereoCompressor& c) noexcept;
        forcedinline void step(float& left, float& right) noexcept;
        void store(StereoCompressor& c) const noexcept;

    private:
        // The gain of an envelope at or above the threshold; 1 below it, as JUCE has it.
        float gainAbove(float env) const noexcept { return std::pow(env * thresholdInverse, ratioInverse - 1.0f); }

        float threshold, thresholdInverse, ratioInverse;
#if defined(__SSE2__) || defined(_M_X64)
        __m128 attack, release, limit, y;
#else
        float attack, release;
        std::array<float, 2> y;
#endif
    };

private:
    float coefficient(float timeMs) const noexcept;

    double expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / 44100.0;
    // JUCE's defaults until set.
    float thresholdDb = 0.0f, ratio = 1.0f, attackMs = 1.0f, releaseMs = 100.0f;
    float threshold = 1.0f, thresholdInverse = 1.0f, ratioInverse = 1.0f;
    float attack = 0.0f, release = 0.0f; // the ballistics coefficients
    std::array<float, 2> envelope{};
};

// juce::dsp::Limiter<float> for a stereo pair, bit for bit: two StereoCompressors in series, the
// output-gain ramp and the clip to ±1 of JUCE's limiter.
class StereoLimiter
{
public:
    // Prepare thread.
    void prepare(double sampleRate) noexcept;

    // Audio thread, real-time safe: threshold in dB, release in ms.
    void setThreshold(float thresholdDb) noexcept;
    void setRelease(float releaseMs) noexcept;

    // Audio thread, real-time safe.
    void reset() noexcept;

    // Audio thread, real-time safe: n samples of both channels in place.
    void process(float* left, float* right, int n) noexcept;

private:
    void update() noexcept;

    double sampleRate = 44100.0;
    float thresholdDb = -10.0f, releaseMs = 100.0f;
    StereoCompressor first, second;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputVolume;
};

#if defined(__SSE2__) || defined(_M_X64)
inline StereoCompressor::Run::Run(const StereoCompressor& c) noexcept
    : threshold(c.threshold), thresholdInverse(c.thresholdInverse), ratioInverse(c.ratioInverse),
      attack(_mm_set1_ps(c.attack)), release(_mm_set1_ps(c.release)), limit(_mm_set1_ps(c.threshold)),
      y(_mm_setr_ps(c.envelope[0], c.envelope[1], 0.0f, 0.0f))
{
}

forcedinline void StereoCompressor::Run::step(float& left, float& right) noexcept
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 x = _mm_unpacklo_ps(_mm_set_ss(left), _mm_set_ss(right));
    const __m128 a = _mm_and_ps(x, magnitude);
    const __m128 rising = _mm_cmpgt_ps(a, y);
    const __m128 cte = _mm_or_ps(_mm_and_ps(rising, attack), _mm_andnot_ps(rising, release));
    y = _mm_add_ps(a, _mm_mul_ps(cte, _mm_sub_ps(y, a)));
    // Below the threshold the gain is 1 and 1·x is x; only a lane at or above it (or NaN) needs
    // the power.
    if ((_mm_movemask_ps(_mm_cmplt_ps(y, limit)) & 3) == 3)
        return;
    float env[4];
    _mm_storeu_ps(env, y);
    if (!(env[0] < threshold))
        left = gainAbove(env[0]) * left;
    if (!(env[1] < threshold))
        right = gainAbove(env[1]) * right;
}

inline void StereoCompressor::Run::store(StereoCompressor& c) const noexcept
{
    float lanes[4];
    _mm_storeu_ps(lanes, y);
    c.envelope = {lanes[0], lanes[1]};
}
#else
inline StereoCompressor::Run::Run(const StereoCompressor& c) noexcept
    : threshold(c.threshold), thresholdInverse(c.thresholdInverse), ratioInverse(c.ratioInverse),
      attack(c.attack), release(c.release), y(c.envelope)
{
}

forcedinline void StereoCompressor::Run::step(float& left, float& right) noexcept
{
    float* x[2] = {&left, &right};
    for (size_t c = 0; c < 2; ++c)
    {
        const float a = std::abs(*x[c]);
        const float cte = a > y[c] ? attack : release;
        y[c] = a + cte * (y[c] - a);
        const float gain = y[c] < threshold ? 1.0f : gainAbove(y[c]);
        *x[c] = gain * *x[c];
    }
}

inline void StereoCompressor::Run::store(StereoCompressor& c) const noexcept { c.envelope = y; }
#endif
} // namespace acoustic::detail
