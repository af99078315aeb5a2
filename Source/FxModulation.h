#pragma once

#include "FxDelayLine.h"
#include "FxDsp.h"

#include <array>

namespace acoustic::detail
{
// The per-sample values of the modulation stage.
struct ModulationControls
{
    float mix = 0.0f;      // Dry / Wet 0 … 1, page switch included
    float feedback = 0.0f; // −0.9 … 0.9
    float depth = 0.0f;    // 0 … 1
    float centre = 0.0f;   // 0 … 100
    float width = 0.0f;    // right-channel LFO phase offset, 0 … 100 (100 is opposite phase)
};

// Chorus, flanger and six-stage phaser sharing one sine LFO, crossfaded by a smoothed style:
// 0 chorus, 1 flanger, 2 phaser.
class ModulationStage
{
public:
    // Prepare thread: allocates the two modulation lines.
    void prepare(double sampleRate, float style);

    // Audio thread, real-time safe: the style glides over 50 ms.
    void setStyle(float style) noexcept { styleSmoother.setTargetValue(style); }

    // Audio thread, real-time safe: clears lines and states and rewinds the LFO.
    void reset() noexcept;

    // Audio thread, real-time safe: one stereo sample in place. Does not advance the LFO.
    void process(float& left, float& right, const ModulationControls& c) noexcept;

    // Audio thread, real-time safe: advances the LFO by one sample at the given rate in Hz.
    void advanceLfo(float rateHz) noexcept
    {
        lfoPhase += radiansPerHz * (double)rateHz;
        if (lfoPhase > juce::MathConstants<double>::twoPi)
            lfoPhase -= juce::MathConstants<double>::twoPi;
    }

    double phase() const noexcept { return lfoPhase; }

    // Audio thread, real-time safe: the silent-input shortcut's clock for the lines and the
    // style (the LFO is advanced sample by sample with advanceLfo).
    void advanceEmpty(int samples) noexcept;

private:
    struct Channel
    {
        float phaserFeedback = 0.0f;
        std::array<float, 6> allPassInput{};
        std::array<float, 6> allPassOutput{};
    };

    double sampleRate = 48000.0;
    double radiansPerHz = juce::MathConstants<double>::twoPi / 48000.0; // phase step per Hz of rate
    float samplesPerMs = 48.0f;
    float phaserTop = 19200.0f;
    float radiansPerSample = juce::MathConstants<float>::pi / 48000.0f; // π / rate
    double lfoPhase = 0.0;
    float phaserCentre = 0.0f, phaserCentreHz = 100.0f;
    LinearSmoother styleSmoother;
    std::array<Channel, 2> state{};
    std::array<FractionalDelayLine, 2> lines;
};
} // namespace acoustic::detail
