// The engine's render on recordings of the real format: mono 24-bit WAV images as the sample
// library decodes them from the Samples folder, read and converted on every sample, where the
// other engine benchmarks use synthetic stereo recordings. The folder is KELMO_BENCH_SAMPLES if
// set, else the quick set the tests generate (tools/samples, kelmo-samples --quick).
#include "EngineBenchSupport.h"
#include "samples/SampleLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
using namespace engine_bench;

juce::File realFormatSamples()
{
    if (const char* dir = std::getenv("KELMO_BENCH_SAMPLES"))
        return juce::File(juce::String::fromUTF8(dir));
    return juce::File(KELMO_QUICK_SAMPLES_DIR);
}

// The steel guitar of the folder, loaded once; null when there is no usable folder.
const acoustic::SampleSet* realFormatSet(juce::String& problem)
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

void EngineRenderRealFormat(benchmark::State& state)
{
    juce::String problem;
    const auto* set = realFormatSet(problem);
    if (set == nullptr)
    {
        state.SkipWithError(problem.toRawUTF8());
        return;
    }
    juce::ScopedNoDenormals noDenormals;
    const int voices = (int)state.range(0);
    GuitarEngine engine(benchChords());
    engine.prepare(48000.0);
    startVoices(engine, voices, *set);
    float left[blockSize], right[blockSize];
    for (auto _ : state)
    {
        if (engine.activeVoices.load() != voices)
        {
            state.PauseTiming();
            startVoices(engine, voices, *set);
            state.ResumeTiming();
        }
        engine.render(left, right, blockSize);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
    state.counters["voice_sample"] = benchmark::Counter(
        (double)blockSize * voices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["core_share"] =
        benchmark::Counter((double)blockSize / 48000.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(EngineRenderRealFormat)->Arg(6)->Arg(48)->Unit(benchmark::kMicrosecond);
} // namespace
