#pragma once

#include <algorithm>
#include <cmath>
#include <juce_audio_basics/juce_audio_basics.h>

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
