#pragma once

#include "effects/FxDsp.h"
#include "effects/FxLineBank.h"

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

    // Audio thread, real-time safe: clears the lines and filters but keeps the LFO running.
    void clearSignal() noexcept;

    // Audio thread, real-time safe: one stereo sample in place. Does not advance the LFO.
    void process(float& left, float& right, const ModulationControls& c) noexcept
    {
        run(
            &left, &right, 1, [&c](int) { return c; }, [](int) {});
    }

    // Audio thread, real-time safe: n stereo samples in place, with the controls of sample j from
    // controlsAt(j); after each sample the LFO advances at rateAt(j) Hz. The same as process and
    // advanceLfo sample by sample.
    template <typename ControlsAt, typename RateAt>
    void process(float* left, float* right, int n, ControlsAt&& controlsAt, RateAt&& rateAt) noexcept
    {
        run(left, right, n, controlsAt, [&](int j) { advanceLfo(rateAt(j)); });
    }

    // Audio thread, real-time safe: n stereo samples over which the stage is not heard (its
    // Dry / Wet is 0 throughout), left as they are. The lines go on recording the input as
    // process feeds it, less the feedback, which needs the taps that are not read: without
    // feedback they hold exactly what they would have held, so a chorus brought in meets the
    // last 80 ms of playing instead of an empty line (a dip in level while it fills). The LFO
    // advances at rateAt(j) Hz after each sample and the style glides, exactly as in process.
    // The phaser does not run; the next process starts it from silence, never from what it held
    // when the stage went to rest. feedbackAt(j) is the feedback −0.9 … 0.9 as process has it.
    template <typename FeedbackAt, typename RateAt>
    void rest(const float* left, const float* right, int n, FeedbackAt&& feedbackAt, RateAt&& rateAt) noexcept
    {
        for (int j = 0; j < n; ++j)
        {
            const float input = 1.0f - 0.5f * std::abs(feedbackAt(j));
            lines.push({left[j] * input, right[j] * input});
            advanceLfo(rateAt(j));
        }
        for (int j = 0; j < n && styleSmoother.isSmoothing(); ++j)
            styleSmoother.getNextValue();
        phaserStale = true;
    }

    // Audio thread, real-time safe: advances the LFO by one sample at the given rate in Hz.
    void advanceLfo(float rateHz) noexcept
    {
        lfoPhase += radiansPerHz * (double)rateHz;
        if (lfoPhase > juce::MathConstants<double>::twoPi)
            lfoPhase -= juce::MathConstants<double>::twoPi;
    }

    // Audio thread, real-time safe: advances the LFO by a run of samples at one rate in one step.
    // One sample is exactly advanceLfo; a longer run differs from stepping only by the rounding
    // of the sum (about 10⁻¹³ radians), which the silent stretches it serves cannot hear.
    void advanceLfo(float rateHz, int samples) noexcept
    {
        lfoPhase += radiansPerHz * (double)rateHz * (double)samples;
        while (lfoPhase > juce::MathConstants<double>::twoPi)
            lfoPhase -= juce::MathConstants<double>::twoPi;
    }

    double phase() const noexcept { return lfoPhase; }

    // Audio thread, real-time safe: the silent-input shortcut's clock for the lines and the
    // style (the LFO is advanced sample by sample with advanceLfo).
    void advanceEmpty(int samples) noexcept;

private:
    static constexpr int pieceSize = 64; // samples whose LFO values are worked out ahead

    struct Channel
    {
        float phaserFeedback = 0.0f;
        std::array<float, 6> allPassInput{};
        std::array<float, 6> allPassOutput{};
    };

    // The work of both process forms. The library's sine and exp2 run ahead over a piece of the
    // block (they depend only on the LFO and the controls), so the loop over the audio makes no
    // calls and keeps the phaser chains of both channels in registers, left and right in two lanes.
    template <typename ControlsAt, typename AfterSample>
    void run(float* left, float* right, int n, ControlsAt&& controlsAt, AfterSample&& afterSample) noexcept;

    // The LFO sweep (−depth … depth) and the phaser's all-pass coefficient of each channel and
    // each sample of the current piece, left and right side by side.
    std::array<float, 2 * pieceSize> sweep{}, coefficient{};
    double sampleRate = 48000.0;
    double radiansPerHz = juce::MathConstants<double>::twoPi / 48000.0; // phase step per Hz of rate
    float samplesPerMs = 48.0f;
    float phaserTop = 19200.0f;
    float radiansPerSample = juce::MathConstants<float>::pi / 48000.0f; // π / rate
    double lfoPhase = 0.0;
    bool phaserStale = false; // the phaser has not run since the stage last rested
    float phaserCentre = 0.0f, phaserCentreHz = 100.0f;
    LinearSmoother styleSmoother;
    std::array<Channel, 2> state{};
    DelayLineBank<2> lines; // left and right, pushed together
};
template <typename ControlsAt, typename AfterSample>
void ModulationStage::run(float* left, float* right, int n, ControlsAt&& controlsAt,
                          AfterSample&& afterSample) noexcept
{
    if (phaserStale)
    {
        state = {};
        phaserStale = false;
    }
    for (int start = 0; start < n; start += pieceSize)
    {
        const int count = std::min(pieceSize, n - start);

        // The LFO: sample j reads the phase before the step that follows it.
        for (int j = 0; j < count; ++j)
        {
            const ModulationControls c = controlsAt(start + j);
            const float base = (float)lfoPhase;
            sweep[(size_t)(2 * j)] = std::sin(base) * c.depth;
            sweep[(size_t)(2 * j + 1)] =
                std::sin(base + juce::MathConstants<float>::pi * c.width * 0.01f) * c.depth;
            afterSample(start + j);
        }

        // The phaser is heard only while the style stands above the flanger or is on its way
        // there (a ramp moves one way, so a piece that starts and ends at most at the flanger
        // never reaches it). Otherwise it rests, and it starts from silence when the style turns
        // to it, as after a reset.
        const bool phaser = styleSmoother.getCurrentValue() > 1.0f || styleSmoother.getTargetValue() > 1.0f;
        if (!phaser)
            for (auto& s : state)
                s = {};

        // Phaser: 100 Hz … 5 kHz at the centre, swept two octaves either way at full depth. The
        // centre frequency is shared by both channels and changes only with "modCentre".
        for (int j = 0; j < count && phaser; ++j)
        {
            const ModulationControls c = controlsAt(start + j);
            if (c.centre != phaserCentre)
            {
                phaserCentre = c.centre;
                phaserCentreHz = 100.0f * std::pow(50.0f, c.centre / 100.0f);
            }
            for (size_t i = (size_t)(2 * j); i < (size_t)(2 * j + 2); ++i)
                coefficient[i] = juce::jlimit(40.0f, phaserTop, phaserCentreHz * std::exp2(2.0f * sweep[i]));
        }
        // The frequencies become coefficients in a loop of their own, which vectorises.
        if (phaser)
            for (size_t i = 0; i < (size_t)(2 * count); ++i)
                coefficient[i] = allPassCoefficient(coefficient[i] * radiansPerSample);

#if defined(__SSE2__) || defined(_M_X64)
        // Lane 0 is the left channel, lane 1 the right; the same operations in the same order
        // as one channel at a time.
        const auto pair = [](float l, float r) { return _mm_unpacklo_ps(_mm_set_ss(l), _mm_set_ss(r)); };
        __m128 inputs[6], outputs[6]; // plain arrays: std::array<__m128> drops the type's attributes
        for (size_t k = 0; k < 6; ++k)
        {
            inputs[k] = pair(state[0].allPassInput[k], state[1].allPassInput[k]);
            outputs[k] = pair(state[0].allPassOutput[k], state[1].allPassOutput[k]);
        }
        __m128 feedbackState = pair(state[0].phaserFeedback, state[1].phaserFeedback);
#endif
        for (int j = 0; j < count; ++j)
        {
            const ModulationControls c = controlsAt(start + j);
            float* const outL = left + start + j;
            float* const outR = right + start + j;
            const float style = styleSmoother.getNextValue();
            const float x[2] = {*outL, *outR};
            float tap0[2], tap1[2], ph[2];
            for (size_t ch = 0; ch < 2; ++ch)
            {
                const float m = sweep[(size_t)(2 * j) + ch];
                const float chorusMs = std::max(0.1f, 0.5f + 0.3f * c.centre + 8.0f * m);
                const float flangerMs = std::max(0.05f, 0.1f + 0.05f * c.centre + 2.0f * m);
                // Past the flanger the chorus tap is not heard (see wet below), so it is not read.
                tap0[ch] = style <= 1.0f ? lines.read((int)ch, chorusMs * samplesPerMs) : 0.0f;
                tap1[ch] = lines.read((int)ch, flangerMs * samplesPerMs);
            }
            ph[0] = ph[1] = 0.0f;
            if (phaser)
            {
#if defined(__SSE2__) || defined(_M_X64)
                const __m128 a = pair(coefficient[(size_t)(2 * j)], coefficient[(size_t)(2 * j + 1)]);
                __m128 u = _mm_add_ps(pair(x[0], x[1]), _mm_mul_ps(_mm_set1_ps(c.feedback), feedbackState));
                for (size_t k = 0; k < 6; ++k)
                {
                    const __m128 y =
                        _mm_sub_ps(_mm_add_ps(_mm_mul_ps(a, outputs[k]), inputs[k]), _mm_mul_ps(a, u));
                    inputs[k] = u;
                    outputs[k] = y;
                    u = y;
                }
                feedbackState = tanhFloatLanes(u);
                ph[0] = _mm_cvtss_f32(feedbackState);
                ph[1] = _mm_cvtss_f32(_mm_shuffle_ps(feedbackState, feedbackState, _MM_SHUFFLE(1, 1, 1, 1)));
#else
                for (size_t ch = 0; ch < 2; ++ch)
                {
                    auto& s = state[ch];
                    const float a = coefficient[(size_t)(2 * j) + ch];
                    float u = x[ch] + c.feedback * s.phaserFeedback;
                    for (size_t k = 0; k < 6; ++k)
                    {
                        const float y = a * s.allPassOutput[k] + s.allPassInput[k] - a * u;
                        s.allPassInput[k] = u;
                        s.allPassOutput[k] = y;
                        u = y;
                    }
                    ph[ch] = tanhFloat(u);
                    s.phaserFeedback = ph[ch];
                }
#endif
            }
            std::array<float, 2> out, fed;
            for (size_t ch = 0; ch < 2; ++ch)
            {
                const float wet = style <= 1.0f ? tap0[ch] + (tap1[ch] - tap0[ch]) * style
                                                : tap1[ch] + (ph[ch] - tap1[ch]) * (style - 1.0f);
                // The chorus and flanger feedback path; the input drops as the feedback rises.
                fed[ch] = x[ch] * (1.0f - 0.5f * std::abs(c.feedback)) + c.feedback * wet;
                out[ch] = x[ch] + (wet - x[ch]) * c.mix;
            }
            lines.push(fed);
            *outL = out[0];
            *outR = out[1];
        }
#if defined(__SSE2__) || defined(_M_X64)
        float lanes[4];
        for (size_t k = 0; k < 6; ++k)
        {
            _mm_storeu_ps(lanes, inputs[k]);
            state[0].allPassInput[k] = lanes[0];
            state[1].allPassInput[k] = lanes[1];
            _mm_storeu_ps(lanes, outputs[k]);
            state[0].allPassOutput[k] = lanes[0];
            state[1].allPassOutput[k] = lanes[1];
        }
        _mm_storeu_ps(lanes, feedbackState);
        state[0].phaserFeedback = lanes[0];
        state[1].phaserFeedback = lanes[1];
#endif
    }
}
} // namespace acoustic::detail
