#pragma once

// The whole instrument playing the generated quick sample set, for tests that listen to what the
// processor renders. HOME and the samples variable point into a temporary folder for its life.

#include "support/PresetFixture.h"
#include "plugin/Processor.h"
#include "support/SampleTestSupport.h"

#include <memory>

namespace soundingprocessor
{
struct SoundingProcessor
{
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    explicit SoundingProcessor(const juce::File& samples)
        : homeVariable("HOME", home.folder.getFullPathName()),
          samplesVariable(acoustic::SampleLibrary::environmentVariable, samples.getFullPathName()),
          processor(home.folder.getChildFile("Presets"))
    {
        auto& library = processor.sampleLibrary();
        library.waitUntilReady(120000);
        if (library.set(0) == nullptr || library.set(1) == nullptr)
        {
            library.requestRoot(samples, false);
            library.waitUntilReady(120000);
        }
        processor.setPlayConfigDetails(0, 2, rate, blockSize);
        processor.prepareToPlay(rate, blockSize);
    }

    bool ready() const
    {
        return processor.sampleLibrary().set(0) != nullptr && processor.sampleLibrary().set(1) != nullptr;
    }

    // Renders one block without MIDI; returns its peak over both channels.
    float block()
    {
        juce::MidiBuffer none;
        processor.processBlock(buffer, none);
        return std::max(buffer.getMagnitude(0, 0, blockSize), buffer.getMagnitude(1, 0, blockSize));
    }

    presetfixture::TempFolder home;
    sample_test::ScopedEnvironment homeVariable, samplesVariable;
    acoustic::AcousticProcessor processor;
    juce::AudioBuffer<float> buffer{2, blockSize};
};

// The instrument on the generated samples, or null when this run has none.
inline std::unique_ptr<SoundingProcessor> make()
{
    const auto root = sample_test::generatedQuickSet();
    if (root == juce::File())
        return nullptr;
    return std::make_unique<SoundingProcessor>(root);
}
} // namespace soundingprocessor
