#pragma once

#include "samples/SampleData.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace acoustic
{
// Finds the Samples folder, loads every recording of both guitars on a background thread, checks
// names and counts, and publishes one complete SampleSet per guitar. One library serves every
// plug-in instance of the process: hold it through juce::SharedResourcePointer<SampleLibrary>,
// so the first instance creates it (starting the search and the load) and the last destroys it.
//
// Published sets are immutable and stay valid until the library is destroyed.
// Final: the constructor starts the loader thread, which must never see a half-built subclass.
class SampleLibrary final : public juce::Thread
{
public:
    static constexpr int numSlots = 8;
    static constexpr int numGuitars = 2; // 0 nylon, 1 steel
    static constexpr int totalRecordings = 723;

    // Names the loader thread, finds a root (discoverRoot with this process's environment
    // variable, executable and path file) and starts loading it without remembering it.
    // Message thread (or any thread that owns the library).
    SampleLibrary();

    // Stops the loader (waiting at most 15 s), then frees the sets. Message thread.
    ~SampleLibrary() override;

    // Asks for the recordings to be loaded from folder. Ignored while a load runs. If a guitar
    // is still missing its folder is loaded on the loader thread; if both are loaded already
    // nothing is reloaded, and the folder is only checked (and remembered when it holds both
    // guitars and rememberFolder is true). The path file is written only after a successful load
    // or check of a folder requested with rememberFolder true.
    // Message thread. Not real-time safe: may wait up to 15 s for a finishing loader.
    void requestRoot(juce::File folder, bool rememberFolder);

    // The one-line status for the editor. Any non-real-time thread (takes the lock, allocates).
    juce::String status() const;

    // What the status leaves out, for a tooltip or a log: the folder searched and how many
    // recordings each guitar folder holds, the file that could not be read or that breaks the
    // map, and why a remembered path file was passed over at start-up. Empty when there is
    // nothing to add. Any non-real-time thread (takes the lock, allocates).
    juce::String statusDetail() const;

    // The folder most recently requested. Any non-real-time thread.
    juce::File root() const;

    // Blocks while a load runs, at most timeoutMs, and returns whether both guitars are loaded.
    // Offline rendering only: it blocks the calling thread.
    bool waitUntilReady(int timeoutMs);

    // The published set of a guitar (clamped to 0..7), or null while it is not loaded.
    // Any thread; real-time safe (one atomic load).
    const SampleSet* set(int guitar) const noexcept
    {
        return sets[size_t(juce::jlimit(0, numSlots - 1, guitar))].load(std::memory_order_acquire);
    }

    // The slots, indexed by guitar. Each is written once by the loader thread, after its set is
    // complete, and never cleared while the library lives. Read from any thread.
    std::array<std::atomic<const SampleSet*>, numSlots> sets{};

    // True from the moment a load is started until the loader thread ends, whatever the outcome.
    std::atomic<bool> loading{false};

    // The guitar folder names and the number of recordings each must hold.
    static const char* guitarFolderName(int guitar) noexcept;
    static int expectedRecordings(int guitar) noexcept;

    // Whether a folder has both guitar sub-folders; the only test a candidate root must pass.
    static bool qualifiesAsRoot(const juce::File& folder);

    // "Kelmo Audio/Kelmo Acoustic/samples.path" in the user's application data folder.
    static juce::File pathFile();

    // Root discovery from explicit inputs: the environment variable's value (used only if it is an
    // absolute path), the plug-in's executable file (bundle "Contents/Resources/Samples", a
    // "Samples" sibling, and a development tree's "Samples" beside a "Build..." folder) and the
    // path file (its trimmed content, if an absolute path). Returns the first candidate that
    // qualifies, else the "Samples" folder beside the executable. A path file that is reached
    // but cannot be used (not a regular file, larger than maxPathFileBytes, unreadable, not an
    // absolute path, or naming a folder that does not qualify) is passed over, and why is
    // written to pathFileProblem when given. Any non-real-time thread.
    static juce::File discoverRoot(const juce::String& environmentValue, const juce::File& executable,
                                   const juce::File& rememberedPathFile, juce::String* pathFileProblem = nullptr);

    // The path file holds one path; anything longer is not one and is not read.
    static constexpr juce::int64 maxPathFileBytes = 4096;

    static constexpr const char* environmentVariable = "KELMO_ACOUSTIC_SAMPLES";
    static constexpr const char* loadingText = "Loading guitar samples...";
    static constexpr const char* readyText = "723 samples ready | 24-bit / 48 kHz";
    static constexpr const char* missingText =
        "Samples missing: locate the Samples folder (348 Nylon / 375 Steel).";
    static constexpr const char* unreadablePrefix = "Unreadable 24-bit WAV: ";
    static constexpr const char* validationText = "Sample name/map validation failed.";
    static constexpr const char* needBothText = "Select the parent Samples folder containing both guitars.";

    SampleLibrary(const SampleLibrary&) = delete;
    SampleLibrary& operator=(const SampleLibrary&) = delete;

private:
    // Loader thread body: loads each guitar that is still missing, validates and publishes it.
    void run() override;

    // Loads one guitar into a new set; returns null after setting the failure status, or when
    // asked to exit (status unchanged). Loader thread.
    std::unique_ptr<SampleSet> loadGuitar(int guitar, const juce::File& rootDir, const juce::var& offsets);

    void setStatus(const juce::String& text, const juce::String& detail = {});
    // The detail for a guitar whose folder holds the wrong number of recordings.
    static juce::String countDetail(const juce::File& rootDir);
    static void writePathFile(const juce::File& folder);

    std::vector<std::unique_ptr<SampleSet>> ownedSets; // written by the loader thread only
    bool remember = false;                             // written under lock before the thread starts
    juce::CriticalSection lock;
    juce::String statusText;
    juce::String detailText;
    juce::String pathFileNote; // why start-up discovery passed over the path file; until the next request
    juce::File rootFolder;
};
} // namespace acoustic
