#pragma once

// What the fuzz targets share: one instrument instance for the whole run, a scratch folder on a
// memory file system where there is one, and the seed writer. Setting KELMO_FUZZ_WRITE_SEEDS to
// a folder makes a target write its seed inputs there and exit; fuzz/corpus/<name> was made so.

#include "plugin/Processor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size);

namespace fuzzsupport
{
struct Instrument
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder = (juce::File("/dev/shm").isDirectory()
                             ? juce::File("/dev/shm")
                             : juce::File::getSpecialLocation(juce::File::tempDirectory))
                            .getChildFile("kelmo-fuzz-" + juce::String::toHexString(juce::Random().nextInt64()));
    std::unique_ptr<acoustic::AcousticProcessor> processor;

    Instrument()
    {
        folder.createDirectory();
        processor = std::make_unique<acoustic::AcousticProcessor>(folder.getChildFile("Presets"));
    }
    ~Instrument()
    {
        processor.reset();
        folder.deleteRecursively();
    }
};

inline Instrument& instrument()
{
    static Instrument* made = nullptr;
    if (made == nullptr)
    {
        made = new Instrument();
        std::atexit([] { delete made; });
    }
    return *made;
}

inline juce::MemoryBlock capture(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

inline juce::MemoryBlock stateCapture(acoustic::AcousticProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

inline juce::MemoryBlock text(const juce::String& s)
{
    return juce::MemoryBlock(s.toRawUTF8(), s.getNumBytesAsUTF8());
}

// Writes the seeds and exits when KELMO_FUZZ_WRITE_SEEDS names a folder.
template <typename MakeSeeds>
void writeSeedsIfAsked(MakeSeeds makeSeeds)
{
    const char* target = std::getenv("KELMO_FUZZ_WRITE_SEEDS");
    if (target == nullptr)
        return;
    const auto folder = juce::File(juce::String(juce::CharPointer_UTF8(target)));
    folder.createDirectory();
    for (const auto& [name, content] : makeSeeds(*instrument().processor))
        folder.getChildFile(name).replaceWithData(content.getData(), content.getSize());
    std::exit(0);
}

// A state with most settings away from their defaults: a factory sound, other pages, a tuning.
inline void moveAwayFromDefaults(acoustic::AcousticProcessor& p)
{
    p.loadPreset(8);
    p.loadTuning(3);
    p.setParameter("capo", 2.0f);
    p.setParameter("midiMode", 1.0f);
    p.setParameter("quality", 5.0f);
    p.setParameter("legato", 0.0f);
    p.setEffectsPage(4);
    p.setInstrumentPage(1);
}
} // namespace fuzzsupport
