/*
 * Measures the reverb from outside, mostly through impulse responses, and compares decay time,
 * silence before the first echo, pre-delay and stereo width with expected figures. A stage is
 * prepared with a space, size and decay, then called sample by sample with separate controls, and
 * it keeps its ringing state between calls. For that reason the tests prepare a new stage for each
 * response. Line lengths and loop gains are read directly as targets.
 */
#include "effects/FxReverb.h"
#include "support/FxTestSignals.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

using namespace acoustic::detail;

namespace
{
constexpr double rate = 48000.0;

// Full-wet controls, with the pre-delay left at its default. The frequency behind the damping
// coefficient falls exponentially from 16000 Hz at 0 to 560 Hz at 100; damping 45 gives about 3540
// Hz.
ReverbControls wetReverb(float damping)
{
    ReverbControls c;
    c.mix = 1.0f;
    c.damping = onePoleCoefficient(16000.0f * std::pow(0.035f, damping / 100.0f), rate);
    c.highCut = onePoleCoefficient(10000.0f, rate);
    c.lowCut = onePoleCoefficient(120.0f, rate);
    c.width = 1.0f;
    return c;
}

// The left impulse response of a prepared reverb.
std::vector<float> impulseResponse(ReverbStage& reverb, const ReverbControls& c, int length)
{
    std::vector<float> out((size_t)length);
    for (int i = 0; i < length; ++i)
    {
        // The impulse enters both channels. The stage must not have been fed before, or its old
        // tail would add to the response.
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        reverb.process(l, r, c);
        out[(size_t)i] = l;
    }
    return out;
}

// T60 in the 500 Hz octave band (354–707 Hz): fourth-order band filter, Schroeder backward
// integration, and a line through the decay from −5 to −25 dB extrapolated to 60 dB.
double octaveBandT60(std::vector<float> ir)
{
    using Filter = juce::dsp::IIR::Filter<float>;
    const double low = 500.0 / std::sqrt(2.0), high = 500.0 * std::sqrt(2.0);
    // Two second-order sections in series at each band edge make the fourth-order slopes. They
    // keep state, so each sample must pass through them in time order.
    Filter stages[] = {Filter(juce::dsp::IIR::Coefficients<float>::makeHighPass(rate, float(low))),
                       Filter(juce::dsp::IIR::Coefficients<float>::makeHighPass(rate, float(low))),
                       Filter(juce::dsp::IIR::Coefficients<float>::makeLowPass(rate, float(high))),
                       Filter(juce::dsp::IIR::Coefficients<float>::makeLowPass(rate, float(high)))};
    for (auto& x : ir)
        for (auto& f : stages)
            x = f.processSample(x);

    // The extra zero at the end lets the last sample use the same recurrence as the others. Each
    // entry is the energy from that sample to the end, so the curve never rises, and the response
    // must hold some energy because levels are relative to entry 0.
    std::vector<double> energy(ir.size() + 1, 0.0);
    for (size_t i = ir.size(); i-- > 0;)
        energy[i] = energy[i + 1] + (double)ir[i] * ir[i];
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (size_t i = 0; i < ir.size(); ++i)
    {
        const double db = 10.0 * std::log10(energy[i] / energy[0]);
        if (db <= -5.0 && db >= -25.0)
        {
            const double t = (double)i / rate;
            sx += t;
            sy += db;
            sxx += t * t;
            sxy += t * db;
            ++count;
        }
    }
    // Least-squares slope in dB per second. A decay that reaches -5 dB at 0.15 s and -25 dB at
    // 0.75 s has a slope of -33.3, and -60 / -33.3 gives 1.8 s.
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return -60.0 / slope;
}
} // namespace

TEST(ReverbStage, DecayTimeMatchesInTheFiveHundredHertzBand)
{
    const char* names[] = {"Room", "Hall", "Plate"};
    for (int type = 0; type < 3; ++type)
        for (float decay : {0.5f, 1.8f, 6.0f})
        {
            ReverbStage reverb;
            reverb.prepare(rate, type, 40.0f, decay);
            // Recording half a second beyond the nominal decay keeps the cut-off end of the tail
            // from bending the curve within the fitted range down to -25 dB.
            const auto ir = impulseResponse(reverb, wetReverb(0.0f), (int)((decay + 0.5) * rate));
            const double t60 = octaveBandT60(ir);
            EXPECT_NEAR(t60, decay, 0.15 * decay) << names[type] << " " << decay << " s";
            RecordProperty(std::string("T60_") + names[type] + "_" + std::to_string(decay),
                           std::to_string(t60));
            std::printf("[ reverb  ] %s %.1f s: T60 %.3f s\n", names[type], decay, t60);
        }
}

TEST(ReverbStage, FullMixHasNoDirectSound)
{
    ReverbStage reverb;
    reverb.prepare(rate, 2, 40.0f, 2.2f);
    const auto ir = impulseResponse(reverb, wetReverb(45.0f), 4800);
    // The shortest network line is (40·0.0135 + 0.45)·0.0297·0.9 s = 1270 samples.
    const int shortest = (int)(0.99f * 0.0297f * 0.9f * (float)rate);
    // Exact zeros are required: even a trace of the dry impulse at sample 0 would fail here.
    for (int i = 0; i < shortest; ++i)
        ASSERT_EQ(ir[(size_t)i], 0.0f) << i;
    EXPECT_GT(fx_test::peak(ir, shortest, 4800), 0.01);
}

TEST(ReverbStage, MixZeroPassesTheInputWhileTheNetworkRings)
{
    ReverbStage reverb;
    reverb.prepare(rate, 1, 60.0f, 3.0f);
    auto c = wetReverb(30.0f);
    c.mix = 0.0f;
    juce::Random random(5);
    for (int i = 0; i < 9600; ++i)
    {
        const float x = random.nextFloat() - 0.5f, y = random.nextFloat() - 0.5f;
        float l = x, r = y;
        reverb.process(l, r, c);
        ASSERT_EQ(l, x);
        ASSERT_EQ(r, y);
    }
    // Opening the mix now lets the tail of what went in before be heard.
    c.mix = 1.0f;
    float l = 0.0f, r = 0.0f;
    double tail = 0.0;
    for (int i = 0; i < 480; ++i)
    {
        // process overwrites l and r with its output, so they are cleared each time; otherwise the
        // tail would be fed back in as input. With silence going in, whatever comes out was stored
        // while the mix was closed.
        l = r = 0.0f;
        reverb.process(l, r, c);
        tail = std::max(tail, (double)std::abs(l));
    }
    EXPECT_GT(tail, 0.01);
}

TEST(ReverbStage, WidthZeroGivesAMonoTail)
{
    ReverbStage reverb;
    reverb.prepare(rate, 0, 40.0f, 1.8f);
    auto c = wetReverb(45.0f);
    c.width = 0.0f;
    double difference = 0.0, level = 0.0;
    for (int i = 0; i < 24000; ++i)
    {
        // Only the left channel is excited, so equal outputs can't come from equal inputs. The
        // level check below rules out a match between two silent channels.
        float l = i == 0 ? 1.0f : 0.0f, r = 0.0f;
        reverb.process(l, r, c);
        difference = std::max(difference, (double)std::abs(l - r));
        level = std::max(level, (double)std::abs(l));
    }
    EXPECT_EQ(difference, 0.0);
    EXPECT_GT(level, 0.001);
}

TEST(ReverbStage, LineLengthsAndLoopGainsFollowSizeSpaceAndDecay)
{
    struct Case
    {
        int type;
        float room, decay;
        float firstMs, lastMs, firstGain, lastGain;
    };
    // A zero length means that length isn't checked. The gains fit a loss of 60 dB over the decay
    // time: a 20.58 ms line at 1.8 s needs 10^(-3·0.02058/1.8), about 0.924, and a 49.41 ms line
    // about 0.827, both within the tolerance of the first row.
    const Case cases[] = {
        {0, 40.0f, 1.8f, 20.58f, 49.41f, 0.9237f, 0.8259f},
        {1, 100.0f, 12.0f, 0.0f, 160.4f, 0.96f, 0.91f},
        {0, 0.0f, 0.2f, 0.0f, 0.0f, 0.72f, 0.46f},
    };
    for (const auto& k : cases)
    {
        ReverbStage reverb;
        reverb.prepare(rate, k.type, k.room, k.decay);
        // At 48 kHz a millisecond is 48 samples, so dividing by 48 turns the target into
        // milliseconds.
        const float firstMs = reverb.lineLengthTarget(0) / 48.0f;
        const float lastMs = reverb.lineLengthTarget(7) / 48.0f;
        if (k.firstMs > 0.0f)
        {
            EXPECT_NEAR(firstMs, k.firstMs, 0.01f);
        }
        if (k.lastMs > 0.0f)
        {
            EXPECT_NEAR(lastMs, k.lastMs, 0.05f);
        }
        EXPECT_NEAR(reverb.lineGainTarget(0), k.firstGain, 0.006f) << k.type << " " << k.decay;
        EXPECT_NEAR(reverb.lineGainTarget(7), k.lastGain, 0.006f) << k.type << " " << k.decay;
        // The upper bound is 9600 samples, or 200 ms. The longest case in the table, 160.4 ms,
        // comes to about 7700.
        EXPECT_LT(reverb.lineLengthTarget(7), 0.2f * 48000.0f);
    }
}

TEST(ReverbStage, PreDelayBelowOneSampleFeedsTheDiffusersDirectly)
{
    auto response = [](float preDelaySamples)
    {
        ReverbStage reverb;
        reverb.prepare(rate, 1, 40.0f, 1.2f);
        auto c = wetReverb(30.0f);
        c.preDelay = preDelaySamples;
        return impulseResponse(reverb, c, 9600);
    };
    const auto direct = response(0.0f);
    EXPECT_GT(fx_test::peak(direct, 0, 9600), 0.01);
    // Fractions under one sample must not interpolate or round up: even 0.999 has to give the
    // identical response, bit pattern aside from the sign of zero.
    for (const float below : {0.5f, 0.999f})
        EXPECT_EQ(response(below), direct) << below;

    // A whole pre-delay shifts the same response by exactly that many samples.
    const auto shifted = response(480.0f);
    for (size_t i = 0; i < 480; ++i)
        ASSERT_EQ(shifted[i], 0.0f) << i;
    for (size_t i = 480; i < shifted.size(); ++i)
        ASSERT_EQ(shifted[i], direct[i - 480]) << i;
}

TEST(ReverbStage, SpaceChangeGlidesWithoutAClick)
{
    // A steady low sine through the reverb, then Room → Hall (longer lines, more diffusion) on
    // the running stage. The lines stretch over 80 ms, which bends the pitch of the tail a
    // little; a jump would tear the waveform. The second difference shows tears and hardly
    // notices a 200 Hz tone.
    ReverbStage reverb;
    reverb.prepare(rate, 0, 40.0f, 1.8f);
    const auto c = wetReverb(30.0f);
    const auto tone = fx_test::sine(200.0, rate, 96000, 0.5f);
    std::vector<float> out(tone.size());
    // One second of tone before the change lets the tail settle, so the roughness measured just
    // before it is a steady reference.
    const size_t switchAt = 48000;
    for (size_t i = 0; i < tone.size(); ++i)
    {
        if (i == switchAt)
            reverb.setSpace(1, 40.0f, 1.8f);
        float l = tone[i], r = tone[i];
        reverb.process(l, r, c);
        out[i] = l;
    }
    // Needs from to be at least 2, as it looks two samples back. A 200 Hz sine of amplitude A
    // scores only about 0.0007·A, while a jump scores about its own height, so a tear stands out
    // clearly.
    auto roughest = [&](size_t from, size_t to)
    {
        double d = 0.0;
        for (size_t i = from; i < to; ++i)
            d = std::max(d, (double)std::abs(out[i] - 2.0f * out[i - 1] + out[i - 2]));
        return d;
    };
    const double before = roughest(switchAt - 9600, switchAt);
    // The window of 9600 samples is 200 ms and so covers the whole 80 ms glide.
    const double during = roughest(switchAt, switchAt + 9600);
    EXPECT_GT(fx_test::peak(out, switchAt - 9600, switchAt), 0.05);
    EXPECT_LT(during, 10.0 * before);
    // The target must already be that of the new space: 0.99·0.0297·1.25·48000, about 1764
    // samples. The comparison is exact in float.
    EXPECT_EQ(reverb.lineLengthTarget(0), (40.0f * 0.0135f + 0.45f) * 0.0297f * 1.25f * (float)rate);
}
