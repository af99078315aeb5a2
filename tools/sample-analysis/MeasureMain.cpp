// kelmo-sample-measure: measures a generated sample set against the targets taken from real
// nylon and steel guitar recordings, and prints the table.
//
//   kelmo-sample-measure [--verbose] [--jobs N] [--render] [--stride N] [--guitar nylon|steel]
//                        [--notes CSV] [SAMPLES_DIR]
//
// --render measures recordings rendered in memory by the synthesizer instead of reading files
// (the same recordings, for working on the sound without writing a set); --stride N measures
// every N-th recording only; --guitar measures one guitar's recordings; --notes writes every
// recording's value for every row that applies to it (row, guitar, string, fret, layer, value,
// range, inside) to a CSV file, to see which notes miss a row and on which side. Exit status: 0 when
// every row holds for at least 90 % of its recordings, 3 when a row misses, 1 on an error.

#include "NoteAnalysis.h"
#include "NoteRenderer.h"
#include "RecordingPlan.h"
#include "TargetTable.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef KELMO_DEFAULT_SAMPLES_DIR
#define KELMO_DEFAULT_SAMPLES_DIR "Samples"
#endif

using namespace acoustic;
namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    bool verbose = false, render = false;
    int stride = 1;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string root = KELMO_DEFAULT_SAMPLES_DIR;
    std::string notesPath;
    int onlyGuitar = -1;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--verbose")
            verbose = true;
        else if (arg == "--render")
            render = true;
        else if (arg == "--stride" && i + 1 < argc)
            stride = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--notes" && i + 1 < argc)
            notesPath = argv[++i];
        else if (arg == "--guitar" && i + 1 < argc)
        {
            const std::string name = argv[++i];
            if (name != "nylon" && name != "steel")
            {
                std::fprintf(stderr, "kelmo-sample-measure: --guitar takes nylon or steel, not '%s'\n", name.c_str());
                return 1;
            }
            onlyGuitar = name == "nylon" ? 0 : 1;
        }
        else if (arg == "--jobs" && i + 1 < argc)
            jobs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--help" || arg == "-h")
        {
            std::printf(
                "Usage: kelmo-sample-measure [--verbose] [--jobs N] [--render] [--stride N] [--guitar nylon|steel]\n"
                "                            [--notes CSV] [SAMPLES_DIR]\n");
            return 0;
        }
        else if (!arg.empty() && arg[0] == '-')
        {
            std::fprintf(stderr, "kelmo-sample-measure: unknown option '%s'\n", arg.c_str());
            return 1;
        }
        else
            root = arg;
    }

    std::vector<synth::PlannedRecording> plan;
    for (const auto& planned : synth::fullRecordingPlan())
        if (onlyGuitar < 0 || (planned.guitar == synth::Guitar::nylon ? 0 : 1) == onlyGuitar)
            plan.push_back(planned);
    analysis::MeasuredSet set;
    std::mutex lock;
    std::atomic<size_t> next{0};
    std::atomic<long long> totalBytes{0}, totalFrames{0};
    std::string error;
    auto worker = [&]
    {
        for (;;)
        {
            const size_t i = next.fetch_add(static_cast<size_t>(stride));
            if (i >= plan.size())
                return;
            const auto& planned = plan[i];
            std::vector<float> x;
            double rate = 48000.0;
            if (render)
                x = synth::renderRecording(planned, synth::Quality::full);
            else
            {
                std::string problem;
                const fs::path path = fs::path(root) / planned.folder / planned.fileName;
                if (!analysis::readWav(path.string(), x, rate, problem))
                {
                    std::lock_guard<std::mutex> g(lock);
                    error = problem;
                    return;
                }
                std::error_code ec;
                totalBytes += static_cast<long long>(fs::file_size(path, ec));
            }
            totalFrames += static_cast<long long>(x.size());
            const int guitar = planned.guitar == synth::Guitar::nylon ? 0 : 1;
            auto m = analysis::measureNote(
                x, rate, synth::nominalFrequency(planned.note), analysis::decayLaw(guitar),
                planned.layer == 1 && (planned.fret == 0 || planned.fret == 5 || planned.fret == 12));
            std::lock_guard<std::mutex> g(lock);
            set[{guitar, planned.string, planned.fret, planned.layer}] = m;
        }
    };
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j)
        threads.emplace_back(worker);
    for (auto& t : threads)
        t.join();
    if (!error.empty())
    {
        std::fprintf(stderr, "kelmo-sample-measure: %s\n", error.c_str());
        return 1;
    }

    if (!notesPath.empty())
    {
        std::string problem;
        if (!analysis::writeNoteTable(set, notesPath, problem))
        {
            std::fprintf(stderr, "kelmo-sample-measure: %s\n", problem.c_str());
            return 1;
        }
    }

    bool passes = false;
    std::printf("%s", analysis::formatTable(set, passes, verbose).c_str());
    std::printf("\n%zu recordings, %.1f s of audio", set.size(), totalFrames.load() / 48000.0);
    if (!render)
        std::printf(", %.1f MB on disk", totalBytes.load() / 1e6);
    std::printf("\n%s\n", passes ? "Every row holds for at least 90 % of its recordings."
                                 : "Some rows hold for fewer than 90 % of their recordings (marked !).");
    return passes ? 0 : 3;
}
