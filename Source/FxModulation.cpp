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
    const float style = styleSmoother.getNextValue();
    const float offset = juce::MathConstants<float>::pi * c.width * 0.01f;
    const float base = (float)lfoPhase;
    // The phaser's centre frequency is shared by both channels and changes only with "modCentre".
    if (c.centre != phaserCentre)
    {
        phaserCentre = c.centre;
        phaserCentreHz = 100.0f * std::pow(50.0f, c.centre / 100.0f);
    }
    left = processChannel(0, left, std::sin(base), style, c);
    right = processChannel(1, right, std::sin(base + offset), style, c);
}

float ModulationStage::processChannel(int channel, float x, float lfo, float style,
                                      const ModulationControls& c) noexcept
{
    auto& line = lines[(size_t)channel];
    auto& s = state[(size_t)channel];
    const float m = lfo * c.depth;

    const float chorusMs = std::max(0.1f, 0.5f + 0.3f * c.centre + 8.0f * m);
    const float flangerMs = std::max(0.05f, 0.1f + 0.05f * c.centre + 2.0f * m);
    const float tap0 = line.read(chorusMs * samplesPerMs);
    const float tap1 = line.read(flangerMs * samplesPerMs);

    // Phaser: 100 Hz … 5 kHz at the centre, swept two octaves either way at full depth.
    const float fp = juce::jlimit(40.0f, phaserTop, phaserCentreHz * std::exp2(2.0f * m));
    const float t = std::tan(fp * radiansPerSample);
    const float a = (1.0f - t) / (1.0f + t);
    auto in = s.allPassInput;
    auto out = s.allPassOutput;
    float u = x + c.feedback * s.phaserFeedback;
    for (size_t k = 0; k < 6; ++k)
    {
        const float y = a * out[k] + in[k] - a * u;
        in[k] = u;
        out[k] = y;
        u = y;
    }
    s.allPassInput = in;
    s.allPassOutput = out;
    const float ph = tanhFloat(u);
    s.phaserFeedback = ph;

    const float wet = style <= 1.0f ? tap0 + (tap1 - tap0) * style : tap1 + (ph - tap1) * (style - 1.0f);

    // The chorus and flanger feedback path; the input drops as the feedback rises.
    line.push(x * (1.0f - 0.5f * std::abs(c.feedback)) + c.feedback * wet);
    return x + (wet - x) * c.mix;
}

void ModulationStage::advanceEmpty(int samples) noexcept
{
    for (auto& line : lines)
        line.advance(samples);
    styleSmoother.skip(samples);
}
} // namespace acoustic::detail
