#include "support/FxChainFixtures.h"
#include "support/FxTestSignals.h"

#include <gtest/gtest.h>

using acoustic::FxPage;
using acoustic::FxSettings;
using acoustic::GuitarEffects;
using namespace fx_test;

namespace
{
constexpr double rate = 48000.0;

// The DC-blocked input delayed by the latency, clipped as the chain's last step clips.
std::vector<float> alignedDry(const std::vector<float>& x, int latency)
{
    const float a = acoustic::detail::onePoleCoefficient(5.0f, rate);
    std::vector<float> out(x.size(), 0.0f);
    float previousIn = 0.0f, previousOut = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float y = x[i] - previousIn + a * previousOut;
        previousIn = x[i];
        previousOut = y;
        if (i + (size_t)latency < x.size())
            out[i + (size_t)latency] = juce::jlimit(-0.999999f, 0.999999f, y);
    }
    return out;
}

double largestDifference(const std::vector<float>& a, const std::vector<float>& b, size_t from = 0,
                         size_t to = SIZE_MAX)
{
    double d = 0.0;
    for (size_t i = from; i < std::min({a.size(), b.size(), to}); ++i)
        d = std::max(d, (double)std::abs(a[i] - b[i]));
    return d;
}

// Every stage pushed hard, so the wet path is far from the dry signal.
FxSettings everythingWet()
{
    FxSettings s;
    for (const char* id : {"toneMix", "compress", "driveMix", "chorus", "delay", "reverb"})
        set(s, id, 100.0f);
    set(s, "tone", 10.0f);
    set(s, "driveGain", 30.0f);
    s.driveType = 2;
    s.modType = 1;
    s.reverbType = 1;
    return s;
}
} // namespace


TEST(GuitarEffects, EveryPageOffGivesTheDcBlockedInputDelayedByTheLatency)
{
    GuitarEffects fx;
    fx.prepare(rate, 512, allPagesOff());
    ASSERT_GT(fx.latency(), 0);
    const auto in = noise(24000, 0.5f, 1, 0.3f); // with a DC offset the blocker must remove
    const auto out = run(fx, in, 512);
    EXPECT_LT(largestDifference(out.left, alignedDry(in.left, fx.latency())), 2e-6);
    EXPECT_LT(largestDifference(out.right, alignedDry(in.right, fx.latency())), 2e-6);
    for (int i = 0; i < fx.latency(); ++i)
        ASSERT_EQ(out.left[(size_t)i], 0.0f);
    // By the end the 0.3 offset is gone.
    double mean = 0.0;
    for (size_t i = 12000; i < 24000; ++i)
        mean += out.left[i];
    EXPECT_NEAR(mean / 12000.0, 0.0, 0.02);
}

TEST(GuitarEffects, FxMixZeroGivesTheAlignedDryWhateverTheStagesDo)
{
    auto s = everythingWet();
    set(s, "fxMix", 0.0f);
    enable(s, FxPage::Output, false); // the limiter acts after the mix
    GuitarEffects fx;
    fx.prepare(rate, 256, s);
    const auto in = noise(24000, 0.4f, 2);
    const auto out = run(fx, in, 256);
    EXPECT_LT(largestDifference(out.left, alignedDry(in.left, fx.latency())), 2e-6);
    EXPECT_LT(largestDifference(out.right, alignedDry(in.right, fx.latency())), 2e-6);
}

TEST(GuitarEffects, StagesAtZeroMixPassTheAlignedInput)
{
    // Each page on and set far from dry, but with its Dry / Wet at 0: the stage keeps running and
    // the output is what a chain with every page off gives. For the drive this is the pre-drive
    // signal on its latency line, the same that the later stages get with the drive off.
    struct Case
    {
        FxPage page;
        std::vector<std::pair<const char*, float>> values;
    };
    const Case cases[] = {
        {FxPage::Tone, {{"toneMix", 0.0f}, {"tone", 0.0f}, {"body", 12.0f}}},
        {FxPage::Comp, {{"compress", 0.0f}, {"compThreshold", -40.0f}, {"compMakeup", 12.0f}}},
        {FxPage::Drive, {{"driveMix", 0.0f}, {"driveGain", 36.0f}, {"driveBias", 100.0f}}},
        {FxPage::Mod, {{"chorus", 0.0f}, {"modDepth", 100.0f}, {"modFeedback", 90.0f}}},
        {FxPage::Delay, {{"delay", 0.0f}, {"feedback", 85.0f}}},
        {FxPage::Reverb, {{"reverb", 0.0f}, {"reverbDecay", 6.0f}}},
    };
    const auto in = noise(24000, 0.5f, 12);
    GuitarEffects reference;
    reference.prepare(rate, 256, allPagesOff());
    const auto expected = run(reference, in, 256);
    for (const auto& k : cases)
    {
        auto s = allPagesOff();
        enable(s, k.page);
        for (const auto& [id, value] : k.values)
            set(s, id, value);
        GuitarEffects fx;
        fx.prepare(rate, 256, s);
        EXPECT_LT(largestDifference(run(fx, in, 256), expected, 0), 2e-6) << acoustic::fxPageName(k.page);
    }
}

TEST(GuitarEffects, BalanceAndWidthOnTheWholeChain)
{
    const auto in = noise(9600, 0.3f, 3);
    auto runWith = [&](float pan, float width)
    {
        auto s = allPagesOff();
        set(s, "pan", pan);
        set(s, "width", width);
        GuitarEffects fx;
        fx.prepare(rate, 480, s);
        return std::make_pair(run(fx, in, 480), fx.latency());
    };
    // Balance towards one side turns the other side down and leaves this one at full level.
    const auto [right, latency] = runWith(100.0f, 100.0f);
    EXPECT_EQ(peak(right.left, 0, 9600), 0.0);
    EXPECT_LT(largestDifference(right.right, alignedDry(in.right, latency)), 2e-6);

    const auto halfLeft = runWith(-50.0f, 100.0f).first;
    const auto dryRight = alignedDry(in.right, latency);
    EXPECT_LT(largestDifference(halfLeft.left, alignedDry(in.left, latency)), 2e-6);
    for (size_t i = 0; i < 9600; ++i)
        ASSERT_NEAR(halfLeft.right[i], 0.5f * dryRight[i], 2e-6f);

    const auto mono = runWith(0.0f, 0.0f).first;
    EXPECT_EQ(largestDifference(mono.left, mono.right), 0.0);
    EXPECT_GT(peak(mono.left, 0, 9600), 0.05);
}

TEST(GuitarEffects, SilenceAfterResetTakesTheShortcutUntilTheFirstSound)
{
    FxSettings s;
    set(s, "chorus", 50.0f);
    set(s, "modRate", 2.0f);
    GuitarEffects fx;
    fx.prepare(rate, 512, s);
    EXPECT_TRUE(fx.isWaitingForSound());

    // Zero chunks leave the buffer untouched (a third channel included) and move the LFO on.
    juce::AudioBuffer<float> buffer(3, 512);
    buffer.clear();
    buffer.setSample(2, 7, 0.25f);
    for (int k = 0; k < 10; ++k)
        fx.process(buffer, 0, -1);
    EXPECT_TRUE(fx.isWaitingForSound());
    EXPECT_EQ(buffer.getMagnitude(0, 0, 512), 0.0f);
    EXPECT_EQ(buffer.getMagnitude(1, 0, 512), 0.0f);
    EXPECT_EQ(buffer.getSample(2, 7), 0.25f);
    const double expected = std::fmod(juce::MathConstants<double>::twoPi * 2.0 * 5120.0 / rate,
                                      juce::MathConstants<double>::twoPi);
    EXPECT_NEAR(fx.lfoPhase(), expected, 1e-9);

    // One non-zero sample switches to full processing, and later zero chunks ring out.
    buffer.setSample(1, 100, 0.5f);
    fx.process(buffer, 0, -1);
    EXPECT_FALSE(fx.isWaitingForSound());
    double tail = 0.0;
    for (int k = 0; k < 20; ++k)
    {
        buffer.clear();
        fx.process(buffer, 0, -1);
        tail = std::max(tail, (double)buffer.getMagnitude(0, 0, 512));
    }
    EXPECT_GT(tail, 1e-4);

    fx.reset();
    EXPECT_TRUE(fx.isWaitingForSound());
}

TEST(GuitarEffects, ShortcutKeepsEveryClockAsProcessingTheSilenceWould)
{
    // Two chains get the same change of settings (so every kind of ramp and crossfade is under
    // way), then silence, then noise. One takes the shortcut through the silence; the other is
    // made to process it in full by a first sample far below anything audible. If the shortcut
    // advances the smoothers, glides, LFO, lines and limiter as processing would, the noise
    // comes out the same.
    // Half mixes, so the input reaches the reverb at once, while its lines still glide.
    auto before = everythingWet();
    for (const char* id : {"chorus", "delay", "reverb"})
        set(before, id, 50.0f);
    set(before, "modRate", 3.0f);
    set(before, "modDepth", 80.0f);
    set(before, "ceiling", -6.0f);
    auto after = before;
    set(after, "delayTime", 120.0f);
    set(after, "room", 90.0f);
    set(after, "reverbDecay", 4.0f);
    set(after, "modRate", 0.7f);
    set(after, "tone", 60.0f);
    set(after, "ceiling", -12.0f);
    after.driveType = 0;
    after.modType = 2;
    after.reverbType = 2;
    enable(after, FxPage::Comp, false);

    const auto in = noise(24000, 0.5f, 9);
    // Ending inside the ramps, where a ramp skipped in one go and one stepped sample by sample
    // round differently (about 2e-4 here, far below hearing; clocks three samples off give 8e-3),
    // and after all of them, where nothing may differ.
    const std::pair<int, double> cases[] = {{720, 1e-3}, {4800, 1e-6}};
    for (const auto& c : cases)
    {
        // Plain copies: C++17 lambdas cannot capture structured bindings (clang refuses).
        const int silentSamples = c.first;
        const double tolerance = c.second;
        auto render = [&](bool shortcut)
        {
            GuitarEffects fx;
            fx.prepare(rate, 240, before);
            fx.setSettings(after);
            auto quiet = silence(silentSamples);
            if (!shortcut)
                quiet.left[0] = 1e-30f;
            run(fx, quiet, 240);
            EXPECT_EQ(fx.isWaitingForSound(), shortcut);
            return run(fx, in, 240);
        };
        const auto shortcut = render(true);
        const auto processed = render(false);
        const double difference = largestDifference(shortcut, processed, 0);
        EXPECT_LT(difference, tolerance) << silentSamples << " silent samples";
        RecordProperty("difference_" + std::to_string(silentSamples), std::to_string(difference));
    }
}

TEST(GuitarEffects, PageSwitchesFadeOverTwentyMilliseconds)
{
    // Each page alone, set far from dry, switched off and on in the middle of a noise run. 20 ms
    // after the switch the output is exactly that of a chain that never had the page on (or
    // always had it on): the stage's state stays current while its Dry / Wet is at zero. The tone
    // and compressor fades reach the output through the drive's latency line. The drive and the
    // modulation instead rest while off and come back from a cleared state, not the always-on
    // chain's (GuitarEffectsRest tests that); their fade in is checked on a chain whose stages
    // always run.
    struct Case
    {
        FxPage page;
        std::vector<std::pair<const char*, float>> values;
        bool beforeDrive;
        bool rests;
    };
    const Case cases[] = {
        {FxPage::Tone, {{"toneMix", 100.0f}, {"tone", 0.0f}}, true, false},
        {FxPage::Comp, {{"compress", 100.0f}, {"compThreshold", -40.0f}, {"compMakeup", 12.0f}}, true, false},
        {FxPage::Drive, {{"driveMix", 100.0f}, {"driveGain", 30.0f}}, false, true},
        {FxPage::Mod, {{"chorus", 100.0f}, {"modDepth", 100.0f}}, false, true},
        {FxPage::Delay, {{"delay", 100.0f}}, false, true},
        {FxPage::Reverb, {{"reverb", 100.0f}}, false, false},
    };
    const auto in = noise(48000, 0.5f, 4);
    const int block = 240;
    const size_t switchAt = 24000, fade = 960;

    for (const auto& k : cases)
    {
        const auto name = std::string(acoustic::fxPageName(k.page));
        auto on = allPagesOff();
        for (const auto& [id, value] : k.values)
            set(on, id, value);
        enable(on, k.page);
        auto off = on;
        enable(off, k.page, false);

        auto render = [&](const FxSettings& first, const FxSettings* second, bool stagesRest = true)
        {
            GuitarEffects fx;
            fx.prepare(rate, block, first);
            fx.setStagesRest(stagesRest);
            if (second == nullptr)
                return std::make_pair(run(fx, in, block), fx.latency());
            auto out = run(fx, part(in, 0, switchAt), block);
            fx.setSettings(*second);
            append(out, run(fx, part(in, switchAt, in.left.size()), block));
            return std::make_pair(out, fx.latency());
        };
        const auto [alwaysOn, latency] = render(on, nullptr);
        const auto alwaysOff = render(off, nullptr).first;
        const auto switchedOff = render(on, &off).first;
        const auto switchedOn = render(off, &on, !k.rests).first;

        const size_t heard = switchAt + (k.beforeDrive ? (size_t)latency : 0);
        const size_t done = heard + fade;
        ASSERT_GT(largestDifference(alwaysOn, alwaysOff, 0, switchAt), 0.05) << name;

        EXPECT_LT(largestDifference(switchedOff, alwaysOn, 0, heard), 2e-6) << name;
        EXPECT_GT(largestDifference(switchedOff, alwaysOff, heard + 400, heard + 560), 0.01)
            << name << " half way";
        EXPECT_GT(largestDifference(switchedOff, alwaysOff, done - 48, done), 1e-4)
            << name << " not before 20 ms";
        EXPECT_LT(largestDifference(switchedOff, alwaysOff, done), 2e-6) << name << " off after 20 ms";

        EXPECT_LT(largestDifference(switchedOn, alwaysOff, 0, heard), 2e-6) << name;
        EXPECT_GT(largestDifference(switchedOn, alwaysOn, heard + 400, heard + 560), 0.01)
            << name << " half way";
        EXPECT_GT(largestDifference(switchedOn, alwaysOn, done - 48, done), 1e-4)
            << name << " not before 20 ms";
        EXPECT_LT(largestDifference(switchedOn, alwaysOn, done), 2e-6) << name << " on after 20 ms";
    }
}

TEST(GuitarEffects, LimiterSwitchFadesBetweenLimitedAndUnlimited)
{
    auto limited = allPagesOff();
    enable(limited, FxPage::Output);
    set(limited, "ceiling", -12.0f);
    const auto in = noise(24000, 0.9f, 5);
    GuitarEffects fx, reference;
    fx.prepare(rate, 480, limited);
    reference.prepare(rate, 480, allPagesOff());
    Stereo first{{in.left.begin(), in.left.begin() + 12000}, {in.right.begin(), in.right.begin() + 12000}};
    Stereo second{{in.left.begin() + 12000, in.left.end()}, {in.right.begin() + 12000, in.right.end()}};
    auto a = run(fx, first, 480);
    fx.setSettings(allPagesOff());
    const auto b = run(fx, second, 480);
    a.left.insert(a.left.end(), b.left.begin(), b.left.end());
    const auto ref = run(reference, in, 480);
    EXPECT_GT(largestDifference(a.left, ref.left, 6000, 12000), 0.05);
    EXPECT_GT(largestDifference(a.left, ref.left, 12000 + 400, 12000 + 560), 0.01);
    EXPECT_LT(largestDifference(a.left, ref.left, 12000 + 960), 1e-6);
}

namespace
{
// Where the first echo of an impulse comes out of a chain with only the delay on (full mix,
// no feedback, open band), after the glide to the current time has ended.
int echoPosition(GuitarEffects& fx, int length = 96000)
{
    auto quiet = silence(9600);
    run(fx, quiet, 480); // shortcut after reset: the delay time still glides
    auto in = silence(length);
    in.left[0] = in.right[0] = 0.5f;
    const auto out = run(fx, in, 480);
    int best = -1;
    double loudest = 0.0;
    for (size_t i = 1; i < out.left.size(); ++i)
        if (std::abs(out.left[i]) > loudest)
        {
            loudest = std::abs(out.left[i]);
            best = (int)i;
        }
    return best - fx.latency();
}

FxSettings delayOnly(int sync, double bpm)
{
    auto s = allPagesOff();
    enable(s, FxPage::Delay);
    set(s, "delay", 100.0f);
    set(s, "feedback", 0.0f);
    set(s, "crossfeed", 0.0f);
    set(s, "delayLow", 20.0f);
    set(s, "delayHigh", 20000.0f);
    s.delaySync = sync;
    s.bpm = bpm;
    return s;
}
} // namespace

TEST(GuitarEffects, SyncedDelayFollowsTheTempoAndFreeTimeIgnoresIt)
{
    GuitarEffects fx;
    fx.prepare(rate, 480, delayOnly(4, 120.0)); // a quarter note at 120 bpm
    EXPECT_EQ(echoPosition(fx), 24000);

    fx.reset();
    fx.setSettings(delayOnly(4, 100.0));
    EXPECT_EQ(echoPosition(fx), 28800);

    fx.reset();
    fx.setSettings(delayOnly(6, 10.0)); // "1/2" with the tempo held at 30 bpm: 4 s, inside the lines
    EXPECT_EQ(fx.tail(), 4.0);
    EXPECT_EQ(echoPosition(fx, 216000), 192000);
    fx.reset();
    fx.setSettings(delayOnly(1, 1000.0)); // "1/16" with the tempo held at 300 bpm: 50 ms
    EXPECT_EQ(echoPosition(fx), 2400);

    fx.reset();
    fx.setSettings(delayOnly(0, 100.0)); // free time 350 ms
    EXPECT_EQ(echoPosition(fx), 16800);
    fx.reset();
    fx.setSettings(delayOnly(0, 60.0));
    EXPECT_EQ(echoPosition(fx), 16800);
}

TEST(GuitarEffects, UnchangedSnapshotsEveryBlockChangeNothing)
{
    const auto in = noise(256 * 94, 0.3f, 6); // whole blocks only: the loop reads 256 at a time
    auto s = everythingWet();
    auto next = s;
    set(next, "delayTime", 900.0f);
    set(next, "room", 90.0f);
    next.bpm = 140.0; // ignored while the delay runs free

    auto render = [&](bool everyBlock)
    {
        GuitarEffects fx;
        fx.prepare(rate, 256, s);
        Stereo out;
        juce::AudioBuffer<float> buffer(2, 256);
        for (size_t start = 0; start < in.left.size(); start += 256)
        {
            if (start == 4096 || (everyBlock && start > 4096))
                fx.setSettings(next);
            buffer.copyFrom(0, 0, in.left.data() + start, 256);
            buffer.copyFrom(1, 0, in.right.data() + start, 256);
            fx.process(buffer, 0, 256);
            out.left.insert(out.left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 256);
        }
        return out;
    };
    const auto once = render(false);
    const auto always = render(true);
    EXPECT_EQ(once.left, always.left);
}

TEST(GuitarEffects, LongHostRangesAreCutIntoChunksAndMinusOneMeansToTheEnd)
{
    const auto in = noise(6000, 0.5f, 8);
    const auto s = everythingWet();
    GuitarEffects small, large;
    small.prepare(rate, 64, s);
    large.prepare(rate, 6000, s);

    juce::AudioBuffer<float> a(2, 6000), b(2, 6000);
    for (auto* buffer : {&a, &b})
    {
        buffer->copyFrom(0, 0, in.left.data(), 6000);
        buffer->copyFrom(1, 0, in.right.data(), 6000);
    }
    small.process(a, 0, 1000);
    small.process(a, 1000, -1);
    large.process(b, 0, 6000);
    std::vector<float> left(a.getReadPointer(0), a.getReadPointer(0) + 6000);
    std::vector<float> leftLarge(b.getReadPointer(0), b.getReadPointer(0) + 6000);
    EXPECT_LT(largestDifference(left, leftLarge), 1e-6);
    EXPECT_GT(largestDifference(left, in.left), 0.01);
}

TEST(GuitarEffects, IgnoresMonoBuffersEmptyRangesAndUnpreparedUse)
{
    GuitarEffects unprepared;
    juce::AudioBuffer<float> stereo(2, 64);
    stereo.clear();
    stereo.setSample(0, 3, 0.5f);
    unprepared.process(stereo, 0, 64);
    EXPECT_EQ(stereo.getSample(0, 3), 0.5f);

    GuitarEffects fx;
    fx.prepare(rate, 64, FxSettings());
    juce::AudioBuffer<float> mono(1, 64);
    mono.clear();
    mono.setSample(0, 3, 0.5f);
    fx.process(mono, 0, 64);
    EXPECT_EQ(mono.getSample(0, 3), 0.5f);
    fx.process(stereo, 10, 0);
    fx.process(stereo, 64, 10);
    EXPECT_EQ(stereo.getSample(0, 3), 0.5f);
    EXPECT_TRUE(fx.isWaitingForSound());
}

TEST(GuitarEffects, TailCountsReverbAndDelayRepeats)
{
    struct Case
    {
        const char* what;
        FxSettings settings;
        double seconds;
    };
    FxSettings withDelay;
    set(withDelay, "delay", 20.0f);
    FxSettings reverbOff;
    enable(reverbOff, FxPage::Reverb, false);
    FxSettings dryReverb;
    set(dryReverb, "reverb", 0.0f);
    FxSettings noFeedback;
    set(noFeedback, "delay", 20.0f);
    set(noFeedback, "feedback", 0.0f);
    enable(noFeedback, FxPage::Reverb, false);
    FxSettings synced = withDelay;
    synced.delaySync = 3; // dotted eighth at 100 bpm: 0.45 s, 8 repeats at 28 %
    const Case cases[] = {
        {"default reverb", FxSettings(), 1.8 * 1.5 + 0.012},
        {"default reverb and delay", withDelay, 2.712 + 0.35 * 8},
        {"reverb off", reverbOff, 0.0},
        {"reverb mix 0", dryReverb, 0.0},
        {"one repeat without feedback", noFeedback, 0.35},
        {"synced", synced, 2.712 + 0.45 * 8},
    };
    for (const auto& k : cases)
    {
        GuitarEffects fx;
        fx.prepare(rate, 64, k.settings);
        EXPECT_NEAR(fx.tail(), k.seconds, 1e-6) << k.what;
    }
    GuitarEffects fx;
    fx.prepare(rate, 64, FxSettings());
    EXPECT_NEAR(fx.tail(), 2.712, 1e-6);
}
