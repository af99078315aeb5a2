// kelmo-samples: synthesizes the instrument's 723 recordings.
//
//   kelmo-samples [--quick] [--jobs N] [OUTPUT_DIR]
//
// Writes OUTPUT_DIR/meta-nylon-guitar (348 files) and OUTPUT_DIR/meta-steel-guitar (375 files),
// 24-bit mono PCM WAV at 48 kHz. OUTPUT_DIR defaults to the Samples folder of the source tree,
// where a development build of the plug-in looks for it.

#include "NoteRenderer.h"
#include "RecordingPlan.h"
#include "WavFile.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#ifndef KELMO_DEFAULT_SAMPLES_DIR
// Used when the build does not define the folder; being relative, it is resolved against the
// working directory.
#define KELMO_DEFAULT_SAMPLES_DIR "Samples"
#endif

namespace fs = std::filesystem;
using namespace acoustic::synth;

namespace
{
// The stream is a parameter because requested help goes to stdout, while usage after an error goes
// to stderr.
void printUsage(std::FILE* to)
{
    std::fprintf(to,
                 "Usage: kelmo-samples [--quick] [--jobs N] [OUTPUT_DIR]\n"
                 "  --quick    half-second recordings (same names and format), for tests\n"
                 "  --jobs N   number of recordings rendered at once (default: all cores)\n"
                 "  OUTPUT_DIR where meta-nylon-guitar/ and meta-steel-guitar/ are written\n"
                 "             (default: %s)\n",
                 KELMO_DEFAULT_SAMPLES_DIR);
}

struct Options
{
    bool quick = false;
    // 0 means that no number was given; parse accepts only 1 to 256, so main can tell the two
    // apart and fill in the core count.
    int jobs = 0;
    std::string output = KELMO_DEFAULT_SAMPLES_DIR;
};

// Returns an empty string, or what is wrong with the arguments.
std::string parse(int argc, char** argv, Options& options, bool& help)
{
    // Needed because options.output already holds the default and cannot show whether a folder was
    // named.
    bool haveOutput = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Parsing goes on after a help request, so a later bad argument still returns a message,
        // which main passes over because it looks at help first. A bad argument before --help ends
        // the loop before help is seen.
        if (arg == "--help" || arg == "-h")
            help = true;
        else if (arg == "--quick")
            options.quick = true;
        else if (arg == "--jobs" || arg.rfind("--jobs=", 0) == 0)
        {
            std::string value;
            if (arg == "--jobs")
            {
                if (i + 1 >= argc)
                    return "--jobs needs a number";
                value = argv[++i];
            }
            else
                value = arg.substr(7);
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            // An end pointer short of the terminator means trailing text, as in "4x". An empty
            // value, as from "--jobs=", leaves the pointer on the terminator and needs its own
            // test. Numbers too large for a long come back as the largest long and fail the upper
            // limit.
            if (value.empty() || *end != '\0' || n < 1 || n > 256)
                return "--jobs needs a whole number from 1 to 256, not '" + value + "'";
            options.jobs = static_cast<int>(n);
        }
        else if (!arg.empty() && arg[0] == '-')
            return "unknown option '" + arg + "'";
        else if (haveOutput)
            return "only one OUTPUT_DIR may be given";
        else
        {
            options.output = arg;
            haveOutput = true;
        }
    }
    return {};
}

// On a terminal the bar is redrawn in place; in a log (CTest, CI) a line is written at every
// tenth of the way instead.
void drawProgress(int done, int total, double seconds)
{
    static const bool terminal = isatty(fileno(stderr)) != 0;
    // Starts below 0 so that the first call in a log prints its line even with nothing done yet.
    static int lastTenth = -1;
    if (!terminal)
    {
        // Integer division moves to the next tenth only once it is fully reached: of 723
        // recordings, 72 done gives 720 / 723 = 0 and 73 done gives 730 / 723 = 1. An empty plan
        // counts as complete, which also avoids dividing by zero.
        const int tenth = total > 0 ? done * 10 / total : 10;
        if (tenth == lastTenth)
            return;
        lastTenth = tenth;
    }
    const int width = 40;
    // Rounds down, so the last cell fills only when done equals total.
    const int filled = total > 0 ? done * width / total : width;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(width - filled), '-');
    std::fprintf(stderr, terminal ? "\r[%s] %3d/%d recordings  %5.1f s" : "[%s] %3d/%d recordings  %5.1f s\n",
                 bar.c_str(), done, total, seconds);
    std::fflush(stderr);
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    const std::string problem = parse(argc, argv, options, help);
    if (help)
    {
        printUsage(stdout);
        return 0;
    }
    if (!problem.empty())
    {
        std::fprintf(stderr, "kelmo-samples: %s\n", problem.c_str());
        printUsage(stderr);
        return 2;
    }
    // hardware_concurrency may return 0 when the count is unknown; at least one worker must run or
    // the progress loop would wait forever.
    if (options.jobs == 0)
        options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    const auto plan = fullRecordingPlan();
    const fs::path root(options.output);
    // Both folders are made before any rendering starts, so an unusable output path ends the run
    // at once instead of after the first recording.
    for (Guitar guitar : {Guitar::nylon, Guitar::steel})
    {
        std::error_code error;
        const fs::path folder = root / guitarFolder(guitar);
        fs::create_directories(folder, error);
        // The second test catches a path that is no directory even when create_directories
        // reported nothing; the message then has no error code to quote.
        if (error || !fs::is_directory(folder))
        {
            std::fprintf(stderr, "kelmo-samples: cannot create the folder %s: %s\n", folder.string().c_str(),
                         error ? error.message().c_str() : "a file of that name is in the way");
            return 1;
        }
    }

    const Quality quality = options.quick ? Quality::quick : Quality::full;
    std::atomic<size_t> nextIndex{0};
    // Counts recordings that are completely written, unlike nextIndex, which counts those handed
    // out.
    std::atomic<int> finished{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::string firstError;

    // One recording per task: each is rendered start to finish by one thread, so nothing about
    // the result depends on how many threads run or in which order they finish.
    auto worker = [&]
    {
        for (;;)
        {
            // Checked between recordings only: after a failure elsewhere, a worker still completes
            // the recording it has begun and then stops.
            if (failed.load())
                return;
            // The atomic increment gives each index to one thread alone. Workers that find the
            // plan used up push the counter past its end, which the test below allows for.
            const size_t index = nextIndex.fetch_add(1);
            if (index >= plan.size())
                return;
            const auto& planned = plan[index];
            const auto samples = renderRecording(planned, quality);
            const fs::path path = root / planned.folder / planned.fileName;
            const std::string error = writeFileAtomically(path.string(), encodeWav24(samples, 48000));
            if (!error.empty())
            {
                std::lock_guard<std::mutex> lock(errorLock);
                // Several workers may fail at nearly the same time, for example on a full disk;
                // the first message stored is kept and the others are dropped.
                if (firstError.empty())
                    firstError = error;
                // Set after the message is stored. This worker leaves without raising finished, so
                // the flag is what ends the progress loop.
                failed = true;
                return;
            }
            ++finished;
        }
    };

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < options.jobs; ++i)
        threads.emplace_back(worker);
    const int total = static_cast<int>(plan.size());
    // The main thread renders nothing itself; it polls the counters ten times a second. It has to
    // watch failed as well, since finished cannot reach total once a recording is lost.
    for (;;)
    {
        const int done = finished.load();
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        drawProgress(done, total, elapsed);
        if (done >= total || failed.load())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Joining is required before the thread objects are destroyed, and it also lets firstError be
    // read below without the lock.
    for (auto& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // After a failure, other workers may have completed recordings since the last poll, so the
    // count is drawn once more. In a log this prints only if a new tenth was reached.
    drawProgress(finished.load(), total, elapsed);
    // The redrawn bar leaves the cursor on its own line; the line break keeps the next message
    // from running into it.
    if (isatty(fileno(stderr)))
        std::fprintf(stderr, "\n");
    if (failed)
    {
        std::fprintf(stderr, "kelmo-samples: %s\n", firstError.c_str());
        return 1;
    }

    // The plug-in counts every *.wav file in a guitar folder; left-over files from elsewhere
    // would make it refuse the set, so say so rather than delete anything.
    for (Guitar guitar : {Guitar::nylon, Guitar::steel})
    {
        const fs::path folder = root / guitarFolder(guitar);
        const auto expected = recordingPlan(guitar);
        // Counts regular files directly in the folder whose extension is exactly ".wav". This
        // run's own recordings are among them, so a higher count means extra files. A mismatch
        // only warns, and the exit code stays 0.
        int wavFiles = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".wav")
                ++wavFiles;
        if (wavFiles != static_cast<int>(expected.size()))
            std::fprintf(
                stderr,
                "kelmo-samples: warning: %s holds %d .wav files, not %d; remove the files that are not "
                "part of the set or the instrument will not load it\n",
                folder.string().c_str(), wavFiles, static_cast<int>(expected.size()));
    }
    // Goes to stdout, apart from the progress and warnings on stderr, so a script can capture the
    // summary alone.
    std::printf("Wrote %d recordings (%s) to %s in %.1f s\n", total, options.quick ? "quick" : "full quality",
                root.string().c_str(), elapsed);
    return 0;
}
