// MIDI input: key switches, "Notes" mode string assignment, chord keys, pedal, ring and controllers.
#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine_test;
using acoustic::GuitarEngine;

namespace
{
class MidiTest : public EngineFixture
{
protected:
    void mode(int midiMode, int root = 4)
    {
        auto s = plainSettings();
        s.midiMode = midiMode;
        s.root = root;
        apply(s);
    }
};

struct SwitchCase
{
    const char* name;
    int midiMode;
    int key;
    std::vector<int> strings; // strings of the queued events, in order
    int spacing;              // samples between the first two events, -1 for a strum
};

class KeySwitchTest : public MidiTest, public testing::WithParamInterface<SwitchCase>
{
};

TEST_P(KeySwitchTest, LowKeysStrumPickOrStopTheCurrentChordInBothModes)
{
    const auto& c = GetParam();
    mode(c.midiMode); // E major 022100 is the editor's chord
    engine.handle(noteOn(c.key, 127));
    ASSERT_EQ(engine.queuedEvents(), (int)c.strings.size());
    for (int k = 0; k < engine.queuedEvents(); ++k)
    {
        const auto& e = engine.queuedEvent(k);
        EXPECT_EQ(e.string, c.strings[(size_t)k]);
        EXPECT_EQ(e.midiNote, -1); // not tied to the key
        EXPECT_TRUE(e.chordEvent);
    }
    EXPECT_EQ(engine.queuedEvent(1).time - engine.queuedEvent(0).time, c.spacing > 0 ? c.spacing : 841);
    // MIDI velocity 127 at full pick strength: the first string of every gesture is at full level.
    EXPECT_FLOAT_EQ(engine.queuedEvent(0).velocity, 1.0f);

    // Letting the key go does not end the gesture; no note of that pitch sounds either.
    engine.handle(noteOff(c.key));
    EXPECT_EQ(engine.queuedEvents(), (int)c.strings.size());
    EXPECT_EQ(engine.liveNote.load(), -1);
    const auto started = runAndCollect(engine, 100000);
    EXPECT_EQ(started.size(), c.strings.size());
    for (const auto& note : started)
        EXPECT_NE(note.pitch, c.key);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeySwitchTest,
                         testing::Values(SwitchCase{"NotesStrumDown", 0, 24, {0, 1, 2, 3, 4, 5}, -1},
                                         SwitchCase{"NotesStrumUp", 0, 26, {5, 4, 3, 2, 1, 0}, -1},
                                         SwitchCase{"NotesPick", 0, 28, {0, 1, 2, 3, 4, 5}, 14400},
                                         SwitchCase{"ChordKeysStrumDown", 1, 24, {0, 1, 2, 3, 4, 5}, -1},
                                         SwitchCase{"ChordKeysStrumUp", 1, 26, {5, 4, 3, 2, 1, 0}, -1},
                                         SwitchCase{"ChordKeysPick", 1, 28, {0, 1, 2, 3, 4, 5}, 14400}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MidiTest, KeyTwentyNineStopsEverythingInBothModes)
{
    for (int midiMode : {0, 1})
    {
        mode(midiMode);
        engine.playChord(1, false, -1, 1, 0);
        run(engine, 2000);
        ASSERT_GT(soundingVoices(engine), 0);
        engine.handle(noteOn(29));
        EXPECT_EQ(soundingVoices(engine), 0);
        EXPECT_EQ(engine.queuedEvents(), 0);
        EXPECT_TRUE(runAndCollect(engine, 5000).empty());
    }
}

TEST_F(MidiTest, KeysTwentyFiveAndTwentySevenAreOrdinaryKeys)
{
    mode(0);
    engine.handle(noteOn(25));
    ASSERT_EQ(engine.queuedEvents(), 1);
    EXPECT_EQ(engine.queuedEvent(0).string, -1); // a note waiting for a string
    EXPECT_EQ(engine.queuedEvent(0).pitch, 25);
    run(engine, 1); // below every string: left out
    mode(1);
    engine.handle(noteOn(27));
    EXPECT_EQ(engine.liveNote.load(), 27);
    EXPECT_EQ(engine.liveRoot.load(), 3);
}

struct BatchCase
{
    const char* name;
    int editorRoot; // sets the hand position through the editor's chord
    std::vector<int> notes;
    std::vector<int> frets; // published frets afterwards, low E first
};

class BatchTest : public MidiTest, public testing::WithParamInterface<BatchCase>
{
};

TEST_P(BatchTest, NotesArrivingTogetherAreFingeredAsOneChord)
{
    const auto& c = GetParam();
    mode(0, c.editorRoot);
    for (int note : c.notes)
        engine.handle(noteOn(note));
    run(engine, 1);
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(engine.frets[(size_t)s].load(), c.frets[(size_t)s]) << "string " << s;
}

// Root 1 (C#) has no fingering in the small document: hand position 0. C x32010 and
// E 022100 have their lowest pressed fret at 1.
INSTANTIATE_TEST_SUITE_P(
    Batches, BatchTest,
    testing::Values(BatchCase{"E2B2E3HandAt0", 1, {40, 47, 52}, {0, 2, 2, -1, -1, -1}},
                    BatchCase{"E2B2E3HandAt1", 0, {52, 40, 47}, {0, 2, 2, -1, -1, -1}},
                    BatchCase{"E2F2HandAt1KeepsF2", 0, {40, 41}, {1, -1, -1, -1, -1, -1}},
                    BatchCase{"E2F2HandAt0KeepsE2", 1, {41, 40}, {0, -1, -1, -1, -1, -1}},
                    BatchCase{"AnOpenChordStaysOpen", 1, {40, 45, 50, 55, 59, 64}, {0, 0, 0, 0, 0, 0}},
                    BatchCase{"OutOfReachIsLeftOut", 1, {30, 52}, {-1, -1, 2, -1, -1, -1}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MidiTest, AHeldStringIsAvoidedByTheNextNote)
{
    mode(0, 0);                // hand position 1
    engine.handle(noteOn(52)); // E3: D string, fret 2
    run(engine, 10);
    ASSERT_EQ(engine.frets[2].load(), 2);
    engine.handle(noteOn(57)); // A3 prefers the G string at fret 2; that is free
    run(engine, 10);
    EXPECT_EQ(engine.frets[3].load(), 2);
    engine.handle(noteOn(55)); // G3 would go on the G string (open) or the D string at 5: both held
    run(engine, 10);
    EXPECT_EQ(engine.frets[2].load(), 2);  // the held E3 was not taken over
    EXPECT_EQ(engine.frets[3].load(), 2);  // nor the held A3
    EXPECT_EQ(engine.frets[1].load(), 10); // G3 on the A string at 10 instead
}

TEST_F(MidiTest, NoteOffInTheSameSampleCancelsTheQueuedNote)
{
    mode(0);
    engine.handle(noteOn(52));
    engine.handle(noteOff(52));
    EXPECT_EQ(engine.queuedEvents(), 0);
    EXPECT_TRUE(runAndCollect(engine, 10).empty());
}

struct HoldCase
{
    const char* name;
    bool ring;
    bool pedal;
};

class HoldTest : public MidiTest, public testing::WithParamInterface<HoldCase>
{
};

TEST_P(HoldTest, APedalOrLetRingKeepsNotesUntilItIsLetGo)
{
    const auto& c = GetParam();
    auto s = plainSettings();
    s.ring = c.ring;
    s.release = 500.0f;
    apply(s);
    if (c.pedal)
        engine.handle(juce::MidiMessage::controllerEvent(1, 64, 100));
    engine.handle(noteOn(59));
    run(engine, 10);
    const int index = engine.stringVoiceIndex(4); // B3: the open B string, nearest the hand
    ASSERT_GE(index, 0);
    engine.handle(noteOff(59));
    run(engine, 4800);
    const auto& v = engine.voice(index);
    ASSERT_NE(v.sample, nullptr);
    EXPECT_TRUE(v.keyReleased);
    EXPECT_FALSE(v.releasing);

    if (c.pedal)
        engine.handle(juce::MidiMessage::controllerEvent(1, 64, 63)); // pedal up
    if (c.ring)
    {
        EXPECT_FALSE(engine.voice(index).releasing); // the ring switch still holds it
        s.ring = false;
        apply(s);
    }
    EXPECT_TRUE(engine.voice(index).releasing);
    EXPECT_NEAR(engine.voice(index).gateStep, 1.0f / (0.5f * 48000.0f), 1e-9f);
}

// A note whose key goes up in the very sample it went down, while a pedal or "Let notes ring"
// holds it: it has not started yet when the note-off comes, so the release must reach it later.
class ZeroLengthHoldTest : public HoldTest
{
protected:
    void holdAndTap(int key)
    {
        const auto& c = GetParam();
        auto s = plainSettings();
        s.ring = c.ring;
        s.release = 20.0f;
        apply(s);
        if (c.pedal)
            engine.handle(juce::MidiMessage::controllerEvent(1, 64, 100));
        engine.handle(noteOn(key));
        engine.handle(noteOff(key));
    }

    void letGo()
    {
        const auto& c = GetParam();
        if (c.pedal)
            engine.handle(juce::MidiMessage::controllerEvent(1, 64, 0));
        if (c.ring)
        {
            auto s = settings;
            s.ring = false;
            apply(s);
        }
    }
};

TEST_P(ZeroLengthHoldTest, RingsUnderTheHoldAndIsReleasedWhenItIsLetGo)
{
    holdAndTap(59);
    run(engine, 10);
    const int index = engine.stringVoiceIndex(4);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(engine.voice(index).keyReleased);
    EXPECT_FALSE(engine.voice(index).releasing);
    const auto held = run(engine, 2000);
    EXPECT_GT(std::abs(held.back()), 0.1f); // still sounding under the hold

    letGo();
    EXPECT_TRUE(engine.voice(index).releasing);
    // The 20 ms release (960 samples) has ended well before the 12000-frame recording would.
    const auto after = run(engine, 2000);
    EXPECT_GT(std::abs(after.front()), 0.1f);
    for (size_t i = 1000; i < after.size(); ++i)
        ASSERT_EQ(after[i], 0.0f) << "sample " << i;
    EXPECT_EQ(engine.stringVoiceIndex(4), -1);
}

TEST_P(ZeroLengthHoldTest, LetGoBeforeItStartsItNeverSounds)
{
    holdAndTap(59);
    letGo(); // same sample, before the note has started
    EXPECT_TRUE(runAndCollect(engine, 100).empty());
    EXPECT_EQ(engine.queuedEvents(), 0);
}

INSTANTIATE_TEST_SUITE_P(Holds, ZeroLengthHoldTest,
                         testing::Values(HoldCase{"Pedal", false, true}, HoldCase{"LetRing", true, false},
                                         HoldCase{"Both", true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(Holds, HoldTest,
                         testing::Values(HoldCase{"Pedal", false, true}, HoldCase{"LetRing", true, false},
                                         HoldCase{"Both", true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MidiTest, WithoutPedalOrRingANoteOffReleasesOverTheReleaseTime)
{
    auto s = plainSettings();
    s.release = 20.0f;
    apply(s);
    engine.handle(noteOn(59));
    run(engine, 10);
    const int index = engine.stringVoiceIndex(4);
    engine.handle(noteOff(59));
    EXPECT_TRUE(engine.voice(index).releasing);
    EXPECT_NEAR(engine.voice(index).gateStep, 1.0f / 960.0f, 1e-9f);
}

TEST_F(MidiTest, AChordKeyPressedTwiceNeedsTwoReleases)
{
    auto s = plainSettings();
    s.midiMode = 1;
    s.arp = true;
    apply(s);
    engine.handle(noteOn(50));
    engine.handle(noteOn(50));
    run(engine, 100);
    engine.handle(noteOff(50));
    EXPECT_EQ(engine.liveNote.load(), 50);
    EXPECT_FALSE(engine.autoPickStopped());
    EXPECT_EQ(engine.keysHeld(1, 50), 1);
    engine.handle(noteOff(50));
    EXPECT_TRUE(engine.autoPickStopped());
    EXPECT_EQ(engine.keysHeld(1, 50), 0);
}

TEST_F(MidiTest, LettingAChordKeyGoDropsItsUnplayedStrumNotes)
{
    auto s = plainSettings();
    s.midiMode = 1;
    s.strum = 500.0f;
    apply(s);
    engine.handle(noteOn(52)); // E major, six strings over 500 ms
    run(engine, 2000);
    engine.handle(noteOff(52));
    EXPECT_EQ(engine.queuedEvents(), 0);
    EXPECT_TRUE(runAndCollect(engine, 48000).empty());
}

TEST_F(MidiTest, StrumNotesOfAReleasedKeyUnderThePedalRingAsKeyReleased)
{
    auto s = plainSettings();
    s.midiMode = 1;
    s.strum = 200.0f;
    apply(s);
    engine.handle(juce::MidiMessage::controllerEvent(1, 64, 127));
    engine.handle(noteOn(52));
    run(engine, 1000);
    engine.handle(noteOff(52)); // pedal down: the rest of the strum still plays
    const auto late = runAndCollect(engine, 9700);
    ASSERT_EQ(late.size(), 5u);
    ASSERT_FALSE(late.empty());
    for (const auto& note : late)
        EXPECT_TRUE(engine.voice(note.voice).keyReleased);
    engine.handle(juce::MidiMessage::controllerEvent(1, 64, 0));
    for (const auto& note : late)
        EXPECT_TRUE(engine.voice(note.voice).releasing);
}

TEST_F(MidiTest, ResetAllControllersRestoresTheChannelAndEndsPedalledNotes)
{
    engine.handle(juce::MidiMessage::pitchWheel(1, 12000));
    engine.handle(juce::MidiMessage::controllerEvent(1, 1, 100));
    engine.handle(juce::MidiMessage::controllerEvent(1, 7, 20));
    engine.handle(juce::MidiMessage::channelPressureChange(1, 90));
    engine.handle(juce::MidiMessage::aftertouchChange(1, 59, 80));
    engine.handle(juce::MidiMessage::controllerEvent(1, 64, 127));
    engine.handle(juce::MidiMessage::pitchWheel(2, 0));
    engine.handle(noteOn(59));
    run(engine, 10);
    const int index = engine.stringVoiceIndex(4);
    engine.handle(noteOff(59));
    ASSERT_FALSE(engine.voice(index).releasing);

    engine.handle(juce::MidiMessage::controllerEvent(1, 121, 0));
    EXPECT_FLOAT_EQ(engine.channelPitchBend(1), 1.0f);
    EXPECT_FLOAT_EQ(engine.channelModulation(1), 0.0f);
    EXPECT_FLOAT_EQ(engine.channelVolume(1), 1.0f);
    EXPECT_FLOAT_EQ(engine.channelPressureOf(1), 0.0f);
    EXPECT_FLOAT_EQ(engine.keyPressure(1, 59), 0.0f);
    EXPECT_FALSE(engine.sustainHeld(1));
    EXPECT_TRUE(engine.voice(index).releasing);
    EXPECT_NEAR(engine.channelPitchBend(2), std::pow(2.0f, -2.0f / 12.0f),
                1e-6f); // other channels keep theirs
}

struct WheelCase
{
    int value;
    double semitones;
};

class PitchWheelTest : public MidiTest, public testing::WithParamInterface<WheelCase>
{
};

TEST_P(PitchWheelTest, TheWheelBendsItsOwnChannelByUpToTwoSemitones)
{
    const auto& c = GetParam();
    engine.handle(juce::MidiMessage::pitchWheel(1, c.value));
    EXPECT_NEAR(engine.channelPitchBend(1), std::pow(2.0, c.semitones / 12.0), 1e-6);
    EXPECT_FLOAT_EQ(engine.channelPitchBend(2), 1.0f);

    // Two notes, one per channel: the bent channel's voice advances faster by that factor.
    engine.handle(noteOn(52, 100, 1));
    engine.handle(noteOn(64, 100, 2));
    run(engine, 1);
    const int bent = engine.stringVoiceIndex(2), straight = engine.stringVoiceIndex(5);
    ASSERT_GE(bent, 0);
    ASSERT_GE(straight, 0);
    const double bentStart = engine.voice(bent).position, straightStart = engine.voice(straight).position;
    run(engine, 1000);
    const double ratio =
        (engine.voice(bent).position - bentStart) / engine.voice(bent).increment /
        ((engine.voice(straight).position - straightStart) / engine.voice(straight).increment);
    EXPECT_NEAR(ratio, std::pow(2.0, c.semitones / 12.0), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Values, PitchWheelTest,
                         testing::Values(WheelCase{0, -2.0}, WheelCase{8192, 0.0},
                                         WheelCase{16383, 2.0 * 8191 / 8192}, WheelCase{4096, -1.0}),
                         [](const auto& p) { return "Wheel" + std::to_string(p.param.value); });

TEST_F(MidiTest, PressureAddsVibratoOnlyToItsChannel)
{
    SampleSet longer; // two seconds, so the vibrato can be watched over two cycles
    for (int layer = 0; layer < 3; ++layer)
    {
        longer.add(2, layer, 52, makeRecording(Signal::constant, 52, 96000));
        longer.add(5, layer, 64, makeRecording(Signal::constant, 64, 96000));
    }
    engine.setBank(&longer);
    engine.handle(juce::MidiMessage::channelPressureChange(1, 127));
    engine.handle(noteOn(52, 100, 1));
    engine.handle(noteOn(64, 100, 2));
    run(engine, 1);
    const int wide = engine.stringVoiceIndex(2), plain = engine.stringVoiceIndex(5);
    double lo = 1e9, hi = 0;
    double previous = engine.voice(wide).position;
    for (int i = 0; i < 24000; ++i) // over two vibrato cycles after the pressure has settled
    {
        run(engine, 1);
        const double step = engine.voice(wide).position - previous;
        previous = engine.voice(wide).position;
        if (i > 4800)
        {
            lo = std::min(lo, step);
            hi = std::max(hi, step);
        }
        EXPECT_NEAR(engine.voice(plain).pressure, 0.0f, 1e-9f);
    }
    // Full pressure: +-0.0145 of the rate, about +-25 cents.
    EXPECT_NEAR(hi / engine.voice(wide).increment, 1.0145, 2e-4);
    EXPECT_NEAR(lo / engine.voice(wide).increment, 0.9855, 2e-4);
}

TEST_F(MidiTest, PickStrengthScalesMidiVelocity)
{
    struct Case
    {
        float strength; // "velocity" parameter, 1..127
        float in, out;
    } cases[] = {
        {100, 0.5f, 0.5f}, {127, 0.5f, 0.635f}, {127, 0.9f, 1.0f}, {1, 0.5f, 0.008f}, {1, 1.0f, 0.01f}};
    for (const auto& c : cases)
    {
        auto s = plainSettings();
        s.velocity = c.strength / 127.0f;
        apply(s);
        EXPECT_NEAR(engine.midiVelocity(c.in), c.out, 1e-6f) << c.strength << " " << c.in;
    }
}

TEST_F(MidiTest, AllNotesOffAndAllSoundOffStop)
{
    for (int controller : {120, 123})
    {
        engine.playChord(1, false, -1, 1, 0);
        run(engine, 1000);
        ASSERT_GT(soundingVoices(engine), 0);
        engine.handle(juce::MidiMessage::controllerEvent(4, controller, 0));
        EXPECT_EQ(soundingVoices(engine), 0);
        EXPECT_EQ(engine.queuedEvents(), 0);
    }
}

// Whoever hands the engine a message, one cut short of its value bytes, or with a value byte of
// 0x80 or more, changes nothing.
TEST_F(MidiTest, MalformedMessagesAreIgnoredInBothModes)
{
    const std::vector<std::vector<juce::uint8>> cut{
        {0x90},       {0x90, 60}, {0x80, 52}, {0xA0, 60}, {0xB0, 64}, {0xB0}, {0xD0}, {0xE0, 0x00},
        {0xF0, 0x7E}, {0xF2, 0x10},
        // Value bytes of 0x80 and above.
        {0x9F, 0xFF, 0x64}, {0x90, 0x43, 0xFF}, {0x80, 52, 0x80}, {0xA0, 60, 0xFF}, {0xB0, 64, 0x80},
        {0xB0, 7, 0x80}, {0xE0, 0x00, 0xFF}, {0xE0, 0xFF, 0x40}, {0xD0, 0x90}};
    for (int midiMode : {0, 1})
    {
        mode(midiMode);
        engine.handle(noteOn(52)); // E3 (or an E chord key) held, so a cut note-off could end it
        run(engine, 4000);         // the whole strum has sounded
        const int sounding = soundingVoices(engine);
        const int root = engine.liveRoot.load();
        ASSERT_GT(sounding, 0);
        for (const auto& bytes : cut)
        {
            SCOPED_TRACE(testing::Message() << "mode " << midiMode << ", status " << (int)bytes[0] << ", "
                                            << bytes.size() << " bytes");
            engine.handle(juce::MidiMessage(bytes.data(), (int)bytes.size()));
            EXPECT_EQ(engine.queuedEvents(), 0);
            run(engine, 10);
            EXPECT_EQ(soundingVoices(engine), sounding);
            for (int i = 0; i < GuitarEngine::maxVoices; ++i)
                EXPECT_FALSE(engine.voice(i).sample != nullptr && engine.voice(i).releasing);
            EXPECT_EQ(engine.channelPitchBend(1), 1.0f);
            EXPECT_EQ(engine.channelVolume(1), 1.0f);
            EXPECT_EQ(engine.channelPressureOf(1), 0.0f);
            EXPECT_EQ(engine.keyPressure(1, 60), 0.0f);
            EXPECT_FALSE(engine.sustainHeld(1));
            EXPECT_EQ(engine.liveRoot.load(), root);
        }
        engine.stop();
    }
}

TEST_F(MidiTest, ChordKeysPlayTheKeysFingeringInItsOctaveAndPublishIt)
{
    mode(1);
    // Key 62: D one octave above the stored xx0232, which moves up 12 frets on the same strings.
    engine.handle(noteOn(62));
    EXPECT_EQ(engine.liveRoot.load(), 2);
    EXPECT_EQ(engine.liveNote.load(), 62);
    const auto notes = runAndCollect(engine, 10000);
    ASSERT_EQ(notes.size(), 4u);
    const int frets[] = {-1, -1, 12, 14, 15, 14};
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(engine.frets[(size_t)s].load(), frets[s]);
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ(notes[i].string, (int)i + 2);
}
} // namespace
