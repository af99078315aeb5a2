/*
 * Feeds sines, noise and silence through the tone, compressor and drive stages and compares the
 * output with levels that can be worked out by hand, or with a second stage as reference. The
 * stages take ready-made one-pole coefficients and linear gains, so Hz and dB are converted before
 * each run. Filters and envelopes carry state from sample to sample; each measurement therefore
 * starts from a newly prepared stage, and the level checks read only the second half of the
 * output, after the start-up has died away.
 */
#include "effects/FxCompressor.h"
#include "effects/FxDrive.h"
#include "support/FxTestSignals.h"
#include "effects/FxTone.h"

#include <gtest/gtest.h>

using namespace acoustic::detail;

namespace
{
constexpr double rate = 48000.0;

// Puts both cuts at the far ends of the band with the stage fully wet. The body and air gains keep
// their ToneControls defaults, which ZeroDecibelShelvesLeaveOnlyTheLowAndHighCut relies on being
// neutral.
ToneControls flatTone()
{
    ToneControls c;
    c.lowCut = onePoleCoefficient(20.0f, rate);
    c.bodyFrequency = onePoleCoefficient(200.0f, rate);
    c.highCut = onePoleCoefficient(19200.0f, rate);
    c.mix = 1.0f;
    return c;
}

// Steady-state gain in dB of the tone stage for a sine.
double toneGainDb(const ToneControls& c, double frequency)
{
    ToneStage tone;
    tone.prepare(rate);
    const int length = 48000;
    const auto in = fx_test::sine(frequency, rate, length, 0.25f);
    std::vector<float> out((size_t)length);
    for (int i = 0; i < length; ++i)
        out[(size_t)i] = tone.process(0, in[(size_t)i], c);
    // Input and output are measured over the same last 24000 samples, so the 0.25 amplitude
    // cancels out. Half a second holds whole periods of each frequency in the table below, for
    // example 25 at 50 Hz.
    return fx_test::decibels(fx_test::rms(out, length / 2, length) / fx_test::rms(in, length / 2, length));
}
} // namespace

TEST(ToneStage, MixZeroReturnsTheInputExactly)
{
    ToneStage tone;
    tone.prepare(rate);
    auto c = flatTone();
    // Strong shelves and a low high cut make any trace of the wet path show up against the dry
    // input.
    c.bodyGain = decibelGain(12.0f);
    c.airGain = decibelGain(-12.0f);
    c.highCut = onePoleCoefficient(1200.0f, rate);
    c.mix = 0.0f;
    juce::Random random(7);
    for (int i = 0; i < 2000; ++i)
    {
        const float x = random.nextFloat() * 2.0f - 1.0f;
        // i & 1 alternates between the two channels, so each gets 1000 samples through its own
        // state. The comparison is exact: a dry path that is merely close fails.
        ASSERT_EQ(tone.process(i & 1, x, c), x);
    }
}

TEST(ToneStage, ZeroDecibelShelvesLeaveOnlyTheLowAndHighCut)
{
    ToneStage tone;
    tone.prepare(rate);
    ToneControls c = flatTone();
    c.lowCut = onePoleCoefficient(300.0f, rate);
    c.highCut = onePoleCoefficient(3000.0f, rate);
    // The reference needs one filter state per cut. The low cut is the input minus its low-pass,
    // and the high cut then smooths that result.
    OnePole low, high;
    juce::Random random(11);
    for (int i = 0; i < 4000; ++i)
    {
        const float x = random.nextFloat() * 2.0f - 1.0f;
        const float h = x - low.lowPass(x, c.lowCut);
        const float expected = high.lowPass(h, c.highCut);
        // The tolerance leaves room for float rounding in the shelves, which still compute at 0
        // dB.
        ASSERT_NEAR(tone.process(0, x, c), expected, 1e-6f);
    }
}

TEST(ToneStage, ShelvesAndCutsShapeSines)
{
    struct Case
    {
        const char* what;
        float lowCut, bodyDb, bodyFrequency, airDb, highCut;
        double frequency, minimumDb, maximumDb;
    };
    // The last two rows sit a factor of ten beyond a first-order corner, where the gain is 1 / √(1
    // + 10²) ≈ 0.0995, or about −20 dB. The shelf rows allow up to 12.1 dB, since a 12 dB shelf
    // may approach its full gain but not pass it.
    const Case cases[] = {
        {"bass +12 dB at 50 Hz", 20.0f, 12.0f, 800.0f, 0.0f, 19200.0f, 50.0, 10.5, 12.1},
        {"bass +12 dB leaves 10 kHz", 20.0f, 12.0f, 200.0f, 0.0f, 19200.0f, 10000.0, -1.0, 1.0},
        {"bass -12 dB at 40 Hz", 20.0f, -12.0f, 800.0f, 0.0f, 19200.0f, 40.0, -13.5, -10.0},
        {"air +12 dB at 16 kHz", 20.0f, 0.0f, 200.0f, 12.0f, 19200.0f, 16000.0, 8.0, 12.1},
        {"air +12 dB leaves 200 Hz", 20.0f, 0.0f, 200.0f, 12.0f, 19200.0f, 200.0, -0.5, 0.5},
        {"low cut 500 Hz at 50 Hz", 500.0f, 0.0f, 200.0f, 0.0f, 19200.0f, 50.0, -21.0, -18.0},
        {"high cut 1.2 kHz at 12 kHz", 20.0f, 0.0f, 200.0f, 0.0f, 1200.0f, 12000.0, -24.0, -16.0},
    };
    for (const auto& k : cases)
    {
        ToneControls c = flatTone();
        c.lowCut = onePoleCoefficient(k.lowCut, rate);
        c.bodyGain = decibelGain(k.bodyDb);
        c.bodyFrequency = onePoleCoefficient(k.bodyFrequency, rate);
        c.airGain = decibelGain(k.airDb);
        c.highCut = onePoleCoefficient(k.highCut, rate);
        const double db = toneGainDb(c, k.frequency);
        EXPECT_GE(db, k.minimumDb) << k.what;
        EXPECT_LE(db, k.maximumDb) << k.what;
    }
}

TEST(CompressorStage, ParallelMixEndsPassThroughAndCompressedWithMakeup)
{
    const int length = 48000;
    const auto in = fx_test::sine(1000.0, rate, length, 1.0f);
    // Each run builds its own compressor, so no gain reduction carries over from one mix to the
    // next.
    auto run = [&](float mix, float makeup)
    {
        CompressorStage comp;
        comp.prepare(rate, 512);
        comp.setParameters(-24.0f, 6.0f, 1.0f, 100.0f);
        auto out = in, right = in;
        // The control rows hold one value per sample of the largest block. The mix row is in
        // percent, so run's 0 to 1 is multiplied by 100.
        const std::vector<float> makeups(512, makeup), percents(512, 100.0f * mix), on(512, 1.0f);
        for (int i = 0; i < length; i += 512)
        {
            // 48000 is 93 blocks of 512 and a last one of 384; without the limit the final call
            // would run past the end of the vectors.
            const int n = std::min(512, length - i);
            comp.process(out.data() + i, right.data() + i, n, makeups.data(), percents.data(), on.data());
        }
        EXPECT_EQ(right, out); // the channels are compressed alike
        return out;
    };

    // Dry / Wet 0: the compressor runs but its output is not heard.
    EXPECT_EQ(run(0.0f, 2.0f), in);

    // Dry / Wet 100: a 0 dB sine 24 dB over the threshold at 6:1 comes out 20 dB lower, then the
    // makeup raises it again.
    const auto wet = run(1.0f, decibelGain(6.0f));
    const double level = fx_test::decibels(fx_test::peak(wet, length / 2, length));
    // 24 dB over at 6:1 leaves 24 / 6 = 4 dB over, so −24 + 4 = −20 dB, and the makeup brings it
    // to −14 dB.
    EXPECT_NEAR(level, -20.0 + 6.0, 1.5);
}

TEST(DriveCurves, StylesAndCrossfades)
{
    // Style 2 gives 1 / (1 + 0.15·|u|) here: 0.15 · 0.4 = 0.06.
    EXPECT_FLOAT_EQ(driveShape(2.0f, 0.4f), 1.0f / 1.06f);
    // 0.636619747 is 2/π, which scales atan so that the curve approaches 1.
    EXPECT_FLOAT_EQ(driveShape(1.0f, 1.0f), 0.636619747f * std::atan(1.8f));
    EXPECT_FLOAT_EQ(driveShape(0.0f, 0.7f), std::tanh(0.7f));
    EXPECT_FLOAT_EQ(driveCurve(2, 3.0f), 1.0f / 1.45f);
    EXPECT_FLOAT_EQ(driveCurve(2, -3.0f), -1.0f / 1.45f);
    // A fractional style blends its two neighbours linearly: 0.5 is an even mix of curves 0 and 1,
    // and 1.25 lies a quarter of the way from 1 to 2.
    EXPECT_FLOAT_EQ(driveShape(0.5f, 0.7f), 0.5f * (driveCurve(0, 0.7f) + driveCurve(1, 0.7f)));
    EXPECT_FLOAT_EQ(driveShape(1.25f, 0.7f), 0.75f * driveCurve(1, 0.7f) + 0.25f * driveCurve(2, 0.7f));
}

namespace
{
// The defaults are the near-transparent setting: unity gain, no bias, tone open and cabinet off. A
// test changes only what it examines.
struct DriveRun
{
    float gainDb = 0.0f, bias = 0.0f, toneHz = 16000.0f, cabinet = 0.0f, levelDb = 0.0f;
    float style = 0.0f;
};

// Sends the same signal through both channels block by block and returns the left one, still
// delayed by the stage's latency.
std::vector<float> drive(const DriveRun& r, const std::vector<float>& in, int block = 256)
{
    DriveStage stage;
    stage.prepare(rate, block, r.style);
    const std::vector<float> gain((size_t)block, decibelGain(r.gainDb));
    const std::vector<float> bias((size_t)block, r.bias);
    // The tone coefficient is worked out for 192 kHz, four times the signal's rate. Derived from
    // the plain rate, it would put the corner at a different frequency.
    const std::vector<float> tone((size_t)block, onePoleCoefficient(r.toneHz, 4.0 * rate));
    const std::vector<float> cabinet((size_t)block, r.cabinet);
    const std::vector<float> level((size_t)block, decibelGain(r.levelDb));
    // The rows only point into the vectors above, which must stay alive and unresized until the
    // last process call.
    const DriveRows rows{gain.data(), bias.data(), tone.data(), cabinet.data(), level.data()};
    juce::AudioBuffer<float> buffer(2, block);
    std::vector<float> out;
    for (size_t start = 0; start < in.size(); start += (size_t)block)
    {
        const int n = (int)std::min((size_t)block, in.size() - start);
        for (int c = 0; c < 2; ++c)
            std::copy_n(in.data() + start, n, buffer.getWritePointer(c));
        juce::dsp::AudioBlock<float> audio(buffer);
        // The block refers to the buffer's own memory, so the result is read back from there. A
        // short last chunk passes only its n samples, which keeps leftovers of the previous chunk
        // out of the filters.
        stage.process(audio.getSubBlock(0, (size_t)n), rows);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
    }
    return out;
}
} // namespace

TEST(DriveStage, SilenceStaysSilentForEveryAsymmetryAndStyle)
{
    const std::vector<float> zeros(4096, 0.0f);
    for (float style : {0.0f, 1.0f, 2.0f})
        for (float bias : {0.0f, 10.0f, 45.0f, 100.0f})
        {
            DriveRun r;
            // 36 dB is a factor of about 63, so even a tiny residue of the bias would be
            // magnified. The peak has to be exactly 0.
            r.gainDb = 36.0f;
            r.bias = bias;
            r.style = style;
            r.cabinet = 50.0f;
            const auto out = drive(r, zeros);
            EXPECT_EQ(fx_test::peak(out, 0, (int)out.size()), 0.0) << "style " << style << " bias " << bias;
        }
}

TEST(DriveStage, LatencyIsWholeAndTheLowLevelPathIsNearlyTransparent)
{
    DriveStage stage;
    stage.prepare(rate, 512, 0.0f);
    EXPECT_GT(stage.latency(), 0);

    // A quiet 200 Hz sine stays in tanh's linear range; the cabinet off and the tone open leave
    // it at unity gain, delayed by the stage's latency (within the phase error of the IIR
    // half-band filters).
    const int length = 9600;
    const auto in = fx_test::sine(200.0, rate, length, 0.01f);
    const auto out = drive({}, in);
    const int lag = stage.latency();
    double err = 0.0;
    // Skips the first 100 ms, while the filters settle. The start must also stay at or above the
    // lag, or i - lag would go negative.
    for (int i = 4800; i < length; ++i)
        err = std::max(err, (double)std::abs(out[(size_t)i] - in[(size_t)(i - lag)]));
    // The limit is 2 % of the sine's 0.01 amplitude.
    EXPECT_LT(err, 0.01 * 0.02);
}

TEST(DriveStage, CabinetReplacesTheToneOutputByItsBand)
{
    // The small amplitude keeps the curve linear, so the ratio shows the filters' response alone.
    auto gainDb = [](float cabinet, double frequency)
    {
        DriveRun r;
        r.cabinet = cabinet;
        const int length = 24000;
        const auto in = fx_test::sine(frequency, rate, length, 0.01f);
        const auto out = drive(r, in);
        return fx_test::decibels(fx_test::rms(out, length / 2, length) /
                                 fx_test::rms(in, length / 2, length));
    };
    EXPECT_NEAR(gainDb(0.0f, 40.0), 0.0, 0.1);
    EXPECT_NEAR(gainDb(0.0f, 1000.0), 0.0, 0.1);
    EXPECT_LT(gainDb(100.0f, 40.0), -6.0);
    EXPECT_NEAR(gainDb(100.0f, 700.0), gainDb(0.0f, 700.0), 1.5);
    // Compared with the cabinet off rather than with 0 dB, because the 16 kHz tone filter already
    // takes something away at 12 kHz.
    EXPECT_LT(gainDb(100.0f, 12000.0), gainDb(0.0f, 12000.0) - 6.0);
}

TEST(DriveStage, HotSignalIsShapedNearTheCurveLevel)
{
    DriveRun r;
    r.gainDb = 36.0f;
    r.style = 2.0f; // fuzz: |f2| ≤ 1 / (1 + 0.15·|u|)
    const int length = 24000;
    const auto out = drive(r, fx_test::sine(200.0, rate, length, 0.5f));
    // The 63× boost never gets past the curve's top, 1 / 1.06 at |u| = 0.4.
    const double p = fx_test::peak(out, length / 2, length);
    // The sine's crest reaches about 0.5 · 63 = 31.5, where the curve has fallen to 1 / 5.7 ≈
    // 0.17. The output peaks come from the flanks passing |u| = 0.4, at about 0.94, and the bounds
    // leave room for filter ripple.
    EXPECT_GT(p, 0.8);
    EXPECT_LT(p, 1.0);
}

// An asymmetric curve turns a signal's swings into a steady offset; none of it may leave the
// stage. The Blues overdrive settings and the other asymmetric drives, each curve.
TEST(DriveStage, AsymmetricDriveLeavesNoOffset)
{
    const int length = 4 * 48000;
    const auto in = fx_test::sine(110.0, rate, length, 0.3f);
    for (float style : {0.0f, 1.0f, 2.0f})
        for (float bias : {25.0f, 45.0f, 100.0f})
        {
            DriveRun r;
            r.gainDb = 23.0f;
            r.bias = bias;
            r.toneHz = 3800.0f;
            r.cabinet = 65.0f;
            r.style = style;
            const auto out = drive(r, in);
            // Whole periods of 110 Hz over the last two seconds (220 periods).
            double sum = 0.0;
            for (int i = length / 2; i < length; ++i)
                sum += out[(size_t)i];
            const double mean = sum / (length / 2);
            EXPECT_LT(std::abs(mean), 1e-4) << "style " << style << " bias " << bias;
            // A silent output would also have no offset, so the level is checked too.
            EXPECT_GT(fx_test::rms(out, length / 2, length), 0.1) << "style " << style << " bias " << bias;
        }
}

TEST(DriveStage, StyleChangeFromWarmToFuzzPassesThroughOverdriveInFiftyMilliseconds)
{
    const int block = 240; // 5 ms
    auto prepare = [&](DriveStage& stage, float style) { stage.prepare(rate, block, style); };
    DriveStage changing, fuzz;
    prepare(changing, 0.0f);
    prepare(fuzz, 2.0f);
    // Setting the style after prepare starts a glide, while the style given to prepare applies at
    // once.
    changing.setStyle(2.0f);

    // Gain and tone are converted, but the level of 0.5 is already a linear gain, about −6 dB.
    const std::vector<float> gain((size_t)block, decibelGain(18.0f)), bias((size_t)block, 25.0f),
        tone((size_t)block, onePoleCoefficient(6000.0f, 4.0 * rate)), cabinet((size_t)block, 35.0f),
        level((size_t)block, 0.5f);
    const DriveRows rows{gain.data(), bias.data(), tone.data(), cabinet.data(), level.data()};
    // Long enough for the DC blocker after the curve to forget the crossfade's offsets too.
    const int blocks = 96;
    const auto in = fx_test::sine(330.0, rate, blocks * block, 0.3f);
    juce::AudioBuffer<float> a(2, block), b(2, block);
    double differenceAtHalf = 0.0, differenceLate = 0.0;
    for (int k = 0; k < blocks; ++k)
    {
        for (auto* buffer : {&a, &b})
            for (int c = 0; c < 2; ++c)
                std::copy_n(in.data() + k * block, block, buffer->getWritePointer(c));
        changing.process(juce::dsp::AudioBlock<float>(a), rows);
        fuzz.process(juce::dsp::AudioBlock<float>(b), rows);
        // Block 4 is the fifth, so 5 · 5 ms have run. The style covers 0 to 2 in 50 ms and stands
        // at 1 here.
        if (k == 4) // 25 ms: half way, the curve is Overdrive
        {
            EXPECT_NEAR(changing.currentStyle(), 1.0f, 1e-3f);
        }
        if (k == 9) // 50 ms: Fuzz
        {
            // The comparison is exact because the glide has to land on its target, not just come
            // near it.
            EXPECT_EQ(changing.currentStyle(), 2.0f);
        }
        double d = 0.0;
        for (int j = 0; j < block; ++j)
            d = std::max(d, (double)std::abs(a.getSample(0, j) - b.getSample(0, j)));
        if (k == 4)
            differenceAtHalf = d;
        // Block 80 starts at 400 ms, 350 ms after the crossfade ended.
        if (k >= 80)
            differenceLate = std::max(differenceLate, d);
    }
    // Without this check, a stage that jumped straight to Fuzz would pass the late comparison as
    // well.
    EXPECT_GT(differenceAtHalf, 0.01);
    // Once the crossfade has ended and the filters have forgotten it, both stages are the same.
    EXPECT_LT(differenceLate, 1e-5);
}
