/*
 * Makes sine signals and measures levels over samples from up to, but not including, to; the
 * caller keeps that range inside the data.
 */
#pragma once

#include <cmath>
#include <juce_core/juce_core.h>
#include <vector>

// Small signal helpers shared by the effects tests.
namespace fx_test
{
inline std::vector<float> sine(double frequency, double sampleRate, int length, float amplitude)
{
    std::vector<float> out((size_t)length);
    for (int i = 0; i < length; ++i)
        out[(size_t)i] =
            amplitude * (float)std::sin(juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
    return out;
}

inline double rms(const float* x, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double)x[i] * x[i];
    // An empty range gives 0 instead of dividing by zero.
    return to > from ? std::sqrt(sum / (to - from)) : 0.0;
}

inline double rms(const std::vector<float>& x, int from, int to)
{
    return rms(x.data(), from, to);
}

inline double peak(const std::vector<float>& x, int from, int to)
{
    double p = 0.0;
    for (int i = from; i < to; ++i)
        p = std::max(p, (double)std::abs(x[(size_t)i]));
    return p;
}

inline double decibels(double ratio)
{
    // Takes an amplitude ratio: 10 gives 20 dB, 0.5 about -6.02 dB, and 0 minus infinity.
    return 20.0 * std::log10(ratio);
}
} // namespace fx_test
