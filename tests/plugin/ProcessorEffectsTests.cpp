// The effects chain inside AcousticProcessor: latency reporting, and the cut of its tails at
// the exact sample of a stop, heard through processBlock with the generated quick sample set.
#include "effects/FxModel.h"
#include "plugin/Processor.h"
#include "samples/SampleLibrary.h"
#include "support/SampleTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <set>
#include <utility>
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

// The host is told the strings' ring-out plus the chain's own tail rule over the settings the
// chain runs with, so the reported tail follows the reverb, the delay and the tempo.
TEST(ProcessorEffects, ReportsTheStringsRingOutPlusTheChainsTail)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> parameters;
        double ringOut;
    };
    const Case cases[] = {
        {"reverb and delay off", {{"reverbOn", 0.0f}}, 14.0},
        {"default reverb", {}, 14.0},
        {"long reverb", {{"reverbDecay", 6.0f}, {"preDelay", 80.0f}}, 14.0},
        {"reverb mix 0, free delay",
         {{"reverb", 0.0f}, {"delay", 30.0f}, {"delayTime", 700.0f}, {"feedback", 60.0f}},
         14.0},
        {"delay without feedback", {{"reverbOn", 0.0f}, {"delay", 30.0f}, {"feedback", 0.0f}}, 14.0},
        {"dotted eighth at 90 bpm", {{"delay", 30.0f}, {"delaySync", 3.0f}, {"tempo", 90.0f}}, 14.0},
        {"half note at 140 bpm", {{"delay", 30.0f}, {"delaySync", 6.0f}, {"tempo", 140.0f}}, 14.0},
        {"steel, low E an octave down", {{"mode", 1.0f}, {"tuneLowE", 28.0f}}, 38.0},
    };
    std::set<double> chainTails;
    for (const auto& k : cases)
    {
        juce::TemporaryFile presetFolder;
        AcousticProcessor processor{presetFolder.getFile()};
        processor.prepareToPlay(48000.0, 256);
        for (const auto& [id, value] : k.parameters)
            processor.setParameter(id, value);
        // One block hands the chain the settings it then runs with.
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);

        const double chainTail = processor.effectsForTests().tail();
        EXPECT_DOUBLE_EQ(processor.getTailLengthSeconds(), k.ringOut + chainTail) << k.what;
        chainTails.insert(chainTail);
    }
    // Every effects setting above gives a tail of its own ("steel" repeats the default reverb).
    EXPECT_EQ(chainTails.size(), std::size(cases) - 1);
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
    const Case cases[] = {{"stop key", juce::MidiMessage::noteOn(1, GuitarEngine::stopKey, 0.7f)},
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
