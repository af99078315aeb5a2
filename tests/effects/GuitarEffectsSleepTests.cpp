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
constexpr int block = 240;

// A second of a plucked note: a burst of noise that dies away.
Stereo pluck(int seed)
{
    auto x = noise(48000, 0.6f, seed);
    for (size_t i = 0; i < x.left.size(); ++i)
    {
        const auto fade = (float)std::exp(-(double)i / 4800.0);
        x.left[i] *= fade;
        x.right[i] *= fade;
    }
    return x;
}

struct Case
{
    const char* name;
    FxSettings settings;
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    all.push_back({"defaults", FxSettings()});

    // A fast chorus: waking with the LFO anywhere but where it would be is heard at once.
    FxSettings chorus;
    set(chorus, "chorus", 70.0f);
    set(chorus, "modRate", 5.0f);
    set(chorus, "modDepth", 90.0f);
    all.push_back({"chorus", chorus});

    // Repeats 1.4 s apart, the reverb off: silence between them lasts longer than a second.
    FxSettings echoes;
    set(echoes, "delay", 60.0f);
    set(echoes, "delayTime", 1400.0f);
    set(echoes, "feedback", 40.0f);
    enable(echoes, FxPage::Reverb, false);
    all.push_back({"long echoes", echoes});

    // Slow releases everywhere, so the envelopes are the last to settle.
    FxSettings slow;
    set(slow, "compress", 100.0f);
    set(slow, "compThreshold", -48.0f);
    set(slow, "compRelease", 1000.0f);
    set(slow, "limitRelease", 500.0f);
    set(slow, "output", 6.0f);
    set(slow, "ceiling", -12.0f);
    all.push_back({"slow releases", slow});

    // Everything pushed, a long synced delay and a long reverb.
    FxSettings wet;
    for (const char* id : {"toneMix", "compress", "driveMix", "chorus", "delay", "reverb"})
        set(wet, id, 100.0f);
    set(wet, "reverbDecay", 6.0f);
    wet.delaySync = 4; // a beat: the repeat comes within the second compared
    wet.bpm = 90.0;
    wet.driveType = 2;
    wet.modType = 2;
    wet.reverbType = 2;
    all.push_back({"everything wet", wet});
    return all;
}

size_t lastAbove(const Stereo& x, float level)
{
    for (size_t i = x.left.size(); i-- > 0;)
        if (std::abs(x.left[i]) >= level || std::abs(x.right[i]) >= level)
            return i;
    return 0;
}
} // namespace

// One chain may sleep, the other is kept awake: the same note, the silence after it, and a
// second note at an odd sample well after the first chain fell asleep. The sleeper falls asleep
// only after the quiet stretch and not much later, gives the same output while it sleeps, and
// wakes at the second note's first sample to a second that differs by less than −120 dBFS.
TEST(GuitarEffectsSleep, SleepsOnceQuietAndWakesAsIfItNeverSlept)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE(c.name);
        GuitarEffects sleeper, awake;
        sleeper.prepare(rate, block, c.settings);
        awake.prepare(rate, block, c.settings);
        awake.setSleepsWhenQuiet(false);

        const auto first = pluck(3);
        const auto ringsOut = run(awake, first, block);
        run(sleeper, first, block);

        // Silence block by block until the sleeper sleeps (at most a minute).
        Stereo heard = silence(0), asleepHeard = silence(0);
        int sleptAt = -1;
        juce::AudioBuffer<float> a(2, block), b(2, block);
        for (int done = 0; done < 60 * 48000 && sleptAt < 0; done += block)
        {
            a.clear();
            b.clear();
            sleeper.process(a, 0, block);
            awake.process(b, 0, block);
            for (int j = 0; j < block; ++j)
            {
                heard.left.push_back(b.getSample(0, j));
                heard.right.push_back(b.getSample(1, j));
                asleepHeard.left.push_back(a.getSample(0, j));
                asleepHeard.right.push_back(a.getSample(1, j));
            }
            if (sleeper.isWaitingForSound())
                sleptAt = done + block;
        }
        ASSERT_GT(sleptAt, 0) << "never fell asleep";
        EXPECT_FALSE(awake.isWaitingForSound());
        EXPECT_EQ(largestDifference(asleepHeard, heard), 0.0);

        // It slept after the output had been quiet for the whole stretch, and within a block of it.
        const auto quietFrom = (double)(lastAbove(heard, GuitarEffects::quietLevel) + 1);
        const double needed = std::ceil(GuitarEffects::quietBeforeSleep(c.settings) * rate);
        EXPECT_GE(sleptAt, quietFrom + needed);
        EXPECT_LE(sleptAt, quietFrom + needed + 2 * block);

        // Asleep for a while longer, then the second note 1234 samples in: one second compared.
        const auto gap = silence(48000 + 1234);
        run(sleeper, gap, block);
        run(awake, gap, block);
        EXPECT_TRUE(sleeper.isWaitingForSound());
        const auto second = pluck(11);
        const auto woken = run(sleeper, second, block);
        const auto reference = run(awake, second, block);
        EXPECT_FALSE(sleeper.isWaitingForSound());
        EXPECT_GT(peak(woken.left, 0, 48000), 0.01);
        const double difference = largestDifference(woken, reference);
        EXPECT_LT(difference, 1.0e-6);
        RecordProperty(std::string("difference_") + c.name, juce::String(difference).toStdString());
        // The first note was heard at all.
        EXPECT_GT(std::max(peak(ringsOut.left, 0, 48000), peak(heard.left, 0, (int)heard.left.size())), 0.01);
    }
}

// The quiet stretch: one second, unless a repeat or a release takes longer.
TEST(GuitarEffectsSleep, QuietStretchCoversRepeatsAndReleases)
{
    FxSettings s;
    EXPECT_DOUBLE_EQ(GuitarEffects::quietBeforeSleep(s), 1.0);

    auto echoes = s;
    set(echoes, "delay", 50.0f);
    set(echoes, "delayTime", 1500.0f);
    EXPECT_DOUBLE_EQ(GuitarEffects::quietBeforeSleep(echoes), 1.6);
    enable(echoes, FxPage::Delay, false);
    EXPECT_DOUBLE_EQ(GuitarEffects::quietBeforeSleep(echoes), 1.0);

    auto slow = s;
    set(slow, "compRelease", 1000.0f);
    EXPECT_NEAR(GuitarEffects::quietBeforeSleep(slow), 2.6, 1e-12);
}

// A chain kept awake never takes the shortcut, however long the silence.
TEST(GuitarEffectsSleep, ChainKeptAwakeProcessesEverySilentChunk)
{
    GuitarEffects fx;
    fx.prepare(rate, 512, FxSettings());
    fx.setSleepsWhenQuiet(false);
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    buffer.setSample(0, 0, 0.5f);
    fx.process(buffer, 0, 512);
    for (int k = 0; k < 5 * 48000 / 512; ++k)
    {
        buffer.clear();
        fx.process(buffer, 0, 512);
    }
    EXPECT_FALSE(fx.isWaitingForSound());
    fx.setSleepsWhenQuiet(true);
    for (int k = 0; k < 2 * 48000 / 512; ++k)
    {
        buffer.clear();
        fx.process(buffer, 0, 512);
    }
    EXPECT_TRUE(fx.isWaitingForSound());
}
