// kelmo-sample-tuning: measures the fundamental of every recording of a generated set on its
// steady part and writes the pitch offsets the plug-in embeds ("tuning.json": cents by file
// name, positive when a recording is flat and must be played faster).
//
//   kelmo-sample-tuning [--jobs N] [SAMPLES_DIR [OUTPUT_JSON]]
//
// The defaults are the source tree's Samples folder and Resources/tuning.json.

#include "GuitarModel.h"
#include "NoteAnalysis.h"
#include "PitchOffsets.h"
#include "RecordingPlan.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef KELMO_DEFAULT_SAMPLES_DIR
// Defined only when the build has not already set it. This relative fallback is resolved against
// the working directory.
#define KELMO_DEFAULT_SAMPLES_DIR "Samples"
#endif
#ifndef KELMO_DEFAULT_TUNING_JSON
#define KELMO_DEFAULT_TUNING_JSON "Resources/tuning.json"
#endif

using namespace acoustic;
namespace fs = std::filesystem;

// Runs in three stages: parse the arguments, measure the whole plan on several threads, then write
// one file. Any failure returns 1 before the success line is printed.
int main(int argc, char** argv)
{
    // hardware_concurrency() may return 0 when the count is unknown. Without the floor of 1 no
    // worker would start, and every offset would stay at its initial 0.0.
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // A trailing --jobs without a value falls through to the unknown-option branch. atoi turns
        // text that is not a number into 0, which becomes 1.
        if (arg == "--jobs" && i + 1 < argc)
            jobs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--help" || arg == "-h")
        {
            std::printf("Usage: kelmo-sample-tuning [--jobs N] [SAMPLES_DIR [OUTPUT_JSON]]\n");
            return 0;
        }
        else if (!arg.empty() && arg[0] == '-')
        {
            std::fprintf(stderr, "kelmo-sample-tuning: unknown option '%s'\n", arg.c_str());
            return 1;
        }
        else
            positional.push_back(arg);
    }
    if (positional.size() > 2)
    {
        std::fprintf(stderr, "kelmo-sample-tuning: too many arguments\n");
        return 1;
    }
    const std::string root = positional.size() > 0 ? positional[0] : KELMO_DEFAULT_SAMPLES_DIR;
    const std::string output = positional.size() > 1 ? positional[1] : KELMO_DEFAULT_TUNING_JSON;

    const auto plan = synth::fullRecordingPlan();
    // Sized before the threads start and not resized afterwards, so each worker can write its own
    // element without the lock.
    std::vector<double> cents(plan.size(), 0.0);
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::string error;
    auto worker = [&]
    {
        for (;;)
        {
            // Each index goes to exactly one worker. With 3 recordings and 2 workers, 0 to 2 are
            // measured, then 3 and 4 end the two loops.
            const size_t i = next.fetch_add(1);
            if (i >= plan.size())
                return;
            std::vector<float> x;
            double rate = 0.0;
            std::string problem;
            const fs::path path = fs::path(root) / plan[i].folder / plan[i].fileName;
            if (!analysis::readWav(path.string(), x, rate, problem))
            {
                // The lock guards the shared message. A failing worker stops here while the others
                // carry on, so the last failure recorded is the one reported.
                std::lock_guard<std::mutex> g(lock);
                error = problem;
                return;
            }
            cents[i] = analysis::pitchOffsetCents(x, rate, synth::nominalFrequency(plan[i].note));
            if (!std::isfinite(cents[i]))
            {
                std::lock_guard<std::mutex> g(lock);
                error = path.string() + ": no steady fundamental to measure (recording too short?)";
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j)
        threads.emplace_back(worker);
    // Joining makes all workers' results visible, so error and cents are read below without the
    // lock.
    for (auto& t : threads)
        t.join();
    // One failed recording is enough to skip writing, which leaves an existing output file
    // untouched.
    if (!error.empty())
    {
        std::fprintf(stderr, "kelmo-sample-tuning: %s\n", error.c_str());
        return 1;
    }

    std::vector<std::pair<std::string, double>> offsets;
    double low = 1e9, high = -1e9;
    for (size_t i = 0; i < plan.size(); ++i)
    {
        // Entries follow plan order, whichever thread finished first.
        offsets.emplace_back(plan[i].fileName, cents[i]);
        low = std::min(low, cents[i]);
        high = std::max(high, cents[i]);
    }
    const std::string problem = analysis::writePitchOffsets(output, offsets);
    if (!problem.empty())
    {
        std::fprintf(stderr, "kelmo-sample-tuning: %s\n", problem.c_str());
        return 1;
    }
    std::printf("Wrote %zu pitch offsets (%.4f .. %.4f cents) to %s\n", offsets.size(), low, high,
                output.c_str());
    return 0;
}
