// What a host waits for when it creates a plug-in instance: the processor's constructor, the
// parameter layout and the chord library included. The sample library is shared by every
// instance of the process and loads on its own thread, so it is kept alive by a held instance
// in the steady-state case.
#include "plugin/Processor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
// The user's real preset and tuning files stay out of it.
juce::File benchHome()
{
    static const auto home = []
    {
        auto dir = juce::File::createTempFile("bench-home");
        dir.createDirectory();
        setenv("HOME", dir.getFullPathName().toRawUTF8(), 1);
        return dir;
    }();
    return home;
}

// The first instance of the process: everything that is built once per process is built here.
// Meaningful only as the first thing the process does, so run it alone:
//   kelmo_bench --benchmark_filter=ProcessorCreationFirst
void ProcessorCreationFirst(benchmark::State& state)
{
    const auto home = benchHome();
    for (auto _ : state)
    {
        auto processor = std::make_unique<acoustic::AcousticProcessor>(home.getChildFile("presets"));
        benchmark::DoNotOptimize(processor.get());
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(ProcessorCreationFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

// A further instance while another one lives, as when a project opens its second guitar track.
void ProcessorCreationSecond(benchmark::State& state)
{
    const auto home = benchHome();
    const auto first = std::make_unique<acoustic::AcousticProcessor>(home.getChildFile("presets"));
    for (auto _ : state)
    {
        auto processor = std::make_unique<acoustic::AcousticProcessor>(home.getChildFile("presets"));
        benchmark::DoNotOptimize(processor.get());
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(ProcessorCreationSecond)->Unit(benchmark::kMillisecond);
} // namespace
