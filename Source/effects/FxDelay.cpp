/*
 * Allocates, clears and idles the tape echo's lines and its gliding delay time.
 */
#include "effects/FxDelay.h"

namespace acoustic::detail
{
void DelayStage::prepare(double sampleRate, float timeSamples)
{
    prepareSmoother(timeSmoother, rampSteps(0.05, sampleRate), timeSamples);
    lines.resize(std::max(0, (int)(4.1 * sampleRate)) + 4);
    reset();
}

void DelayStage::reset() noexcept
{
    state = {};
    // The states were just zeroed, so the next process need not clear them again. The time glide
    // keeps its place.
    filtersStale = false;
    lines.clear();
}

void DelayStage::advanceEmpty(int samples) noexcept
{
    lines.advance(samples);
    timeSmoother.skip(samples);
}
} // namespace acoustic::detail
