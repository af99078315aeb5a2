#pragma once

#include "effects/FxCompressor.h"
#include "effects/FxDelay.h"
#include "effects/FxDelayLine.h"
#include "effects/FxDrive.h"
#include "effects/FxInput.h"
#include "effects/FxModel.h"
#include "effects/FxModulation.h"
#include "effects/FxOutput.h"
#include "effects/FxReverb.h"
#include "effects/FxSmoothing.h"
#include "effects/FxTone.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace acoustic
{
// The stereo studio effects chain the processor runs over every rendered block:
// Tone → Comp → Drive → Mod → Delay → Reverb → Output. A page switch never takes a stage out of
// the path; it fades the stage's Dry / Wet to zero over 20 ms (the Output switch fades only the
// limiter). The drive, the modulation and the delay rest while unheard (setStagesRest). Every
// continuously variable value is smoothed; nothing allocates after prepare.
//
// All calls run on the audio thread, or on the host's prepare/release thread while no audio
// runs; the processor never calls them concurrently.
class GuitarEffects
{
public:
    // Any thread: 48 kHz, not prepared, default settings, waiting for sound.
    GuitarEffects();

    // Prepare thread; allocates. Sizes every line, buffer and table for blocks of up to
    // maximumBlockSize samples and applies the first settings without ramps.
    void prepare(double sampleRate, int maximumBlockSize, const FxSettings& settings);

    // Audio thread, real-time safe: the snapshot of this block. An unchanged snapshot returns at
    // once ("bpm" counts only while the delay is synced).
    void setSettings(const FxSettings& newSettings) noexcept;

    // Audio thread, real-time safe: clears all signal state (lines, filters, compressor, limiter,
    // oversampler, LFO). Smoothers keep their values.
    void reset() noexcept;

    // Seconds the effects keep sounding after the input stops: the reverb's decay and pre-delay,
    // and the delay's repeats until they have fallen by 80 dB. Any thread, real-time safe.
    static double tail(const FxSettings& snapshot) noexcept;

    // Seconds between the delay's repeats while the delay sounds (its page on, its mix above 0),
    // else 0: the longest quiet stretch the effects' tail may hold. Any thread, real-time safe.
    static double echoSpacing(const FxSettings& snapshot) noexcept;

    // The thread that owns the chain: tail() of the last applied settings.
    double tail() const noexcept { return tail(settings); }

    // The oversampler's delay in whole samples, which the processor reports to the host.
    int latency() const noexcept { return latencySamples; }

    // Audio thread, real-time safe: processes channels 0 and 1 of the buffer in place over
    // [startSample, startSample + numSamples); a negative count means to the end of the buffer.
    void process(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    // Seconds of exactly silent input and output below quietLevel after which the chain falls
    // asleep: one second, or longer where a state outlasts the quiet stretch unheard (the gap
    // between the delay's repeats, the compressor's and limiter's release). Any thread.
    static double quietBeforeSleep(const FxSettings& snapshot) noexcept;

    // The output level below which the chain counts as quiet: −120 dBFS.
    static constexpr float quietLevel = 1.0e-6f;

    // Audio thread, real-time safe: whether the chain may fall asleep once quiet (it may unless
    // told otherwise; a chain that never sleeps is the reference sleeping is measured against).
    void setSleepsWhenQuiet(bool allowed) noexcept;

    // Audio thread, real-time safe: whether the drive, the modulation and the delay may rest over
    // a chunk in which their Dry / Wet is exactly 0 (they may unless told otherwise; a chain
    // whose stages always run is the reference resting is measured against). A resting stage is
    // skipped (its output would be its input); the modulation's and the delay's lines keep
    // recording the input, and what else a stage holds comes back cleared.
    void setStagesRest(bool allowed) noexcept { stagesRest = allowed; }

    // True after a reset, and after the chain fell asleep, until the first chunk with a non-zero
    // sample: silent chunks meanwhile cost only the clocks' arithmetic.
    bool isWaitingForSound() const noexcept { return waitingForSound; }

    // The modulation LFO's phase in radians.
    double lfoPhase() const noexcept { return modulation.phase(); }

private:
    void chunk(juce::dsp::AudioBlock<float>& block) noexcept;
    void advanceEmpty(juce::dsp::AudioBlock<float>& block) noexcept;
    void clearSignal() noexcept;
    void noteQuiet(bool silentInput, const float* left, const float* right, int n) noexcept;
    float delaySeconds(const FxSettings& s) const noexcept;

    double sampleRate = 48000.0;
    int maxBlock = 0;
    int latencySamples = 0;
    FxSettings settings;
    bool hasSettings = false;
    bool waitingForSound = true;
    bool sleepsWhenQuiet = true;
    bool stagesRest = true;
    int quietSamples = 0;   // how long input and output have been quiet, in samples
    int sleepAfter = 48000; // quietBeforeSleep of the settings, in samples

    detail::FxSmoothing smoothing;
    detail::InputStage input;
    detail::ToneStage tone;
    detail::CompressorStage compressor;
    detail::DriveStage drive;
    detail::ModulationStage modulation;
    detail::DelayStage delay;
    detail::ReverbStage reverb;
    detail::OutputLimiter limiter;
};
} // namespace acoustic
