#pragma once

#include "FxDelayLine.h"
#include "FxLineBank.h"
#include "FxDsp.h"

#include <array>

namespace acoustic::detail
{
// The per-sample values of the reverb stage.
struct ReverbControls
{
    float mix = 0.0f;      // Dry / Wet 0 … 1, page switch included
    float preDelay = 0.0f; // samples
    float damping = 0.0f;  // coefficient of the per-line low-pass
    float highCut = 0.0f;  // coefficient
    float lowCut = 0.0f;   // coefficient
    float width = 1.0f;    // 0 … 1
};

// A stereo reverb: pre-delay, two all-pass diffusers per channel and an eight-line feedback
// delay network with a Householder matrix, per-line damping and loop gains that give the asked
// decay time. The spaces Room (0), Hall (1) and Plate (2) differ in line scale and diffusion.
class ReverbStage
{
public:
    static constexpr int lineCount = 8;

    // Prepare thread: allocates every line; the space jumps to its targets.
    void prepare(double sampleRate, int type, float room, float decaySeconds);

    // Audio thread, real-time safe: new targets for the style (50 ms) and for the line lengths
    // and loop gains (80 ms). room 0 … 100 scales the lines from 0.45 to 1.8 times.
    void setSpace(int type, float room, float decaySeconds) noexcept;

    // Audio thread, real-time safe: the 16 line smoothers jump to their targets.
    void jumpToTargets() noexcept;

    // Audio thread, real-time safe.
    void reset() noexcept;

    // Audio thread, real-time safe: one stereo sample in place.
    void process(float& left, float& right, const ReverbControls& c) noexcept;

    // Audio thread, real-time safe: the silent-input shortcut's clock.
    void advanceEmpty(int samples) noexcept;

    // The current target length (samples) and loop gain of a network line.
    float lineLengthTarget(int line) const noexcept { return lengths[(size_t)line].getTargetValue(); }
    float lineGainTarget(int line) const noexcept { return gains[(size_t)line].getTargetValue(); }

private:
    struct Channel
    {
        OnePole highCut, lowCut;
    };

    static float diffuse(FractionalDelayLine& line, FractionalDelayLine::Tap delay, float in) noexcept
    {
        const float out = line.read(delay) - 0.6f * in;
        line.push(in + 0.6f * out);
        return out;
    }

    // The network's taps and loop gains while their smoothers stand still.
    void holdLines() noexcept;

    double sampleRate = 48000.0;
    bool linesRamping = false;
    std::array<FractionalDelayLine::Tap, lineCount> lineTaps{};
    std::array<float, lineCount> lineGains{};
    std::array<FractionalDelayLine::Tap, 4> diffuserTaps{};
    LinearSmoother styleSmoother;
    std::array<LinearSmoother, lineCount> lengths;
    std::array<LinearSmoother, lineCount> gains;
    std::array<float, lineCount> damped{};
    std::array<Channel, 2> output{};
    std::array<FractionalDelayLine, 2> preDelayLines;
    std::array<FractionalDelayLine, 4> diffusers; // left 3.7, 7.9 ms; right 5.3, 11.1 ms
    DelayLineBank<lineCount> network;
};
} // namespace acoustic::detail
