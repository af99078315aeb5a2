/*
 * Compresses a copy of the input and blends it, raised by the makeup gain, back into the input
 * sample by sample. prepare sizes the copy and so must come before process.
 */
#include "effects/FxCompressor.h"

#include <algorithm>

namespace acoustic::detail
{
void CompressorStage::prepare(double sampleRate, int maxBlock)
{
    compressor.prepare(sampleRate);
    for (auto& channel : compressed)
        channel.assign((size_t)std::max(maxBlock, 1), 0.0f);
}

void CompressorStage::setParameters(float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept
{
    compressor.setParameters(thresholdDb, ratio, attackMs, releaseMs);
}

void CompressorStage::process(float* left, float* right, int n, const float* makeup, const float* percent,
                              const float* enable) noexcept
{
    // Samples beyond the prepared size stay dry and never reach the compressor.
    n = std::min(n, (int)compressed[0].size());
    float* wetL = compressed[0].data();
    float* wetR = compressed[1].data();
    std::copy(left, left + n, wetL);
    std::copy(right, right + n, wetR);
    compressor.process(wetL, wetR, n);
    for (int j = 0; j < n; ++j)
    {
        // At 50 percent with enable 1 the mix is 0.5, halfway to the raised signal; enable 0
        // leaves the input as it was.
        const float mix = percent[j] * 0.01f * enable[j];
        const float l = wetL[j] * makeup[j], r = wetR[j] * makeup[j];
        left[j] = left[j] + (l - left[j]) * mix;
        right[j] = right[j] + (r - right[j]) * mix;
    }
}
} // namespace acoustic::detail
