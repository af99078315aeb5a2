/*
 * Checks the audio processor through its public interface: how stored parameter values become
 * engine and effect settings, how a host's tempo and transport override them, and what a block
 * does with queued commands, MIDI, the output meter and unusual buffers. Tests that need audio
 * call prepareToPlay, run processBlock on the test thread and then read the state the processor
 * publishes; the settings, tail and bus tests need no block. Parameter changes add up within a
 * test, so the order of steps matters there, but each fixture test gets a new processor. A few
 * tests write or read internal atomics through the ForTests accessors.
 */
#include "plugin/Processor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace acoustic;

namespace
{
struct ProcessorTest : testing::Test
{
    // Declared before processor because members are built in this order and the processor's
    // constructor takes this path. Destruction runs in reverse, so this object also outlives the
    // processor.
    juce::TemporaryFile presetFolder;
    AcousticProcessor processor{presetFolder.getFile()};

    // Runs one block synchronously, with an empty MIDI buffer when none is given. The samples are
    // not initialised and are dropped afterwards, so callers can check only the processor's state,
    // not the sound.
    void render(int channels, int length, juce::MidiBuffer* midi = nullptr)
    {
        juce::AudioBuffer<float> buffer(channels, length);
        juce::MidiBuffer none;
        processor.processBlock(buffer, midi != nullptr ? *midi : none);
    }
};

// A play head whose answer the test chooses.
struct FakePlayHead : juce::AudioPlayHead
{
    // An empty value means the host gives no position at all, which differs from a position that
    // lacks a tempo.
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

// Passing {} for bpm gives a position that exists but carries no tempo.
juce::AudioPlayHead::PositionInfo transport(juce::Optional<double> bpm, bool playing)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm(bpm);
    info.setIsPlaying(playing);
    return info;
}
} // namespace

// Instances share the one parsed chord library instead of each parsing its own.
TEST_F(ProcessorTest, InstancesShareTheChordLibrary)
{
    juce::TemporaryFile otherFolder;
    const AcousticProcessor other{otherFolder.getFile()};
    // Addresses are compared, not contents, so a second library with equal chords would fail here.
    EXPECT_EQ(&other.chordLibrary(), &processor.chordLibrary());
    EXPECT_EQ(&processor.chordLibrary(), &ChordLibrary::embedded());
}

TEST_F(ProcessorTest, DefaultSettingsMatchTheParameterDefaults)
{
    const auto s = processor.settings();
    EXPECT_EQ(s.setup.tuning, standardTuning);
    EXPECT_EQ(s.setup.capo, 0);
    // One bit per string: 0x3F has the six lowest bits set, so all strings are on.
    EXPECT_EQ(s.strings, 0x3Fu);
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.midiMode, 0);
    EXPECT_EQ(s.root, 0);
    EXPECT_EQ(s.quality, 0);
    // -1 means no bass note is asked for. It cannot be 0, because 0 is a real pitch class.
    EXPECT_EQ(s.bass, -1);
    EXPECT_FLOAT_EQ(s.velocity, 100.0f / 127.0f);
    EXPECT_FLOAT_EQ(s.strum, 70.0f);
    EXPECT_FLOAT_EQ(s.human, 0.3f);
    EXPECT_FLOAT_EQ(s.palm, 0.0f);
    EXPECT_FLOAT_EQ(s.release, 180.0f);
    EXPECT_FALSE(s.ring);
    EXPECT_FALSE(s.arp);
    EXPECT_TRUE(s.legato);
    EXPECT_EQ(s.division, 1);
    EXPECT_DOUBLE_EQ(s.tempo, 100.0);

    const auto fx = processor.effectSettings();
    const FxSettings defaults;
    // The tolerance grows with the size of the default but is at least 1e-5: a default of 350 may
    // be off by 0.0035, one of 0.2 by 0.00001.
    for (size_t i = 0; i < defaults.values.size(); ++i)
        EXPECT_NEAR(fx.values[i], defaults.values[i], 1e-5f * std::max(1.0f, std::abs(defaults.values[i])))
            << fxParameters()[i].id;
    EXPECT_EQ(fx.enabled, defaults.enabled);
    EXPECT_DOUBLE_EQ(fx.bpm, 100.0);
}

TEST_F(ProcessorTest, SettingsConvertEveryParameter)
{
    // Values are in each parameter's own units, not the normalised 0 to 1 range, so the checks
    // below also cover the change of unit.
    const struct
    {
        const char* id;
        float value;
    } writes[] = {{"mode", 1},    {"style", 2},   {"midiMode", 1},  {"root", 9},         {"quality", 7},
                  {"voicing", 3}, {"bass", 5},    {"stroke", 2},    {"velocity", 63.5f}, {"strum", 120},
                  {"human", 55},  {"palm", 40},   {"release", 900}, {"ring", 1},         {"arp", 1},
                  {"legato", 0},  {"pattern", 3}, {"division", 3},  {"tempo", 133.5f},   {"tuneLowE", 38},
                  {"tuneB", 60},  {"capo", 3},    {"stringD", 0},   {"stringHighE", 0}};
    for (const auto& w : writes)
        processor.setParameter(w.id, w.value);

    const auto s = processor.settings();
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.style, 2);
    EXPECT_EQ(s.midiMode, 1);
    EXPECT_EQ(s.root, 9);
    EXPECT_EQ(s.quality, 7);
    EXPECT_EQ(s.voicing, 3);
    EXPECT_EQ(s.bass, 4); // "bass" index 5 is the pitch class after "Any bass": E
    EXPECT_EQ(s.stroke, 2);
    // Velocity is divided by 127: 63.5 / 127 = 0.5.
    EXPECT_NEAR(s.velocity, 0.5f, 1e-6f);
    EXPECT_NEAR(s.strum, 120.0f, 1e-3f);
    // Percentages become fractions: 55 gives 0.55, and palm 40 gives 0.4 in the same way.
    EXPECT_NEAR(s.human, 0.55f, 1e-6f);
    EXPECT_NEAR(s.palm, 0.4f, 1e-6f);
    EXPECT_NEAR(s.release, 900.0f, 1e-2f);
    EXPECT_TRUE(s.ring);
    EXPECT_TRUE(s.arp);
    EXPECT_FALSE(s.legato);
    EXPECT_EQ(s.pattern, 3);
    EXPECT_EQ(s.division, 3);
    EXPECT_NEAR(s.tempo, 133.5, 1e-3);
    // Only strings 0 and 4 were written (38 and 60); the other four must keep their standard
    // notes.
    EXPECT_EQ(s.setup.tuning, (std::array<int, 6>{38, 45, 50, 55, 60, 64}));
    EXPECT_EQ(s.setup.capo, 3);
    // The D string is bit 2 and the high E string bit 5, so 0x3F loses 4 and 32 and leaves 0x1B.
    EXPECT_EQ(s.strings, 0x3Fu & ~(1u << 2) & ~(1u << 5));
    EXPECT_EQ(processor.guitarSetup().tuning, s.setup.tuning);
    EXPECT_FALSE(processor.stringEnabled(2));
    EXPECT_TRUE(processor.stringEnabled(1));
    // Index 6 lies past the last string and must read as off.
    EXPECT_FALSE(processor.stringEnabled(6));

    // The setting is the parameter index minus one, so index 0, "Any bass", becomes -1.
    processor.setParameter("bass", 0);
    EXPECT_EQ(processor.settings().bass, -1);
}

TEST_F(ProcessorTest, IntegerFieldsTruncateTheRawValue)
{
    // The tree state holds floats; a host may leave any of them between steps. A raw value just
    // below a step is truncated, never rounded up.
    const struct
    {
        const char* id;
        float raw;
    } cases[] = {{"root", 4.9f}, {"voicing", 6.99f}, {"tuneA", 46.7f}, {"capo", 2.5f}, {"division", 2.6f}};
    // Storing straight into the atomic goes round setParameter, so the value between two steps
    // reaches settings() unchanged.
    for (const auto& c : cases)
        processor.parameters().getRawParameterValue(c.id)->store(c.raw);
    const auto s = processor.settings();
    EXPECT_EQ(s.root, 4);
    EXPECT_EQ(s.voicing, 6);
    EXPECT_EQ(s.setup.tuning[1], 46);
    EXPECT_EQ(s.setup.capo, 2);
    EXPECT_EQ(s.division, 2);

    processor.parameters().getRawParameterValue("delaySync")->store(3.8f);
    processor.parameters().getRawParameterValue("driveType")->store(1.4f);
    processor.parameters().getRawParameterValue("compOn")->store(0.5f);
    processor.parameters().getRawParameterValue("delayOn")->store(0.51f);
    const auto fx = processor.effectSettings();
    EXPECT_EQ(fx.delaySync, 3);
    EXPECT_EQ(fx.driveType, 1);
    EXPECT_FALSE(fx.enabled[size_t(FxPage::Comp)]); // on only above 0.5
    EXPECT_TRUE(fx.enabled[size_t(FxPage::Delay)]);
}

TEST_F(ProcessorTest, EffectSettingsFollowTheEffectParameters)
{
    processor.setParameter("modFeedback", -40.0f);
    processor.setParameter("limitRelease", 250.0f);
    processor.setParameter("reverbOn", 0.0f);
    processor.setParameter("reverbType", 2.0f);
    const auto fx = processor.effectSettings();
    // Entry i of values belongs to entry i of fxParameters(), so both must keep the same order.
    for (int i = 0; i < fxParameterCount; ++i)
        EXPECT_FLOAT_EQ(fx.values[size_t(i)], processor.value(fxParameters()[i].id)) << fxParameters()[i].id;
    // The loop above would still pass if the table and the values were reordered together. These
    // fixed positions tie 22 to modFeedback and 45 to limitRelease.
    EXPECT_NEAR(fx.values[22], -40.0f, 1e-3f);
    EXPECT_NEAR(fx.values[45], 250.0f, 1e-2f);
    EXPECT_FALSE(fx.enabled[size_t(FxPage::Reverb)]);
    EXPECT_EQ(fx.reverbType, 2);
}

TEST(ProcessorHost, TempoAndTransportRule)
{
    const struct
    {
        const char* what;
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;
        // In the standalone case a stopped transport must not switch the arpeggio off.
        bool standalone;
        double tempo;
        bool arp;
    } cases[] = {
        {"host playing at 128", transport(128.0, true), false, 128.0, true},
        {"host stopped", transport(128.0, false), false, 128.0, false},
        {"standalone stopped", transport(128.0, false), true, 128.0, true},
        {"tempo 0 keeps the parameter", transport(0.0, true), false, 90.0, true},
        {"negative tempo keeps the parameter", transport(-5.0, true), false, 90.0, true},
        {"no tempo keeps the parameter", transport({}, true), false, 90.0, true},
        {"no answer changes nothing", {}, false, 90.0, true},
    };
    for (const auto& c : cases)
    {
        // Each case starts from the same settings, with tempo 90 and the arpeggio on. A result of
        // 90 therefore means the host's tempo was not used, and false means the transport turned
        // the arpeggio off.
        EngineSettings s;
        s.tempo = 90.0;
        s.arp = true;
        AcousticProcessor::applyHost(s, c.position, c.standalone);
        EXPECT_DOUBLE_EQ(s.tempo, c.tempo) << c.what;
        EXPECT_EQ(s.arp, c.arp) << c.what;
    }
}

TEST_F(ProcessorTest, BlocksPublishTheTempoInUse)
{
    processor.setParameter("tempo", 90.0f);
    processor.prepareToPlay(48000.0, 512);
    // No play head is set yet, so the tempo parameter applies.
    render(2, 64);
    EXPECT_NEAR(processor.currentTempo(), 90.0, 1e-3);

    FakePlayHead head;
    head.position = transport(140.0, false);
    processor.setPlayHead(&head);
    render(2, 64);
    EXPECT_DOUBLE_EQ(processor.currentTempo(), 140.0);
    // The synced delay follows the tempo the audio thread used.
    EXPECT_DOUBLE_EQ(processor.effectSettings().bpm, 140.0);

    // A tempo of 0 falls back to the parameter's 90, not to the 140 the host gave in the previous
    // block.
    head.position = transport(0.0, true);
    render(2, 64);
    EXPECT_NEAR(processor.currentTempo(), 90.0, 1e-3);
    // The processor holds only a pointer to head and outlives it, so the pointer is cleared before
    // head goes out of scope.
    processor.setPlayHead(nullptr);
}

TEST_F(ProcessorTest, FullQueueStillTakesAStopAndTheNextBlockDrainsIt)
{
    processor.prepareToPlay(48000.0, 512);
    GuitarCommand strum;
    strum.kind = GuitarCommand::StrumDown;
    strum.velocity = 0.8f;
    for (int i = 0; i < AcousticProcessor::commandCapacity; ++i)
        ASSERT_TRUE(processor.enqueue(strum)) << i;
    // The literal pins the capacity: a change to commandCapacity alone would pass the loops but
    // fail here.
    EXPECT_EQ(processor.pendingCommands(), 128);

    GuitarCommand pluck;
    pluck.kind = GuitarCommand::Pluck;
    // With the queue full, an ordinary command is refused and must leave the reset flag alone.
    EXPECT_FALSE(processor.enqueue(pluck));
    EXPECT_FALSE(processor.resetFlagForTests().load());

    GuitarCommand stop;
    stop.kind = GuitarCommand::Stop;
    // Stop needs no free slot: it is accepted on a full queue and raises the reset flag for the
    // next block.
    EXPECT_TRUE(processor.enqueue(stop));
    EXPECT_TRUE(processor.resetFlagForTests().load());

    // A single block must both lower the flag and empty all 128 entries.
    render(2, 512);
    EXPECT_FALSE(processor.resetFlagForTests().load());
    EXPECT_EQ(processor.pendingCommands(), 0);

    // The whole queue is free again.
    for (int i = 0; i < AcousticProcessor::commandCapacity; ++i)
        ASSERT_TRUE(processor.enqueue(pluck)) << i;
    render(2, 16);
    EXPECT_EQ(processor.pendingCommands(), 0);
}

TEST_F(ProcessorTest, MonoOrEmptyBuffersAreClearedAndLeftAlone)
{
    processor.prepareToPlay(48000.0, 512);
    for (const int channels : {1, 0})
    {
        juce::AudioBuffer<float> buffer(channels, 256);
        // A non-zero fill lets the check below tell a cleared buffer from an untouched one.
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, 256);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 10);
        GuitarCommand c;
        c.kind = GuitarCommand::StrumDown;
        ASSERT_TRUE(processor.enqueue(c));

        processor.processBlock(buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            EXPECT_EQ(buffer.getMagnitude(ch, 0, 256), 0.0f);
        // Nothing else happens: the MIDI stays and the command waits for a real block.
        EXPECT_EQ(midi.getNumEvents(), 1);
        EXPECT_EQ(processor.pendingCommands(), 1);
        // Drains the waiting command with a stereo block. Without this the second pass would find
        // two commands pending instead of one.
        render(2, 16);
    }
}

TEST_F(ProcessorTest, BlocksRenderSilenceAndClearTheMidi)
{
    processor.prepareToPlay(44100.0, 4096);
    // The lengths run from a single sample up to the 4096 given to prepareToPlay.
    for (const int length : {1, 17, 512, 4096})
    {
        juce::AudioBuffer<float> buffer(2, length);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 64, 0.8f), 0);
        // With length 1 this lands on sample 0, the same position as the note-on.
        midi.addEvent(juce::MidiMessage::noteOff(1, 64), length - 1);
        processor.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
        EXPECT_TRUE(midi.isEmpty());
    }
}

TEST_F(ProcessorTest, MeterHoldsThePeakAndFallsWithA120msTimeConstant)
{
    const double rate = 48000.0;
    processor.prepareToPlay(rate, 512);
    // Sets the held peak directly; no note is played, so the block should only let it fall.
    processor.outputPeakForTests().store(0.8f);
    render(2, 480);
    // 480 samples are 10 ms and the time constant is 5760 samples, so 0.8 becomes 0.8 *
    // exp(-0.0833), about 0.736.
    EXPECT_NEAR(processor.outputPeak(), 0.8 * std::exp(-480.0 / (0.12 * rate)), 1e-6);

    // The fall does not depend on how the time is cut into blocks.
    processor.outputPeakForTests().store(0.8f);
    for (int i = 0; i < 10; ++i)
        render(2, 48);
    // Ten blocks of 48 samples multiply to the same factor as one of 480; the wider tolerance
    // allows for ten roundings instead of one.
    EXPECT_NEAR(processor.outputPeak(), 0.8 * std::exp(-480.0 / (0.12 * rate)), 1e-5);

    // A level that has fallen below -100 dB reads as silence.
    processor.outputPeakForTests().store(0.0000105f);
    // -100 dB is 0.00001. The fall over 512 samples is a factor of about 0.915, which takes
    // 0.0000105 to about 0.0000096, and the meter must then read exactly 0.
    render(2, 512);
    EXPECT_EQ(processor.outputPeak(), 0.0f);
}

TEST_F(ProcessorTest, TailLength)
{
    // With all effects off, only the ring of the strings is left in the tail.
    const auto setEffectsOff = [this]
    {
        for (int page = 0; page < fxPageCount; ++page)
            processor.setParameter(fxEnableId(FxPage(page)), 0.0f);
    };

    setEffectsOff();
    EXPECT_NEAR(processor.getTailLengthSeconds(), 14.0, 1e-9);

    processor.setParameter("mode", 1.0f);
    processor.setParameter("tuneLowE", 28.0f);
    // Mode 1 starts from 19 s, and the ring doubles per octave tuned down: 28 is 12 semitones
    // below 40, so 19 * 2 = 38.
    EXPECT_NEAR(processor.getTailLengthSeconds(), 38.0, 1e-9);
    // Tuning up never shortens the ring below the string's own.
    processor.setParameter("tuneLowE", 52.0f);
    EXPECT_NEAR(processor.getTailLengthSeconds(), 19.0, 1e-9);
    processor.setParameter("tuneLowE", 40.0f);
    processor.setParameter("tuneB", 53.0f);
    // 53 is 6 semitones below the B string's 59, which gives 19 * 2^(6/12), about 26.9 s. Low E is
    // back at 40, so the B string alone lengthens the tail.
    EXPECT_NEAR(processor.getTailLengthSeconds(), 19.0 * std::pow(2.0, 0.5), 1e-9);
    processor.setParameter("tuneB", 59.0f);
    processor.setParameter("mode", 0.0f);

    // Default reverb (mix 16, decay 1.8 s, pre-delay 12 ms).
    processor.setParameter("reverbOn", 1.0f);
    // The reverb adds one and a half times its decay plus the pre-delay: 14 + 2.7 + 0.012 = 16.712
    // s.
    EXPECT_NEAR(processor.getTailLengthSeconds(), 14.0 + 1.8 * 1.5 + 0.012, 1e-5);
    processor.setParameter("reverb", 0.0f);
    // At mix 0 the reverb adds nothing, even while it is switched on.
    EXPECT_NEAR(processor.getTailLengthSeconds(), 14.0, 1e-9);
    processor.setParameter("reverbOn", 0.0f);

    // Delay on, free time 350 ms, feedback 28: ceil(ln 0.0001 / ln 0.28) = 8 repeats.
    processor.setParameter("delayOn", 1.0f);
    EXPECT_NEAR(processor.getTailLengthSeconds(), 14.0, 1e-9); // mix 0: no echo
    processor.setParameter("delay", 30.0f);
    EXPECT_NEAR(processor.getTailLengthSeconds(), 14.0 + 8 * 0.35, 1e-5);

    // Synced: "1/4 dotted" is 1.5 beats at 120 bpm = 0.75 s per repeat.
    processor.setParameter("delaySync", 5.0f);
    processor.tempoForTests().store(120.0);
    EXPECT_NEAR(processor.getTailLengthSeconds(), 14.0 + 8 * 0.75, 1e-5);
    // Tempo is held to 30..300 bpm for the tail.
    processor.tempoForTests().store(10.0);
    // 10 bpm is raised to 30, where a beat lasts 2 s. Each repeat is then 1.5 * 2 = 3 s, and eight
    // of them bring the tail to 38 s.
    EXPECT_NEAR(processor.getTailLengthSeconds(), 14.0 + 8 * 1.5 * 2.0, 1e-5);
    processor.tempoForTests().store(100.0);
    processor.setParameter("delaySync", 0.0f);

    // Feedback 0: one repeat; feedback 85: ceil(ln 0.0001 / ln 0.85) = 57.
    processor.setParameter("feedback", 0.0f);
    // The logarithm of 0 is not finite, so feedback 0 is a case of its own: the single echo of 350
    // ms.
    EXPECT_NEAR(processor.getTailLengthSeconds(), 14.0 + 0.35, 1e-5);
    processor.setParameter("feedback", 85.0f);
    // The tolerance is wider here because 57 repeats multiply any rounding in the delay time.
    EXPECT_NEAR(processor.getTailLengthSeconds(), 14.0 + 57 * 0.35, 1e-4);
}

TEST_F(ProcessorTest, BusesNameAndPrograms)
{
    EXPECT_EQ(processor.getName(), "Kelmo Acoustic");
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_TRUE(processor.hasEditor());
    // The argument true asks for input buses: an instrument has none, only the one stereo output.
    EXPECT_EQ(processor.getBusCount(true), 0);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Stereo");
    EXPECT_EQ(processor.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    // Index 5 is beyond the single program, yet the same name comes back.
    EXPECT_EQ(processor.getProgramName(5), "Default");

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    // This call also compares the number of buses with the processor's own before asking
    // isBusesLayoutSupported. The layouts below that carry an input bus go to
    // isBusesLayoutSupported directly, so the channel sets alone decide.
    EXPECT_TRUE(processor.checkBusesLayoutSupported(layout));
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE(processor.isBusesLayoutSupported(layout));
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE(processor.isBusesLayoutSupported(layout));
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::stereo();
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    EXPECT_FALSE(processor.isBusesLayoutSupported(layout));
    // A disabled input bus has no channels, so it is accepted like having no input at all.
    layout.inputBuses.getReference(0) = juce::AudioChannelSet::disabled();
    EXPECT_TRUE(processor.isBusesLayoutSupported(layout));
}

TEST_F(ProcessorTest, UnknownParametersAreIgnored)
{
    // An unknown id reads as 0, and writing to one must do nothing.
    EXPECT_EQ(processor.value("noSuchParameter"), 0.0f);
    processor.setParameter("noSuchParameter", 3.0f);
    processor.setParameter("capo", 5.0f);
    EXPECT_EQ(processor.value("capo"), 5.0f);
    // Values outside the range are held to it.
    processor.setParameter("capo", 40.0f);
    EXPECT_EQ(processor.value("capo"), 12.0f);
}

TEST_F(ProcessorTest, SelectedChordFollowsTheParameters)
{
    processor.setParameter("root", 2.0f); // D major
    const auto shape = processor.selectedShape();
    // Rules out an empty shape first, since two empty shapes could compare equal in the next
    // check.
    EXPECT_GT(shape.voices(), 0);
    // Only the root was changed, so quality 0, voicing 0 and bass -1 are the defaults that
    // selectedShape() must pass on with the current tuning and capo.
    EXPECT_EQ(shape, processor.chordLibrary().playableShape(2, 0, 0, -1, processor.guitarSetup()));
    EXPECT_EQ(processor.chordName(), "D");
}
