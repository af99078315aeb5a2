#include "effects/FxDelay.h"
#include "effects/FxModulation.h"
#include "support/FxTestSignals.h"

#include <gtest/gtest.h>

using namespace acoustic::detail;

namespace
{
constexpr double rate = 48000.0;

// Runs the modulation stage over a mono signal fed to both channels; returns the left output.
std::vector<float> modulate(ModulationStage& stage, const ModulationControls& c, const std::vector<float>& in,
                            float rateHz = 0.5f)
{
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        float l = in[i], r = in[i];
        stage.process(l, r, c);
        stage.advanceLfo(rateHz);
        out[i] = l;
    }
    return out;
}

std::vector<float> impulse(int length)
{
    std::vector<float> x((size_t)length, 0.0f);
    x[0] = 1.0f;
    return x;
}
} // namespace

TEST(ModulationStage, FlangerAtCentreZeroReadsItsShortestTap)
{
    // 0.1 ms is 4.8 samples at 48 kHz: the impulse is split between delays 4 and 5.
    ModulationStage stage;
    stage.prepare(rate, 1.0f);
    ModulationControls c;
    c.mix = 1.0f;
    const auto out = modulate(stage, c, impulse(16));
    EXPECT_NEAR(out[4], 0.2f, 1e-4f);
    EXPECT_NEAR(out[5], 0.8f, 1e-4f);
    for (int i : {0, 1, 2, 3, 6, 7, 10})
        EXPECT_NEAR(out[(size_t)i], 0.0f, 1e-6f) << i;
}

TEST(ModulationStage, NegativeFeedbackInvertsTheRepeatAndLowersTheLineInput)
{
    // Chorus at centre 0 and depth 0 reads 0.5 ms = 24 samples.
    ModulationStage stage;
    stage.prepare(rate, 0.0f);
    ModulationControls c;
    c.mix = 1.0f;
    c.feedback = -0.9f;
    const auto out = modulate(stage, c, impulse(80));
    EXPECT_NEAR(out[24], 0.55f, 1e-5f);
    EXPECT_NEAR(out[48], -0.9f * 0.55f, 1e-5f);
    EXPECT_NEAR(out[72], 0.81f * 0.55f, 1e-5f);
    EXPECT_NEAR(out[30], 0.0f, 1e-6f);
}

TEST(ModulationStage, ChorusTapSweepsWithinItsRange)
{
    // Centre 100 at full depth sweeps the chorus tap over 30.5 ± 8 ms. Without feedback each
    // impulse of a sparse train can only come out inside that window after it.
    ModulationStage stage;
    stage.prepare(rate, 0.0f);
    ModulationControls c;
    c.mix = 1.0f;
    c.centre = 100.0f;
    c.depth = 1.0f;
    const int spacing = 2400;
    const int length = 100 * spacing;
    std::vector<float> in((size_t)length, 0.0f);
    for (int i = 0; i < length; i += spacing)
        in[(size_t)i] = 1.0f;
    const auto out = modulate(stage, c, in, 7.0f);
    const int shortest = (int)std::floor(22.5 * 48.0) - 1;
    const int longest = (int)std::ceil(38.5 * 48.0) + 1;
    int earliest = spacing, latest = 0;
    for (int i = 0; i < length; ++i)
        if (std::abs(out[(size_t)i]) > 1e-6f)
        {
            const int since = i % spacing;
            earliest = std::min(earliest, since);
            latest = std::max(latest, since);
        }
    EXPECT_GE(earliest, shortest);
    EXPECT_LE(latest, longest);
    EXPECT_GT(latest, (int)(36.0 * 48.0)); // the sweep does reach far out
    EXPECT_LT(earliest, (int)(25.0 * 48.0));
}

TEST(ModulationStage, PhaserIsAnAllPassThatNotchesWhenMixedHalf)
{
    // Six first-order all-passes turn the phase by 540° at their corner, so a half mix
    // cancels a sine there. Centre 58.86 puts the corner at 1 kHz.
    const float centre = (float)(100.0 * std::log(10.0) / std::log(50.0));
    const int length = 24000;
    const auto in = fx_test::sine(1000.0, rate, length, 0.1f);
    auto level = [&](float mix)
    {
        ModulationStage stage;
        stage.prepare(rate, 2.0f);
        ModulationControls c;
        c.mix = mix;
        c.centre = centre;
        const auto out = modulate(stage, c, in);
        return fx_test::rms(out, length / 2, length) / fx_test::rms(in, length / 2, length);
    };
    EXPECT_NEAR(level(1.0f), 1.0, 0.01);
    EXPECT_LT(fx_test::decibels(level(0.5f)), -30.0);
}

TEST(ModulationStage, MixZeroPassesTheInputWhileTheLfoRuns)
{
    ModulationStage stage;
    stage.prepare(rate, 2.0f);
    ModulationControls c;
    c.feedback = 0.5f;
    c.depth = 1.0f;
    const auto in = fx_test::sine(300.0, rate, 4800, 0.5f);
    EXPECT_EQ(modulate(stage, c, in, 2.0f), in);
    EXPECT_NEAR(
        stage.phase(),
        std::fmod(juce::MathConstants<double>::twoPi * 2.0 * 4800 / rate, juce::MathConstants<double>::twoPi),
        1e-6);
}

namespace
{
DelayControls openDelay()
{
    DelayControls c;
    c.mix = 1.0f;
    c.highCut = onePoleCoefficient(20000.0f, rate);
    c.lowCut = onePoleCoefficient(20.0f, rate);
    c.crossfeed = 1.0f;
    c.width = 1.0f;
    return c;
}
} // namespace

TEST(DelayStage, PingPongFromTheRightStartsOnTheLeftAtHalfLevel)
{
    const int period = 4800; // 100 ms
    DelayStage stage;
    stage.prepare(rate, (float)period);
    auto c = openDelay();
    c.feedback = 0.5f;
    // A 5 ms 2 kHz burst on the right only.
    const auto burst = fx_test::sine(2000.0, rate, 240, 0.2f);
    const int length = 4 * period;
    std::vector<float> left((size_t)length), right((size_t)length);
    for (int i = 0; i < length; ++i)
    {
        float l = 0.0f, r = i < 240 ? burst[(size_t)i] : 0.0f;
        stage.process(l, r, c);
        left[(size_t)i] = l;
        right[(size_t)i] = r;
    }
    const double input = fx_test::peak(burst, 0, 240);
    auto window = [&](const std::vector<float>& x, int echo)
    { return fx_test::peak(x, echo * period, echo * period + 480); };
    EXPECT_NEAR(window(left, 1) / input, 0.5, 0.03);
    EXPECT_LT(window(right, 1) / input, 1e-3);
    EXPECT_NEAR(window(right, 2) / input, 0.25, 0.02); // half level, fed back at 50 %
    EXPECT_LT(window(left, 2) / input, 1e-3);
    EXPECT_NEAR(window(left, 3) / input, 0.125, 0.01);
}

TEST(DelayStage, TopFeedbackWithFullTapeColourStaysBounded)
{
    DelayStage stage;
    stage.prepare(rate, 0.35f * (float)rate);
    DelayControls c = openDelay();
    c.feedback = 0.85f;
    c.colour = 100.0f;
    c.crossfeed = 0.3f;
    juce::Random random(3);
    double loudest = 0.0, lastRms = 0.0, inputRms = 0.0;
    const int total = (int)(30 * rate);
    std::vector<float> tail;
    for (int i = 0; i < total; ++i)
    {
        const bool playing = i < (int)(10 * rate);
        float l = playing ? random.nextFloat() * 2.0f - 1.0f : 0.0f;
        float r = playing ? random.nextFloat() * 2.0f - 1.0f : 0.0f;
        inputRms += playing ? (double)l * l : 0.0;
        stage.process(l, r, c);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
        loudest = std::max({loudest, (double)std::abs(l), (double)std::abs(r)});
        if (i >= total - (int)rate)
            lastRms += (double)l * l;
    }
    EXPECT_LT(loudest, 1.0); // every repeat is tanh(4·x)/4, at most 0.25, and the input is gone at mix 100
    EXPECT_LT(std::sqrt(lastRms / rate), 1e-3 * std::sqrt(inputRms / (10 * rate)));
}

TEST(DelayStage, TimeGlidesToItsNewTarget)
{
    DelayStage stage;
    stage.prepare(rate, 1000.0f);
    stage.setTime(2000.0f);
    EXPECT_EQ(stage.targetTime(), 2000.0f);
    // After the 50 ms glide an impulse comes back exactly 2000 samples later.
    DelayControls c = openDelay();
    c.crossfeed = 0.0f;
    for (int i = 0; i < 2400; ++i)
    {
        float l = 0.0f, r = 0.0f;
        stage.process(l, r, c);
    }
    int arrival = -1;
    for (int i = 0; i < 2400 && arrival < 0; ++i)
    {
        float l = i == 0 ? 0.5f : 0.0f, r = 0.0f;
        stage.process(l, r, c);
        if (std::abs(l) > 0.05f)
            arrival = i;
    }
    EXPECT_EQ(arrival, 2000);
}

// The phaser rests while the chorus or the flanger plays and starts from silence when the style
// turns to it: after the 50 ms glide and its own ring-in, a stage switched from chorus to phaser
// plays what a stage at the phaser all along plays, and the switch itself stays bounded.
TEST(ModulationStage, PhaserSwitchedToFromChorusJoinsAPhaserThatRanAllAlong)
{
    const ModulationControls c{1.0f, 0.6f, 0.8f, 30.0f, 75.0f};
    const auto in = fx_test::sine(220.0, rate, 48000, 0.5f);
    ModulationStage switched, phaser;
    switched.prepare(rate, 0.0f);
    phaser.prepare(rate, 2.0f);
    std::vector<float> a, b;
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (i == 12000)
            switched.setStyle(2.0f);
        float l = in[i], r = in[i], pl = in[i], pr = in[i];
        switched.process(l, r, c);
        phaser.process(pl, pr, c);
        switched.advanceLfo(0.5f);
        phaser.advanceLfo(0.5f);
        a.push_back(l);
        b.push_back(pl);
    }
    EXPECT_LT(fx_test::peak(a, 0, 48000), 4.0);
    // Before the switch the two differ (chorus against phaser); half a second after it, only by
    // the rounding of the crossfade at its end, through which the lines' memory of the chorus
    // still reaches the output (about 1e-6 here).
    const auto largest = [&](size_t from, size_t to)
    {
        double d = 0.0;
        for (size_t i = from; i < to; ++i)
            d = std::max(d, (double)std::abs(a[i] - b[i]));
        return d;
    };
    const double before = largest(0, 12000), after = largest(36000, 48000);
    RecordProperty("after", juce::String(after).toStdString());
    EXPECT_GT(before, 0.01);
    EXPECT_LT(after, 1.0e-5);
}
