#include "FxDrive.h"

namespace acoustic::detail
{
float driveCurve(int style, float u) noexcept
{
    switch (style)
    {
    case 0:
        return tanhFloat(u);
    case 1:
        return 0.636619747f * std::atan(1.8f * u);
    default:
        // A hard clip whose level falls slowly as the input grows.
        return juce::jlimit(-1.0f, 1.0f, 2.5f * u) / (1.0f + 0.15f * std::abs(u));
    }
}

float driveShape(float style, float u) noexcept
{
    // The whole styles take one curve; only a crossfade evaluates two neighbours.
    if (style <= 0.0f)
        return driveCurve(0, u);
    if (style == 1.0f)
        return driveCurve(1, u);
    if (style >= 2.0f)
        return driveCurve(2, u);
    if (style < 1.0f)
    {
        const float f0 = driveCurve(0, u);
        return f0 + (driveCurve(1, u) - f0) * style;
    }
    const float f1 = driveCurve(1, u);
    return f1 + (driveCurve(2, u) - f1) * (style - 1.0f);
}

DriveStage::DriveStage()
    : oversampler(std::make_unique<juce::dsp::Oversampling<float>>(
          2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true))
{
}

void DriveStage::prepare(double sampleRate, int maxBlock, float style)
{
    const int block = std::max(maxBlock, 1);
    oversampler->initProcessing((size_t)block);
    latencySamples = juce::roundToInt(oversampler->getLatencyInSamples());
    prepareSmoother(styleSmoother, rampSteps(0.05, 4.0 * sampleRate), style);
    cabinetUpper = onePoleCoefficient(4200.0f, 4.0 * sampleRate);
    cabinetLower = onePoleCoefficient(90.0f, 4.0 * sampleRate);
    for (auto& line : dryLines)
        line.resize(latencySamples + 8);
    for (auto& channel : dry)
        channel.assign((size_t)block, 0.0f);
    reset();
}

void DriveStage::reset() noexcept
{
    oversampler->reset();
    state = {};
    for (auto& line : dryLines)
        line.clear();
}

void DriveStage::process(juce::dsp::AudioBlock<float> stereo, const DriveRows& rows) noexcept
{
    auto up = oversampler->processSamplesUp(stereo);
    float* left = up.getChannelPointer(0);
    float* right = up.getChannelPointer(1);
    const int count = (int)up.getNumSamples();
    const float upper = cabinetUpper;
    const float lower = cabinetLower;

    auto shapeChannel = [&](Channel& s, float x, float style, float gain, float bias, float offset,
                            float tone, float cabinet, float level) noexcept
    {
        const float z = driveShape(style, gain * x + bias) - offset;
        const float lt = s.tone.lowPass(z, tone);
        const float la = s.cabinetUpper.lowPass(lt, upper);
        const float lb = s.cabinetLower.lowPass(la, lower);
        return (lt + ((la - lb) - lt) * cabinet) * level;
    };

    for (int k = 0; k < count; ++k)
    {
        const int j = k >> 2;
        const float style = styleSmoother.getNextValue();
        const float gain = rows.gain[j];
        const float bias = rows.bias[j] * 0.0035f;
        const float tone = rows.tone[j];
        const float cabinet = rows.cabinet[j] * 0.01f;
        const float level = rows.level[j];
        // Subtracting the curve's value at the bias keeps silence silent whatever the asymmetry.
        // It changes only with the style or the bias, so it is kept until one of them moves.
        if (style != offsetStyle || bias != offsetBias)
        {
            offsetStyle = style;
            offsetBias = bias;
            biasOffset = bias != 0.0f ? driveShape(style, bias) : 0.0f;
        }
        left[k] = shapeChannel(state[0], left[k], style, gain, bias, biasOffset, tone, cabinet, level);
        right[k] = shapeChannel(state[1], right[k], style, gain, bias, biasOffset, tone, cabinet, level);
    }

    oversampler->processSamplesDown(stereo);
}

void DriveStage::advanceEmpty(int samples) noexcept
{
    for (auto& line : dryLines)
        line.advance(samples);
    styleSmoother.skip(4 * samples);
}
} // namespace acoustic::detail
