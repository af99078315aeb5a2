/*
 * Sizes, clears and idles the two echo lines, while the per-sample echo is inline in the class.
 */
#include "FxDelay.h"

namespace acoustic::detail
{
void DelayStage::prepare(double sampleRate, float timeSamples)
{
    prepareSmoother(timeSmoother, rampSteps(0.05, sampleRate), timeSamples);
    for (auto& line : lines)
        line.resize(std::max(0, (int)(4.1 * sampleRate)) + 4);
    reset();
}

void DelayStage::reset() noexcept
{
    state = {};
    for (auto& line : lines)
        line.clear();
}

void DelayStage::advanceEmpty(int samples) noexcept
{
    for (auto& line : lines)
        line.advance(samples);
    // The glide moves on with the lines, so skipped time counts.
    timeSmoother.skip(samples);
}
} // namespace acoustic::detail
