#include "effects/FxDrive.h"

namespace acoustic::detail
{
DriveStage::DriveStage() = default;

void DriveStage::prepare(double sampleRate, int maxBlock, float style)
{
    const int block = std::max(maxBlock, 1);
    oversampler.prepare(block);
    latencySamples = juce::roundToInt(oversampler.latency());
    prepareSmoother(styleSmoother, rampSteps(0.05, 4.0 * sampleRate), style);
    cabinetUpper = onePoleCoefficient(4200.0f, 4.0 * sampleRate);
    cabinetLower = onePoleCoefficient(90.0f, 4.0 * sampleRate);
    blocker = onePoleCoefficient(5.0f, 4.0 * sampleRate);
    for (auto& line : dryLines)
        line.resize(latencySamples, block);
    for (auto& channel : dry)
        channel.assign((size_t)block, 0.0f);
    reset();
}

void DriveStage::reset() noexcept
{
    clearWet();
    for (auto& line : dryLines)
        line.clear();
}

void DriveStage::clearWet() noexcept
{
    oversampler.reset();
    state = {};
    resting = false;
}

void DriveStage::rest(int samples) noexcept
{
    // Stepped one value at a time as the curves would take them, so the style stands exactly
    // where it would have stood.
    for (int k = 0; k < 4 * samples && styleSmoother.isSmoothing(); ++k)
        styleSmoother.getNextValue();
    resting = true;
}

template <typename Style, typename Shaped, typename Shape>
void DriveStage::shape(float* left, float* right, int count, const DriveRows& rows, Style&& nextStyle,
                       Shaped&& shaped, Shape&& curve) noexcept
{
    // The filter states live in locals for the loop: the output pointers could alias members,
    // which would otherwise force every state through memory on every sample.
    const float upper = cabinetUpper;
    const float lower = cabinetLower;
    const float block = blocker;
    float toneL = state[0].tone.state, upperL = state[0].cabinetUpper.state,
          lowerL = state[0].cabinetLower.state;
    float toneR = state[1].tone.state, upperR = state[1].cabinetUpper.state,
          lowerR = state[1].cabinetLower.state;
    float inL = state[0].blockerInput, outL = state[0].blockerOutput;
    float inR = state[1].blockerInput, outR = state[1].blockerOutput;
    float cachedStyle = offsetStyle, cachedBias = offsetBias, offset = biasOffset;
    const float *gainRow = rows.gain, *biasRow = rows.bias, *toneRow = rows.tone, *cabinetRow = rows.cabinet,
                *levelRow = rows.level;

    auto channel = [&](float& lt, float& la, float& lb, float& bx, float& by, float x, float gain, float bias,
                       float tone, float cabinet, float level) noexcept
    {
        const float shapedNow = shaped(x, gain, bias) - offset;
        const float z = (shapedNow - bx) + block * by;
        bx = shapedNow;
        by = z;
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
        const float l = channel(toneL, upperL, lowerL, inL, outL, left[k], gain, bias, tone, cabinet, level);
        const float r = channel(toneR, upperR, lowerR, inR, outR, right[k], gain, bias, tone, cabinet, level);
        left[k] = l;
        right[k] = r;
    }

    state[0].tone.state = toneL;
    state[0].cabinetUpper.state = upperL;
    state[0].cabinetLower.state = lowerL;
    state[1].tone.state = toneR;
    state[1].cabinetUpper.state = upperR;
    state[1].cabinetLower.state = lowerR;
    state[0].blockerInput = inL;
    state[0].blockerOutput = outL;
    state[1].blockerInput = inR;
    state[1].blockerOutput = outR;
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
#if defined(__SSE2__) || defined(_M_X64)
    filterStereo(left, right, count, rows, style, curve);
#else
    shape(
        left, right, count, rows, [style] { return style; }, [](float u, float, float) { return u; }, curve);
#endif
}

#if defined(__SSE2__) || defined(_M_X64)
template <typename Shape>
void DriveStage::filterStereo(float* left, float* right, int count, const DriveRows& rows, float style,
                              Shape&& curve) noexcept
{
    // The filters of shape() on already shaped samples, left in lane 0 and right in lane 1 of one
    // register: the same operations in the same order as the scalar loop, for both channels at once.
    const __m128 upper = _mm_set1_ps(cabinetUpper), upperRest = _mm_set1_ps(1.0f - cabinetUpper);
    const __m128 lower = _mm_set1_ps(cabinetLower), lowerRest = _mm_set1_ps(1.0f - cabinetLower);
    __m128 lt = _mm_setr_ps(state[0].tone.state, state[1].tone.state, 0.0f, 0.0f);
    __m128 la = _mm_setr_ps(state[0].cabinetUpper.state, state[1].cabinetUpper.state, 0.0f, 0.0f);
    __m128 lb = _mm_setr_ps(state[0].cabinetLower.state, state[1].cabinetLower.state, 0.0f, 0.0f);
    const __m128 block = _mm_set1_ps(blocker);
    __m128 bx = _mm_setr_ps(state[0].blockerInput, state[1].blockerInput, 0.0f, 0.0f);
    __m128 by = _mm_setr_ps(state[0].blockerOutput, state[1].blockerOutput, 0.0f, 0.0f);
    float cachedStyle = offsetStyle, cachedBias = offsetBias, offset = biasOffset;
    for (int k = 0; k + 4 <= count; k += 4)
    {
        const int j = k >> 2;
        const float bias = rows.bias[j] * 0.0035f;
        if (style != cachedStyle || bias != cachedBias)
        {
            cachedStyle = style;
            cachedBias = bias;
            offset = bias != 0.0f ? curve(bias) : 0.0f;
        }
        const __m128 shift = _mm_set1_ps(offset);
        const __m128 tone = _mm_set1_ps(rows.tone[j]), toneRest = _mm_set1_ps(1.0f - rows.tone[j]);
        const __m128 cabinet = _mm_set1_ps(rows.cabinet[j] * 0.01f);
        const __m128 level = _mm_set1_ps(rows.level[j]);
        for (int i = k; i < k + 4; ++i)
        {
            const __m128 shaped = _mm_sub_ps(_mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i)), shift);
            const __m128 z = _mm_add_ps(_mm_sub_ps(shaped, bx), _mm_mul_ps(block, by));
            bx = shaped;
            by = z;
            lt = _mm_add_ps(_mm_mul_ps(tone, lt), _mm_mul_ps(toneRest, z));
            la = _mm_add_ps(_mm_mul_ps(upper, la), _mm_mul_ps(upperRest, lt));
            lb = _mm_add_ps(_mm_mul_ps(lower, lb), _mm_mul_ps(lowerRest, la));
            const __m128 out = _mm_mul_ps(_mm_add_ps(lt, _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(la, lb), lt), cabinet)), level);
            _mm_store_ss(left + i, out);
            _mm_store_ss(right + i, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
        }
    }
    float lanes[4];
    _mm_storeu_ps(lanes, lt);
    state[0].tone.state = lanes[0];
    state[1].tone.state = lanes[1];
    _mm_storeu_ps(lanes, la);
    state[0].cabinetUpper.state = lanes[0];
    state[1].cabinetUpper.state = lanes[1];
    _mm_storeu_ps(lanes, lb);
    state[0].cabinetLower.state = lanes[0];
    state[1].cabinetLower.state = lanes[1];
    _mm_storeu_ps(lanes, bx);
    state[0].blockerInput = lanes[0];
    state[1].blockerInput = lanes[1];
    _mm_storeu_ps(lanes, by);
    state[0].blockerOutput = lanes[0];
    state[1].blockerOutput = lanes[1];
    offsetStyle = cachedStyle;
    offsetBias = cachedBias;
    biasOffset = offset;
}
#endif

void DriveStage::process(juce::dsp::AudioBlock<float> stereo, const DriveRows& rows) noexcept
{
    if (resting)
        clearWet();
    auto up = oversampler.processSamplesUp(stereo);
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

    oversampler.processSamplesDown(stereo);
}

void DriveStage::advanceEmpty(int samples) noexcept
{
    for (auto& line : dryLines)
        line.advance(samples);
    styleSmoother.skip(4 * samples);
}
} // namespace acoustic::detail
