#pragma once

#include "effects/FxDsp.h"
#include "effects/FxLineBank.h"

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
        process(&left, &right, 1, [&c](int) { return c; });
    }

    // Audio thread, real-time safe: n stereo samples in place, with the controls of sample j from
    // controlsAt(j); the same as process sample by sample.
    template <typename ControlsAt>
    void process(float* left, float* right, int n, ControlsAt&& controlsAt) noexcept
    {
        if (filtersStale)
        {
            state = {};
            filtersStale = false;
        }
        // The filter states live in locals for the loop: the audio pointers could alias them,
        // which would otherwise force them through memory on every sample.
        auto sl = state[0];
        auto sr = state[1];
        for (int j = 0; j < n; ++j)
        {
            const DelayControls c = controlsAt(j);
            const float dt = timeSmoother.getNextValue();
            // Both lines have the same length, so one tap serves both.
            float echoL = 0.0f, echoR = 0.0f;
            if (lines.capacity() > 0)
            {
                const auto tap = lines.tap(dt);
                echoL = lines.read(0, tap);
                echoR = lines.read(1, tap);
            }
            const float bandL = band(sl, echoL, c);
            const float bandR = band(sr, echoR, c);
            // Each repeat passes tanh, so the repeats never exceed ±1 even at the top feedback.
            const float k = 1.0f + 0.03f * c.colour;
            float shL, shR;
            saturate(k, bandL, bandR, shL, shR);
            const float cf = c.crossfeed;
            const float fb = c.feedback;
            const float x = left[j];
            const float y = right[j];
            lines.push({x + cf * ((x + y) * 0.5f - x) + fb * (shL + cf * (shR - shL)),
                        (1.0f - cf) * y + fb * (shR + cf * (shL - shR))});
            const float mid = (shL + shR) * 0.5f;
            const float side = (shL - shR) * 0.5f * c.width;
            left[j] = x + (mid + side - x) * c.mix;
            right[j] = y + (mid - side - y) * c.mix;
        }
        state[0] = sl;
        state[1] = sr;
    }

    // Audio thread, real-time safe: n stereo samples over which the echoes are not heard (the
    // Dry / Wet is 0 throughout), left as they are. The lines go on recording the input as
    // process feeds it, crossfeed included, but not the repeats, which need the taps, filters
    // and saturator that do not run: raising the mix brings in the first echo of what was just
    // played, without the further repeats of notes from before. The time glides on as in
    // process. The next process starts the repeats' filters from silence.
    template <typename ControlsAt>
    void rest(const float* left, const float* right, int n, ControlsAt&& controlsAt) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            const float cf = controlsAt(j).crossfeed;
            const float x = left[j];
            const float y = right[j];
            lines.push({x + cf * ((x + y) * 0.5f - x), (1.0f - cf) * y});
        }
        for (int j = 0; j < n && timeSmoother.isSmoothing(); ++j)
            timeSmoother.getNextValue();
        filtersStale = true;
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

    // tanhFloat(k·band) / k of both channels, in two lanes at once where SSE allows.
    static void saturate(float k, float bandL, float bandR, float& shL, float& shR) noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        const __m128 kk = _mm_set1_ps(k);
        const __m128 bands = _mm_unpacklo_ps(_mm_set_ss(bandL), _mm_set_ss(bandR));
        const __m128 sh = _mm_div_ps(tanhFloatLanes(_mm_mul_ps(kk, bands)), kk);
        shL = _mm_cvtss_f32(sh);
        shR = _mm_cvtss_f32(_mm_shuffle_ps(sh, sh, _MM_SHUFFLE(1, 1, 1, 1)));
#else
        shL = tanhFloat(k * bandL) / k;
        shR = tanhFloat(k * bandR) / k;
#endif
    }

    LinearSmoother timeSmoother;
    std::array<Channel, 2> state{};
    bool filtersStale = false; // the repeats' filters have not run since the stage last rested
    DelayLineBank<2> lines; // left and right, pushed together
};
} // namespace acoustic::detail
