#pragma once

#include "effects/FxDynamics.h"

#include <array>
#include <vector>

namespace acoustic::detail
{
// The parallel compressor: JUCE's compressor (StereoCompressor, the same to the bit) always
// runs, and its output, raised by the makeup gain, is mixed with the uncompressed input.
class CompressorStage
{
public:
    // Prepare thread; allocates the compressed copy for blocks of up to maxBlock samples.
    void prepare(double sampleRate, int maxBlock);

    // Audio thread, real-time safe. Thresholds in dB, times in ms; applied without smoothing.
    void setParameters(float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept;

    // Audio thread, real-time safe.
    void reset() noexcept { compressor.reset(); }

    // Audio thread, real-time safe: n ≤ maxBlock samples of both channels in place, with the
    // per-sample linear makeup gain, Dry / Wet in percent and page switch (0 … 1).
    void process(float* left, float* right, int n, const float* makeup, const float* percent,
                 const float* enable) noexcept;

private:
    StereoCompressor compressor;
    std::array<std::vector<float>, 2> compressed;
};
} // namespace acoustic::detail
