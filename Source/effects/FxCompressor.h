#pragma once

#include <juce_dsp/juce_dsp.h>

namespace acoustic::detail
{
// The parallel compressor: JUCE's compressor always runs, and its output, raised by the makeup
// gain, is mixed with the uncompressed input.
class CompressorStage
{
public:
    // Prepare thread.
    void prepare(double sampleRate, int maxBlock);

    // Audio thread, real-time safe. Thresholds in dB, times in ms; applied without smoothing.
    void setParameters(float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept;

    // Audio thread, real-time safe.
    void reset() noexcept { compressor.reset(); }

    // Audio thread, real-time safe: makeup is a linear gain, mix 0 … 1 (page switch included).
    float process(int channel, float t, float makeup, float mix) noexcept
    {
        const float c = compressor.processSample(channel, t) * makeup;
        return t + (c - t) * mix;
    }

private:
    juce::dsp::Compressor<float> compressor;
};
} // namespace acoustic::detail
