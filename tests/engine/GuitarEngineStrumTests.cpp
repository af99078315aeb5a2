// Strums, picked chords, auto-pick and smooth chord changes.
#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace engine_test;
using acoustic::GuitarEngine;

namespace
{
constexpr int rootE = 4;
constexpr int rootD = 2;

struct StrumCase
{
    const char* name;
    int direction;
    std::vector<int> strings;
    std::vector<float> factors; // velocity factor per position
    float brightness;
};

class StrumTest : public EngineFixture, public testing::WithParamInterface<StrumCase>
{
};

TEST_P(StrumTest, SixStringsFallOnTheAcceleratingCurveWithTheirVelocityTilt)
{
    const auto& c = GetParam();
    auto s = plainSettings();
    s.root = rootE; // E major 022100: all six strings
    s.velocity = 0.5f;
    apply(s);
    run(engine, 100);

    const auto start = engine.now();
    engine.playChord(c.direction, false, -1, 1, 0);

    // 70 ms at 48 kHz: (k / 5)^0.86 of 3360 samples.
    const std::int64_t offsets[] = {0, 841, 1527, 2165, 2773, 3360};
    const int openPitches[] = {40, 47, 52, 56, 59, 64};
    ASSERT_EQ(engine.queuedEvents(), 6);
    for (int k = 0; k < 6; ++k)
    {
        const auto& e = engine.queuedEvent(k);
        SCOPED_TRACE(k);
        EXPECT_EQ(e.time - start, offsets[k]);
        EXPECT_EQ(e.string, c.strings[(size_t)k]);
        EXPECT_EQ(e.pitch, openPitches[e.string]);
        EXPECT_NEAR(e.velocity, c.factors[(size_t)k] * 0.5f, 1e-6f);
        EXPECT_FLOAT_EQ(e.brightness, c.brightness);
        EXPECT_TRUE(e.chordEvent);
        EXPECT_EQ(e.midiNote, -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, StrumTest,
    testing::Values(
        StrumCase{"Down", 1, {0, 1, 2, 3, 4, 5}, {1.0f, 0.977f, 0.954f, 0.931f, 0.908f, 0.885f}, -0.035f},
        StrumCase{"Up", -1, {5, 4, 3, 2, 1, 0}, {1.01f, 0.964f, 0.918f, 0.872f, 0.826f, 0.78f}, 0.08f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(StrumTest, UpStrumVelocityIsClampedToFullScale)
{
    auto s = plainSettings();
    s.root = rootE;
    apply(s);
    engine.playChord(-1, false, -1, 1, 0);
    ASSERT_EQ(engine.queuedEvents(), 6);
    EXPECT_FLOAT_EQ(engine.queuedEvent(0).velocity, 1.0f); // 1.01 on the high E string
}

TEST_F(StrumTest, ASingleStringChordPlaysAtOnce)
{
    auto s = plainSettings();
    s.root = rootE;
    s.strings = 0b001000; // only the G string
    apply(s);
    engine.playChord(1, false, -1, 1, 0);
    ASSERT_EQ(engine.queuedEvents(), 1);
    EXPECT_EQ(engine.queuedEvent(0).time, engine.now());
    EXPECT_EQ(engine.queuedEvent(0).string, 3);
}

TEST_F(StrumTest, HumanizedStrumsStayInOrderAndWithinTheirSpread)
{
    auto s = plainSettings();
    s.root = rootE;
    s.human = 1.0f;
    s.velocity = 0.5f;
    apply(s);
    const double nominal[] = {0, 841.6, 1527.9, 2165.3, 2773.4, 3360};
    for (int round = 0; round < 200; ++round)
    {
        const auto start = engine.now();
        engine.playChord(1, false, -1, 1, 0);
        ASSERT_EQ(engine.queuedEvents(), 6);
        std::int64_t previous = start;
        for (int k = 0; k < 6; ++k)
        {
            const auto& e = engine.queuedEvent(k);
            EXPECT_GE(e.time, previous);
            previous = e.time;
            // Overall speed +-4 %, plus +-2 ms jitter on all but the first string; out-of-order
            // notes are pushed to the previous time, which is never later than the bound either.
            const double t = (double)(e.time - start);
            EXPECT_LE(t, nominal[k] * 1.04 + 96.0 + 1.0);
            if (k == 0)
            {
                EXPECT_EQ(t, 0.0);
            }
            const float factor = 1.0f - 0.023f * (float)e.string;
            EXPECT_NEAR(e.velocity / (factor * 0.5f), 1.0f, 0.06f + 1e-5f);
        }
        run(engine, 4000);
    }
}

struct OrderCase
{
    const char* name;
    int root;
    std::uint32_t strings;
    int pattern;
    std::vector<int> order;
};

class PickingOrderTest : public EngineFixture, public testing::WithParamInterface<OrderCase>
{
};

TEST_P(PickingOrderTest, VisitsTheStringsInPatternOrder)
{
    const auto& c = GetParam();
    auto s = plainSettings();
    s.root = c.root;
    s.strings = c.strings;
    s.pattern = c.pattern;
    apply(s);
    std::array<int, GuitarEngine::maxPickingOrder> order{};
    const int n = engine.pickingOrder(engine.currentShape(), order);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + n), c.order);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PickingOrderTest,
    testing::Values(OrderCase{"AscendingFourStrings", rootD, 0x3F, 0, {2, 3, 4, 5}},
                    OrderCase{"DescendingFourStrings", rootD, 0x3F, 1, {5, 4, 3, 2}},
                    OrderCase{"UpAndDownFourStrings", rootD, 0x3F, 2, {2, 3, 4, 5, 4, 3}},
                    OrderCase{"UpAndDownSixStrings", rootE, 0x3F, 2, {0, 1, 2, 3, 4, 5, 4, 3, 2, 1}},
                    OrderCase{"UpAndDownTwoStrings", rootE, 0b110000, 2, {4, 5}},
                    OrderCase{"DescendingOneString", rootE, 0b000001, 1, {0}},
                    OrderCase{"NoPlayableString", 1, 0x3F, 2, {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The generator as described: xorshift32 from 0x6C616365, low 16 bits scaled to 0..1.
struct ReferenceRandom
{
    std::uint32_t state = 0x6C616365u;
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float)(state & 0xFFFFu) / 65535.0f;
    }
};

TEST_F(PickingOrderTest, RandomPatternShufflesWithTheEnginesOwnStream)
{
    auto s = plainSettings();
    s.root = rootE;
    s.pattern = 3;
    apply(s);
    ReferenceRandom reference; // the fixture's engine has drawn nothing yet
    for (int round = 0; round < 20; ++round)
    {
        std::array<int, 6> expected{0, 1, 2, 3, 4, 5};
        for (int k = 6; k >= 2; --k)
        {
            const int j = std::min(k - 1, (int)std::floor((float)k * reference.next()));
            std::swap(expected[(size_t)k - 1], expected[(size_t)j]);
        }
        std::array<int, GuitarEngine::maxPickingOrder> order{};
        ASSERT_EQ(engine.pickingOrder(engine.currentShape(), order), 6);
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 6),
                  std::vector<int>(expected.begin(), expected.end()));
    }
}

TEST_F(StrumTest, PickedChordStepsOnTheGridWithTheFirstNoteAccented)
{
    auto s = plainSettings();
    s.root = rootD; // xx0232
    s.pattern = 2;  // up and down: 2 3 4 5 4 3
    s.tempo = 100.0;
    s.division = 1; // 1/8: 14400 samples at 48 kHz
    apply(s);
    const auto start = engine.now();
    engine.playChord(1, true, -1, 1, 0);
    const int strings[] = {2, 3, 4, 5, 4, 3};
    ASSERT_EQ(engine.queuedEvents(), 6);
    for (int k = 0; k < 6; ++k)
    {
        const auto& e = engine.queuedEvent(k);
        EXPECT_EQ(e.time - start, 14400 * k);
        EXPECT_EQ(e.string, strings[k]);
        EXPECT_FLOAT_EQ(e.velocity, k == 0 ? 1.0f : 0.92f);
        EXPECT_FLOAT_EQ(e.brightness, 0.0f);
    }
}

TEST_F(StrumTest, SkippedStringsGetNoEventButKeepTheirPlaceInTheCurve)
{
    auto s = plainSettings();
    s.root = rootE;
    apply(s);
    const auto start = engine.now();
    engine.playChord(1, false, 60, 3, 0b000110); // strings 1 and 2 carry over
    ASSERT_EQ(engine.queuedEvents(), 4);
    const std::int64_t expected[][2] = {{0, 0}, {3, 2165}, {4, 2773}, {5, 3360}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(engine.queuedEvent(k).string, expected[k][0]);
        EXPECT_EQ(engine.queuedEvent(k).time - start, expected[k][1]);
        EXPECT_EQ(engine.queuedEvent(k).midiNote, 60);
        EXPECT_EQ(engine.queuedEvent(k).channel, 3);
    }
}

// The per-key tables the render reads have places for notes 0..127 only: a chord that a caller
// gives to a note beyond them, or carries over to one, belongs to no key.
TEST_F(StrumTest, ANoteOutsideTheKeyRangeOwnsNothing)
{
    auto s = plainSettings();
    s.root = rootE;
    apply(s);
    for (const int note : {128, 255, 100000})
    {
        SCOPED_TRACE(note);
        engine.playChord(1, false, note, 1, 0);
        ASSERT_EQ(engine.queuedEvents(), 6);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(engine.queuedEvent(k).midiNote, -1);
        engine.stop();

        engine.playChord(1, false, 60, 1, 0);
        run(engine, 6000); // the whole strum sounds
        ASSERT_EQ(soundingVoices(engine), 6);
        EXPECT_NE(engine.connectChord(engine.currentShape(), note, 1), 0u);
        for (int i = 0; i < GuitarEngine::maxVoices; ++i)
            if (engine.voice(i).sample != nullptr)
            {
                EXPECT_EQ(engine.voice(i).midiNote, -1) << i;
            }
        engine.stop();
    }
}

TEST_F(StrumTest, PluckPlaysOneStringNowAndIgnoresFretsOutOfRange)
{
    auto s = plainSettings();
    s.setup.capo = 2;
    s.mode = 0;
    apply(s);
    struct Case
    {
        int string, fret;
        bool plays;
    } cases[] = {{6, 3, false}, {-1, 3, false}, {1, 1, false}, {1, 2, true},
                 {0, 19, true}, {0, 20, false}, {3, 19, true}, {3, 20, false}};
    for (const auto& c : cases)
    {
        const int before = engine.queuedEvents();
        engine.pluck(c.string, c.fret, 0.6f);
        EXPECT_EQ(engine.queuedEvents(), before + (c.plays ? 1 : 0)) << c.string << " " << c.fret;
        if (c.plays)
        {
            const auto& e = engine.queuedEvent(engine.queuedEvents() - 1);
            EXPECT_EQ(e.pitch, c.fret + acoustic::standardTuning[(size_t)c.string]);
            EXPECT_EQ(e.time, engine.now());
            EXPECT_FALSE(e.chordEvent);
            EXPECT_FLOAT_EQ(e.velocity, 0.6f);
        }
    }
    s.mode = 1; // the steel guitar's recordings reach fret 20 on every string
    apply(s);
    engine.pluck(2, 20, 0.6f);
    EXPECT_EQ(engine.queuedEvent(engine.queuedEvents() - 1).pitch, 70);
}

// ---- Auto-pick ------------------------------------------------------------------------------

class AutoPickTest : public EngineFixture
{
protected:
    EngineSettings arpSettings()
    {
        auto s = plainSettings();
        s.root = rootD;
        s.arp = true;
        s.tempo = 100.0;
        s.division = 1; // 14400 samples
        return s;
    }
};

TEST_F(AutoPickTest, PlaysOneStringPerStepCyclingThroughThePattern)
{
    apply(arpSettings());
    const auto notes = runAndCollect(engine, 14400 * 5 + 1);
    ASSERT_EQ(notes.size(), 6u);
    const int strings[] = {2, 3, 4, 5, 2, 3};
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_EQ(notes[i].time, (std::int64_t)(14400 * i));
        EXPECT_EQ(notes[i].string, strings[i]);
    }
}

TEST_F(AutoPickTest, StopsAndRestartsWithTheSwitch)
{
    apply(arpSettings());
    run(engine, 20000); // two notes
    auto off = arpSettings();
    off.arp = false;
    apply(off);
    EXPECT_TRUE(runAndCollect(engine, 30000).empty());
    const auto restart = engine.now();
    apply(arpSettings());
    const auto notes = runAndCollect(engine, 100);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].time, restart); // the first step plays at once
    EXPECT_EQ(notes[0].string, 2);     // from the start of the pattern
}

TEST_F(AutoPickTest, StopMovesTheNextStepOneStepAway)
{
    apply(arpSettings());
    run(engine, 5000);
    engine.stop();
    EXPECT_DOUBLE_EQ(engine.nextAutoPickTime(), (double)engine.now() + 14400.0);
    EXPECT_TRUE(engine.autoPickStopped());
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(engine.frets[(size_t)s].load(), -1);
}

struct BeatCase
{
    const char* name;
    bool legato;
    int gap;              // samples from letting the old key go (at 14000) to the new key
    std::int64_t first;   // when the new chord's first note sounds
    int firstString;      // and on which string
    std::int64_t second;  // when its next note sounds
    int stepsAfterSecond; // auto-pick steps counted by then
};

class AutoPickBeatTest : public AutoPickTest, public testing::WithParamInterface<BeatCase>
{
};

TEST_P(AutoPickBeatTest, AChordKeyChangeKeepsTheGridOnlyForALegatoMove)
{
    const auto& c = GetParam();
    auto s = arpSettings();
    s.midiMode = 1;
    s.legato = c.legato;
    apply(s);
    engine.handle(noteOn(48)); // C x32010 at stored height
    const auto first = runAndCollect(engine, 14000);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].string, 1);
    engine.handle(noteOff(48)); // at 14000, before the second step
    EXPECT_TRUE(engine.autoPickStopped());
    EXPECT_TRUE(runAndCollect(engine, c.gap).empty()); // halted: the step at 14400 is skipped
    engine.handle(noteOn(57));                         // A x02220, ascending 1 2 3 4 5
    const auto next = runAndCollect(engine, (int)(c.second - engine.now()) + 1);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].time, c.first);
    EXPECT_EQ(next[0].string, c.firstString);
    EXPECT_EQ(next[1].time, c.second);
    EXPECT_EQ(engine.autoPickStep(), c.stepsAfterSecond);
}

// Keeping the beat, the grid (0, 14400, 28800, ...) and the step count go on as if the chord
// had never changed: missed grid points are skipped by whole steps, and a step that fell due
// just before the new key plays at once. Otherwise the new chord starts its pattern at once.
INSTANTIATE_TEST_SUITE_P(Gaps, AutoPickBeatTest,
                         testing::Values(BeatCase{"LegatoWithin40ms", true, 1440, 28800, 3, 43200, 4},
                                         BeatCase{"LegatoStepJustMissed", true, 401, 14401, 2, 28800, 3},
                                         BeatCase{"LegatoAfter50ms", true, 2400, 16400, 1, 30800, 2},
                                         BeatCase{"NotLegato", false, 1440, 15440, 1, 29840, 2}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(AutoPickTest, ChordKeyVelocityScalesTheAutoPickNotes)
{
    auto s = arpSettings();
    s.midiMode = 1;
    s.velocity = 100.0f / 127.0f;
    apply(s);
    engine.handle(noteOn(50, 64)); // D at stored height, MIDI velocity 64
    const auto notes = runAndCollect(engine, 10);
    ASSERT_EQ(notes.size(), 1u);
    const auto& rec = *engine.voice(notes[0].voice).sample;
    const float v = 64.0f / 127.0f;
    EXPECT_NEAR(notes[0].gain, 0.7f * rec.gain * std::pow(v, 0.9f), 1e-4f);
}

// ---- Smooth chord changes -------------------------------------------------------------------

struct ChangeCase
{
    const char* name;
    bool legato;
    bool releaseFirst;     // let the C key go before pressing A
    double gapMs;          // how long before
    std::uint32_t carried; // strings that keep their voice
};

class ChordChangeTest : public EngineFixture, public testing::WithParamInterface<ChangeCase>
{
};

TEST_P(ChordChangeTest, StringsThatKeepTheirNoteRingOnOnlyForALegatoMove)
{
    const auto& c = GetParam();
    auto s = plainSettings();
    s.midiMode = 1;
    s.legato = c.legato;
    apply(s);

    // C x32010 then A x02220: the D string (E3) and the high E string (E4) keep their note.
    engine.handle(noteOn(48));
    run(engine, 4000);
    std::array<std::uint64_t, 6> serials{};
    for (int string = 1; string < 6; ++string)
    {
        ASSERT_GE(engine.stringVoiceIndex(string), 0);
        serials[(size_t)string] = engine.voice(engine.stringVoiceIndex(string)).serial;
    }
    if (c.releaseFirst)
    {
        engine.handle(noteOff(48));
        run(engine, (int)(c.gapMs * 48.0));
    }
    engine.handle(noteOn(57));
    run(engine, 4000);

    for (int string = 1; string < 6; ++string)
    {
        SCOPED_TRACE(string);
        const int index = engine.stringVoiceIndex(string);
        ASSERT_GE(index, 0);
        const auto& v = engine.voice(index);
        const bool keeps = ((c.carried >> string) & 1u) != 0;
        EXPECT_EQ(v.serial == serials[(size_t)string], keeps);
        EXPECT_FALSE(v.releasing);
        EXPECT_EQ(v.midiNote, 57);
        EXPECT_NEAR(v.gate, 1.0f, 1e-6f); // a carried voice that had begun to fade is back at full level
        const int aMajor[] = {-1, 0, 2, 2, 2, 0};
        EXPECT_EQ(engine.frets[(size_t)string].load(), aMajor[string]);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChordChangeTest,
                         testing::Values(ChangeCase{"LegatoOverlapping", true, false, 0.0, 0b100100},
                                         ChangeCase{"LegatoKeyUp30msBefore", true, true, 30.0, 0b100100},
                                         ChangeCase{"LegatoKeyUp50msBefore", true, true, 50.0, 0},
                                         ChangeCase{"NotLegato", false, false, 0.0, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ChordChangeTest, StringsMovingToANewNoteFadeQuicklyOnALegatoChange)
{
    auto s = plainSettings();
    s.midiMode = 1;
    s.release = 180.0f; // a change fades over 180 * 0.18 = 32.4 ms
    apply(s);
    engine.handle(noteOn(48));
    run(engine, 4000);
    const int aString = engine.stringVoiceIndex(1); // C3 on the A string; A takes it open
    engine.handle(noteOn(57));
    const auto& v = engine.voice(aString);
    EXPECT_TRUE(v.releasing);
    EXPECT_NEAR(v.gateStep, 1.0f / (0.0324f * 48000.0f), 1e-7f);

    run(engine, 4000);
    s.release = 20.0f; // clamped to 12 ms
    apply(s);
    const int gString = engine.stringVoiceIndex(3); // A3 of the A chord; C takes G3
    engine.handle(noteOn(48));
    EXPECT_TRUE(engine.voice(gString).releasing);
    EXPECT_NEAR(engine.voice(gString).gateStep, 1.0f / (0.012f * 48000.0f), 1e-7f);
}
} // namespace
