/*
 * Works out what depends on the sample rate once, in prepare, and clears at two depths: reset
 * rewinds the LFO and then does what clearSignal does.
 */
#include "effects/FxModulation.h"

namespace acoustic::detail
{
void ModulationStage::prepare(double rate, float style)
{
    sampleRate = rate;
    radiansPerHz = juce::MathConstants<double>::twoPi / rate;
    samplesPerMs = (float)(rate * 0.001);
    phaserTop = (float)(0.4 * rate);
    radiansPerSample = (float)(juce::MathConstants<double>::pi / rate);
    prepareSmoother(styleSmoother, rampSteps(0.05, rate), style);
    // At 48 kHz this is 3840 + 4 = 3844 samples: 80 ms and a little room.
    lines.resize(std::max(0, (int)(0.08 * rate)) + 4);
    reset();
}

void ModulationStage::reset() noexcept
{
    lfoPhase = 0.0;
    clearSignal();
}

void ModulationStage::clearSignal() noexcept
{
    state = {};
    lines.clear();
    phaserStale = false;
}

void ModulationStage::advanceEmpty(int samples) noexcept
{
    lines.advance(samples);
    styleSmoother.skip(samples);
}
} // namespace acoustic::detail
