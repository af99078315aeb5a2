// The engine's render on recordings of the real format (RealFormatSet.h), where the other
// engine benchmarks use synthetic stereo recordings.
#include "EngineBenchSupport.h"
#include "RealFormatSet.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace engine_bench;

// The argument is the number of voices held sounding, here 6 or 48. Without a usable set of
// recordings the run ends with the loader's problem text as its error.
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
        // Recordings can run out during a long run, so the voices are started again with the clock
        // stopped; otherwise later blocks would mix fewer voices than the counters divide by.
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
    // Inverting the rate gives time per unit: here the CPU seconds for one sample of one voice.
    state.counters["voice_sample"] = benchmark::Counter(
        (double)blockSize * voices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // CPU seconds per second of audio: 0.02 means the render takes 2% of one core.
    state.counters["core_share"] =
        benchmark::Counter((double)blockSize / 48000.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(EngineRenderRealFormat)->Arg(6)->Arg(48)->Unit(benchmark::kMicrosecond);
} // namespace
