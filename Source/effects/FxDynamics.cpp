#include "effects/FxDynamics.h"

#include <cmath>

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
    Run run(*this);
    for (int i = 0; i < n; ++i)
        run.step(left[i], right[i]);
    run.store(*this);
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
    // sample gives what JUCE's whole-block passes give. In one loop the two envelopes' chains of
    // dependent steps overlap, where one pass after the other waits on each in turn.
    StereoCompressor::Run one(first), two(second);
    for (int i = 0; i < n; ++i)
    {
        one.step(left[i], right[i]);
        two.step(left[i], right[i]);
    }
    one.store(first);
    two.store(second);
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
