// MIDI messages cut short (fewer bytes than their status byte needs) reach processBlock only
// from a faulty host or plug-in chain: they are skipped, and the complete messages around them
// are still played.
#include "effects/FxModel.h"
#include "support/SoundingProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

using namespace acoustic;

namespace
{
// Sends one incomplete MIDI message per case to an instrument, once alone and once between two
// complete note-ons. SetUp turns effects and humanizing off, selects plain notes and renders a
// block; addTruncated then places the short message, and render plays the buffer and returns the
// peak. Afterwards the engine's voices, frets and channel controls show whether the message had an
// effect. The checks on the engine must come after render, since it is what hands the MIDI to the
// processor.
struct Truncated
{
    const char* name;
    std::vector<juce::uint8> bytes;
};

void PrintTo(const Truncated& t, std::ostream* os)
{
    *os << t.name;
}

class TruncatedMidiTest : public testing::TestWithParam<Truncated>
{
protected:
    void SetUp() override
    {
        sound = soundingprocessor::make();
        if (sound == nullptr)
            GTEST_SKIP() << "no generated sample set in this run";
        ASSERT_TRUE(sound->ready());
        auto& p = sound->processor;
        for (int page = 0; page < fxPageCount; ++page)
            p.setParameter(fxEnableId((FxPage)page), 0.0f);
        p.setParameter("human", 0.0f);
        p.setParameter("midiMode", 0.0f);
        sound->block();
    }

    // The ASSERT macros need a void function and leave this helper alone on failure; the calling
    // test runs on but counts as failed.
    void addTruncated(juce::MidiBuffer& midi, int position) const
    {
        const auto& bytes = GetParam().bytes;
        ASSERT_TRUE(midi.addEvent(bytes.data(), (int)bytes.size(), position));
        // The buffer must hold exactly these bytes, or the test would not test a short message.
        bool kept = false;
        // Comparing the size tells the short message from a complete one at the same position:
        // {0x90} has one byte, the note-on beside it three.
        for (const auto event : midi)
            kept = kept || (event.samplePosition == position && event.numBytes == (int)bytes.size() &&
                            std::equal(bytes.begin(), bytes.end(), event.data));
        ASSERT_TRUE(kept);
    }

    // Renders the MIDI in the first of n blocks; returns the loudest sample of all of them.
    float render(juce::MidiBuffer midi, int blocks)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            // processBlock takes a buffer it may change, so later blocks get a fresh empty one;
            // midi itself is a copy of the caller's.
            juce::MidiBuffer none;
            sound->processor.processBlock(sound->buffer, b == 0 ? midi : none);
            peak = std::max({peak, sound->buffer.getMagnitude(0, 0, sound->blockSize),
                             sound->buffer.getMagnitude(1, 0, sound->blockSize)});
        }
        return peak;
    }

    // Every channel-1 control the truncated messages could have touched, at its reset value.
    void expectControlsUntouched() const
    {
        const auto& engine = sound->processor.engineForTests();
        EXPECT_EQ(engine.channelPitchBend(1), 1.0f);
        EXPECT_EQ(engine.channelVolume(1), 1.0f);
        EXPECT_EQ(engine.channelModulation(1), 0.0f);
        EXPECT_EQ(engine.channelPressureOf(1), 0.0f);
        EXPECT_FALSE(engine.sustainHeld(1));
        for (int note = 0; note < 128; ++note)
            ASSERT_EQ(engine.keyPressure(1, note), 0.0f) << note;
    }

    int soundingStrings() const
    {
        int n = 0;
        // An open string is fret 0 and counts; a negative fret does not. Frets 3, 0 and -1 would
        // give 2.
        for (const auto& fret : sound->processor.engineForTests().frets)
            n += fret.load() >= 0 ? 1 : 0;
        return n;
    }

    std::unique_ptr<soundingprocessor::SoundingProcessor> sound;
};

TEST_P(TruncatedMidiTest, AloneItIsIgnored)
{
    juce::MidiBuffer midi;
    addTruncated(midi, 0);
    // Exact zero, not a threshold: with no note accepted there is nothing to render, and the
    // effects are off.
    EXPECT_EQ(render(midi, 8), 0.0f);
    EXPECT_EQ(sound->processor.activeVoices(), 0);
    EXPECT_EQ(sound->processor.engineForTests().queuedEvents(), 0);
    expectControlsUntouched();
}

TEST_P(TruncatedMidiTest, TheCompleteMessagesAroundItStillPlay)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    // Added after the first note at the same position, it stays behind it in the buffer, and the
    // second note follows one sample later. Giving up at the short message would therefore lose
    // the second note.
    addTruncated(midi, 0);
    midi.addEvent(juce::MidiMessage::noteOn(1, 67, (juce::uint8)100), 1);
    EXPECT_GT(render(midi, 8), 0.01f);
    // The peak alone would pass with one note; two voices on two strings show that both were
    // played.
    EXPECT_EQ(sound->processor.activeVoices(), 2);
    EXPECT_EQ(soundingStrings(), 2);
    expectControlsUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Messages, TruncatedMidiTest,
    testing::Values(Truncated{"NoteOnStatusOnly", {0x90}}, Truncated{"NoteOnWithoutVelocity", {0x90, 60}},
                    Truncated{"NoteOffWithoutVelocity", {0x80, 60}},
                    Truncated{"KeyPressureWithoutValue", {0xA0, 60}},
                    Truncated{"SustainWithoutValue", {0xB0, 64}}, Truncated{"ControllerStatusOnly", {0xB0}},
                    Truncated{"ProgramChangeStatusOnly", {0xC0}},
                    Truncated{"ChannelPressureStatusOnly", {0xD0}},
                    Truncated{"PitchWheelWithoutHighByte", {0xE0, 0x00}},
                    Truncated{"PitchWheelStatusOnly", {0xE0}}, Truncated{"QuarterFrameStatusOnly", {0xF1}},
                    Truncated{"SongPositionWithoutHighByte", {0xF2, 0x10}},
                    Truncated{"SongSelectStatusOnly", {0xF3}}, Truncated{"UnterminatedSysEx", {0xF0, 0x7E}}),
    [](const auto& p) { return std::string(p.param.name); });
} // namespace
