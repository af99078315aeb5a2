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

// tanh in float, within 2e-6 of the exact value relative to it, and exactly odd. The library's
// tanhf goes through expm1f and costs several times more; the drive calls this eight times per
// sample. Small arguments take the series, where 1 − 2/(e^2x + 1) would cancel.
inline float tanhFloat(float x) noexcept
{
    const float a = std::abs(x);
    float t;
    if (a < 0.0625f)
    {
        const float a2 = a * a;
        t = a * (1.0f + a2 * (-1.0f / 3.0f + a2 * (2.0f / 15.0f + a2 * (-17.0f / 315.0f))));
    }
    else if (a < 9.0f)
    {
        t = 1.0f - 2.0f / (std::exp(2.0f * a) + 1.0f);
    }
    else
    {
        t = 1.0f;
    }
    return std::copysign(t, x);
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
