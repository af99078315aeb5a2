#include "effects/GuitarEffects.h"

#include <cstdint>
#include <cstring>

namespace acoustic
{
namespace
{
using detail::fxRows;

int styleIndex(int style) noexcept
{
    return juce::jlimit(0, 2, style);
}

bool sameSnapshot(const FxSettings& a, const FxSettings& b) noexcept
{
    for (size_t i = 0; i < a.values.size(); ++i)
        if (a.values[i] != b.values[i])
            return false;
    // The tempo only matters while the delay follows it.
    return a.enabled == b.enabled && a.driveType == b.driveType && a.modType == b.modType &&
           a.reverbType == b.reverbType && a.delaySync == b.delaySync && (a.delaySync == 0 || a.bpm == b.bpm);
}

// A stage's Dry / Wet at one sample: its mix row in percent times its page switch.
float wetAmount(float percent, float pageSwitch) noexcept
{
    return percent * 0.01f * pageSwitch;
}

// Whether a stage is not heard anywhere in the chunk: x + (wet − x)·0 is x, so its wet signal
// need not be computed.
bool unheard(const float* percent, const float* pageSwitch, int n) noexcept
{
    for (int j = 0; j < n; ++j)
        if (wetAmount(percent[j], pageSwitch[j]) != 0.0f)
            return false;
    return true;
}

bool isSilent(const float* left, const float* right, int n) noexcept
{
    // Bits without the sign: 0 for +0 and −0 alone, as == 0.0f has it. No early exit, so the
    // loop runs in vector lanes; it is over quickly either way.
    std::uint32_t bits = 0;
    for (int j = 0; j < n; ++j)
    {
        std::uint32_t l, r;
        std::memcpy(&l, left + j, sizeof l);
        std::memcpy(&r, right + j, sizeof r);
        bits |= (l | r) << 1;
    }
    return bits == 0;
}
} // namespace

GuitarEffects::GuitarEffects() = default;

void GuitarEffects::prepare(double rate, int maximumBlockSize, const FxSettings& first)
{
    const auto& rows = fxRows();
    hasSettings = false;
    sampleRate = rate;
    maxBlock = std::max(maximumBlockSize, 1);
    settings = first;

    smoothing.prepare(rate, maxBlock, first);
    drive.prepare(rate, maxBlock, (float)styleIndex(first.driveType));
    latencySamples = drive.latency();
    input.prepare(rate, latencySamples, maxBlock);
    tone.prepare(rate);
    compressor.prepare(rate, maxBlock);
    modulation.prepare(rate, (float)styleIndex(first.modType));
    // The delay starts at the free time even when synced; setSettings then glides it to the beat.
    delay.prepare(rate, first.values[(size_t)rows.delayTime] * 0.001f * (float)rate);
    reverb.prepare(rate, styleIndex(first.reverbType), first.values[(size_t)rows.room],
                   first.values[(size_t)rows.reverbDecay]);
    limiter.prepare(rate, maxBlock);

    setSettings(first);
    reverb.jumpToTargets();
    reset();
}

float GuitarEffects::delaySeconds(const FxSettings& s) const noexcept
{
    if (s.delaySync != 0)
        return (float)fxSyncedDelaySeconds(s.delaySync, s.bpm);
    return s.values[(size_t)fxRows().delayTime] * 0.001f;
}

void GuitarEffects::setSettings(const FxSettings& next) noexcept
{
    if (hasSettings && sameSnapshot(next, settings))
        return;
    hasSettings = true;
    settings = next;
    const auto& rows = fxRows();
    const auto value = [&](int row) { return next.values[(size_t)row]; };

    smoothing.setTargets(next);
    drive.setStyle((float)styleIndex(next.driveType));
    modulation.setStyle((float)styleIndex(next.modType));
    compressor.setParameters(value(rows.compThreshold), value(rows.compRatio), value(rows.compAttack),
                             value(rows.compRelease));
    limiter.setParameters(value(rows.ceiling), value(rows.limitRelease));
    delay.setTime(delaySeconds(next) * (float)sampleRate);
    reverb.setSpace(styleIndex(next.reverbType), value(rows.room), value(rows.reverbDecay));
    sleepAfter = (int)std::ceil(quietBeforeSleep(next) * sampleRate);
}

void GuitarEffects::setSleepsWhenQuiet(bool allowed) noexcept
{
    sleepsWhenQuiet = allowed;
    quietSamples = 0;
}

void GuitarEffects::reset() noexcept
{
    clearSignal();
    modulation.reset();
}

void GuitarEffects::clearSignal() noexcept
{
    waitingForSound = true;
    quietSamples = 0;
    input.reset();
    tone.reset();
    compressor.reset();
    drive.reset();
    modulation.clearSignal();
    delay.reset();
    reverb.reset();
    limiter.reset();
}

double GuitarEffects::quietBeforeSleep(const FxSettings& snapshot) noexcept
{
    const auto& rows = fxRows();
    // A release of r ms leaves e^(−2π·t/r) of the envelope after t ms: 2.6·r brings it below
    // 10⁻⁷, so a reset envelope then gives the same gain as the released one.
    constexpr double settled = 2.6 * 0.001;
    const double releases = std::max(snapshot.values[(size_t)rows.compRelease],
                                     snapshot.values[(size_t)rows.limitRelease]) * settled;
    // A repeat of the delay may still be on its way after a whole quiet period.
    const double period = echoSpacing(snapshot);
    const double echoes = period > 0.0 ? period + 0.1 : 0.0;
    return std::max({1.0, releases, echoes});
}

double GuitarEffects::echoSpacing(const FxSettings& snapshot) noexcept
{
    if (!snapshot.enabled[(size_t)FxPage::Delay] || snapshot.values[(size_t)fxRows().delay] <= 0.0f)
        return 0.0;
    return snapshot.delaySync != 0 ? fxSyncedDelaySeconds(snapshot.delaySync, snapshot.bpm)
                                   : (double)snapshot.values[(size_t)fxRows().delayTime] * 0.001;
}

double GuitarEffects::tail(const FxSettings& snapshot) noexcept
{
    const auto& rows = fxRows();
    const auto value = [&](int row) { return (double)snapshot.values[(size_t)row]; };
    double seconds = 0.0;
    if (snapshot.enabled[(size_t)FxPage::Reverb] && value(rows.reverb) > 0.0)
        seconds += value(rows.reverbDecay) * 1.5 + value(rows.preDelay) * 0.001;
    if (const double period = echoSpacing(snapshot); period > 0.0)
    {
        const double fb = value(rows.feedback) * 0.01;
        // Enough repeats for the echoes to fall by 80 dB.
        const double repeats = fb > 0.001 ? std::ceil(std::log(0.0001) / std::log(fb)) : 1.0;
        seconds += period * repeats;
    }
    return seconds;
}

void GuitarEffects::process(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (maxBlock <= 0 || buffer.getNumChannels() < 2)
        return;
    const int length = buffer.getNumSamples();
    if (startSample < 0 || startSample >= length)
        return;
    const int count = numSamples < 0 ? length - startSample : std::min(numSamples, length - startSample);
    if (count <= 0)
        return;

    juce::ScopedNoDenormals noDenormals;
    buffer.getWritePointer(0); // the chain writes the buffer: it is no longer marked clear
    juce::dsp::AudioBlock<float> all(buffer);
    auto stereo = all.getSubsetChannelBlock(0, 2);
    for (int offset = 0; offset < count; offset += maxBlock)
    {
        const int n = std::min(maxBlock, count - offset);
        auto block = stereo.getSubBlock((size_t)(startSample + offset), (size_t)n);
        chunk(block);
    }
}

void GuitarEffects::chunk(juce::dsp::AudioBlock<float>& block) noexcept
{
    const int n = (int)block.getNumSamples();
    float* left = block.getChannelPointer(0);
    float* right = block.getChannelPointer(1);

    const bool silentInput = isSilent(left, right, n);
    if (waitingForSound)
    {
        if (silentInput)
        {
            advanceEmpty(block);
            return;
        }
        waitingForSound = false;
    }

    smoothing.cook(n);
    const auto& rows = fxRows();
    const auto row = [this](int p) { return smoothing.row(p); };

    // First pass: input conditioning and tone one channel after the other (the channels share
    // no state), then the compressor over both, each stage over the whole chunk.
    {
        const float *lowCut = row(rows.lowCut), *bodyFreq = row(rows.bodyFreq), *body = row(rows.body),
                    *air = row(rows.air), *highCut = row(rows.tone), *toneMix = row(rows.toneMix);
        const float *makeup = row(rows.compMakeup), *compress = row(rows.compress);
        const float* toneOn = smoothing.pageSwitch(FxPage::Tone);
        const float* compOn = smoothing.pageSwitch(FxPage::Comp);
        const auto toneControls = [&](int j)
        {
            return detail::ToneControls{lowCut[j], bodyFreq[j], body[j],
                                        air[j],    highCut[j],  wetAmount(toneMix[j], toneOn[j])};
        };
        for (int c = 0; c < 2; ++c)
        {
            float* x = c == 0 ? left : right;
            input.process(c, x, n);
            tone.process(c, x, n, toneControls);
        }
        compressor.process(left, right, n, makeup, compress, compOn);
        drive.storeDry(0, left, n);
        drive.storeDry(1, right, n);
    }

    // Over a chunk where they are not heard the drive, the modulation and the delay rest (the
    // costliest stages after the reverb, which is in use at the defaults). The modulation's and
    // the delay's lines keep recording meanwhile, so raising the mix brings in what was just
    // played.
    const float* driveMix = row(rows.driveMix);
    const float* driveOn = smoothing.pageSwitch(FxPage::Drive);
    if (stagesRest && unheard(driveMix, driveOn, n))
        drive.rest(n);
    else
        drive.process(block, {row(rows.driveGain), row(rows.driveBias), row(rows.driveTone),
                              row(rows.cabinet), row(rows.driveLevel)});

    // Second pass: drive Dry / Wet, modulation, delay, reverb and the output stage.
    {
        const float *chorus = row(rows.chorus), *modRate = row(rows.modRate), *modDepth = row(rows.modDepth),
                    *modCentre = row(rows.modCentre), *modFeedback = row(rows.modFeedback),
                    *modWidth = row(rows.modWidth);
        const float *delayMix = row(rows.delay), *feedback = row(rows.feedback),
                    *crossfeed = row(rows.crossfeed), *delayLow = row(rows.delayLow),
                    *delayHigh = row(rows.delayHigh), *delayColour = row(rows.delayColour),
                    *delayWidth = row(rows.delayWidth);
        const float *reverbMix = row(rows.reverb), *preDelay = row(rows.preDelay),
                    *damping = row(rows.damping), *reverbWidth = row(rows.reverbWidth),
                    *reverbLow = row(rows.reverbLow), *reverbHigh = row(rows.reverbHigh);
        const float *fxMix = row(rows.fxMix), *width = row(rows.width), *pan = row(rows.pan),
                    *gain = row(rows.output);
        const float* modOn = smoothing.pageSwitch(FxPage::Mod);
        const float* delayOn = smoothing.pageSwitch(FxPage::Delay);
        const float* reverbOn = smoothing.pageSwitch(FxPage::Reverb);
        const float* dryLeft = input.dryChannel(0);
        const float* dryRight = input.dryChannel(1);
        const auto samplesPerMs = (float)(sampleRate * 0.001);

        // Each stage runs over the whole chunk before the next; a stage's own samples are worked
        // in the same order as ever, so the result does not depend on the interleaving.
        for (int j = 0; j < n; ++j)
        {
            const float driveAmount = wetAmount(driveMix[j], driveOn[j]);
            left[j] = drive.mix(0, j, left[j], driveAmount);
            right[j] = drive.mix(1, j, right[j], driveAmount);
        }

        const auto rateAt = [modRate](int j) { return modRate[j]; };
        if (stagesRest && unheard(chorus, modOn, n))
            modulation.rest(left, right, n, [modFeedback](int j) { return modFeedback[j] * 0.01f; }, rateAt);
        else
            modulation.process(
                left, right, n,
                [&](int j)
                {
                    return detail::ModulationControls{wetAmount(chorus[j], modOn[j]), modFeedback[j] * 0.01f,
                                                      modDepth[j] * 0.01f, modCentre[j], modWidth[j]};
                },
                rateAt);

        const auto delayControls = [&](int j)
        {
            return detail::DelayControls{wetAmount(delayMix[j], delayOn[j]),
                                         delayHigh[j],
                                         delayLow[j],
                                         delayColour[j],
                                         crossfeed[j] * 0.01f,
                                         feedback[j] * 0.01f,
                                         delayWidth[j] * 0.01f};
        };
        if (stagesRest && unheard(delayMix, delayOn, n))
            delay.rest(left, right, n, delayControls);
        else
            delay.process(left, right, n, delayControls);

        reverb.process(left, right, n,
                       [&](int j)
                       {
                           return detail::ReverbControls{wetAmount(reverbMix[j], reverbOn[j]),
                                                         preDelay[j] * samplesPerMs,
                                                         damping[j],
                                                         reverbHigh[j],
                                                         reverbLow[j],
                                                         reverbWidth[j] * 0.01f};
                       });

        detail::applyOutput(left, right, dryLeft, dryRight, fxMix, width, pan, gain, n);
        limiter.store(left, right, n);
    }

    limiter.process(block, smoothing.pageSwitch(FxPage::Output));
    noteQuiet(silentInput, left, right, n);
}

void GuitarEffects::noteQuiet(bool silentInput, const float* left, const float* right, int n) noexcept
{
    if (!silentInput || !sleepsWhenQuiet)
    {
        quietSamples = 0;
        return;
    }
    float peak = 0.0f;
    for (int j = 0; j < n; ++j)
        peak = std::max(peak, std::max(std::abs(left[j]), std::abs(right[j])));
    if (peak >= quietLevel)
    {
        quietSamples = 0;
        return;
    }
    quietSamples += n;
    // What is left in the lines and filters now lies far below anything a later note could
    // make audible: clearing it lets the silent chunks take the shortcut. The LFO runs on, so a
    // later note meets the modulation where it would have been.
    if (quietSamples >= sleepAfter)
        clearSignal();
}

void GuitarEffects::advanceEmpty(juce::dsp::AudioBlock<float>& block) noexcept
{
    const int n = (int)block.getNumSamples();
    input.advanceEmpty(n);
    drive.advanceEmpty(n);
    modulation.advanceEmpty(n);
    delay.advanceEmpty(n);
    reverb.advanceEmpty(n);
    smoothing.skip(n, [this](float rate, int samples) { modulation.advanceLfo(rate, samples); });
    limiter.advanceEmpty(block);
}
} // namespace acoustic
