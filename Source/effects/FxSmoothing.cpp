/*
 * Smooths the effect parameters and page switches and turns them into per-sample rows that the
 * stages read. The constructor picks a conversion for each table row by its identifier, prepare
 * sizes the rows, setTargets starts ramps, and cook then fills the rows for one chunk, which has
 * to happen before row or pageSwitch is read for it. A row whose smoother rests is written once
 * and then left alone, which saves the costly exponentials.
 */
#include "effects/FxSmoothing.h"

#include <cstring>

namespace acoustic::detail
{
namespace
{
// An unknown id trips the assertion in a debug build; a release build carries on with row 0, which
// is at least a valid index.
int rowOf(const char* id) noexcept
{
    const FxParameter* table = fxParameters();
    for (int i = 0; i < fxParameterCount; ++i)
        if (std::strcmp(table[i].id, id) == 0)
            return i;
    jassertfalse; // every row the chain reads is in the table
    return 0;
}

bool oneOf(const char* id, std::initializer_list<const char*> ids) noexcept
{
    for (const char* candidate : ids)
        if (std::strcmp(id, candidate) == 0)
            return true;
    return false;
}
} // namespace

const FxRows& fxRows()
{
    // The values fill FxRows by position, so this list has to keep the member order of the struct.
    // Two swapped entries would still compile, as every member is an int, and would feed a stage
    // the wrong parameter.
    static const FxRows rows{
        rowOf("tone"),      rowOf("body"),        rowOf("air"),         rowOf("lowCut"),
        rowOf("bodyFreq"),  rowOf("toneMix"),     rowOf("compress"),    rowOf("compThreshold"),
        rowOf("compRatio"), rowOf("compAttack"),  rowOf("compRelease"), rowOf("compMakeup"),
        rowOf("driveMix"),  rowOf("driveGain"),   rowOf("driveTone"),   rowOf("driveBias"),
        rowOf("cabinet"),   rowOf("driveLevel"),  rowOf("chorus"),      rowOf("modRate"),
        rowOf("modDepth"),  rowOf("modCentre"),   rowOf("modFeedback"), rowOf("modWidth"),
        rowOf("delay"),     rowOf("delayTime"),   rowOf("feedback"),    rowOf("crossfeed"),
        rowOf("delayLow"),  rowOf("delayHigh"),   rowOf("delayColour"), rowOf("delayWidth"),
        rowOf("reverb"),    rowOf("reverbDecay"), rowOf("preDelay"),    rowOf("room"),
        rowOf("damping"),   rowOf("reverbWidth"), rowOf("reverbLow"),   rowOf("reverbHigh"),
        rowOf("output"),    rowOf("pan"),         rowOf("width"),       rowOf("fxMix"),
        rowOf("ceiling"),   rowOf("limitRelease")};
    return rows;
}

// Identifiers not named here stay Raw, so a new row in decibels or hertz has to be added, or its
// stage receives the unconverted number.
FxSmoothing::Conversion FxSmoothing::conversionOf(const char* id) noexcept
{
    if (std::strcmp(id, "tone") == 0)
        return Conversion::ToneCoefficient;
    if (std::strcmp(id, "damping") == 0)
        return Conversion::DampingCoefficient;
    if (std::strcmp(id, "driveTone") == 0)
        return Conversion::OversampledCoefficient;
    if (oneOf(id, {"body", "air", "compMakeup", "driveGain", "driveLevel", "output"}))
        return Conversion::Gain;
    if (oneOf(id, {"lowCut", "bodyFreq", "delayLow", "delayHigh", "reverbLow", "reverbHigh"}))
        return Conversion::Coefficient;
    return Conversion::Raw;
}

// Calling fxRows here builds its static table during construction, before the audio thread first
// asks for it.
FxSmoothing::FxSmoothing()
{
    const FxParameter* table = fxParameters();
    for (int i = 0; i < fxParameterCount; ++i)
        conversions[(size_t)i] = conversionOf(table[i].id);
    (void)fxRows();
}

void FxSmoothing::prepare(double rate, int maxBlock, const FxSettings& settings)
{
    sampleRate = rate;
    stride = (size_t)std::max(maxBlock, 1);
    cooked.assign((size_t)fxParameterCount * stride, 0.0f);
    switchValues.assign((size_t)fxPageCount * stride, 0.0f);
    // The tables were just zeroed and the rate may have changed, so no row counts as filled: with
    // 0 samples on record, the next cook writes each one.
    restingRows.fill({});
    restingSwitches.fill({});
    for (int p = 0; p < fxParameterCount; ++p)
        prepareSmoother(parameters[(size_t)p], rampSteps(0.04, rate), settings.values[(size_t)p]);
    for (int page = 0; page < fxPageCount; ++page)
        prepareSmoother(switches[(size_t)page], rampSteps(0.02, rate),
                        settings.enabled[(size_t)page] ? 1.0f : 0.0f);
}

void FxSmoothing::setTargets(const FxSettings& settings) noexcept
{
    for (int p = 0; p < fxParameterCount; ++p)
        parameters[(size_t)p].setTargetValue(settings.values[(size_t)p]);
    for (int page = 0; page < fxPageCount; ++page)
        switches[(size_t)page].setTargetValue(settings.enabled[(size_t)page] ? 1.0f : 0.0f);
}

float FxSmoothing::convert(int parameter, float v) const noexcept
{
    switch (conversions[(size_t)parameter])
    {
    case Conversion::Gain:
        return decibelGain(v);
    case Conversion::Coefficient:
        return onePoleCoefficient(v, sampleRate);
    case Conversion::OversampledCoefficient:
        return onePoleCoefficient(v, 4.0 * sampleRate);
    case Conversion::ToneCoefficient:
        // A value of 50 gives 1200 · 2² = 4800 Hz.
        return onePoleCoefficient(1200.0f * std::exp2(v * 0.04f), sampleRate);
    case Conversion::DampingCoefficient:
        // The cutoff falls evenly in octaves as damping rises: 50 % gives 16000 · √0.035 ≈ 2993
        // Hz.
        return onePoleCoefficient(16000.0f * std::pow(0.035f, v / 100.0f), sampleRate);
    case Conversion::Raw:
        break;
    }
    return v;
}

void FxSmoothing::cook(int samples) noexcept
{
    // A row holds stride samples; going past that would overwrite the next parameter's row.
    const int n = std::min(samples, (int)stride);
    for (int p = 0; p < fxParameterCount; ++p)
    {
        auto& smoother = parameters[(size_t)p];
        auto& rest = restingRows[(size_t)p];
        if (!smoother.isSmoothing() && rest.holds(smoother.getCurrentValue(), n))
            continue;
        float* out = cooked.data() + (size_t)p * stride;
        int j = 0;
        for (; j < n && smoother.isSmoothing(); ++j)
            out[j] = convert(p, smoother.getNextValue());
        if (j < n)
        {
            std::fill(out + j, out + n, convert(p, smoother.getCurrentValue()));
            smoother.skip(n - j);
        }
        // Only a row that held one value from its first sample is marked as reusable. If a ramp
        // ends after 20 of 64 samples, the row starts with ramp values, so 0 is recorded, the next
        // chunk writes all 64 resting values, and the one after that can skip the row.
        rest = {smoother.getCurrentValue(), j == 0 ? n : 0};
    }
    for (int page = 0; page < fxPageCount; ++page)
    {
        auto& smoother = switches[(size_t)page];
        auto& rest = restingSwitches[(size_t)page];
        if (!smoother.isSmoothing() && rest.holds(smoother.getCurrentValue(), n))
            continue;
        // Switch values go in unconverted, as they are already factors from 0 to 1.
        float* out = switchValues.data() + (size_t)page * stride;
        int j = 0;
        for (; j < n && smoother.isSmoothing(); ++j)
            out[j] = smoother.getNextValue();
        if (j < n)
            std::fill(out + j, out + n, smoother.getCurrentValue());
        rest = {smoother.getCurrentValue(), j == 0 ? n : 0};
    }
}
} // namespace acoustic::detail
