/*
 * Picks the recordings before the first test, points the instruments at them, and after the last
 * test prints the totals and deletes recordings made for this run. SetUp fills the folder and byte
 * count that sampleFolder() and sampleBytes() hand out, so these are empty and zero until it has
 * run. rounds() and seed() read their own variables and do not depend on it.
 */
#include "ConformancePlayer.h"

#include <cstdio>
#include <cstdlib>

// The run's settings, the sample set the instruments play, and the figures printed at the end.
namespace conformance
{
namespace
{
// Unset, empty, non-numeric, zero and negative text all give the fallback, so a seed of 0 cannot
// be asked for.
int positiveEnvironment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    const int value = juce::String(text).getIntValue();
    return value > 0 ? value : fallback;
}

// A complete set: both guitars' folders holding all 723 recordings between them.
bool holdsASampleSet(const juce::File& folder)
{
    if (!folder.getChildFile("meta-nylon-guitar").isDirectory() ||
        !folder.getChildFile("meta-steel-guitar").isDirectory())
        return false;
    // The search is recursive and the count must match exactly: a partly written set, or one with
    // an extra recording, is turned down.
    return folder.findChildFiles(juce::File::findFiles, true, "*.wav").size() == 723;
}

juce::File chosenFolder;
juce::File generatedFolder;
std::int64_t chosenBytes = 0;

class Environment : public testing::Environment
{
public:
    void SetUp() override
    {
        chosenFolder = findOrMakeSampleSet();
        // A failure here leaves SetUp before the sizes are added up or the variable is set;
        // googletest then skips the tests but still calls TearDown.
        ASSERT_TRUE(holdsASampleSet(chosenFolder))
            << "no generated sample set: set KELMO_CONFORMANCE_SAMPLES to a folder made by kelmo-samples "
               "--quick";
        for (const auto& f : chosenFolder.findChildFiles(juce::File::findFiles, true, "*.wav"))
            chosenBytes += f.getSize();
        // Every instance the suite opens finds its recordings here, as a user's would through
        // the same variable.
        setenv("KELMO_ACOUSTIC_SAMPLES", chosenFolder.getFullPathName().toRawUTF8(), 1);
        std::printf("Conformance run: rounds %d, seed %u, samples %s\n", rounds(), seed(),
                    chosenFolder.getFullPathName().toRawUTF8());
    }

    void TearDown() override
    {
        const auto& f = figures();
        std::printf(
            "Conformance figures: instances opened %lld, closed %lld; blocks rendered %lld (%lld sounding, "
            "%lld samples); automation events %lld; MIDI events %lld; states saved %lld, restored %lld, "
            "broken states offered %lld\n",
            f.opened.load(), f.closed.load(), f.blocks.load(), f.soundingBlocks.load(), f.samples.load(),
            f.automation.load(), f.midi.load(), f.stateSaves.load(), f.stateRestores.load(),
            f.brokenRestores.load());
        std::fflush(stdout);
        // Set only when this run began making a folder, so a given or prebuilt set stays in place.
        if (generatedFolder != juce::File())
            generatedFolder.deleteRecursively();
    }

private:
    static juce::File findOrMakeSampleSet()
    {
        // A given folder wins over the others and is returned unchecked; if it is incomplete,
        // SetUp fails instead of trying another.
        if (const char* given = std::getenv("KELMO_CONFORMANCE_SAMPLES"); given != nullptr && *given != '\0')
            return juce::File::getCurrentWorkingDirectory().getChildFile(given);
        const juce::File built(KELMO_TEST_SAMPLES_DIR);
        if (holdsASampleSet(built))
            return built;
#ifdef KELMO_SAMPLES_TOOL
        // Run on its own, outside the test tree that makes the set first: make a private one.
        generatedFolder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getNonexistentChildFile("kelmo-conformance-samples", "", false);
        juce::ChildProcess tool;
        juce::StringArray command{KELMO_SAMPLES_TOOL, "--quick", "--jobs", "2",
                                  generatedFolder.getFullPathName()};
        std::printf("Making a quick sample set in %s\n", generatedFolder.getFullPathName().toRawUTF8());
        // Waits up to ten minutes. On failure the prebuilt folder is returned, which has just
        // failed the check SetUp repeats, and generatedFolder stays set so that TearDown removes
        // whatever was written.
        if (tool.start(command, 0) && tool.waitForProcessToFinish(600000) && tool.getExitCode() == 0)
            return generatedFolder;
#endif
        return built;
    }
};

// googletest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new Environment);
} // namespace

int rounds()
{
    static const int value = positiveEnvironment("KELMO_CONFORMANCE_ROUNDS", 1);
    return value;
}

std::uint32_t seed()
{
    static const auto value = std::uint32_t(positiveEnvironment("KELMO_CONFORMANCE_SEED", 1));
    return value;
}

juce::File sampleFolder()
{
    return chosenFolder;
}

std::int64_t sampleBytes()
{
    return chosenBytes;
}
} // namespace conformance
