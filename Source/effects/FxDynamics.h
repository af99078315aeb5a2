#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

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
} // namespace acoustic::detail
