#pragma once

#include "FxDelayLine.h"
#include "FxDsp.h"

#include <array>

namespace acoustic::detail
{
// The per-sample values of the delay stage.
struct DelayControls
{
    float mix = 0.0f;       // Dry / Wet 0 … 1, page switch included
    float highCut = 0.0f;   // coefficient
    float lowCut = 0.0f;    // coefficient
    float colour = 0.0f;    // tape colour 0 … 100
    float crossfeed = 0.0f; // 0 … 1
    float feedback = 0.0f;  // 0 … 0.85
    float width = 1.0f;     // echo width 0 … 1
};

// A stereo tape-style echo: two long lines, a band-pass and a soft saturator in the repeats, and a
// crossfeed that turns it into a ping-pong delay. The delay time glides over 50 ms.
class DelayStage
{
public:
    // Prepare thread: allocates the two 4.1 s lines; the time starts at timeSamples.
    void prepare(double sampleRate, float timeSamples);

    // Audio thread, real-time safe: the delay time the read position glides to, in samples.
    void setTime(float samples) noexcept { timeSmoother.setTargetValue(samples); }

    float targetTime() const noexcept { return timeSmoother.getTargetValue(); }

    // Audio thread, real-time safe.
    void reset() noexcept;

    // Audio thread, real-time safe: one stereo sample in place.
    void process(float& left, float& right, const DelayControls& c) noexcept
    {
        const float dt = timeSmoother.getNextValue();
        const float bandL = band(state[0], lines[0].read(dt), c);
        const float bandR = band(state[1], lines[1].read(dt), c);
        // Each repeat passes tanh, so the repeats never exceed ±1 even at the top feedback.
        const float k = 1.0f + 0.03f * c.colour;
        const float shL = tanhFloat(k * bandL) / k;
        const float shR = tanhFloat(k * bandR) / k;
        const float cf = c.crossfeed;
        const float fb = c.feedback;
        lines[0].push(left + cf * ((left + right) * 0.5f - left) + fb * (shL + cf * (shR - shL)));
        lines[1].push((1.0f - cf) * right + fb * (shR + cf * (shL - shR)));
        const float mid = (shL + shR) * 0.5f;
        const float side = (shL - shR) * 0.5f * c.width;
        left += (mid + side - left) * c.mix;
        right += (mid - side - right) * c.mix;
    }

    // Audio thread, real-time safe: the silent-input shortcut's clock.
    void advanceEmpty(int samples) noexcept;

private:
    struct Channel
    {
        OnePole highCut, lowCut;
    };

    static float band(Channel& s, float d, const DelayControls& c) noexcept
    {
        const float hc = s.highCut.lowPass(d, c.highCut);
        return hc - s.lowCut.lowPass(hc, c.lowCut);
    }

    LinearSmoother timeSmoother;
    std::array<Channel, 2> state{};
    std::array<FractionalDelayLine, 2> lines;
};
} // namespace acoustic::detail
