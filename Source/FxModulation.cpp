#include "FxModulation.h"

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
    for (auto& line : lines)
        line.resize(std::max(0, (int)(0.08 * rate)) + 4);
    reset();
}

void ModulationStage::reset() noexcept
{
    lfoPhase = 0.0;
    state = {};
    for (auto& line : lines)
        line.clear();
}

void ModulationStage::process(float& left, float& right, const ModulationControls& c) noexcept
{
    // Both channels go through each step together: their phaser chains are independent, so the
    // processor can work on the two at once.
    const float style = styleSmoother.getNextValue();
    const float base = (float)lfoPhase;
    // The phaser's centre frequency is shared by both channels and changes only with "modCentre".
    if (c.centre != phaserCentre)
    {
        phaserCentre = c.centre;
        phaserCentreHz = 100.0f * std::pow(50.0f, c.centre / 100.0f);
    }
    const float x[2] = {left, right};
    const float m[2] = {std::sin(base) * c.depth,
                        std::sin(base + juce::MathConstants<float>::pi * c.width * 0.01f) * c.depth};

    float tap0[2], tap1[2], a[2], u[2];
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const float chorusMs = std::max(0.1f, 0.5f + 0.3f * c.centre + 8.0f * m[ch]);
        const float flangerMs = std::max(0.05f, 0.1f + 0.05f * c.centre + 2.0f * m[ch]);
        tap0[ch] = lines[ch].read(chorusMs * samplesPerMs);
        tap1[ch] = lines[ch].read(flangerMs * samplesPerMs);

        // Phaser: 100 Hz … 5 kHz at the centre, swept two octaves either way at full depth.
        const float fp = juce::jlimit(40.0f, phaserTop, phaserCentreHz * std::exp2(2.0f * m[ch]));
        a[ch] = allPassCoefficient(fp * radiansPerSample);
        u[ch] = x[ch] + c.feedback * state[ch].phaserFeedback;
    }

    auto& sl = state[0];
    auto& sr = state[1];
    for (size_t k = 0; k < 6; ++k)
    {
        const float yl = a[0] * sl.allPassOutput[k] + sl.allPassInput[k] - a[0] * u[0];
        const float yr = a[1] * sr.allPassOutput[k] + sr.allPassInput[k] - a[1] * u[1];
        sl.allPassInput[k] = u[0];
        sr.allPassInput[k] = u[1];
        sl.allPassOutput[k] = yl;
        sr.allPassOutput[k] = yr;
        u[0] = yl;
        u[1] = yr;
    }

    float out[2];
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const float ph = tanhFloat(u[ch]);
        state[ch].phaserFeedback = ph;
        const float wet = style <= 1.0f ? tap0[ch] + (tap1[ch] - tap0[ch]) * style
                                        : tap1[ch] + (ph - tap1[ch]) * (style - 1.0f);
        // The chorus and flanger feedback path; the input drops as the feedback rises.
        lines[ch].push(x[ch] * (1.0f - 0.5f * std::abs(c.feedback)) + c.feedback * wet);
        out[ch] = x[ch] + (wet - x[ch]) * c.mix;
    }
    left = out[0];
    right = out[1];
}

void ModulationStage::advanceEmpty(int samples) noexcept
{
    for (auto& line : lines)
        line.advance(samples);
    styleSmoother.skip(samples);
}
} // namespace acoustic::detail
