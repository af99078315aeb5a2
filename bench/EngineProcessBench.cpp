// Cost of a whole processBlock at 48 kHz in 512-sample blocks with 48 voices sounding, the
// parameter snapshot, command queue, MIDI hand-over and meter included.
#include "EngineBenchSupport.h"
#include "RealFormatSet.h"
#include "plugin/Processor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
using namespace engine_bench;

void processBlockWithVoices(benchmark::State& state, const acoustic::SampleSet& set)
{
    // Keep the user's real preset and tuning files out of it.
    const auto home = juce::File::createTempFile("bench-home");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    const int voices = (int)state.range(0);
    auto processor = std::make_unique<acoustic::AcousticProcessor>(home.getChildFile("presets"));
    processor->setPlayConfigDetails(0, 2, 48000.0, blockSize);
    processor->prepareToPlay(48000.0, blockSize);
    // Its own sample library's loader must not share the core with the blocks.
    processor->sampleLibrary().waitUntilReady(120000);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    processor->processBlock(buffer, midi);

    // Voices keep the recording they started with whatever bank the blocks hand the engine, so
    // they can be started from the benchmark's own long recordings.
    const auto restart = [&]
    {
        startVoices(processor->engineForTests(), voices, set);
        processor->processBlock(buffer, midi);
    };
    restart();
    for (auto _ : state)
    {
        if (processor->activeVoices() != voices)
        {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        processor->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["voice_sample"] =
        benchmark::Counter((double)blockSize * voices,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["core_share"] =
        benchmark::Counter((double)blockSize / 48000.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    processor.reset();
    home.deleteRecursively();
}
void ProcessBlock48Voices(benchmark::State& state)
{
    processBlockWithVoices(state, benchSet());
}
BENCHMARK(ProcessBlock48Voices)->Arg(48)->Unit(benchmark::kMicrosecond);

// The same on recordings of the real format, as the instrument plays its Samples folder.
void ProcessBlock48VoicesRealFormat(benchmark::State& state)
{
    juce::String problem;
    const auto* set = realFormatSet(problem);
    if (set == nullptr)
    {
        state.SkipWithError(problem.toRawUTF8());
        return;
    }
    processBlockWithVoices(state, *set);
}
BENCHMARK(ProcessBlock48VoicesRealFormat)->Arg(48)->Unit(benchmark::kMicrosecond);
} // namespace

namespace
{
// An instance that has played and then fallen silent, as an idle track in a project: the
// engine has no voice left and the effects' tail has rung out, for as long as the host keeps
// calling it.
void ProcessBlockIdleAfterPlaying(benchmark::State& state)
{
    const auto home = juce::File::createTempFile("bench-home");
    home.createDirectory();
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    auto processor = std::make_unique<acoustic::AcousticProcessor>(home.getChildFile("presets"));
    processor->setPlayConfigDetails(0, 2, 48000.0, blockSize);
    processor->prepareToPlay(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    startVoices(processor->engineForTests(), 6);
    for (int b = 0; b < 100; ++b)
        processor->processBlock(buffer, midi);
    // The voices stop (a 9 ms fade); ten seconds let the default reverb ring out.
    processor->engineForTests().stop();
    for (int b = 0; b < 10 * 48000 / blockSize; ++b)
        processor->processBlock(buffer, midi);
    for (auto _ : state)
    {
        processor->processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["core_share"] =
        benchmark::Counter((double)blockSize / 48000.0,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    processor.reset();
    home.deleteRecursively();
}
BENCHMARK(ProcessBlockIdleAfterPlaying)->Unit(benchmark::kMicrosecond);
} // namespace
