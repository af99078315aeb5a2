#include "effects/FxDynamics.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace acoustic::detail
{
void StereoCompressor::prepare(double rate) noexcept
{
    expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / rate;
    setParameters(thresholdDb, ratio, attackMs, releaseMs);
    reset();
}

float StereoCompressor::coefficient(float timeMs) const noexcept
{
    // JUCE's ballistics filter: no smoothing below a microsecond.
    return timeMs < 1.0e-3f ? 0.0f : (float)std::exp(expFactor / timeMs);
}

void StereoCompressor::setParameters(float newThresholdDb, float newRatio, float attackTime, float releaseTime) noexcept
{
    thresholdDb = newThresholdDb;
    ratio = newRatio;
    threshold = juce::Decibels::decibelsToGain(thresholdDb, -200.0f);
    thresholdInverse = 1.0f / threshold;
    ratioInverse = 1.0f / ratio;
    attackMs = attackTime;
    releaseMs = releaseTime;
    attack = coefficient(attackMs);
    release = coefficient(releaseMs);
}

void StereoCompressor::process(float* left, float* right, int n) noexcept
{
    // The gain of an envelope at or above the threshold; 1 below it, as JUCE has it.
    const auto gainAbove = [this](float env) { return std::pow(env * thresholdInverse, ratioInverse - 1.0f); };
#if defined(__SSE2__) || defined(_M_X64)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 at = _mm_set1_ps(attack), rl = _mm_set1_ps(release), limit = _mm_set1_ps(threshold);
    __m128 y = _mm_setr_ps(envelope[0], envelope[1], 0.0f, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        const __m128 x = _mm_unpacklo_ps(_mm_set_ss(left[i]), _mm_set_ss(right[i]));
        const __m128 a = _mm_and_ps(x, magnitude);
        const __m128 rising = _mm_cmpgt_ps(a, y);
        const __m128 cte = _mm_or_ps(_mm_and_ps(rising, at), _mm_andnot_ps(rising, rl));
        y = _mm_add_ps(a, _mm_mul_ps(cte, _mm_sub_ps(y, a)));
        // Below the threshold the gain is 1 and 1·x is x; only a lane at or above it (or NaN)
        // needs the power.
        if ((_mm_movemask_ps(_mm_cmplt_ps(y, limit)) & 3) == 3)
            continue;
        float env[4];
        _mm_storeu_ps(env, y);
        if (!(env[0] < threshold))
            left[i] = gainAbove(env[0]) * left[i];
        if (!(env[1] < threshold))
            right[i] = gainAbove(env[1]) * right[i];
    }
    float lanes[4];
    _mm_storeu_ps(lanes, y);
    envelope = {lanes[0], lanes[1]};
#else
    for (int c = 0; c < 2; ++c)
    {
        float* x = c == 0 ? left : right;
        float y = envelope[(size_t)c];
        for (int i = 0; i < n; ++i)
        {
            const float a = std::abs(x[i]);
            const float cte = a > y ? attack : release;
            y = a + cte * (y - a);
            const float gain = y < threshold ? 1.0f : gainAbove(y);
            x[i] = gain * x[i];
        }
        envelope[(size_t)c] = y;
    }
#endif
}

void StereoLimiter::prepare(double rate) noexcept
{
    sampleRate = rate;
    first.prepare(rate);
    second.prepare(rate);
    update();
    reset();
}

void StereoLimiter::setThreshold(float newThresholdDb) noexcept
{
    thresholdDb = newThresholdDb;
    update();
}

void StereoLimiter::setRelease(float newReleaseMs) noexcept
{
    releaseMs = newReleaseMs;
    update();
}

void StereoLimiter::reset() noexcept
{
    first.reset();
    second.reset();
    outputVolume.reset(sampleRate, 0.001);
}

void StereoLimiter::update() noexcept
{
    first.setParameters(-10.0f, 4.0f, 2.0f, 200.0f);
    second.setParameters(thresholdDb, 1000.0f, 0.001f, releaseMs);
    // The makeup of the first stage's 4:1 above −10 dB, and the ceiling brought back to 0 dB.
    const auto ratioInverse = (float)(1.0 / 4.0);
    auto gain = (float)std::pow(10.0, 10.0 * (1.0 - ratioInverse) / 40.0);
    gain *= juce::Decibels::decibelsToGain(-thresholdDb, -100.0f);
    outputVolume.setTargetValue(gain);
}

void StereoLimiter::process(float* left, float* right, int n) noexcept
{
    // Each channel's stages depend only on their own envelope, so running both stages sample by
    // sample gives what JUCE's whole-block passes give.
    first.process(left, right, n);
    second.process(left, right, n);
    if (!outputVolume.isSmoothing())
    {
        const float gain = outputVolume.getTargetValue();
        juce::FloatVectorOperations::multiply(left, gain, n);
        juce::FloatVectorOperations::multiply(right, gain, n);
    }
    else
        for (int i = 0; i < n; ++i)
        {
            const float gain = outputVolume.getNextValue();
            left[i] *= gain;
            right[i] *= gain;
        }
    juce::FloatVectorOperations::clip(left, left, -1.0f, 1.0f, n);
    juce::FloatVectorOperations::clip(right, right, -1.0f, 1.0f, n);
}
} // namespace acoustic::detail
