#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace acoustic::render
{
// Measures what the render printed at the end: the sample peak, the samples clipped at full
// scale and the integrated loudness (ITU-R BS.1770 / EBU R 128, through libebur128) of a stereo
// signal fed block by block.
// One thread at a time; allocates.
class LoudnessMeter
{
public:
    explicit LoudnessMeter(int sampleRate);
    ~LoudnessMeter();

    void add(const float* left, const float* right, int count);

    // Largest absolute sample value, linear (1.0 is full scale).
    double peak() const noexcept { return maxAbs; }
    // Samples of either channel that reached full scale: the instrument's output stage holds
    // every sample within its clip level, just below full scale, so a sample there was clipped.
    juce::int64 clippedSamples() const noexcept { return clipped; }
    // Integrated loudness in LUFS; minus infinity for silence.
    double integratedLufs() const;

    // Linear level in decibels, minus infinity for 0.
    static double decibels(double linear) noexcept;

private:
    struct State;
    std::unique_ptr<State> state;
    double maxAbs = 0.0;
    juce::int64 clipped = 0;
    std::vector<float> interleaved;
};
} // namespace acoustic::render
