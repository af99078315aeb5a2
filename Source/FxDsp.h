#pragma once

#include <algorithm>
#include <cmath>
#include <juce_audio_basics/juce_audio_basics.h>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// The small building blocks that every stage of the effects chain shares. All are real-time safe
// and may be called from any thread.
namespace acoustic::detail
{
using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// The one-pole coefficient of a frequency at a rate. The frequency is held between 5 Hz and
// 0.45 of the rate so that no parameter value can make a filter unstable.
inline float onePoleCoefficient(float frequency, double rate) noexcept
{
    const auto r = (float)rate;
    const float f = frequency < 5.0f ? 5.0f : std::min(frequency, 0.45f * r);
    return std::exp(-2.0f * juce::MathConstants<float>::pi * f / r);
}

// Decibels to a linear gain; −100 dB and below is silence.
inline float decibelGain(float decibels) noexcept
{
    return decibels > -100.0f ? std::pow(10.0f, decibels / 20.0f) : 0.0f;
}

inline float mixTowards(float dry, float wet, float amount) noexcept
{
    return dry + (wet - dry) * amount;
}

// tanh in float, within 4e-7 of the exact value relative to it, exactly odd and never above 1
// in magnitude. The library's tanhf goes through expm1f and costs several times more; the drive
// calls this eight times per sample. A rational function of odd degree 13 over even degree 6 on
// the argument clamped to ±7.9053 (where tanh rounds to 1 in float); tiny arguments are their
// own tanh.
inline float tanhFloat(float x) noexcept
{
    const float c = juce::jlimit(-7.90531110763549805f, 7.90531110763549805f, x);
    const float c2 = c * c;
    float p = -2.76076847742355e-16f;
    p = p * c2 + 2.00018790482477e-13f;
    p = p * c2 - 8.60467152213735e-11f;
    p = p * c2 + 5.12229709037114e-08f;
    p = p * c2 + 1.48572235717979e-05f;
    p = p * c2 + 6.37261928875436e-04f;
    p = p * c2 + 4.89352455891786e-03f;
    float q = 1.19825839466702e-06f;
    q = q * c2 + 1.18534705686654e-04f;
    q = q * c2 + 2.26843463243900e-03f;
    q = q * c2 + 4.89352518554385e-03f;
    const float t = c * p / q;
    return std::abs(x) < 0.0004f ? x : t;
}

// tanhFloat of four values in place, x = tanhFloat(gain·x + bias) each: the same operations in the
// same order on four lanes, so the results are those of tanhFloat bit for bit.
inline void tanhFloat4(float* x, float gain, float bias) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    const __m128 u = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(gain), _mm_loadu_ps(x)), _mm_set1_ps(bias));
    const __m128 limit = _mm_set1_ps(7.90531110763549805f);
    // jlimit: below the lower end gives the lower end, above the upper end the upper end.
    const __m128 c = _mm_min_ps(_mm_max_ps(u, _mm_sub_ps(_mm_setzero_ps(), limit)), limit);
    const __m128 c2 = _mm_mul_ps(c, c);
    const auto step = [&c2](__m128 acc, float k) { return _mm_add_ps(_mm_mul_ps(acc, c2), _mm_set1_ps(k)); };
    __m128 p = _mm_set1_ps(-2.76076847742355e-16f);
    p = step(p, 2.00018790482477e-13f);
    p = step(p, -8.60467152213735e-11f);
    p = step(p, 5.12229709037114e-08f);
    p = step(p, 1.48572235717979e-05f);
    p = step(p, 6.37261928875436e-04f);
    p = step(p, 4.89352455891786e-03f);
    __m128 q = _mm_set1_ps(1.19825839466702e-06f);
    q = step(q, 1.18534705686654e-04f);
    q = step(q, 2.26843463243900e-03f);
    q = step(q, 4.89352518554385e-03f);
    const __m128 t = _mm_div_ps(_mm_mul_ps(c, p), q);
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), u);
    const __m128 tiny = _mm_cmplt_ps(magnitude, _mm_set1_ps(0.0004f));
    _mm_storeu_ps(x, _mm_or_ps(_mm_and_ps(tiny, u), _mm_andnot_ps(tiny, t)));
#else
    for (int i = 0; i < 4; ++i)
        x[i] = tanhFloat(gain * x[i] + bias);
#endif
}

// One-pole low-pass state: s = a·s + (1 − a)·x. Its high-pass is x − s.
struct OnePole
{
    float state = 0.0f;

    float lowPass(float x, float a) noexcept
    {
        state = a * state + (1.0f - a) * x;
        return state;
    }
};

// Prepare thread: a linear ramp of the given number of steps, standing at value.
inline void prepareSmoother(LinearSmoother& smoother, int steps, float value)
{
    smoother.reset(std::max(steps, 0));
    smoother.setCurrentAndTargetValue(value);
}

// The step count of a ramp: whole samples, rounded down.
inline int rampSteps(double seconds, double rate) noexcept
{
    return std::max(0, (int)std::floor(seconds * rate));
}
} // namespace acoustic::detail
