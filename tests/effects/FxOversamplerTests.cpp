#include "effects/FxOversampler.h"

#include <gtest/gtest.h>

#include <cstring>

using acoustic::detail::StereoOversampler;

namespace
{
using JuceOversampling = juce::dsp::Oversampling<float>;

// Whether two floats are the same bits (so that −0 against 0 counts as a difference too).
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

// The stereo oversampler is JUCE's 4× half-band IIR oversampler (maximum quality, integer
// latency) to the bit: the same latency, the same oversampled samples and the same result back
// at the base rate, over blocks of changing sizes, tiny values that JUCE snaps to zero, a
// processing of the oversampled block in between and a reset in the middle.
TEST(StereoOversampler, MatchesJuceOversamplingBitForBit)
{
    constexpr int maxBlock = 512;
    JuceOversampling reference(2, 2, JuceOversampling::filterHalfBandPolyphaseIIR, true, true);
    reference.initProcessing(maxBlock);
    StereoOversampler ours;
    ours.prepare(maxBlock);
    EXPECT_EQ(ours.latency(), reference.getLatencyInSamples());
    EXPECT_GT(ours.latency(), 0.0f);

    juce::Random random(24);
    juce::AudioBuffer<float> a(2, maxBlock), b(2, maxBlock);
    const int sizes[] = {1, 5, 64, 512, 3, 240, 512, 17};
    long compared = 0, mismatches = 0;
    for (int round = 0; round < 6; ++round)
    {
        if (round == 3)
        {
            reference.reset();
            ours.reset();
        }
        for (int n : sizes)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                {
                    // Loud noise, and now and then a stretch of values far below 1e-8.
                    const float x = (round % 2 == 1 && i > n / 2) ? 1.0e-12f * (random.nextFloat() - 0.5f)
                                                                  : 1.5f * (random.nextFloat() * 2.0f - 1.0f);
                    a.setSample(c, i, x);
                    b.setSample(c, i, x);
                }
            juce::dsp::AudioBlock<float> blockA(a), blockB(b);
            auto inA = blockA.getSubBlock(0, (size_t)n);
            auto inB = blockB.getSubBlock(0, (size_t)n);
            auto upA = reference.processSamplesUp(inA);
            auto upB = ours.processSamplesUp(inB);
            ASSERT_EQ(upA.getNumSamples(), (size_t)(4 * n));
            ASSERT_EQ(upB.getNumSamples(), (size_t)(4 * n));
            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < upA.getNumSamples(); ++i)
                {
                    mismatches += sameBits(upA.getSample((int)c, (int)i), upB.getSample((int)c, (int)i)) ? 0 : 1;
                    // A curve between the two directions, as the drive has.
                    upA.setSample((int)c, (int)i, std::tanh(3.0f * upA.getSample((int)c, (int)i)));
                    upB.setSample((int)c, (int)i, std::tanh(3.0f * upB.getSample((int)c, (int)i)));
                }
            reference.processSamplesDown(inA);
            ours.processSamplesDown(inB);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i, ++compared)
                    mismatches += sameBits(a.getSample(c, i), b.getSample(c, i)) ? 0 : 1;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << compared << " samples at the base rate and four times as many above";
}
