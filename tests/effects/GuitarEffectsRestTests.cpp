// The drive, the modulation and the delay rest over chunks in which their Dry / Wet is exactly 0.
// Each test sets a resting chain against one whose stages always run (setStagesRest(false)).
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

// A held note: decaying partials of 147 Hz with a little noise, loud enough to drive the stages.
Stereo note(int length, float level)
{
    auto x = noise(length, 0.01f, 7);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        double v = 0.0;
        for (int h = 1; h <= 5; ++h)
            v += std::sin(juce::MathConstants<double>::twoPi * 147.0 * h * t) * std::exp(-t * 0.4 * h) / h;
        x.left[(size_t)i] += level * (float)v;
        x.right[(size_t)i] += 0.8f * level * (float)v;
    }
    return x;
}

// Samples that differ as floats; +0 and −0 count as equal, the one thing x + (wet − x)·0 may
// change about x.
size_t samplesDiffering(const Stereo& a, const Stereo& b)
{
    size_t count = 0;
    for (size_t i = 0; i < a.left.size(); ++i)
        count += (a.left[i] != b.left[i] ? 1u : 0u) + (a.right[i] != b.right[i] ? 1u : 0u);
    return count;
}

// A chain over the signal in blocks, with new settings at the given sample positions (each
// rounded to the block boundary at or after it).
struct Change
{
    size_t at;
    FxSettings settings;
};

Stereo render(const FxSettings& first, const std::vector<Change>& changes, const Stereo& in, int block,
              bool stagesRest, std::vector<double>* phases = nullptr)
{
    GuitarEffects fx;
    fx.prepare(rate, block, first);
    fx.setStagesRest(stagesRest);
    Stereo out = silence(0);
    size_t next = 0;
    for (size_t start = 0; start < in.left.size(); start += (size_t)block)
    {
        for (; next < changes.size() && changes[next].at <= start; ++next)
            fx.setSettings(changes[next].settings);
        append(out, run(fx, part(in, start, std::min(in.left.size(), start + (size_t)block)), block));
        if (phases != nullptr)
            phases->push_back(fx.lfoPhase());
    }
    return out;
}

FxSettings with(FxSettings s, std::initializer_list<std::pair<const char*, float>> values)
{
    for (const auto& [id, value] : values)
        set(s, id, value);
    return s;
}
} // namespace

// Where the drive's and the modulation's amounts are 0 (the mix at 0, the page off, or both; from
// the start, or after fading out) the resting chain's output is that of a chain whose stages ran.
// Afterwards both stages are brought in: the outputs then differ, because the resting chain's
// stages come back cleared. That proves they had rested.
TEST(GuitarEffectsRest, RestingStagesLeaveTheOutputUnchanged)
{
    FxSettings pagesOff = with(FxSettings(), {{"driveMix", 100.0f}, {"driveGain", 30.0f}, {"chorus", 70.0f}});
    pagesOff.enabled[(size_t)FxPage::Drive] = false;
    pagesOff.enabled[(size_t)FxPage::Mod] = false;
    pagesOff.modType = 2;
    FxSettings bothAtZero = FxSettings();
    bothAtZero.enabled[(size_t)FxPage::Drive] = false;
    bothAtZero.modType = 1;
    FxSettings heard = with(FxSettings(), {{"driveMix", 60.0f}, {"chorus", 60.0f}, {"delay", 30.0f}});
    heard.modType = 1;
    FxSettings mixesDown = with(heard, {{"driveMix", 0.0f}, {"chorus", 0.0f}});
    FxSettings switchedOff = heard;
    switchedOff.enabled[(size_t)FxPage::Drive] = false;
    switchedOff.enabled[(size_t)FxPage::Mod] = false;
    // A style change while resting: the curves and the crossfade move on unheard.
    FxSettings restyled = FxSettings();
    restyled.driveType = 2;
    restyled.modType = 2;

    struct Case
    {
        const char* name;
        FxSettings first;
        std::vector<Change> changes;
        int block;
    };
    const Case cases[] = {
        {"defaults", FxSettings(), {}, 256},
        {"pages off, mixes up", pagesOff, {}, 256},
        {"mix 0 and page off", bothAtZero, {}, 173},
        {"mixes faded to 0", heard, {{9000, mixesDown}}, 173},
        {"pages switched off", heard, {{9000, switchedOff}}, 500},
        {"styles change at rest", FxSettings(), {{9000, restyled}}, 256},
    };
    const int length = 36000;
    const auto in = note(length, 0.5f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto resting = render(c.first, c.changes, in, c.block, true);
        const auto running = render(c.first, c.changes, in, c.block, false);
        EXPECT_EQ(samplesDiffering(resting, running), 0u);

        // Then both stages brought in, mid-note.
        auto last = c.changes.empty() ? c.first : c.changes.back().settings;
        auto changes = c.changes;
        auto in2 = in;
        append(in2, part(note(length + 4800, 0.5f), (size_t)length, (size_t)length + 4800));
        last = with(last, {{"driveMix", 100.0f}, {"chorus", 100.0f}});
        last.enabled[(size_t)FxPage::Drive] = last.enabled[(size_t)FxPage::Mod] = true;
        changes.push_back({(size_t)length, last});
        const auto broughtIn = render(c.first, changes, in2, c.block, true);
        const auto keptRunning = render(c.first, changes, in2, c.block, false);
        EXPECT_GT(largestDifference(broughtIn, keptRunning, (size_t)length), 1.0e-4);
    }
}

// A stage brought back after a rest starts from silence, never from what it held when it went to
// rest. A loud burst fills the modulation line (high feedback) and the drive's filters; both go
// to rest over seconds of a quiet, different note; then both are raised again. The output then
// matches a chain that never heard the burst: nothing of it comes back. Styles changed during the
// rest have glided to their new values meanwhile, as if the stages had run.
TEST(GuitarEffectsRest, NothingOfTheAudioBeforeARestComesBack)
{
    struct Case
    {
        const char* name;
        int style;         // the drive's and the modulation's
        bool byPageSwitch; // rested by the page switches rather than the mixes
        int styleAtRest;
    };
    const Case cases[] = {{"chorus", 0, false, 0},
                          {"flanger", 1, true, 1},
                          {"phaser", 2, false, 2},
                          {"to phaser and fuzz at rest", 0, false, 2},
                          {"to chorus and warm at rest", 2, true, 0}};
    const int block = 256;
    const size_t burst = 9600, quiet = 96000, after = 9600;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto loud = allPagesOff();
        enable(loud, FxPage::Drive);
        enable(loud, FxPage::Mod);
        loud = with(loud,
                    {{"driveMix", 100.0f}, {"driveGain", 30.0f}, {"chorus", 100.0f}, {"modFeedback", 90.0f}});
        loud.modType = loud.driveType = c.style;
        auto atRest = c.byPageSwitch ? loud : with(loud, {{"driveMix", 0.0f}, {"chorus", 0.0f}});
        if (c.byPageSwitch)
        {
            enable(atRest, FxPage::Drive, false);
            enable(atRest, FxPage::Mod, false);
        }
        atRest.modType = atRest.driveType = c.styleAtRest;
        auto loudAgain = loud;
        loudAgain.modType = loudAgain.driveType = c.styleAtRest;

        auto withBurst = noise((int)burst, 0.9f, 3);
        auto withoutBurst = part(note((int)burst, 0.02f), 0, burst);
        const auto rest = note((int)(quiet + after), 0.02f);
        append(withBurst, rest);
        append(withoutBurst, rest);
        // At rest from the start for the chain without the burst, so both start from cleared stages.
        const std::vector<Change> burstThenRest = {{burst, atRest}, {burst + quiet, loudAgain}};
        const std::vector<Change> restOnly = {{0, atRest}, {burst + quiet, loudAgain}};
        const auto afterBurst = render(loud, burstThenRest, withBurst, block, true);
        const auto fresh = render(atRest, restOnly, withoutBurst, block, true);

        const size_t back = burst + quiet;
        ASSERT_GT(peak(afterBurst.left, 0, (int)burst), 0.3) << "the burst was heard";
        ASSERT_GT(peak(afterBurst.left, (int)back, (int)(back + after)), 0.005)
            << "the stages are heard again";
        EXPECT_LT(largestDifference(afterBurst, fresh, back), 1.0e-6);
    }
}

// The LFO's phase moves on through a rest exactly as in a chain whose modulation ran: the rest
// takes the same per-sample steps at the same smoothed rates, so the phase is equal to the bit,
// block by block, also while "modRate" glides.
TEST(GuitarEffectsRest, LfoPhaseMovesOnAsIfTheStageHadRun)
{
    FxSettings fast = with(FxSettings(), {{"modRate", 7.5f}});
    FxSettings offPage = with(FxSettings(), {{"chorus", 80.0f}, {"modRate", 2.0f}});
    offPage.enabled[(size_t)FxPage::Mod] = false;
    const FxSettings slower = with(offPage, {{"modRate", 0.05f}});
    struct Case
    {
        const char* name;
        FxSettings first;
        std::vector<Change> changes;
    };
    const Case cases[] = {
        {"defaults", FxSettings(), {}},
        {"fast, then gliding down", fast, {{12000, with(fast, {{"modRate", 0.3f}})}}},
        {"page off, gliding", offPage, {{5000, slower}, {20000, offPage}}},
    };
    const auto in = note(48000, 0.3f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<double> resting, running;
        render(c.first, c.changes, in, 240, true, &resting);
        render(c.first, c.changes, in, 240, false, &running);
        ASSERT_EQ(resting.size(), running.size());
        for (size_t b = 0; b < resting.size(); ++b)
            ASSERT_EQ(resting[b], running[b]) << "after block " << b;
        EXPECT_GT(running.back(), 0.0);
    }
}

// Bringing a rested stage in is where its output may differ from that of a stage that kept
// running: the drive restarts from silence while the amount glides up from 0, and the chorus
// line, which recorded the input while resting, lacks only its feedback (8 % at the defaults;
// an empty line would dip the level for 12 ms, about −20 dBFS here). The drive and then the
// chorus are raised under a held note. The difference is small and brief: without the reverb
// it is gone within a third of a second; with it the reverb carries it and lets it die away like
// any other sound.
TEST(GuitarEffectsRest, BringingAStageInDiffersOnlyBrieflyAndSlightly)
{
    // The drive's memory is longest: its 5 Hz blocker needs a third of a second to fall by 120 dB.
    const size_t driveIn = 24000, chorusIn = 48000, length = 96000, driveSettled = 18000,
                 chorusSettled = 12000;
    const auto in = note((int)length, 0.5f);
    for (const bool reverbOn : {true, false})
    {
        SCOPED_TRACE(reverbOn ? "reverb on" : "reverb off");
        FxSettings base;
        base.enabled[(size_t)FxPage::Reverb] = reverbOn;
        const auto driveUp = with(base, {{"driveMix", 50.0f}});
        const auto chorusUp = with(driveUp, {{"chorus", 50.0f}});
        const std::vector<Change> changes = {{driveIn, driveUp}, {chorusIn, chorusUp}};
        const auto resting = render(base, changes, in, 256, true);
        const auto running = render(base, changes, in, 256, false);

        EXPECT_EQ(largestDifference(resting, running, 0, driveIn), 0.0);
        const double atDrive = largestDifference(resting, running, driveIn, chorusIn);
        const double atChorus = largestDifference(resting, running, chorusIn, length);
        const std::string suffix = reverbOn ? "_reverb_on" : "_reverb_off";
        RecordProperty("drive_in_dbfs" + suffix, juce::String(decibels(atDrive), 1).toStdString());
        RecordProperty("chorus_in_dbfs" + suffix, juce::String(decibels(atChorus), 1).toStdString());
        EXPECT_GT(atDrive, 0.0);
        EXPECT_GT(atChorus, 0.0);
        EXPECT_LT(atDrive, 0.01);  // −40 dBFS
        EXPECT_LT(atChorus, 0.02); // −34 dBFS
        const double laterDrive = largestDifference(resting, running, driveIn + driveSettled, chorusIn);
        const double laterChorus = largestDifference(resting, running, chorusIn + chorusSettled, length);
        if (reverbOn)
        {
            EXPECT_LT(laterDrive, atDrive * 0.01);
            EXPECT_LT(laterChorus, atChorus * 0.01);
        }
        else
        {
            EXPECT_LT(laterDrive, 1.0e-6);
            EXPECT_LT(laterChorus, 1.0e-6);
        }
    }
}

// A resting delay records what is played, but not the repeats of echoes that came out while it
// rested (they need the taps and filters that do not run). A short pluck, then the delay's mix
// raised: before the pluck's first echo is due, the chain plays exactly what a running delay
// plays, every repeat included; after it, the repeats from the second on are missing, which the
// test measures (the 28 % feedback of the defaults: one repeat is about 11 dB below the last).
TEST(GuitarEffectsRest, ARestingDelayKeepsWhatWasPlayedButNotTheRepeatsItDidNotMake)
{
    const size_t length = 96000, echo = 16800; // the default 350 ms
    auto in = silence((int)length);
    const auto pluck = note(2400, 0.5f);
    std::copy(pluck.left.begin(), pluck.left.end(), in.left.begin());
    std::copy(pluck.right.begin(), pluck.right.end(), in.right.begin());
    FxSettings base;
    base.enabled[(size_t)FxPage::Reverb] = false;
    const auto raised = with(base, {{"delay", 100.0f}});

    const auto before = render(base, {{9600, raised}}, in, 240, true);
    EXPECT_EQ(samplesDiffering(before, render(base, {{9600, raised}}, in, 240, false)), 0u);

    const size_t raisedAt = echo + 4800; // the first echo has come and gone
    const auto resting = render(base, {{raisedAt, raised}}, in, 240, true);
    const auto running = render(base, {{raisedAt, raised}}, in, 240, false);
    const double missing = largestDifference(resting, running, raisedAt, length);
    const double secondRepeat = largestDifference(running, silence((int)length), 2 * echo, 3 * echo);
    RecordProperty("missing_repeats_dbfs", juce::String(20.0 * std::log10(missing), 1).toStdString());
    EXPECT_GT(secondRepeat, 0.001);
    // What differs is those repeats, nothing more: at most the running chain's second repeat.
    EXPECT_LT(missing, secondRepeat * 1.01);
}
