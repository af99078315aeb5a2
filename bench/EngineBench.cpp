// Cost of the guitar engine's per-sample render with a given number of sounding voices.
#include "EngineBenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace engine_bench;

void EngineTick(benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int voices = (int)state.range(0);
    GuitarEngine engine(benchChords());
    engine.prepare(48000.0);
    startVoices(engine, voices);

    float left[blockSize], right[blockSize];
    for (auto _ : state)
    {
        if (engine.activeVoices.load() != voices)
        {
            state.PauseTiming();
            startVoices(engine, voices);
            state.ResumeTiming();
        }
        for (int i = 0; i < blockSize; ++i)
            engine.tick(left[i], right[i]);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
    const double voiceSamples = (double)blockSize * voices;
    state.counters["voice_sample"] = benchmark::Counter(
        voiceSamples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Share of one core while rendering 48 kHz in real time.
    state.counters["core_share"] =
        benchmark::Counter((double)blockSize / 48000.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(EngineTick)->Arg(1)->Arg(6)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);
} // namespace
