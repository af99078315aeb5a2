// Engine model: construction, settings takeover, the event queue, the random stream, the beat
// grid, the current chord, and real-time safety.
#include "support/AllocationCounter.h"
#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace engine_test;
using acoustic::GuitarEngine;

namespace
{
// The engine is used straight from its constructor, with no prepare, settings or bank, so these
// are the values a reader of the published state sees first. -1 stands for no fret, no root and no
// note.
TEST(GuitarEngineModel, StartsSilentWithNothingPublished)
{
    GuitarEngine engine(smallChords());
    for (const auto& f : engine.frets)
        EXPECT_EQ(f.load(), -1);
    EXPECT_EQ(engine.liveRoot.load(), -1);
    EXPECT_EQ(engine.liveNote.load(), -1);
    EXPECT_EQ(engine.activeVoices.load(), 0);
    EXPECT_EQ(engine.currentBank(), nullptr);
    EXPECT_DOUBLE_EQ(engine.rate(), 48000.0);
    // Channels are numbered from 1 as in MIDI, so 1 and 16 are the two ends of the range.
    EXPECT_FLOAT_EQ(engine.channelPitchBend(1), 1.0f);
    EXPECT_FLOAT_EQ(engine.channelVolume(16), 1.0f);
    // Both start at 1 so that the zeros below prove tick writes its outputs, even with no bank
    // set.
    float l = 1.0f, r = 1.0f;
    engine.tick(l, r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
}

TEST(GuitarEngineModel, TwoEnginesDrawTheSameRandomSequence)
{
    GuitarEngine a(smallChords()), b(smallChords());
    std::uint32_t x = 0x6C616365u; // the described xorshift32 and its seed
    for (int i = 0; i < 10000; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Dividing by 65535 rather than 65536 makes both ends reachable: low bits 0xFFFF give
        // exactly 1.0. Code that scales a draw to an index must therefore clamp it.
        const float expected = (float)(x & 0xFFFFu) / 65535.0f;
        const float fromA = a.random();
        // Exact float comparison is intended: a 16-bit integer is exact in a float, so the single
        // division rounds the same way on both sides.
        ASSERT_EQ(fromA, b.random()) << i;
        ASSERT_EQ(fromA, expected) << i;
        ASSERT_GE(fromA, 0.0f);
        ASSERT_LE(fromA, 1.0f);
    }
}

// Both engines draw once, but only one is prepared in between. A reseed in prepare would make its
// next draw repeat the first value of the stream instead of the second.
TEST(GuitarEngineModel, PrepareDoesNotReseedTheGenerator)
{
    GuitarEngine a(smallChords()), b(smallChords());
    a.random();
    a.prepare(44100.0);
    b.random();
    EXPECT_EQ(a.random(), b.random());
}

TEST(GuitarEngineModel, RestartingTheRandomStreamRepeatsItFromTheSeed)
{
    GuitarEngine fresh(smallChords()), used(smallChords());
    // The count only has to move the generator well away from its seed; an unused engine then
    // serves as the reference.
    for (int i = 0; i < 137; ++i)
        used.random();
    used.restartRandom();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(used.random(), fresh.random()) << i;
}

struct StepCase
{
    double rate, tempo;
    int division;
    // Expected length of one step in samples, after tempo and division have been clamped.
    double samples;
};

class StepTest : public testing::TestWithParam<StepCase>
{
};

TEST_P(StepTest, StepLengthFollowsTempoAndDivision)
{
    const auto& c = GetParam();
    GuitarEngine engine(smallChords());
    engine.prepare(c.rate);
    auto s = plainSettings();
    s.tempo = c.tempo;
    s.division = c.division;
    engine.setSettings(s);
    EXPECT_NEAR(engine.stepSamples(), c.samples, 1e-9);
}

// A beat is rate * 60 / tempo samples: 28800 at 48 kHz and 100 BPM, so an eighth is 14400 and an
// eighth triplet 28800 / 3 = 9600. Tempo 400 counts as 300, giving a beat of 9600 and, for
// division 2, a quarter of that.
INSTANTIATE_TEST_SUITE_P(Grid, StepTest,
                         testing::Values(StepCase{48000, 100, 1, 14400}, // "1/8"
                                         StepCase{48000, 400, 2, 2400},  // tempo clamped to 300
                                         StepCase{48000, 10, 0, 96000},  // clamped to 30
                                         StepCase{48000, 100, 3, 9600},  // "1/8 triplet"
                                         StepCase{44100, 120, 0, 22050}, // "1/4"
                                         StepCase{48000, 100, 9, 9600}), // division clamped to 3
                         [](const auto& p)
                         {
                             // The casts to int matter: to_string on a double would put a decimal
                             // point into the name, which GoogleTest does not accept. The three
                             // values together must also stay unique.
                             return std::to_string(int(p.param.rate)) + "Hz" +
                                    std::to_string(int(p.param.tempo)) + "BpmDivision" +
                                    std::to_string(p.param.division);
                         });

class QueueTest : public EngineFixture
{
protected:
    // Sets only time, string and pitch; the other fields keep their defaults. Tests that never
    // render use the pitch as a plain label to recognise an event by.
    static GuitarEngine::Event at(std::int64_t time, int pitch)
    {
        GuitarEngine::Event e;
        e.time = time;
        e.string = 0;
        e.pitch = pitch;
        return e;
    }
};

// Pitches 2 and 5 share time 100, and 1 and 3 share time 500. Each pair must come out in the order
// it was scheduled, so an insertion has to go behind events of equal time.
TEST_F(QueueTest, EventsAreKeptInTimeOrderAndEqualTimesInSchedulingOrder)
{
    engine.schedule(at(500, 1));
    engine.schedule(at(100, 2));
    engine.schedule(at(500, 3));
    engine.schedule(at(300, 4));
    engine.schedule(at(100, 5));
    const int expected[] = {2, 5, 4, 1, 3};
    ASSERT_EQ(engine.queuedEvents(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(engine.queuedEvent(i).pitch, expected[i]);
}

TEST_F(QueueTest, A257thEventIsDropped)
{
    for (int i = 0; i < GuitarEngine::maxEvents; ++i)
        engine.schedule(at(1000 + i, i));
    // This event is earlier than all the queued ones, yet a full queue neither puts it in front
    // nor pushes out the last event to make room.
    engine.schedule(at(0, 999));
    ASSERT_EQ(engine.queuedEvents(), GuitarEngine::maxEvents);
    EXPECT_EQ(engine.queuedEvent(0).pitch, 0);
    EXPECT_EQ(engine.queuedEvent(GuitarEngine::maxEvents - 1).pitch, GuitarEngine::maxEvents - 1);
    engine.pluck(1, 3, 0.5f); // full: ignored
    EXPECT_EQ(engine.queuedEvents(), GuitarEngine::maxEvents);
}

TEST_F(QueueTest, DueEventsOfOneSampleStartInQueueOrder)
{
    auto e = at(engine.now() + 10, pitchOf(0, 3));
    engine.schedule(e);
    e.pitch = pitchOf(0, 5); // the same string: the later one wins
    engine.schedule(e);
    // Ten samples cover offsets 0 to 9, so an event at offset 10 is still waiting; the next single
    // sample starts it.
    run(engine, 10);
    EXPECT_EQ(engine.frets[0].load(), -1);
    run(engine, 1);
    EXPECT_EQ(engine.frets[0].load(), 5);
    // Both notes got a voice: the one replaced on the string still counts as sounding just after
    // the second starts.
    EXPECT_EQ(soundingVoices(engine), 2);
}

struct ChangeCase
{
    const char* name;
    // A plain function pointer is enough because the lambdas in the case list capture nothing.
    void (*change)(acoustic::EngineSettings&);
};

class InstrumentChangeTest : public EngineFixture, public testing::WithParamInterface<ChangeCase>
{
};

TEST_P(InstrumentChangeTest, ReleasesEverythingOver30msAndForgetsChordKeys)
{
    auto s = plainSettings();
    s.midiMode = 1;
    apply(s);
    engine.handle(noteOn(52));
    run(engine, 4000);
    // Key 52 must be live here, or the checks for -1 after the change would prove nothing.
    ASSERT_EQ(engine.liveNote.load(), 52);
    engine.handle(noteOn(50)); // queued strum notes too
    ASSERT_GT(engine.queuedEvents(), 0);

    GetParam().change(s);
    apply(s);
    EXPECT_EQ(engine.queuedEvents(), 0);
    EXPECT_EQ(engine.liveRoot.load(), -1);
    EXPECT_EQ(engine.liveNote.load(), -1);
    EXPECT_EQ(engine.keysHeld(1, 52), 0);
    int sounding = 0;
    for (int i = 0; i < GuitarEngine::maxVoices; ++i)
    {
        const auto& v = engine.voice(i);
        if (v.sample == nullptr)
            continue;
        ++sounding;
        // The remaining fade is the gate progress still to go divided by the step per sample; 30
        // ms at 48 kHz is 1440 samples, and the half sample absorbs rounding.
        EXPECT_TRUE(v.releasing);
        // Never slower than 30 ms (a voice already fading faster keeps its own fade).
        EXPECT_LE((1.0f - v.gateProgress) / v.gateStep, 1440.0f + 0.5f);
    }
    // Without this, the loop would also pass if the change had cut all voices at once instead of
    // fading them.
    EXPECT_GT(sounding, 0);
    run(engine, 1441);
    EXPECT_EQ(soundingVoices(engine), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, InstrumentChangeTest,
    testing::Values(ChangeCase{"Capo", [](acoustic::EngineSettings& s) { s.setup.capo = 1; }},
                    ChangeCase{"Tuning", [](acoustic::EngineSettings& s) { s.setup.tuning[0] = 38; }},
                    ChangeCase{"Guitar", [](acoustic::EngineSettings& s) { s.mode = 1; }},
                    ChangeCase{"MidiMode", [](acoustic::EngineSettings& s) { s.midiMode = 0; }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(QueueTest, ChangingTheChordInTheEditorTakesOverFromTheChordKey)
{
    auto s = plainSettings();
    s.midiMode = 1;
    // The editor's root already equals that of key 57 (A), so changing only the quality shows that
    // a new root is not needed for the editor to take over.
    s.root = 9;
    // A 300 ms strum spans 14400 samples, so notes are still queued after the 100 rendered below.
    s.strum = 300.0f;
    apply(s);
    engine.handle(noteOn(57));
    run(engine, 100);
    ASSERT_EQ(engine.liveRoot.load(), 9);
    ASSERT_GT(engine.queuedEvents(), 0);
    s.quality = 1;
    apply(s);
    EXPECT_EQ(engine.liveRoot.load(), -1);
    EXPECT_EQ(engine.liveNote.load(), -1);
    EXPECT_EQ(engine.queuedEvents(), 0);
    EXPECT_EQ(engine.currentShape().frets, (std::array<int, 6>{-1, 0, 2, 2, 1, 0})); // the editor's A minor
}

TEST_F(QueueTest, DisablingAStringSilencesItsChordNotesButNotAPluck)
{
    auto s = plainSettings();
    s.root = 4;
    s.strum = 300.0f;
    apply(s);
    engine.pluck(0, 3, 0.5f); // a fretboard click on the low E string
    run(engine, 10);
    // Voice indices are saved before the settings change, so the later checks follow these same
    // two voices.
    const int plucked = engine.stringVoiceIndex(0);
    // The last argument is a mask of strings to skip, bit 0 being the low E. Its plucked voice is
    // therefore not replaced by a chord note.
    engine.playChord(1, false, -1, 1, 0b000001); // the chord leaves the low E string alone
    run(engine, 4000);                           // the A string falls at 3607
    const int chordNote = engine.stringVoiceIndex(1);
    ASSERT_GE(chordNote, 0);
    ASSERT_GT(engine.queuedEvents(), 0);

    s.strings = 0b111100; // strings 0 and 1 off
    apply(s);
    EXPECT_TRUE(engine.voice(chordNote).releasing);
    // 720 samples are 15 ms at 48 kHz.
    EXPECT_NEAR(engine.voice(chordNote).gateStep, 1.0f / 720.0f, 1e-9f);
    EXPECT_FALSE(engine.voice(plucked).releasing);
    for (int i = 0; i < engine.queuedEvents(); ++i)
        EXPECT_GE(engine.queuedEvent(i).string, 2);
    EXPECT_EQ(engine.currentShape().frets[0], -1);
    EXPECT_EQ(engine.currentShape().frets[1], -1);
    EXPECT_EQ(engine.currentShape().frets[2], 2);
    run(engine, 721);
    EXPECT_EQ(engine.voice(chordNote).sample, nullptr);
    EXPECT_NE(engine.voice(plucked).sample, nullptr);
}

TEST_F(QueueTest, CurrentShapeFollowsTheLiveChordKeyUntilTheEditorTakesOver)
{
    auto s = plainSettings();
    s.midiMode = 1;
    s.root = 0;
    apply(s);
    EXPECT_EQ(engine.currentShape().frets, (std::array<int, 6>{-1, 3, 2, 0, 1, 0}));
    engine.handle(noteOn(52));
    EXPECT_EQ(engine.currentShape().frets, (std::array<int, 6>{0, 2, 2, 1, 0, 0}));
    // Only the two atomics are written, with no settings applied: currentShape must read them
    // afresh on each call and fall back to the editor's C.
    engine.liveRoot.store(-1); // what the editor does when the user picks a chord
    engine.liveNote.store(-1);
    EXPECT_EQ(engine.currentShape().frets, (std::array<int, 6>{-1, 3, 2, 0, 1, 0}));
}

// Everything the audio thread does, driven densely, allocates and frees nothing.
TEST_F(QueueTest, DenseUseOnTheAudioThreadNeverAllocates)
{
    // Messages and settings are built before the counter starts, so their own allocations are not
    // counted.
    std::vector<juce::MidiMessage> messages;
    for (int key : {24, 26, 28, 48, 50, 52, 57, 62, 40, 47, 52, 64, 29})
    {
        messages.push_back(noteOn(key, 90, 1 + key % 3));
        messages.push_back(noteOff(key, 1 + key % 3));
    }
    messages.push_back(juce::MidiMessage::controllerEvent(1, 64, 127));
    messages.push_back(juce::MidiMessage::controllerEvent(1, 64, 0));
    messages.push_back(juce::MidiMessage::controllerEvent(2, 1, 90));
    messages.push_back(juce::MidiMessage::controllerEvent(2, 7, 90));
    messages.push_back(juce::MidiMessage::controllerEvent(2, 121, 0));
    messages.push_back(juce::MidiMessage::pitchWheel(1, 3000));
    messages.push_back(juce::MidiMessage::channelPressureChange(1, 70));
    messages.push_back(juce::MidiMessage::aftertouchChange(2, 52, 70));
    messages.push_back(juce::MidiMessage::allNotesOff(3));

    std::array<acoustic::EngineSettings, 4> variants;
    for (size_t i = 0; i < variants.size(); ++i)
    {
        auto& s = variants[i];
        s = plainSettings();
        s.human = 0.7f;
        // The index gives modes 0, 0, 1, 1 and auto-pick off, on, off, on, so the four variants
        // cover each pairing of the two.
        s.midiMode = (int)(i / 2);
        s.arp = i % 2 == 1;
        s.pattern = (int)i;
        s.division = 2;
        s.tempo = 200.0;
        s.palm = 0.3f * (float)i;
        s.ring = i == 3;
    }

    testing_support::ScopedAllocationCounter counter;
    float l = 0.0f, r = 0.0f;
    std::array<float, 512> runLeft{}, runRight{};
    // Sample by sample, then in runs from one call to the next, as the processor renders.
    for (const bool inRuns : {false, true})
        for (int block = 0; block < 400; ++block)
        {
            // Each variant stays for 25 blocks, so 400 blocks go through the four of them four
            // times.
            engine.setSettings(variants[(size_t)(block / 25) % variants.size()]);
            engine.setBank(&constantSet());
            // The loop has no increment of its own; each branch below must advance i.
            for (int i = 0; i < 512;)
            {
                if (i % 97 == 0)
                    engine.handle(messages[(size_t)(block * 7 + i) % messages.size()]);
                if (i == 300)
                    engine.pluck(block % 6, block % 12, 0.7f);
                if (i == 400 && block % 5 == 0)
                    engine.playChord(block % 2 == 0 ? 1 : -1, block % 3 == 0, -1, 1, 0);
                if (!inRuns)
                {
                    engine.tick(l, r);
                    ++i;
                    continue;
                }
                // A run ends at the next multiple of 97, or earlier at 300 or 400, so messages,
                // plucks and chords fall on the same samples as in the other mode. From 291 the
                // run stops at 300 rather than 388.
                int until = std::min(512, (i / 97 + 1) * 97);
                for (int call : {300, 400})
                    if (i < call)
                        until = std::min(until, call);
                engine.render(runLeft.data() + i, runRight.data() + i, until - i);
                l = runLeft[(size_t)until - 1];
                r = runRight[(size_t)until - 1];
                i = until;
            }
        }
    // The counts are taken before the expectations, so anything GoogleTest allocates while
    // reporting stays out of them.
    const auto counts = counter.counts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
}
} // namespace
