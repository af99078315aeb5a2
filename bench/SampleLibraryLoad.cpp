#include "samples/SampleLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

// Load time of a whole Samples folder, from constructing the library to both guitars being ready,
// and the memory the loaded library holds compared with the folder's size on disk.
// The folder is KELMO_BENCH_SAMPLES if set, else the development tree's Samples folder (where
// kelmo-samples writes the full set by default).
namespace
{
juce::File benchSamples()
{
    if (const char* dir = std::getenv("KELMO_BENCH_SAMPLES"))
        return juce::File(juce::String::fromUTF8(dir));
    return juce::File(KELMO_SOURCE_DIR).getChildFile("Samples");
}

std::int64_t folderBytes(const juce::File& root)
{
    std::int64_t total = 0;
    for (int guitar = 0; guitar < acoustic::SampleLibrary::numGuitars; ++guitar)
        for (const auto& f : root.getChildFile(acoustic::SampleLibrary::guitarFolderName(guitar))
                                 .findChildFiles(juce::File::findFiles, false, "*.wav"))
            total += f.getSize();
    return total;
}

// Resident memory of this process in bytes.
std::int64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * std::int64_t(sysconf(_SC_PAGESIZE));
}

// Heap bytes in use (small-chunk arenas plus separately mapped blocks). Unlike the resident size
// it does not count memory the allocator keeps after a previous iteration freed it.
std::int64_t heapInUse()
{
    const auto info = mallinfo2();
    return std::int64_t(info.uordblks) + std::int64_t(info.hblkhd);
}

void setEnvironment(const char* name, const juce::String& value)
{
    ::setenv(name, value.toRawUTF8(), 1);
}

void BM_SampleLibraryLoadFullSet(benchmark::State& state)
{
    const auto root = benchSamples();
    if (!acoustic::SampleLibrary::qualifiesAsRoot(root))
    {
        state.SkipWithError("no Samples folder: run kelmo-samples first or set KELMO_BENCH_SAMPLES");
        return;
    }
    setEnvironment(acoustic::SampleLibrary::environmentVariable, root.getFullPathName());
    const auto onDisk = folderBytes(root);

    // Only the process's first load starts from memory it never had; later ones reuse pages the
    // allocator kept, so the resident growth is taken once and reported in every repetition.
    static std::int64_t residentGrowth = -1;
    std::int64_t heldBytes = 0, heapGrowth = 0;
    for (auto _ : state)
    {
        const auto before = residentBytes();
        const auto heapBefore = heapInUse();
        auto library = std::make_unique<acoustic::SampleLibrary>();
        if (!library->waitUntilReady(120000) || library->status() != acoustic::SampleLibrary::readyText)
        {
            state.SkipWithError(library->status().toRawUTF8());
            return;
        }
        state.PauseTiming();
        if (residentGrowth < 0)
            residentGrowth = residentBytes() - before;
        heapGrowth = std::max(heapGrowth, heapInUse() - heapBefore);
        heldBytes = 0;
        for (int guitar = 0; guitar < acoustic::SampleLibrary::numGuitars; ++guitar)
        {
            const auto* set = library->set(guitar);
            for (int s = 0; s < acoustic::SampleSet::numStrings; ++s)
                for (int l = 0; l < acoustic::SampleSet::numLayers; ++l)
                    for (int n = 0; n < acoustic::SampleSet::numNotes; ++n)
                        if (const auto* sample = set->at(s, l, n))
                            heldBytes += std::int64_t(sample->data.getSize()) + std::int64_t(sizeof(*sample));
            heldBytes += std::int64_t(sizeof(*set));
        }
        library.reset(); // freeing is not part of the load
        state.ResumeTiming();
    }
    state.counters["folder_MB"] = double(onDisk) / 1e6;
    state.counters["held_MB"] = double(heldBytes) / 1e6;
    state.counters["first_load_rss_growth_MB"] = double(residentGrowth) / 1e6;
    state.counters["heap_growth_MB"] = double(heapGrowth) / 1e6;
    state.counters["heap_over_folder_pct"] = 100.0 * (double(heapGrowth) / double(onDisk) - 1.0);
    state.counters["first_load_rss_over_folder_pct"] =
        100.0 * (double(residentGrowth) / double(onDisk) - 1.0);
}
BENCHMARK(BM_SampleLibraryLoadFullSet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
} // namespace
