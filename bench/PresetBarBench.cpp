// The preset bar's polling: its 5 Hz tick when nothing changed (a selection copy and one
// comparison of texts), and its folder check every 3 seconds, which compares names, sizes and
// dates without reading a file, for a folder of 20 and of 500 presets; and, for comparison, the
// full re-listing that reads and checks every file, as after a save or a change in the folder.
#include "editor/GuitarPresetBar.h"
#include "plugin/Processor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct Bar
{
    juce::TemporaryFile home;
    juce::File folder = home.getFile().getChildFile("Presets");
    std::unique_ptr<acoustic::AcousticProcessor> processor;
    std::unique_ptr<acoustic::GuitarPresetBar> bar;

    explicit Bar(int presets)
    {
        processor = std::make_unique<acoustic::AcousticProcessor>(folder);
        auto& store = processor->presetStore();
        for (int i = 0; i < presets; ++i)
            store.save("Preset " + juce::String(i).paddedLeft('0', 3), store.snapshot(), false);
        // The current sound is one of them, edited: the tick compares every live value.
        store.load(folder.getChildFile("Preset 000.kacoustic"));
        processor->setParameter("strum", 90.0f);
        bar = std::make_unique<acoustic::GuitarPresetBar>(store, [this](int i) { processor->loadPreset(i); });
    }

    ~Bar() { folder.deleteRecursively(); }
};

void presetBarTickUnchanged(benchmark::State& state)
{
    Bar b(static_cast<int>(state.range(0)));
    // The constructor ticked once; every 15th tick is a folder check, measured below, not here.
    int ticks = 1;
    for (auto _ : state)
    {
        if (ticks == 14)
        {
            state.PauseTiming();
            b.bar->timerCallback();
            ticks = 0;
            state.ResumeTiming();
            continue;
        }
        b.bar->timerCallback();
        ++ticks;
    }
    state.counters["items"] = b.bar->comboBox().getNumItems();
}
BENCHMARK(presetBarTickUnchanged)->Arg(20)->Arg(500)->Unit(benchmark::kMicrosecond);

void presetBarFolderCheckUnchanged(benchmark::State& state)
{
    Bar b(static_cast<int>(state.range(0)));
    for (auto _ : state)
        b.bar->refresh(false);
    state.counters["items"] = b.bar->comboBox().getNumItems();
}
BENCHMARK(presetBarFolderCheckUnchanged)->Arg(20)->Arg(500)->Unit(benchmark::kMillisecond);

void presetBarRelistAll(benchmark::State& state)
{
    Bar b(static_cast<int>(state.range(0)));
    for (auto _ : state)
        b.bar->refresh(true);
}
BENCHMARK(presetBarRelistAll)->Arg(500)->Unit(benchmark::kMillisecond);
} // namespace
