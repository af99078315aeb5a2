/*
 * Limits a block in place, then blends it with the unlimited copy and clips the result. The copy
 * has to be stored for the same samples before process runs, because the limiter overwrites its
 * input. A countdown started by a ceiling change tells advanceEmpty whether silence must still go
 * through the limiter.
 */
#include "effects/FxOutput.h"

namespace acoustic::detail
{
void OutputLimiter::prepare(double sampleRate, int maxBlock)
{
    const int block = std::max(maxBlock, 1);
    limiter.prepare(sampleRate);
    // At 48 kHz: 48 + 1 = 49 samples.
    rampSteps = (int)std::floor(0.001 * sampleRate) + 1;
    rampSamplesLeft = 0;
    for (auto& channel : preLimiter)
        channel.assign((size_t)block, 0.0f);
}

void OutputLimiter::setParameters(float ceilingDb, float releaseMs) noexcept
{
    // Sending the same ceiling again must not restart the count, or advanceEmpty would never get
    // to skip.
    if (ceilingDb != ceiling)
        rampSamplesLeft = rampSteps;
    ceiling = ceilingDb;
    limiter.setThreshold(ceilingDb);
    limiter.setRelease(releaseMs);
}

void OutputLimiter::process(juce::dsp::AudioBlock<float> stereo, const float* enable) noexcept
{
    const auto n = stereo.getNumSamples();
    limiter.process(stereo.getChannelPointer(0), stereo.getChannelPointer(1), (int)n);
    rampSamplesLeft = std::max(0, rampSamplesLeft - (int)n);
    for (size_t c = 0; c < 2; ++c)
    {
        float* out = stereo.getChannelPointer(c);
        const float* dry = preLimiter[c].data();
        for (size_t j = 0; j < n; ++j)
        {
            const float x = dry[j] + (out[j] - dry[j]) * enable[j];
            out[j] = juce::jlimit(-clipLevel, clipLevel, x);
        }
    }
}

void OutputLimiter::advanceEmpty(juce::dsp::AudioBlock<float> stereo) noexcept
{
    if (rampSamplesLeft <= 0)
        return;
    limiter.process(stereo.getChannelPointer(0), stereo.getChannelPointer(1), (int)stereo.getNumSamples());
    rampSamplesLeft = std::max(0, rampSamplesLeft - (int)stereo.getNumSamples());
}
} // namespace acoustic::detail
