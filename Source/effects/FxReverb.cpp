/*
 * Sizes the reverb's delay lines and steers their lengths and loop gains; the audio loop that uses
 * them is the template in the header. prepare has to run first, because setSpace only moves
 * smoother targets and allocates nothing. The audio loop reads cached taps and gains instead of
 * the smoothers: holdLines fills that cache from where the smoothers stand, and stepLines renews
 * it sample by sample as long as linesRamping is set.
 */
#include "effects/FxReverb.h"

namespace acoustic::detail
{
namespace
{
constexpr std::array<float, ReverbStage::lineCount> baseSeconds{0.0297f, 0.0371f, 0.0411f, 0.0437f,
                                                                0.0531f, 0.0593f, 0.0617f, 0.0713f};
constexpr std::array<float, 4> diffuserMs{3.7f, 7.9f, 5.3f, 11.1f};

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
    preDelayLines.resize(std::max(0, (int)(0.26 * rate)) + 4);
    for (size_t i = 0; i < diffusers.size(); ++i)
    {
        diffusers[i].resize(std::max(0, (int)(0.025 * rate)) + 4);
        diffuserTaps[i] = diffusers[i].tap(diffuserMs[i] * (float)rate * 0.001f);
    }
    // The longest line, at type 1 and room 100, takes 1.8 · 0.0713 · 1.25 ≈ 0.16 s and so fits
    // into 0.2 s; larger scale factors would need a larger size here.
    network.resize(std::max(0, (int)(0.2 * rate)) + 4);
    setSpace(type, room, decaySeconds);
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

// Clears the signal but not the smoothers, so a glide under way carries on.
void ReverbStage::reset() noexcept
{
    damped = {};
    output = {};
    preDelayLines.clear();
    for (auto& line : diffusers)
        line.clear();
    network.clear();
}

void ReverbStage::stepLines() noexcept
{
    // A size, space or decay change glides: every line follows its smoothers sample by sample.
    bool still = false;
    for (size_t i = 0; i < (size_t)lineCount; ++i)
    {
        lineTaps[i] = network.tap(lengths[i].getNextValue());
        lineGains[i] = gains[i].getNextValue();
        // The smoothers are stepped before this test because || stops at the first one still
        // moving, which must not keep the others from advancing.
        still = still || lengths[i].isSmoothing() || gains[i].isSmoothing();
    }
    linesRamping = still;
}

void ReverbStage::advanceEmpty(int samples) noexcept
{
    preDelayLines.advance(samples);
    for (auto& line : diffusers)
        line.advance(samples);
    network.advance(samples);
    styleSmoother.skip(samples);
    for (size_t i = 0; i < (size_t)lineCount; ++i)
    {
        lengths[i].skip(samples);
        gains[i].skip(samples);
    }
    // Glides may have ended during the skip, so the cached taps and gains are taken afresh.
    holdLines();
}
} // namespace acoustic::detail
