// A channel message whose data bytes are not all below 0x80 comes only from a faulty host, driver
// or chain (the LV2 and standalone builds pass raw bytes through): processBlock refuses it, so
// the instrument plays exactly as if it had never been sent.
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
using Bytes = std::vector<juce::uint8>;

// Plays the same held keys on two instruments set up alike, sends one of them extra messages with
// a data byte of 0x80 or more, and expects both to end in the same state with the same samples.
// SetUp makes the pair, render feeds one instrument block by block and collects its output, and
// addExactly puts the raw bytes into the second block. The test body then compares the two
// engines, the sounding frets and voices, and last the audio. The pair must get identical settings
// and the same number of blocks, or a difference would say nothing about the messages.
struct Malformed
{
    // Also becomes the suffix of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    int midiMode; // 0 "Notes", 1 "Chord keys"
    // All go in at one sample position; a MidiBuffer keeps events of equal position in the order
    // they were added.
    std::vector<Bytes> messages;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside Malformed; without it
// a failing case is printed as raw bytes.
void PrintTo(const Malformed& m, std::ostream* os)
{
    *os << m.name;
}

constexpr int blocks = 8;
// Block 1 is the second of the eight: the keys already sound by then, and six more blocks follow
// in which a change could show.
constexpr int malformedBlock = 1, malformedPosition = 100;

class MalformedMidiTest : public testing::TestWithParam<Malformed>
{
protected:
    void SetUp() override
    {
        // The reference matters: the instruments are stored in the array. A skip or a failed
        // assertion here leaves entries empty, and GoogleTest then does not run the test body.
        for (auto& sound : sounds)
        {
            sound = soundingprocessor::make();
            if (sound == nullptr)
                GTEST_SKIP() << "no generated sample set in this run";
            ASSERT_TRUE(sound->ready());
            auto& p = sound->processor;
            for (int page = 0; page < fxPageCount; ++page)
                p.setParameter(fxEnableId((FxPage)page), 0.0f);
            // At 0 repeated plucks are copies, so humanizing cannot make the two renders differ.
            p.setParameter("human", 0.0f);
            p.setParameter("midiMode", (float)GetParam().midiMode);
            // Auto-pick makes the chord keys' step count part of what is compared.
            p.setParameter("arp", GetParam().midiMode == 1 ? 1.0f : 0.0f);
            p.setParameter("tempo", 240.0f);
            sound->block();
        }
    }

    // What both instruments play: held keys on channels 1 and 16 and a key pressure the
    // malformed messages could overwrite.
    static juce::MidiBuffer played()
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
        midi.addEvent(juce::MidiMessage::noteOn(16, 64, (juce::uint8)90), 0);
        midi.addEvent(juce::MidiMessage::aftertouchChange(1, 127, 40), 0);
        return midi;
    }

    // Renders every block of one instrument, the malformed messages (when asked) in the second.
    std::vector<float> render(soundingprocessor::SoundingProcessor& sound, bool malformed)
    {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            // No note-off follows the first block, so the keys are still held when the malformed
            // messages arrive.
            juce::MidiBuffer midi = b == 0 ? played() : juce::MidiBuffer();
            if (malformed && b == malformedBlock)
                for (const auto& bytes : GetParam().messages)
                    addExactly(midi, bytes);
            sound.processor.processBlock(sound.buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                out.insert(out.end(), sound.buffer.getReadPointer(channel),
                           sound.buffer.getReadPointer(channel) + sound.blockSize);
        }
        return out;
    }

    // Must return void, as ASSERT_TRUE leaves by a plain return. A failure ends this helper alone:
    // render goes on, but the test is marked failed.
    static void addExactly(juce::MidiBuffer& midi, const Bytes& bytes)
    {
        ASSERT_TRUE(midi.addEvent(bytes.data(), (int)bytes.size(), malformedPosition));
        // The buffer must hold these bytes unchanged, or the test would not test them.
        int kept = 0;
        // Earlier copies count too: with the same message three times, kept is 1, 2 and then 3.
        for (const auto event : midi)
            kept += (event.numBytes == (int)bytes.size() && std::equal(bytes.begin(), bytes.end(), event.data)) ? 1
                                                                                                                 : 0;
        ASSERT_GT(kept, 0);
    }

    std::unique_ptr<soundingprocessor::SoundingProcessor> sounds[2];
};

TEST_P(MalformedMidiTest, ChangesNothing)
{
    auto& clean = *sounds[0];
    auto& dirty = *sounds[1];
    const auto expected = render(clean, false);
    const auto heard = render(dirty, true);
    // Two silent renders would be equal as well and prove nothing.
    ASSERT_GT(*std::max_element(expected.begin(), expected.end()), 0.01f) << "the played keys must sound";

    const auto& a = clean.processor.engineForTests();
    const auto& b = dirty.processor.engineForTests();
    EXPECT_EQ(b.autoPickStep(), a.autoPickStep());
    EXPECT_EQ(b.autoPickStopped(), a.autoPickStopped());
    EXPECT_EQ(b.queuedEvents(), a.queuedEvents());
    EXPECT_EQ(dirty.processor.liveChordRoot(), clean.processor.liveChordRoot());
    EXPECT_EQ(dirty.processor.activeVoices(), clean.processor.activeVoices());
    for (int string = 0; string < 6; ++string)
        EXPECT_EQ(dirty.processor.soundingFret(string), clean.processor.soundingFret(string)) << string;
    for (int channel = 1; channel <= 16; ++channel)
    {
        EXPECT_EQ(b.channelPitchBend(channel), a.channelPitchBend(channel)) << channel;
        EXPECT_EQ(b.channelVolume(channel), a.channelVolume(channel)) << channel;
        EXPECT_EQ(b.channelModulation(channel), a.channelModulation(channel)) << channel;
        EXPECT_EQ(b.channelPressureOf(channel), a.channelPressureOf(channel)) << channel;
        EXPECT_EQ(b.sustainHeld(channel), a.sustainHeld(channel)) << channel;
        for (int note = 0; note < 128; ++note)
        {
            // 16 channels by 128 notes make 2048 pairs; ASSERT stops at the first mismatch instead
            // of reporting them all.
            ASSERT_EQ(b.keysHeld(channel, note), a.keysHeld(channel, note)) << channel << " " << note;
            ASSERT_EQ(b.keyPressure(channel, note), a.keyPressure(channel, note)) << channel << " " << note;
        }
    }
    ASSERT_EQ(heard.size(), expected.size());
    // The index counts through blocks, left channel before right: with N samples a block, index i
    // lies in block i / 2N, on the right channel if i % 2N is N or more.
    size_t firstDifference = 0;
    while (firstDifference < heard.size() && heard[firstDifference] == expected[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, heard.size()) << "the output differs from sample " << firstDifference;
}

// Each case would, read as it stands, change something the comparison sees.
INSTANTIATE_TEST_SUITE_P(
    Messages, MalformedMidiTest,
    testing::Values(
        Malformed{"ChordKeyAbove127ThreeTimes", 1, {{0x9F, 0xFF, 0x64}, {0x9F, 0xFF, 0x64}, {0x9F, 0xFF, 0x64}}},
        Malformed{"NoteOnVelocityAbove127", 0, {{0x90, 0x43, 0xFF}}},
        Malformed{"ChordKeyVelocityAbove127", 1, {{0x90, 0x43, 0x80}}},
        Malformed{"NoteOffVelocityAbove127", 0, {{0x80, 0x3C, 0x80}}},
        Malformed{"ChordKeyOffVelocityAbove127", 1, {{0x80, 0x3C, 0xFF}}},
        Malformed{"NoteOffKeyAbove127", 0, {{0x80, 0xFF, 0x00}}},
        Malformed{"VolumeValue128", 0, {{0xB0, 0x07, 0x80}}},
        Malformed{"SustainValue128", 1, {{0xB0, 0x40, 0x80}}},
        Malformed{"PitchWheelHighByte", 0, {{0xE0, 0x00, 0xFF}}},
        Malformed{"PitchWheelLowByte", 0, {{0xE0, 0xFF, 0x40}}},
        Malformed{"KeyPressureKeyAbove127", 0, {{0xA0, 0xFF, 0x10}}},
        Malformed{"KeyPressureValueAbove127", 0, {{0xA0, 0x3C, 0xFF}}},
        Malformed{"ChannelPressureAbove127", 0, {{0xD0, 0x90}}}),
    [](const auto& p) { return std::string(p.param.name); });
} // namespace
