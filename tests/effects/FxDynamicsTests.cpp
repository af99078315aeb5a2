/*
 * Runs the project's own stereo compressor and limiter beside JUCE's and counts the output samples
 * that differ in any bit. Each round writes the same noise into two buffers, lets the reference
 * process one and the own version the other in place, and compares the first n samples. The
 * processors carry their state from round to round, so a small difference can also spread into
 * later rounds. Settings, resets and block sizes must therefore reach both sides alike.
 */
#include "effects/FxDynamics.h"

#include <gtest/gtest.h>

#include <cstring>

using acoustic::detail::StereoCompressor;
using acoustic::detail::StereoLimiter;

namespace
{
// Comparing bytes separates +0 from −0, which == calls equal, and accepts two identical NaNs,
// which == rejects.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Noise whose level swings from far below to far above the thresholds, so that both the
// attack and the release and both sides of the threshold are in use.
void fill(juce::AudioBuffer<float>& a, juce::AudioBuffer<float>& b, juce::Random& random, int n)
{
    const float level = std::pow(10.0f, random.nextFloat() * 4.0f - 3.0f); // −60 … +20 dB
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            // The quieter second channel with its own noise drives its envelope differently, so
            // state mixed up between the channels shows.
            const float x = level * (random.nextFloat() * 2.0f - 1.0f) * (c == 0 ? 1.0f : 0.7f);
            a.setSample(c, i, x);
            b.setSample(c, i, x);
        }
}

long mismatches(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int n)
{
    long count = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            count += sameBits(a.getSample(c, i), b.getSample(c, i)) ? 0 : 1;
    return count;
}
} // namespace

// The stereo compressor is JUCE's compressor to the bit, across parameter changes (the
// compressor stage's ranges), block sizes, rates and a reset.
TEST(StereoDynamics, CompressorMatchesJuceBitForBit)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        juce::dsp::Compressor<float> reference;
        reference.prepare({rate, 512, 2});
        StereoCompressor ours;
        ours.prepare(rate);
        juce::Random random(7);
        juce::AudioBuffer<float> a(2, 512), b(2, 512);
        long bad = 0;
        for (int round = 0; round < 40; ++round)
        {
            const float threshold = -48.0f * random.nextFloat(), ratio = 1.0f + 11.0f * random.nextFloat();
            // Every seventh round uses the shortest attack, 0.1 ms, which a random pick would
            // hardly ever hit.
            const float attack = round % 7 == 0 ? 0.1f : 100.0f * random.nextFloat();
            const float release = 10.0f + 990.0f * random.nextFloat();
            reference.setThreshold(threshold);
            reference.setRatio(ratio);
            reference.setAttack(attack);
            reference.setRelease(release);
            ours.setParameters(threshold, ratio, attack, release);
            // After twenty rounds of signal there is state for the reset to clear.
            if (round == 20)
            {
                reference.reset();
                ours.reset();
            }
            const int n = 1 + random.nextInt(512);
            fill(a, b, random, n);
            // Only the first n samples are new. Passing the whole buffer would run the reference
            // on over old output and move its envelope away from ours.
            auto block = juce::dsp::AudioBlock<float>(a).getSubBlock(0, (size_t)n);
            reference.process(juce::dsp::ProcessContextReplacing<float>(block));
            ours.process(b.getWritePointer(0), b.getWritePointer(1), n);
            bad += mismatches(a, b, n);
        }
        EXPECT_EQ(bad, 0) << rate;
    }
}

// The stereo limiter is JUCE's limiter to the bit, with the ceiling's output-gain ramps.
TEST(StereoDynamics, LimiterMatchesJuceBitForBit)
{
    juce::dsp::Limiter<float> reference;
    reference.prepare({48000.0, 512, 2});
    StereoLimiter ours;
    ours.prepare(48000.0);
    juce::Random random(11);
    juce::AudioBuffer<float> a(2, 512), b(2, 512);
    long bad = 0;
    for (int round = 0; round < 60; ++round)
    {
        if (round % 3 == 0)
        {
            const float ceiling = -12.0f * random.nextFloat(), release = 5.0f + 495.0f * random.nextFloat();
            reference.setThreshold(ceiling);
            reference.setRelease(release);
            ours.setThreshold(ceiling);
            ours.setRelease(release);
        }
        // Round 30 also sets a new ceiling (30 mod 3 = 0), so the reset follows directly on a
        // parameter change.
        if (round == 30)
        {
            reference.reset();
            ours.reset();
        }
        // A block of 7 samples right after a new ceiling, as in round 15, can end inside the gain
        // ramp, which then has to continue in the next block.
        const int n = round % 5 == 0 ? 7 : 1 + random.nextInt(512);
        fill(a, b, random, n);
        auto block = juce::dsp::AudioBlock<float>(a).getSubBlock(0, (size_t)n);
        reference.process(juce::dsp::ProcessContextReplacing<float>(block));
        ours.process(b.getWritePointer(0), b.getWritePointer(1), n);
        bad += mismatches(a, b, n);
    }
    EXPECT_EQ(bad, 0);
}
