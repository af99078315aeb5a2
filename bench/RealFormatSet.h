// Recordings of the real format for benchmarks: mono 24-bit WAV images as the sample library
// decodes them from the Samples folder, read and converted on every sample. The folder is
// KELMO_BENCH_SAMPLES if set, else the quick set the tests generate (tools/samples,
// kelmo-samples --quick).
#pragma once

#include "samples/SampleLibrary.h"

#include <cstdlib>
#include <memory>

namespace engine_bench
{
inline juce::File realFormatSamples()
{
    if (const char* dir = std::getenv("KELMO_BENCH_SAMPLES"))
        return juce::File(juce::String::fromUTF8(dir));
    return juce::File(KELMO_QUICK_SAMPLES_DIR);
}

// The steel guitar of the folder, loaded once; null when there is no usable folder.
inline const acoustic::SampleSet* realFormatSet(juce::String& problem)
{
    static std::unique_ptr<acoustic::SampleLibrary> library;
    static juce::String failure;
    if (library == nullptr && failure.isEmpty())
    {
        const auto root = realFormatSamples();
        if (!acoustic::SampleLibrary::qualifiesAsRoot(root))
            failure = "no Samples folder at " + root.getFullPathName() +
                      ": run the tests once (they generate the quick set) or set KELMO_BENCH_SAMPLES";
        else
        {
            setenv(acoustic::SampleLibrary::environmentVariable, root.getFullPathName().toRawUTF8(), 1);
            library = std::make_unique<acoustic::SampleLibrary>();
            if (!library->waitUntilReady(120000) || library->set(1) == nullptr)
                failure = library->status();
        }
    }
    problem = failure;
    return failure.isEmpty() ? library->set(1) : nullptr;
}
} // namespace engine_bench
