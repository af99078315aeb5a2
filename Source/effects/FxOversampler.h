#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace acoustic::detail
{
// The drive's 4× stereo oversampler: juce::dsp::Oversampling<float> with two half-band
// polyphase IIR stages, maximum quality and integer latency, computed bit for bit as JUCE
// computes it. Where SSE allows, the left and right channels and each stage's two all-pass
// paths run in the four lanes of one register, with the same operations in the same order as
// JUCE's one channel and one path at a time; elsewhere it is JUCE's oversampler itself.
class StereoOversampler
{
public:
    StereoOversampler();
    ~StereoOversampler();

    // Prepare thread; allocates: buffers for blocks of up to maxBlock base-rate samples.
    void prepare(int maxBlock);

    // The delay of up and down sampling together, in samples at the base rate: a whole number.
    float latency() const noexcept;

    // Audio thread, real-time safe: clears every filter state and the fractional delay.
    void reset() noexcept;

    // Audio thread, real-time safe: the two channels of the block at four times the rate, in
    // buffers the oversampler owns until the next call.
    juce::dsp::AudioBlock<float> processSamplesUp(const juce::dsp::AudioBlock<float>& stereo) noexcept;

    // Audio thread, real-time safe: the oversampled block back to the base rate into stereo.
    void processSamplesDown(juce::dsp::AudioBlock<float>& stereo) noexcept;

private:
#if defined(__SSE2__) || defined(_M_X64)
    // One 2× stage in one direction: the direct path's coefficients, then the delayed path's.
    // Lanes 0 and 1 hold the direct path of left and right, lanes 2 and 3 the delayed path.
    struct Path
    {
        // More than the designs of either stage need (at most 6 per path at these settings).
        static constexpr int maxPairs = 12;

        std::vector<float> coefficients;
        int direct = 0, delayed = 0; // stage counts; the direct path has as many or one more
        // Plain arrays: containers of __m128 drop the type's alignment attributes.
        __m128 paired[maxPairs]; // lanes: direct left, direct right, delayed left, delayed right
        __m128 state[maxPairs];
        __m128 extraCoefficient{}, extraState{}; // the direct path's last stage when it has one more

        void design(float transitionWidth, float stopBandDb);
        void reset() noexcept;
        void snapToZero() noexcept;
    };

    struct Stage
    {
        Path up, down;
        juce::AudioBuffer<float> buffer; // this stage's output at its own rate
        std::array<float, 2> delayDown{};
    };

    void up(Stage& stage, const float* left, const float* right, int n) noexcept;
    void down(Stage& stage, float* left, float* right, int n) noexcept;

    std::array<Stage, 2> stages;
    float uncompensated = 0.0f, fractionalDelay = 0.0f;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> delay{8};
#else
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
#endif
};
} // namespace acoustic::detail
