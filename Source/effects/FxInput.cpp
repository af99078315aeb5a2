/*
 * Sizes, clears and advances the blocker state and dry buffers that the inline process loop works
 * on; prepare has to run before the first block.
 */
#include "effects/FxInput.h"

namespace acoustic::detail
{
void InputStage::prepare(double sampleRate, int latencySamples, int maxBlock)
{
    blockerCoefficient = onePoleCoefficient(5.0f, sampleRate);
    for (auto& line : dryLines)
        line.resize(latencySamples, maxBlock);
    // Room for one sample at least, matching the latency line's own minimum.
    for (auto& channel : dry)
        channel.assign((size_t)std::max(maxBlock, 1), 0.0f);
    reset();
}

void InputStage::reset() noexcept
{
    state = {};
    for (auto& line : dryLines)
        line.clear();
}

void InputStage::advanceEmpty(int samples) noexcept
{
    for (auto& line : dryLines)
        line.advance(samples);
}
} // namespace acoustic::detail
