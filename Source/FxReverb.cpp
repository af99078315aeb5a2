/*
 * Turns a stereo sample into reverb: pre-delay, two diffusers per channel, then eight
 * recirculating lines whose outputs are damped, mixed and fed back with the new input. Line
 * lengths and loop gains live in smoothers, but the audio path reads cached taps and gains.
 * Whatever moves those smoothers outside the sample loop must therefore refresh the cache through
 * holdLines. Prepare has to come first, since it sets the rate and sizes the lines.
 */
#include "FxReverb.h"

namespace acoustic::detail
{
namespace
{
constexpr std::array<float, ReverbStage::lineCount> baseSeconds{0.0297f, 0.0371f, 0.0411f, 0.0437f,
                                                                0.0531f, 0.0593f, 0.0617f, 0.0713f};
constexpr std::array<float, 4> diffuserMs{3.7f, 7.9f, 5.3f, 11.1f};

// Any type other than 1 or 2 gets the 0.7 line scale of Room.
float spaceFactor(int type) noexcept
{
    return type == 1 ? 1.25f : type == 2 ? 0.9f : 0.7f;
}
} // namespace

void ReverbStage::prepare(double rate, int type, float room, float decaySeconds)
{
    sampleRate = rate;
    prepareSmoother(styleSmoother, rampSteps(0.05, rate), (float)type);
    for (size_t i = 0; i < (size_t)lineCount; ++i)
    {
        prepareSmoother(lengths[i], rampSteps(0.08, rate), 0.0f);
        prepareSmoother(gains[i], rampSteps(0.08, rate), 0.0f);
    }
    for (auto& line : preDelayLines)
        line.resize(std::max(0, (int)(0.26 * rate)) + 4);
    for (size_t i = 0; i < diffusers.size(); ++i)
    {
        diffusers[i].resize(std::max(0, (int)(0.025 * rate)) + 4);
        diffuserTaps[i] = diffusers[i].tap(diffuserMs[i] * (float)rate * 0.001f);
    }
    // The longest line at room 100 in Hall is 0.0713 s × 1.8 × 1.25, about 0.16 s, so 0.2 s holds
    // it.
    network.resize(std::max(0, (int)(0.2 * rate)) + 4);
    setSpace(type, room, decaySeconds);
    // The length and gain smoothers were parked at zero above; without this jump the lines would
    // glide up from zero length.
    jumpToTargets();
    styleSmoother.setCurrentAndTargetValue((float)type);
    reset();
}

void ReverbStage::setSpace(int type, float room, float decaySeconds) noexcept
{
    styleSmoother.setTargetValue((float)type);
    const float factor = spaceFactor(type);
    for (size_t i = 0; i < (size_t)lineCount; ++i)
    {
        const float seconds = (room * 0.0135f + 0.45f) * baseSeconds[i] * factor;
        lengths[i].setTargetValue(seconds * (float)sampleRate);
        // The loop gain that makes a signal circulating through this line fall 60 dB in the decay.
        gains[i].setTargetValue(decaySeconds > 0.0f ? std::pow(0.001f, seconds / decaySeconds) : 0.0f);
    }
    holdLines();
}

void ReverbStage::holdLines() noexcept
{
    // Recomputed from scratch, so the flag also drops once the last smoother has arrived.
    linesRamping = false;
    for (size_t i = 0; i < (size_t)lineCount; ++i)
    {
        linesRamping = linesRamping || lengths[i].isSmoothing() || gains[i].isSmoothing();
        lineTaps[i] = network.tap(lengths[i].getCurrentValue());
        lineGains[i] = gains[i].getCurrentValue();
    }
}

void ReverbStage::jumpToTargets() noexcept
{
    for (size_t i = 0; i < (size_t)lineCount; ++i)
    {
        lengths[i].setCurrentAndTargetValue(lengths[i].getTargetValue());
        gains[i].setCurrentAndTargetValue(gains[i].getTargetValue());
    }
    holdLines();
}

void ReverbStage::reset() noexcept
{
    // Only the audio memory is cleared; smoothers keep their values and any glide under way
    // continues.
    damped = {};
    output = {};
    for (auto& line : preDelayLines)
        line.clear();
    for (auto& line : diffusers)
        line.clear();
    network.clear();
}

void ReverbStage::process(float& left, float& right, const ReverbControls& c) noexcept
{
    float pL = left;
    float pR = right;
    // The read comes before the push, so the current sample is not in the line yet; delays under
    // one sample take the input directly.
    if (c.preDelay >= 1.0f)
    {
        pL = preDelayLines[0].read(c.preDelay);
        pR = preDelayLines[1].read(c.preDelay);
    }
    // Pushed even when the pre-delay is bypassed, so raising it later finds real history.
    preDelayLines[0].push(left);
    preDelayLines[1].push(right);

    // Room diffuses a quarter of the input, Hall three quarters, Plate all of it.
    const float s = styleSmoother.getNextValue();
    const float q = s <= 1.0f ? 0.25f + 0.5f * s : 0.75f + 0.25f * (s - 1.0f);
    const float dL = diffuse(diffusers[1], diffuserTaps[1], diffuse(diffusers[0], diffuserTaps[0], pL));
    const float dR = diffuse(diffusers[3], diffuserTaps[3], diffuse(diffusers[2], diffuserTaps[2], pR));
    const float inL = 0.23f * (pL + q * (dL - pL));
    const float inR = 0.23f * (pR + q * (dR - pR));

    std::array<float, lineCount> r;
    float sum = 0.0f;
    const float aD = c.damping;
    if (linesRamping)
    {
        // A size, space or decay change glides: every line follows its smoothers sample by sample.
        bool still = false;
        for (size_t i = 0; i < (size_t)lineCount; ++i)
        {
            lineTaps[i] = network.tap(lengths[i].getNextValue());
            lineGains[i] = gains[i].getNextValue();
            still = still || lengths[i].isSmoothing() || gains[i].isSmoothing();
        }
        // The step that ends the last ramp has already cached the target values, so later samples
        // can reuse them.
        linesRamping = still;
    }
    for (size_t i = 0; i < (size_t)lineCount; ++i)
    {
        const float v = network.read((int)i, lineTaps[i]);
        // Damping sits inside the loop, so high frequencies lose more on every pass.
        damped[i] = (1.0f - aD) * v + aD * damped[i];
        r[i] = damped[i];
        sum += r[i];
    }
    // A lone 1 in the first line feeds back as −0.75 there and 0.25 in the seven others: 0.5625 +
    // 7 × 0.0625 = 1, so energy is kept.
    sum *= 0.25f;
    // 0.25·J − I is orthogonal for eight lines, so the loop gains alone set the decay.
    std::array<float, lineCount> fed;
    for (size_t i = 0; i < (size_t)lineCount; ++i)
        fed[i] = (sum - r[i]) * lineGains[i] + ((i & 1) == 0 ? inL : inR);
    network.push(fed);

    const float rawL = 0.5f * (r[0] + r[2] - r[4] + r[6]);
    const float rawR = 0.5f * (r[1] - r[3] + r[5] + r[7]);
    auto band = [&c](Channel& ch, float raw) noexcept
    {
        const float hc = ch.highCut.lowPass(raw, c.highCut);
        return hc - ch.lowCut.lowPass(hc, c.lowCut);
    };
    const float oL = band(output[0], rawL);
    const float oR = band(output[1], rawR);
    const float mid = (oL + oR) * 0.5f;
    const float side = (oL - oR) * 0.5f * c.width;
    left += (mid + side - left) * c.mix;
    right += (mid - side - right) * c.mix;
}

void ReverbStage::advanceEmpty(int samples) noexcept
{
    for (auto& line : preDelayLines)
        line.advance(samples);
    for (auto& line : diffusers)
        line.advance(samples);
    network.advance(samples);
    styleSmoother.skip(samples);
    for (size_t i = 0; i < (size_t)lineCount; ++i)
    {
        lengths[i].skip(samples);
        gains[i].skip(samples);
    }
    // Skipping moves the smoothers but not the cached taps and gains.
    holdLines();
}
} // namespace acoustic::detail
