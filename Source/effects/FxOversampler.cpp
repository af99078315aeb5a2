/*
 * Raises a stereo block to four times its rate and brings it back, through two half-band stages
 * that each change the rate by two. With SSE, processSamplesUp leaves its result in the second
 * stage's buffer and processSamplesDown reads from that same buffer, so changes to the samples
 * belong there in place and both calls need the same block size. Filter states carry over from
 * block to block, and a final fractional delay brings the total latency to a whole number. Without
 * SSE, JUCE's oversampler does all of this.
 */
#include "effects/FxOversampler.h"

namespace acoustic::detail
{
namespace
{
using JuceOversampling = juce::dsp::Oversampling<float>;

// JUCE's settings for maximum quality: the transition widths and stop bands of stage 0 and 1.
constexpr float transitionUp[2] = {0.10f * 0.5f, 0.10f};
constexpr float transitionDown[2] = {0.12f * 0.5f, 0.12f};
constexpr float stopBandUp[2] = {-90.0f, -90.0f + 10.0f};
constexpr float stopBandDown[2] = {-75.0f, -75.0f + 10.0f};

// Two channels and two stages of 2×, hence 4×; the flag chooses between the filters' own latency
// and one padded to a whole number.
std::unique_ptr<JuceOversampling> juceOversampler(bool integerLatency)
{
    return std::make_unique<JuceOversampling>(2, 2, JuceOversampling::filterHalfBandPolyphaseIIR, true,
                                              integerLatency);
}
} // namespace

#if defined(__SSE2__) || defined(_M_X64)
namespace
{
// The first-order all-pass of JUCE's polyphase stages, in every lane: y = a·x + s, s = x − a·y.
inline __m128 allPass(__m128 a, __m128& s, __m128 x) noexcept
{
    // y needs the old s, and the new s needs y, so the order is fixed. With a = 0.5 and s = 0, an
    // input of 1 gives y = 0.5 and s = 0.75; a following 0 gives y = 0.75.
    const __m128 y = _mm_add_ps(_mm_mul_ps(a, x), s);
    s = _mm_sub_ps(x, _mm_mul_ps(a, y));
    return y;
}

// JUCE_SNAP_TO_ZERO in every lane: values within ±1e-8 (and NaN) become 0.
inline __m128 snapped(__m128 x) noexcept
{
    const __m128 keep = _mm_or_ps(_mm_cmplt_ps(x, _mm_set1_ps(-1.0e-8f)), _mm_cmpgt_ps(x, _mm_set1_ps(1.0e-8f)));
    return _mm_and_ps(x, keep);
}
} // namespace

void StereoOversampler::Path::design(float transitionWidth, float stopBandDb)
{
    auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod(
        transitionWidth, stopBandDb);
    coefficients.clear();
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.push_back(structure.directPath.getObjectPointer(i)->coefficients[0]);
    // Starts at 1 because element 0 of the delayed path is its plain one-sample delay, not an
    // all-pass. up stands in for it by writing that path to the odd samples, down by holding the
    // value in delayDown.
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.push_back(structure.delayedPath.getObjectPointer(i)->coefficients[0]);
    const int count = (int)coefficients.size();
    // Integer division gives the direct path the odd one: 7 coefficients split into 3 delayed and
    // 4 direct.
    delayed = count / 2;
    direct = count - delayed;
    jassert(delayed <= maxPairs);
    delayed = std::min(delayed, maxPairs);
    for (int k = 0; k < delayed; ++k)
    {
        // With 4 direct and 3 delayed, k = 1 pairs coefficients 1 and 5, and direct coefficient 3
        // is left over for extraCoefficient.
        const float d = coefficients[(size_t)k], p = coefficients[(size_t)(direct + k)];
        paired[k] = _mm_setr_ps(d, d, p, p);
    }
    extraCoefficient = _mm_set1_ps(direct > delayed ? coefficients[(size_t)(direct - 1)] : 0.0f);
    reset();
}

void StereoOversampler::Path::reset() noexcept
{
    // Clears all slots, used or not: the array has no initialiser, so the call from design gives
    // it its first defined values.
    for (auto& s : state)
        s = _mm_setzero_ps();
    extraState = _mm_setzero_ps();
}

void StereoOversampler::Path::snapToZero() noexcept
{
    // Runs once per block instead of per sample, and stops decaying states from lingering as
    // denormals, which can be slow to compute.
    for (int k = 0; k < delayed; ++k)
        state[k] = snapped(state[k]);
    extraState = snapped(extraState);
}

StereoOversampler::StereoOversampler() = default;
StereoOversampler::~StereoOversampler() = default;

void StereoOversampler::prepare(int maxBlock)
{
    const int block = std::max(maxBlock, 1);
    int length = block;
    for (int i = 0; i < 2; ++i)
    {
        stages[(size_t)i].up.design(transitionUp[i], stopBandUp[i]);
        stages[(size_t)i].down.design(transitionDown[i], stopBandDown[i]);
        // A block of 512 gives buffers of 1024 and 2048 samples, each stage's output length.
        length *= 2;
        stages[(size_t)i].buffer.setSize(2, length);
    }
    // The latencies come from JUCE's own oversampler of the same design, so they are its numbers.
    uncompensated = juceOversampler(false)->getLatencyInSamples();
    // The fractional delay that makes the latency whole, as JUCE chooses it.
    fractionalDelay = 1.0f - (uncompensated - std::floor(uncompensated));
    // A latency of 5.25 gets 0.75 and becomes 6; 5.7 would get 0.3, which is raised to 1.3 and
    // makes 7. A latency that is already whole gives exactly 1 here and needs no delay.
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;
    // The delay is set in samples, so the spec can carry a rate of 0.
    delay.prepare({0.0, (juce::uint32)block, 2});
    delay.setDelay(fractionalDelay);
    reset();
}

float StereoOversampler::latency() const noexcept
{
    return uncompensated + fractionalDelay;
}

void StereoOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        stage.up.reset();
        stage.down.reset();
        stage.buffer.clear();
        stage.delayDown = {};
    }
    delay.reset();
}

void StereoOversampler::up(Stage& stage, const float* left, const float* right, int n) noexcept
{
    const Path& path = stage.up;
    __m128 s[Path::maxPairs];
    for (int k = 0; k < path.delayed; ++k)
        s[k] = stage.up.state[k];
    __m128 extra = stage.up.extraState;
    const bool hasExtra = path.direct > path.delayed;
    float* outL = stage.buffer.getWritePointer(0);
    float* outR = stage.buffer.getWritePointer(1);
    // The filters run once per input sample and yield two output samples, so they work at the
    // lower rate; interleaving the two paths makes the higher one.
    for (int i = 0; i < n; ++i)
    {
        // Both paths start from the same input sample.
        __m128 x = _mm_setr_ps(left[i], right[i], left[i], right[i]);
        for (int k = 0; k < path.delayed; ++k)
            x = allPass(path.paired[k], s[k], x);
        // The direct path's last stage, when it has one more, runs in lanes 0 and 1 (the other
        // two lanes' values are never used).
        const __m128 direct = hasExtra ? allPass(path.extraCoefficient, extra, x) : x;
        float d[4], p[4];
        _mm_storeu_ps(d, direct);
        _mm_storeu_ps(p, x);
        outL[2 * i] = d[0];
        outR[2 * i] = d[1];
        outL[2 * i + 1] = p[2];
        outR[2 * i + 1] = p[3];
    }
    for (int k = 0; k < path.delayed; ++k)
        stage.up.state[k] = s[k];
    stage.up.extraState = extra;
    stage.up.snapToZero();
}

void StereoOversampler::down(Stage& stage, float* left, float* right, int n) noexcept
{
    const Path& path = stage.down;
    __m128 s[Path::maxPairs];
    for (int k = 0; k < path.delayed; ++k)
        s[k] = stage.down.state[k];
    __m128 extra = stage.down.extraState;
    const bool hasExtra = path.direct > path.delayed;
    const float* inL = stage.buffer.getReadPointer(0);
    const float* inR = stage.buffer.getReadPointer(1);
    float delayL = stage.delayDown[0], delayR = stage.delayDown[1];
    for (int i = 0; i < n; ++i)
    {
        // The even sample goes down the direct path, the odd one down the delayed path.
        __m128 x = _mm_setr_ps(inL[2 * i], inR[2 * i], inL[2 * i + 1], inR[2 * i + 1]);
        for (int k = 0; k < path.delayed; ++k)
            x = allPass(path.paired[k], s[k], x);
        const __m128 direct = hasExtra ? allPass(path.extraCoefficient, extra, x) : x;
        float d[4], p[4];
        _mm_storeu_ps(d, direct);
        _mm_storeu_ps(p, x);
        // Adds the delayed path's output from the previous odd sample, which is why delayL and
        // delayR are replaced only afterwards. Each all-pass path has a gain of 1 at DC, so the
        // sum is halved to keep the level.
        left[i] = (delayL + d[0]) * 0.5f;
        right[i] = (delayR + d[1]) * 0.5f;
        delayL = p[2];
        delayR = p[3];
    }
    for (int k = 0; k < path.delayed; ++k)
        stage.down.state[k] = s[k];
    stage.down.extraState = extra;
    // Without this the first output of the next block would lack its delayed half.
    stage.delayDown = {delayL, delayR};
    stage.down.snapToZero();
}

juce::dsp::AudioBlock<float> StereoOversampler::processSamplesUp(const juce::dsp::AudioBlock<float>& stereo) noexcept
{
    // n must not exceed the maxBlock given to prepare, since the stage buffers are sized from it.
    const int n = (int)stereo.getNumSamples();
    up(stages[0], stereo.getChannelPointer(0), stereo.getChannelPointer(1), n);
    auto& first = stages[0].buffer;
    up(stages[1], first.getReadPointer(0), first.getReadPointer(1), 2 * n);
    // The buffer is sized for the largest block, so only the part just written is handed out: 512
    // samples for an input of 128.
    return juce::dsp::AudioBlock<float>(stages[1].buffer).getSubBlock(0, (size_t)(4 * n));
}

void StereoOversampler::processSamplesDown(juce::dsp::AudioBlock<float>& stereo) noexcept
{
    const int n = (int)stereo.getNumSamples();
    auto& first = stages[0].buffer;
    // The result overwrites the first stage's buffer, which is where the next call reads its
    // input.
    down(stages[1], first.getWritePointer(0), first.getWritePointer(1), 2 * n);
    down(stages[0], stereo.getChannelPointer(0), stereo.getChannelPointer(1), n);
    // The padding is applied once, at the base rate, so the upsampled block does not contain it
    // yet.
    if (fractionalDelay > 0.0f)
    {
        auto output = stereo.getSubsetChannelBlock(0, 2);
        delay.process(juce::dsp::ProcessContextReplacing<float>(output));
    }
}
#else
// Asks for integer latency, so JUCE adds the fractional delay itself and this branch keeps no
// delay line.
StereoOversampler::StereoOversampler() : oversampler(juceOversampler(true)) {}
StereoOversampler::~StereoOversampler() = default;

void StereoOversampler::prepare(int maxBlock)
{
    oversampler->initProcessing((size_t)std::max(maxBlock, 1));
}

float StereoOversampler::latency() const noexcept
{
    return oversampler->getLatencyInSamples();
}

void StereoOversampler::reset() noexcept
{
    oversampler->reset();
}

juce::dsp::AudioBlock<float> StereoOversampler::processSamplesUp(const juce::dsp::AudioBlock<float>& stereo) noexcept
{
    return oversampler->processSamplesUp(stereo);
}

void StereoOversampler::processSamplesDown(juce::dsp::AudioBlock<float>& stereo) noexcept
{
    oversampler->processSamplesDown(stereo);
}
#endif
} // namespace acoustic::detail
