// The same bounce rendered twice through one processor: with the transport started again or an
// offline render begun again, it repeats to the bit; played live without a new start, the
// humanizing goes on varying.
#include "support/SoundingProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace acoustic;

namespace
{
// A play head whose transport the test runs.
struct Transport : juce::AudioPlayHead
{
    bool playing = false;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(100.0);
        info.setIsPlaying(playing);
        return info;
    }
};

struct ProcessorRepeatTest : testing::Test
{
    static constexpr int blocks = 60; // 0.64 s: the strum, its ring and its release

    void SetUp() override
    {
        rig = soundingprocessor::make();
        if (rig == nullptr)
            GTEST_SKIP() << "no generated sample set in this run";
        ASSERT_TRUE(rig->ready());
        auto& p = rig->processor;
        p.setPlayHead(&transport);
        // Chord keys with full humanizing: the strum's timing and every string's velocity and
        // detune come from the random stream.
        p.setParameter("midiMode", 1.0f);
        p.setParameter("human", 100.0f);
    }

    void TearDown() override
    {
        if (rig != nullptr)
            rig->processor.setPlayHead(nullptr);
    }

    // A strummed D chord held for a while, then let go; both channels of every block.
    std::vector<float> bounce()
    {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 62, 0.8f), 37);
            if (b == 40)
                midi.addEvent(juce::MidiMessage::noteOff(1, 62), 0);
            rig->processor.processBlock(rig->buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.insert(out.end(), rig->buffer.getReadPointer(ch),
                           rig->buffer.getReadPointer(ch) + soundingprocessor::SoundingProcessor::blockSize);
        }
        return out;
    }

    // What a host's stop sends: everything falls silent, the effects' tails are cut.
    void silence()
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::allSoundOff(1), 0);
        rig->processor.processBlock(rig->buffer, midi);
        rig->block();
    }

    static bool sounds(const std::vector<float>& x)
    {
        float peak = 0.0f;
        for (const float v : x)
            peak = std::max(peak, std::abs(v));
        return peak > 0.01f;
    }

    std::unique_ptr<soundingprocessor::SoundingProcessor> rig;
    Transport transport;
};
} // namespace

TEST_F(ProcessorRepeatTest, ABounceStartedAgainRepeatsToTheBit)
{
    auto& p = rig->processor;
    struct Case
    {
        const char* name;
        // Starts the second render after the first, from a stopped and silent instrument.
        std::function<void()> restart;
    };
    const Case cases[] = {
        {"transport stopped and started again", [&] { transport.playing = true; }},
        {"offline render, prepared again",
         [&]
         {
             p.setNonRealtime(true);
             p.prepareToPlay(soundingprocessor::SoundingProcessor::rate,
                             soundingprocessor::SoundingProcessor::blockSize);
         }},
        {"offline render switched on between blocks", [&] { p.setNonRealtime(true); }},
    };
    // Every render, of every kind of start, is the same as the very first.
    std::vector<float> reference;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (int take = 0; take < 2; ++take)
        {
            p.setNonRealtime(false);
            transport.playing = false;
            silence();
            c.restart();
            const auto rendered = bounce();
            ASSERT_TRUE(sounds(rendered));
            if (reference.empty())
                reference = rendered;
            else
                EXPECT_TRUE(rendered == reference) << "take " << take << " differs from the first render";
        }
    }
}

TEST_F(ProcessorRepeatTest, LivePlayingWithoutANewStartStaysVaried)
{
    // With the transport rolling all along, and with a host that reports none, each strum draws
    // on from where the last one left the stream.
    for (const bool reported : {true, false})
    {
        SCOPED_TRACE(reported ? "transport playing" : "no transport");
        rig->processor.setPlayHead(reported ? &transport : nullptr);
        transport.playing = true;
        silence();
        const auto first = bounce();
        silence();
        const auto second = bounce();
        ASSERT_TRUE(sounds(first));
        ASSERT_TRUE(sounds(second));
        double difference = 0.0, energy = 0.0;
        for (size_t i = 0; i < first.size(); ++i)
        {
            difference += double(first[i] - second[i]) * double(first[i] - second[i]);
            energy += double(first[i]) * double(first[i]);
        }
        // Humanized strums differ by about as much as the signal; a tiny numerical wobble would not.
        EXPECT_GT(difference, 0.01 * energy);
    }
}
