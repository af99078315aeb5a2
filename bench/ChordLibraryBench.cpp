#include "guitar/ChordLibrary.h"

#include <benchmark/benchmark.h>

namespace
{
// Parsing the embedded document: paid once per process (the first instance shares it with all
// later ones), so it must stay well below the time a host allows for instantiation.
void BM_ChordLibraryConstruction(benchmark::State& state)
{
    for (auto _ : state)
    {
        acoustic::ChordLibrary library;
        benchmark::DoNotOptimize(library.shapeCount);
    }
}
BENCHMARK(BM_ChordLibraryConstruction)->Unit(benchmark::kMillisecond);

// The costliest chord-key lookup: the longest root list, a retuned guitar with a capo so every
// shape is adapted, and a key far above the stored height so the octave move fails and the
// nearest-voicing search runs over the whole list.
void BM_MidiShapeWorstCase(benchmark::State& state)
{
    static const acoustic::ChordLibrary library;
    int quality = 0, root = 0;
    size_t longest = 0;
    for (int q = 0; q < (int)library.qualities.size(); ++q)
        for (int r = 0; r < 12; ++r)
            if (library.shapes(r, q).size() > longest)
            {
                longest = library.shapes(r, q).size();
                quality = q;
                root = r;
            }

    acoustic::GuitarSetup setup;
    setup.tuning = {39, 44, 49, 54, 58, 63}; // half step down keeps nearly every shape playable
    setup.capo = 1;
    const int key = 108 + root; // four octaves above the stored height: never fits on the neck
    int index = 0;
    for (auto _ : state)
    {
        auto shape = library.midiShape(key, quality, index++, -1, setup);
        benchmark::DoNotOptimize(shape);
    }
    state.counters["shapes"] = (double)longest;
    state.counters["playable"] = library.playableCount(root, quality, -1, setup);
}
BENCHMARK(BM_MidiShapeWorstCase)->Unit(benchmark::kMicrosecond);

} // namespace
