// The effects chain inside AcousticProcessor: latency reporting, and the cut of its tails at
// the exact sample of a stop, heard through processBlock with the generated quick sample set.
#include "effects/FxModel.h"
#include "plugin/Processor.h"
#include "samples/SampleLibrary.h"
#include "support/SampleTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace acoustic;

TEST(ProcessorEffects, ReportsTheChainLatencyAtEveryRate)
{
    juce::TemporaryFile presetFolder;
    AcousticProcessor processor{presetFolder.getFile()};
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        processor.prepareToPlay(rate, 256);
        EXPECT_GT(processor.getLatencySamples(), 0);
        EXPECT_EQ(processor.getLatencySamples(), processor.effectsForTests().latency());
    }
}

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

class ProcessorEffectsTail : public testing::Test
{
protected:
    void SetUp() override
    {
        root = sample_test::generatedQuickSet();
        if (root == juce::File())
            GTEST_SKIP() << "no generated sample set in this run";
        home = juce::File::createTempFile("effects-home");
        home.createDirectory();
        homeVariable = std::make_unique<sample_test::ScopedEnvironment>("HOME", home.getFullPathName());
        samplesVariable = std::make_unique<sample_test::ScopedEnvironment>(SampleLibrary::environmentVariable,
                                                                           root.getFullPathName());
        processor = std::make_unique<AcousticProcessor>(home.getChildFile("presets"));
        auto& library = processor->sampleLibrary();
        library.waitUntilReady(120000);
        if (library.set(0) == nullptr)
        {
            library.requestRoot(root, false);
            library.waitUntilReady(120000);
        }
        ASSERT_NE(library.set(0), nullptr) << library.status();

        processor->setPlayConfigDetails(0, 2, rate, blockSize);
        // Long, loud tails: a slow delay with strong feedback and a long reverb, limiter off.
        for (int page = 0; page < fxPageCount; ++page)
            processor->setParameter(fxEnableId((FxPage)page), 0.0f);
        processor->setParameter("delayOn", 1.0f);
        processor->setParameter("reverbOn", 1.0f);
        processor->setParameter("delay", 60.0f);
        processor->setParameter("delayTime", 120.0f);
        processor->setParameter("feedback", 70.0f);
        processor->setParameter("reverb", 60.0f);
        processor->setParameter("reverbDecay", 6.0f);
        processor->prepareToPlay(rate, blockSize);
        buffer.setSize(2, blockSize);
    }

    void TearDown() override
    {
        processor.reset();
        samplesVariable.reset();
        homeVariable.reset();
        if (home != juce::File())
            home.deleteRecursively();
    }

    std::vector<float> block(const juce::MidiBuffer& events)
    {
        juce::MidiBuffer midi(events);
        processor->processBlock(buffer, midi);
        std::vector<float> out(buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        const auto* right = buffer.getReadPointer(1);
        for (int i = 0; i < blockSize; ++i)
            out[(size_t)i] = std::max(std::abs(out[(size_t)i]), std::abs(right[i]));
        return out;
    }

    // A short note, then silence from the strings while the echoes and the reverb ring on.
    void playAndLetRing()
    {
        juce::MidiBuffer note;
        note.addEvent(juce::MidiMessage::noteOn(1, 52, 0.9f), 0);
        note.addEvent(juce::MidiMessage::noteOff(1, 52), 200);
        block(note);
        for (int b = 0; b < 40; ++b)
            block({});
    }

    static float loudest(const std::vector<float>& x, int from, int to)
    {
        float p = 0.0f;
        for (int i = from; i < to; ++i)
            p = std::max(p, x[(size_t)i]);
        return p;
    }

    juce::File root, home;
    std::unique_ptr<sample_test::ScopedEnvironment> homeVariable, samplesVariable;
    std::unique_ptr<AcousticProcessor> processor;
    juce::AudioBuffer<float> buffer;
};
} // namespace

TEST_F(ProcessorEffectsTail, StopKeyAndAllSoundOffCutTheTailsAtTheirSample)
{
    struct Case
    {
        const char* what;
        juce::MidiMessage message;
    };
    const Case cases[] = {{"stop key", juce::MidiMessage::noteOn(1, 29, 0.7f)},
                          {"All Sound Off", juce::MidiMessage::allSoundOff(1)}};
    for (const auto& k : cases)
    {
        playAndLetRing();
        juce::MidiBuffer stop;
        stop.addEvent(k.message, 100);
        const auto cut = block(stop);
        EXPECT_GT(loudest(cut, 0, 100), 1e-3f) << k.what << ": the tail rings up to the stop";
        EXPECT_EQ(loudest(cut, 100, blockSize), 0.0f) << k.what << ": and not a sample after it";
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(loudest(block({}), 0, blockSize), 0.0f) << k.what;
    }

    // Without a stop the same tail goes on.
    playAndLetRing();
    const auto ringing = block({});
    EXPECT_GT(loudest(ringing, 100, blockSize), 1e-3f);
}
