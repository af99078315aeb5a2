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
    latencyTap = dryLines[0].tap((float)latencySamples);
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

template <typename Style, typename Shaped, typename Shape>
void DriveStage::shape(float* left, float* right, int count, const DriveRows& rows, Style&& nextStyle,
                       Shaped&& shaped, Shape&& curve) noexcept
{
    // The filter states live in locals for the loop: the output pointers could alias members,
    // which would otherwise force every state through memory on every sample.
    const float upper = cabinetUpper;
    const float lower = cabinetLower;
    float toneL = state[0].tone.state, upperL = state[0].cabinetUpper.state,
          lowerL = state[0].cabinetLower.state;
    float toneR = state[1].tone.state, upperR = state[1].cabinetUpper.state,
          lowerR = state[1].cabinetLower.state;
    float cachedStyle = offsetStyle, cachedBias = offsetBias, offset = biasOffset;
    const float *gainRow = rows.gain, *biasRow = rows.bias, *toneRow = rows.tone, *cabinetRow = rows.cabinet,
                *levelRow = rows.level;

    auto channel = [&](float& lt, float& la, float& lb, float x, float gain, float bias, float tone,
                       float cabinet, float level) noexcept
    {
        const float z = shaped(x, gain, bias) - offset;
        lt = tone * lt + (1.0f - tone) * z;
        la = upper * la + (1.0f - upper) * lt;
        lb = lower * lb + (1.0f - lower) * la;
        return (lt + ((la - lb) - lt) * cabinet) * level;
    };

    for (int k = 0; k < count; ++k)
    {
        const int j = k >> 2;
        const float style = nextStyle();
        const float gain = gainRow[j];
        const float bias = biasRow[j] * 0.0035f;
        const float tone = toneRow[j];
        const float cabinet = cabinetRow[j] * 0.01f;
        const float level = levelRow[j];
        // Subtracting the curve's value at the bias keeps silence silent whatever the asymmetry.
        // It changes only with the style or the bias, so it is kept until one of them moves.
        if (style != cachedStyle || bias != cachedBias)
        {
            cachedStyle = style;
            cachedBias = bias;
            offset = bias != 0.0f ? curve(bias) : 0.0f;
        }
        const float l = channel(toneL, upperL, lowerL, left[k], gain, bias, tone, cabinet, level);
        const float r = channel(toneR, upperR, lowerR, right[k], gain, bias, tone, cabinet, level);
        left[k] = l;
        right[k] = r;
    }

    state[0].tone.state = toneL;
    state[0].cabinetUpper.state = upperL;
    state[0].cabinetLower.state = lowerL;
    state[1].tone.state = toneR;
    state[1].cabinetUpper.state = upperR;
    state[1].cabinetLower.state = lowerR;
    offsetStyle = cachedStyle;
    offsetBias = cachedBias;
    biasOffset = offset;
}

template <typename Four, typename Shape>
void DriveStage::shapeWith(float* left, float* right, int count, const DriveRows& rows, float style,
                           Four&& curveOfFour, Shape&& curve) noexcept
{
    // With the style at rest the curve of a sample depends on nothing before it, so it runs as a
    // loop of its own over the four oversampled samples of each row value (four lanes at once
    // where the curve allows it); the filters then follow sample by sample. Same operations,
    // same results.
    const float *gainRow = rows.gain, *biasRow = rows.bias;
    for (float* channel : {left, right})
        for (int k = 0; k + 4 <= count; k += 4)
            curveOfFour(channel + k, gainRow[k >> 2], biasRow[k >> 2] * 0.0035f);
    shape(
        left, right, count, rows, [style] { return style; }, [](float u, float, float) { return u; }, curve);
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
        const auto curve = [&](float u) { return driveShape(current, u); };
        shape(
            left, right, count, rows,
            [&]
            {
                current = styleSmoother.getNextValue();
                return current;
            },
            [&](float x, float gain, float bias) { return curve(gain * x + bias); }, curve);
    }
    else
    {
        // One style for the whole chunk: its curve alone, without a test per sample.
        const float style = styleSmoother.getTargetValue();
        const auto each = [](auto&& curve)
        {
            return [curve](float* x, float gain, float bias) noexcept
            {
                for (int i = 0; i < 4; ++i)
                    x[i] = curve(gain * x[i] + bias);
            };
        };
        const auto warm = [](float u) { return driveCurve(0, u); };
        const auto overdrive = [](float u) { return driveCurve(1, u); };
        const auto fuzz = [](float u) { return driveCurve(2, u); };
        const auto between = [style](float u) { return driveShape(style, u); };
        if (style == 0.0f)
            shapeWith(left, right, count, rows, style, tanhFloat4, warm);
        else if (style == 1.0f)
            shapeWith(left, right, count, rows, style, overdriveFloat4, overdrive);
        else if (style == 2.0f)
            shapeWith(left, right, count, rows, style, fuzzFloat4, fuzz);
        else
            shapeWith(left, right, count, rows, style, each(between), between);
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
