#pragma once

#include "effects/FxDsp.h"
#include "effects/FxModel.h"

#include <array>
#include <cstring>
#include <vector>

namespace acoustic::detail
{
// The positions of the effect table rows the chain reads, found by identifier once, so the chain
// follows the table rather than repeating its order.
struct FxRows
{
    int tone, body, air, lowCut, bodyFreq, toneMix;
    int compress, compThreshold, compRatio, compAttack, compRelease, compMakeup;
    int driveMix, driveGain, driveTone, driveBias, cabinet, driveLevel;
    int chorus, modRate, modDepth, modCentre, modFeedback, modWidth;
    int delay, delayTime, feedback, crossfeed, delayLow, delayHigh, delayColour, delayWidth;
    int reverb, reverbDecay, preDelay, room, damping, reverbWidth, reverbLow, reverbHigh;
    int output, pan, width, fxMix, ceiling, limitRelease;
};

// Any thread, real-time safe after the first call (which builds the table).
const FxRows& fxRows();

// The 46 parameter smoothers (40 ms), the seven page-switch smoothers (20 ms) and the per-chunk
// table of their converted values, parameter-major: row p at sample j is at p·maxBlock + j.
class FxSmoothing
{
public:
    // How a row's smoothed value becomes the number the stages use.
    enum class Conversion
    {
        Raw,
        Gain,                   // decibels to linear gain
        Coefficient,            // one-pole coefficient at the base rate
        OversampledCoefficient, // one-pole coefficient at four times the rate
        ToneCoefficient,        // "tone" 0 … 100 stands for 1200·2^(v/25) Hz
        DampingCoefficient,     // 16 kHz at 0 %, 560 Hz at 100 %
    };

    FxSmoothing();

    // Prepare thread: allocates the tables; every smoother stands at its value of the settings.
    void prepare(double sampleRate, int maxBlock, const FxSettings& settings);

    // Audio thread, real-time safe: new targets; a changed value starts a fresh ramp.
    void setTargets(const FxSettings& settings) noexcept;

    // Audio thread, real-time safe: converts the next n samples of every smoother into the table.
    // Conversion runs per sample only while a ramp lasts; the rest of a row is one copied value.
    void cook(int samples) noexcept;

    // Audio thread, real-time safe: the next n samples of every smoother, unconverted and unused,
    // except "modRate", whose values are handed to the LFO as advanceLfo(rate, samples at it):
    // one by one while it ramps, all at once while it rests.
    template <typename LfoAdvance> void skip(int samples, LfoAdvance&& advanceLfo) noexcept
    {
        auto& rate = parameters[(size_t)fxRows().modRate];
        if (rate.isSmoothing())
            for (int j = 0; j < samples; ++j)
                advanceLfo(rate.getNextValue(), 1);
        else if (samples > 0)
            advanceLfo(rate.getTargetValue(), samples);
        for (int p = 0; p < fxParameterCount; ++p)
            if (p != fxRows().modRate)
                parameters[(size_t)p].skip(samples);
        for (auto& s : switches)
            s.skip(samples);
    }

    // The cooked row of a parameter and the per-sample values (0 … 1) of a page switch.
    const float* row(int parameter) const noexcept { return cooked.data() + (size_t)parameter * stride; }
    const float* pageSwitch(FxPage page) const noexcept
    {
        return switchValues.data() + (size_t)page * stride;
    }

    static Conversion conversionOf(const char* id) noexcept;

private:
    float convert(int parameter, float value) const noexcept;

    double sampleRate = 48000.0;
    size_t stride = 0;
    std::array<Conversion, fxParameterCount> conversions{};
    std::array<LinearSmoother, fxParameterCount> parameters;
    std::array<LinearSmoother, fxPageCount> switches;
    std::vector<float> cooked;
    std::vector<float> switchValues;

    // A row that already holds one smoother value from its start: while the smoother rests at
    // that value, cooking the row again would write the same numbers, so it is left as it is.
    struct Resting
    {
        float value = 0.0f;
        int samples = 0; // how many samples from the row's start hold the value's conversion

        // Compared bit for bit: 0 and −0 would cook to different rows.
        bool holds(float v, int n) const noexcept
        {
            return samples >= n && std::memcmp(&value, &v, sizeof v) == 0;
        }
    };
    std::array<Resting, fxParameterCount> restingRows{};
    std::array<Resting, fxPageCount> restingSwitches{};
};
} // namespace acoustic::detail
