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

#if defined(__SSE2__) || defined(_M_X64)
// tanhFloat of the four lanes of a register: the same operations in the same order on four lanes,
// so the results are those of tanhFloat bit for bit.
inline __m128 tanhFloatLanes(__m128 u) noexcept
{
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
    return _mm_or_ps(_mm_and_ps(tiny, u), _mm_andnot_ps(tiny, t));
}
#endif

// tanhFloat of four values in place, x = tanhFloat(gain·x + bias) each: the same operations in the
// same order on four lanes, so the results are those of tanhFloat bit for bit.
inline void tanhFloat4(float* x, float gain, float bias) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    const __m128 u = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(gain), _mm_loadu_ps(x)), _mm_set1_ps(bias));
    _mm_storeu_ps(x, tanhFloatLanes(u));
#else
    for (int i = 0; i < 4; ++i)
        x[i] = tanhFloat(gain * x[i] + bias);
#endif
}

// atan in float, within 2.5e-7 of the exact value relative to it (the library's atanf: 1e-7) and
// exactly odd; cheaper than the library's and branch-free in its four-lane form. The argument is
// reduced to |r| ≤ tan(π/8) by atan(a) = π/4 + atan((a − 1)/(a + 1)) above tan(π/8) and
// π/2 + atan(−1/a) above tan(3π/8); an odd polynomial of degree 9 covers the rest.
inline float atanFloat(float x) noexcept
{
    const float a = std::abs(x);
    float base = 0.0f, r = a;
    if (a > 2.414213562373095f)
    {
        base = 1.5707963267948966f;
        r = -1.0f / a;
    }
    else if (a > 0.4142135623730950f)
    {
        base = 0.7853981633974483f;
        r = (a - 1.0f) / (a + 1.0f);
    }
    const float z = r * r;
    const float p = ((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f;
    return std::copysign(base + (p * z * r + r), x);
}

// The Overdrive curve 0.6366·atanFloat(1.8·u) of four values in place, u = gain·x + bias each;
// bit for bit the scalar form.
inline void overdriveFloat4(float* x, float gain, float bias) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    const __m128 u = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(gain), _mm_loadu_ps(x)), _mm_set1_ps(bias));
    const __m128 v = _mm_mul_ps(_mm_set1_ps(1.8f), u);
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 a = _mm_andnot_ps(signBit, v);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 big = _mm_cmpgt_ps(a, _mm_set1_ps(2.414213562373095f));
    const __m128 mid = _mm_andnot_ps(big, _mm_cmpgt_ps(a, _mm_set1_ps(0.4142135623730950f)));
    const __m128 rBig = _mm_div_ps(_mm_sub_ps(_mm_setzero_ps(), one), a);
    const __m128 rMid = _mm_div_ps(_mm_sub_ps(a, one), _mm_add_ps(a, one));
    const __m128 r = _mm_or_ps(_mm_or_ps(_mm_and_ps(big, rBig), _mm_and_ps(mid, rMid)),
                               _mm_andnot_ps(_mm_or_ps(big, mid), a));
    const __m128 base = _mm_or_ps(_mm_and_ps(big, _mm_set1_ps(1.5707963267948966f)),
                                  _mm_and_ps(mid, _mm_set1_ps(0.7853981633974483f)));
    const __m128 z = _mm_mul_ps(r, r);
    __m128 p = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(8.05374449538e-2f), z), _mm_set1_ps(1.38776856032e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(1.99777106478e-1f));
    p = _mm_sub_ps(_mm_mul_ps(p, z), _mm_set1_ps(3.33329491539e-1f));
    const __m128 y = _mm_add_ps(base, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, z), r), r));
    const __m128 signedY = _mm_or_ps(_mm_andnot_ps(signBit, y), _mm_and_ps(signBit, v));
    _mm_storeu_ps(x, _mm_mul_ps(_mm_set1_ps(0.636619747f), signedY));
#else
    for (int i = 0; i < 4; ++i)
        x[i] = 0.636619747f * atanFloat(1.8f * (gain * x[i] + bias));
#endif
}

// The first-order all-pass coefficient (1 − tan θ)/(1 + tan θ) for 0 ≤ θ ≤ 0.4π, within 2e-7 of
// the exact value; costs a fraction of the library's tanf and no division. The coefficient is
// tan(π/4 − θ), whose argument lies within ±π/4, where an odd polynomial of degree 13 suffices;
// π/4 is taken in two parts so that the difference keeps its precision near θ = π/4.
inline float allPassCoefficient(float theta) noexcept
{
    const float x = (0.785398185253143310546875f - theta) - 2.1855695e-8f;
    const float z = x * x;
    float p = 9.38540185543e-3f;
    p = p * z + 3.11992232697e-3f;
    p = p * z + 2.44301354525e-2f;
    p = p * z + 5.34112807005e-2f;
    p = p * z + 1.33387994085e-1f;
    p = p * z + 3.33331568548e-1f;
    return p * z * x + x;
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
