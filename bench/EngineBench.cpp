// Cost of the guitar engine's render with a given number of sounding voices.
#include "EngineBenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace engine_bench;

// How the voices' pitch moves: not at all, with the modulation wheel's vibrato, or with the
// vibrato of channel pressure (whose smoothing runs at every sample).
enum class Vibrato
{
    none,
    wheel,
    pressure
};

// Renders 512-sample blocks with the given number of voices kept sounding, one sample per
// tick or in runs of a block as the processor renders between MIDI events.
template <bool InRuns, Vibrato vibrato = Vibrato::none> void renderVoices(benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int voices = (int)state.range(0);
    GuitarEngine engine(benchChords());
    engine.prepare(48000.0);
    // Controllers outlast the stops that restart the voices.
    if (vibrato == Vibrato::wheel)
        engine.handle(juce::MidiMessage::controllerEvent(1, 1, 64));
    if (vibrato == Vibrato::pressure)
        engine.handle(juce::MidiMessage::channelPressureChange(1, 64));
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
        if constexpr (InRuns)
            engine.render(left, right, blockSize);
        else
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

void EngineTick(benchmark::State& state) { renderVoices<false>(state); }
BENCHMARK(EngineTick)->Arg(1)->Arg(6)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

void EngineRender(benchmark::State& state) { renderVoices<true>(state); }
BENCHMARK(EngineRender)->Arg(1)->Arg(6)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

// Voices with vibrato render one by one, never paired.
void EngineRenderWheel(benchmark::State& state) { renderVoices<true, Vibrato::wheel>(state); }
BENCHMARK(EngineRenderWheel)->Arg(6)->Arg(48)->Unit(benchmark::kMicrosecond);

void EngineRenderPressure(benchmark::State& state) { renderVoices<true, Vibrato::pressure>(state); }
BENCHMARK(EngineRenderPressure)->Arg(6)->Arg(48)->Unit(benchmark::kMicrosecond);
} // namespace

namespace
{
// The string search for six "Notes" mode notes that arrive together: it runs inside one sample,
// so it must stay far below a block's time.
void NotesBatchOfSix(benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    GuitarEngine engine(benchChords());
    engine.prepare(48000.0);
    acoustic::EngineSettings s;
    engine.setSettings(s);
    engine.setBank(&benchSet());
    // An open E chord, and a cluster that cannot all be fingered (the search must try hard).
    const int chords[2][6] = {{40, 47, 52, 56, 59, 64}, {52, 53, 54, 55, 56, 57}};
    const auto& notes = chords[state.range(0)];
    float l = 0.0f, r = 0.0f;
    for (auto _ : state)
    {
        for (int note : notes)
            engine.handle(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100));
        engine.tick(l, r);
        engine.stop();
    }
}
BENCHMARK(NotesBatchOfSix)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
