#include "effects/FxCompressor.h"

namespace acoustic::detail
{
void CompressorStage::prepare(double sampleRate, int maxBlock)
{
    compressor.prepare({sampleRate, (juce::uint32)std::max(maxBlock, 1), 2});
    compressor.reset();
}

void CompressorStage::setParameters(float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept
{
    compressor.setThreshold(thresholdDb);
    compressor.setRatio(ratio);
    compressor.setAttack(attackMs);
    compressor.setRelease(releaseMs);
}
} // namespace acoustic::detail
