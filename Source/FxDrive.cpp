#include "FxDrive.h"

namespace acoustic::detail
{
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

template <typename Style, typename Shape>
void DriveStage::shape(float* left, float* right, int count, const DriveRows& rows, Style&& nextStyle,
                       Shape&& curve) noexcept
{
    const float upper = cabinetUpper;
    const float lower = cabinetLower;
    auto channel = [&](Channel& s, float x, float gain, float bias, float offset, float tone, float cabinet,
                       float level) noexcept
    {
        const float z = curve(gain * x + bias) - offset;
        const float lt = s.tone.lowPass(z, tone);
        const float la = s.cabinetUpper.lowPass(lt, upper);
        const float lb = s.cabinetLower.lowPass(la, lower);
        return (lt + ((la - lb) - lt) * cabinet) * level;
    };

    for (int k = 0; k < count; ++k)
    {
        const int j = k >> 2;
        const float style = nextStyle();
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
            biasOffset = bias != 0.0f ? curve(bias) : 0.0f;
        }
        left[k] = channel(state[0], left[k], gain, bias, biasOffset, tone, cabinet, level);
        right[k] = channel(state[1], right[k], gain, bias, biasOffset, tone, cabinet, level);
    }
}

void DriveStage::process(juce::dsp::AudioBlock<float> stereo, const DriveRows& rows) noexcept
{
    auto up = oversampler->processSamplesUp(stereo);
    float* left = up.getChannelPointer(0);
    float* right = up.getChannelPointer(1);
    const int count = (int)up.getNumSamples();

    if (styleSmoother.isSmoothing())
    {
        // A style crossfade: the style moves every oversampled sample.
        float current = 0.0f;
        shape(
            left, right, count, rows,
            [&]
            {
                current = styleSmoother.getNextValue();
                return current;
            },
            [&](float u) { return driveShape(current, u); });
    }
    else
    {
        // One style for the whole chunk: its curve alone, without a test per sample.
        const float style = styleSmoother.getTargetValue();
        const auto constant = [style] { return style; };
        if (style == 0.0f)
            shape(left, right, count, rows, constant, [](float u) { return driveCurve(0, u); });
        else if (style == 1.0f)
            shape(left, right, count, rows, constant, [](float u) { return driveCurve(1, u); });
        else if (style == 2.0f)
            shape(left, right, count, rows, constant, [](float u) { return driveCurve(2, u); });
        else
            shape(left, right, count, rows, constant, [style](float u) { return driveShape(style, u); });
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
