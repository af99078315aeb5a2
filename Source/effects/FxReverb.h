#pragma once

#include "effects/FxDelayLine.h"
#include "effects/FxDsp.h"
#include "effects/FxLineBank.h"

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
    void process(float& left, float& right, const ReverbControls& c) noexcept
    {
        process(&left, &right, 1, [&c](int) { return c; });
    }

    // Audio thread, real-time safe: n stereo samples in place, with the controls of sample j from
    // controlsAt(j); the same as process sample by sample.
    template <typename ControlsAt>
    void process(float* left, float* right, int n, ControlsAt&& controlsAt) noexcept;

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

    static constexpr int pieceSize = 64; // samples whose pre-delay and diffusion run ahead

    // One step of the network's line smoothers while they glide.
    void stepLines() noexcept;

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
    DelayLineBank<2> preDelayLines;               // left and right, pushed together
    std::array<FractionalDelayLine, 4> diffusers; // left 3.7, 7.9 ms; right 5.3, 11.1 ms
    DelayLineBank<lineCount> network;
    // Of the current piece: the pre-delayed input, its diffused copy and the diffused share.
    std::array<float, pieceSize> delayedL{}, delayedR{}, diffusedL{}, diffusedR{}, share{};
};
template <typename ControlsAt>
void ReverbStage::process(float* left, float* right, int n, ControlsAt&& controlsAt) noexcept
{
    // The filter and damping states live in locals for the loop: the audio pointers could alias
    // them, which would otherwise force them through memory on every sample.
    auto d = damped;
    float highL = output[0].highCut.state, lowL = output[0].lowCut.state;
    float highR = output[1].highCut.state, lowR = output[1].lowCut.state;
    const bool hasPreDelay = preDelayLines.capacity() > 0;
    for (int start = 0; start < n; start += pieceSize)
    {
        const int count = std::min(pieceSize, n - start);
        for (int j = 0; j < count; ++j)
        {
            const ReverbControls c = controlsAt(start + j);
            const float inputL = left[start + j];
            const float inputR = right[start + j];
            float pL = inputL;
            float pR = inputR;
            if (c.preDelay >= 1.0f && hasPreDelay)
            {
                // Both lines have the same length, so one tap serves both.
                const auto tap = preDelayLines.tap(c.preDelay);
                pL = preDelayLines.read(0, tap);
                pR = preDelayLines.read(1, tap);
            }
            preDelayLines.push({inputL, inputR});
            delayedL[(size_t)j] = pL;
            delayedR[(size_t)j] = pR;
            // Room diffuses a quarter of the input, Hall three quarters, Plate all of it.
            const float s = styleSmoother.getNextValue();
            share[(size_t)j] = s <= 1.0f ? 0.25f + 0.5f * s : 0.75f + 0.25f * (s - 1.0f);
        }

        // The diffusers' delays are longer than a piece's stretches, so each runs over the piece
        // on its own (see allPass).
        std::copy(delayedL.begin(), delayedL.begin() + count, diffusedL.begin());
        std::copy(delayedR.begin(), delayedR.begin() + count, diffusedR.begin());
        diffusers[0].allPass(diffusedL.data(), count, diffuserTaps[0], 0.6f);
        diffusers[1].allPass(diffusedL.data(), count, diffuserTaps[1], 0.6f);
        diffusers[2].allPass(diffusedR.data(), count, diffuserTaps[2], 0.6f);
        diffusers[3].allPass(diffusedR.data(), count, diffuserTaps[3], 0.6f);

        for (int k = 0; k < count; ++k)
        {
            const int j = start + k;
            const ReverbControls c = controlsAt(j);
            const float inputL = left[j];
            const float inputR = right[j];
            const float pL = delayedL[(size_t)k];
            const float pR = delayedR[(size_t)k];
            const float dL = diffusedL[(size_t)k];
            const float dR = diffusedR[(size_t)k];
            const float q = share[(size_t)k];
            const float inL = 0.23f * (pL + q * (dL - pL));
            const float inR = 0.23f * (pR + q * (dR - pR));

            if (linesRamping)
                stepLines();
            std::array<float, lineCount> r;
            float sum = 0.0f;
            const float aD = c.damping;
            for (size_t i = 0; i < (size_t)lineCount; ++i)
            {
                const float v = network.read((int)i, lineTaps[i]);
                d[i] = (1.0f - aD) * v + aD * d[i];
                r[i] = d[i];
                sum += r[i];
            }
            sum *= 0.25f;
            // 0.25·J − I is orthogonal for eight lines, so the loop gains alone set the decay.
            std::array<float, lineCount> fed;
            for (size_t i = 0; i < (size_t)lineCount; ++i)
                fed[i] = (sum - r[i]) * lineGains[i] + ((i & 1) == 0 ? inL : inR);
            network.push(fed);

            const float rawL = 0.5f * (r[0] + r[2] - r[4] + r[6]);
            const float rawR = 0.5f * (r[1] - r[3] + r[5] + r[7]);
            highL = c.highCut * highL + (1.0f - c.highCut) * rawL;
            lowL = c.lowCut * lowL + (1.0f - c.lowCut) * highL;
            highR = c.highCut * highR + (1.0f - c.highCut) * rawR;
            lowR = c.lowCut * lowR + (1.0f - c.lowCut) * highR;
            const float oL = highL - lowL;
            const float oR = highR - lowR;
            const float mid = (oL + oR) * 0.5f;
            const float side = (oL - oR) * 0.5f * c.width;
            left[j] = inputL + (mid + side - inputL) * c.mix;
            right[j] = inputR + (mid - side - inputR) * c.mix;
        }
    }
    damped = d;
    output[0].highCut.state = highL;
    output[0].lowCut.state = lowL;
    output[1].highCut.state = highR;
    output[1].lowCut.state = lowR;
}
} // namespace acoustic::detail
