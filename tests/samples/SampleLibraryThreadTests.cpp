// The sample library's three threads together: the loader publishing sets, an audio-like thread
// that renders from whatever is published (a GuitarEngine fed from the slots every block, as the
// processor does), and the test's own thread acting as the message thread (status polling,
// requests, destruction). The checks hold in any build; under the thread sanitizer
// (scripts/sanitize.sh thread) every shared access is also checked for races.
#include "support/EngineTestSupport.h"
#include "engine/GuitarEngine.h"
#include "samples/SampleLibrary.h"
#include "support/SampleTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace acoustic;
using namespace sample_test;

namespace
{
constexpr int loadTimeoutMs = 120000;
constexpr int blockSize = 64;

bool knownStatus(const juce::String& s)
{
    return s == SampleLibrary::loadingText || s == SampleLibrary::readyText ||
           s == SampleLibrary::missingText || s == SampleLibrary::validationText ||
           s == SampleLibrary::needBothText || s.startsWith(SampleLibrary::unreadablePrefix);
}

// What the audio-like thread saw of one guitar's slot.
struct SlotView
{
    const SampleSet* first = nullptr; // the first set seen in the slot
    int countWhenSeen = 0;            // its recording count at that moment
    int tableEntriesWhenSeen = 0;     // and the filled table slots, walked right then
    bool changed = false;             // the slot later held something else (cleared or replaced)
};

// Runs a GuitarEngine block by block on its own thread, taking the selected guitar's set from the
// library at the start of every block exactly as the processor does, and playing notes on both
// guitars in turn. It records what each slot held and whether any output sample was not finite.
class AudioThread
{
public:
    explicit AudioThread(const SampleLibrary& shared) : library(shared)
    {
        engine.prepare(48000.0);
        thread = std::thread([this] { loop(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running.store(false);
        if (thread.joinable())
            thread.join();
    }

    // Valid after stop().
    const SlotView& view(int guitar) const { return views[size_t(guitar)]; }
    long blocks() const { return blockCount.load(); }
    long soundingBlocks() const { return soundCount; }
    bool allFinite() const { return finite; }

private:
    void loop()
    {
        auto settings = engine_test::plainSettings();
        while (running.load())
        {
            const long block = blockCount.load();
            for (int g = 0; g < SampleLibrary::numGuitars; ++g)
                observe(g, library.set(g));

            // Alternate guitars every 64 blocks; the engine's bank follows the slot.
            settings.mode = int((block / 64) % 2);
            engine.setSettings(settings);
            engine.setBank(library.set(settings.mode));
            if (block % 16 == 0)
                engine.handle(engine_test::noteOn(40 + int(block / 16) % 40, 100));
            if (block % 16 == 8)
                engine.handle(engine_test::noteOff(40 + int(block / 16) % 40));

            bool sounding = false;
            for (int i = 0; i < blockSize; ++i)
            {
                float l = 0.0f, r = 0.0f;
                engine.tick(l, r);
                if (!std::isfinite(l) || !std::isfinite(r))
                    finite = false;
                sounding = sounding || l != 0.0f || r != 0.0f;
            }
            soundCount += sounding ? 1 : 0;
            blockCount.store(block + 1);
        }
    }

    // A set seen for the first time is walked whole right away: a slot must never expose a set
    // that is still being filled.
    void observe(int guitar, const SampleSet* set)
    {
        auto& v = views[size_t(guitar)];
        if (v.first == nullptr && set != nullptr)
        {
            v.first = set;
            v.countWhenSeen = set->count();
            for (int s = 0; s < SampleSet::numStrings; ++s)
                for (int layer = 0; layer < SampleSet::numLayers; ++layer)
                    for (int note = 0; note < SampleSet::numNotes; ++note)
                        if (const auto* sample = set->at(s, layer, note))
                        {
                            ++v.tableEntriesWhenSeen;
                            // Touch the bytes too: they were written by the loader thread.
                            if (!std::isfinite(sample->read(0, sample->startFrame)))
                                finite = false;
                        }
        }
        else if (v.first != nullptr && set != v.first)
        {
            v.changed = true;
        }
    }

    const SampleLibrary& library;
    GuitarEngine engine{engine_test::smallChords()};
    std::array<SlotView, SampleLibrary::numGuitars> views{};
    std::atomic<bool> running{true};
    std::atomic<long> blockCount{0};
    long soundCount = 0;
    bool finite = true;
    std::thread thread;
};

class SampleLibraryThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A name no other test process can be handed at the same moment: tests run in parallel.
        temp = sample_test::makeUniqueTempFolder("kelmo-sample-threads");
        ASSERT_TRUE(temp.isDirectory());
        const auto home = temp.getChildFile("home");
        ASSERT_TRUE(home.createDirectory().wasOk());
        homeVariable = std::make_unique<ScopedEnvironment>("HOME", home.getFullPathName());
        ASSERT_TRUE(SampleLibrary::pathFile().isAChildOf(home));
    }

    void TearDown() override
    {
        samplesVariable.reset();
        homeVariable.reset();
        temp.deleteRecursively();
    }

    juce::File makeRoot(const juce::String& name, bool nylon = true, bool steel = true)
    {
        const auto root = temp.getChildFile(name);
        root.createDirectory();
        populateRoot(root, nylon, steel);
        // Both guitar folders exist (a missing guitar's is empty), so discovery accepts the root.
        root.getChildFile(SampleLibrary::guitarFolderName(0)).createDirectory();
        root.getChildFile(SampleLibrary::guitarFolderName(1)).createDirectory();
        return root;
    }

    // A library whose start-up discovery finds root through the environment variable.
    std::unique_ptr<SampleLibrary> libraryAt(const juce::File& root)
    {
        samplesVariable.reset();
        samplesVariable =
            std::make_unique<ScopedEnvironment>(SampleLibrary::environmentVariable, root.getFullPathName());
        return std::make_unique<SampleLibrary>();
    }

    // Polls the library from this (the message) thread while a load runs, as the editor's timer
    // does, until the load ends or the timeout passes. Returns whether every status seen was one
    // the library may show.
    static bool pollUntilIdle(const SampleLibrary& library, const juce::File& expectedRoot)
    {
        bool known = true;
        const auto start = juce::Time::getMillisecondCounter();
        while (library.loading.load() &&
               juce::Time::getMillisecondCounter() - start < juce::uint32(loadTimeoutMs))
        {
            known = known && knownStatus(library.status());
            EXPECT_EQ(library.root(), expectedRoot);
            juce::Thread::sleep(1);
        }
        return known && knownStatus(library.status());
    }

    // Waits until the audio thread has rendered a few more blocks.
    static void letItRender(const AudioThread& audio, long blocks = 50)
    {
        const auto target = audio.blocks() + blocks;
        const auto start = juce::Time::getMillisecondCounter();
        while (audio.blocks() < target && juce::Time::getMillisecondCounter() - start < 60000u)
            juce::Thread::sleep(1);
    }

    juce::File temp;
    std::unique_ptr<ScopedEnvironment> homeVariable;
    std::unique_ptr<ScopedEnvironment> samplesVariable;
};
} // namespace

TEST_F(SampleLibraryThreadTest, RenderingWhileLoadingSeesOnlyCompleteSetsThatNeverChange)
{
    const auto root = makeRoot("Samples");
    auto library = libraryAt(root);
    AudioThread audio(*library);

    EXPECT_TRUE(pollUntilIdle(*library, root));
    ASSERT_TRUE(library->waitUntilReady(loadTimeoutMs));
    EXPECT_EQ(library->status(), SampleLibrary::readyText);
    letItRender(audio, 300); // long enough to play notes on both guitars from their sets
    audio.stop();

    EXPECT_TRUE(audio.allFinite());
    EXPECT_GT(audio.soundingBlocks(), 0);
    for (int g = 0; g < SampleLibrary::numGuitars; ++g)
    {
        SCOPED_TRACE(g);
        const auto& v = audio.view(g);
        EXPECT_EQ(v.first, library->set(g));
        EXPECT_EQ(v.countWhenSeen, SampleLibrary::expectedRecordings(g));
        EXPECT_EQ(v.tableEntriesWhenSeen, SampleLibrary::expectedRecordings(g));
        EXPECT_FALSE(v.changed);
    }
    for (int slot = SampleLibrary::numGuitars; slot < SampleLibrary::numSlots; ++slot)
        EXPECT_EQ(library->set(slot), nullptr);
}

TEST_F(SampleLibraryThreadTest, RequestsDuringALoadAreDroppedWhileAudioRuns)
{
    const auto first = makeRoot("First");
    const auto second = makeRoot("Second");
    auto library = libraryAt(first);
    AudioThread audio(*library);

    // The editor asks again and again while the first load runs: none of it may reach the loader.
    int asked = 0;
    while (library->loading.load())
    {
        library->requestRoot(second, true);
        ++asked;
        if (library->loading.load())
        {
            EXPECT_EQ(library->root(), first);
        }
        juce::Thread::sleep(1);
    }
    EXPECT_GT(asked, 0);
    ASSERT_TRUE(library->waitUntilReady(loadTimeoutMs));
    const auto* nylon = library->set(0);
    const auto* steel = library->set(1);

    // The load may have ended between the last check and the last request; then that request
    // was judged against the loaded sets, which must not have changed.
    library->requestRoot(second, true);
    EXPECT_EQ(library->root(), second);
    EXPECT_EQ(library->status(), SampleLibrary::readyText);
    EXPECT_EQ(SampleLibrary::pathFile().loadFileAsString(), second.getFullPathName());
    EXPECT_FALSE(library->loading.load());
    letItRender(audio);
    audio.stop();

    EXPECT_TRUE(audio.allFinite());
    EXPECT_EQ(library->set(0), nylon);
    EXPECT_EQ(library->set(1), steel);
    EXPECT_FALSE(audio.view(0).changed);
    EXPECT_FALSE(audio.view(1).changed);
}

TEST_F(SampleLibraryThreadTest, ARetryAfterAPartialLoadKeepsThePlayingSet)
{
    const auto nylonOnly = makeRoot("NylonOnly", true, false);
    const auto both = makeRoot("Both");
    auto library = libraryAt(nylonOnly);
    AudioThread audio(*library);

    EXPECT_TRUE(pollUntilIdle(*library, nylonOnly));
    EXPECT_EQ(library->status(), SampleLibrary::missingText);
    const auto* nylon = library->set(0);
    ASSERT_NE(nylon, nullptr);
    EXPECT_EQ(library->set(1), nullptr);

    // The user locates the full folder while the nylon guitar plays: steel loads beside it.
    library->requestRoot(both, true);
    EXPECT_TRUE(pollUntilIdle(*library, both));
    ASSERT_TRUE(library->waitUntilReady(loadTimeoutMs));
    letItRender(audio, 300);
    audio.stop();

    EXPECT_EQ(library->set(0), nylon);
    EXPECT_EQ(audio.view(0).first, nylon);
    EXPECT_FALSE(audio.view(0).changed);
    EXPECT_EQ(audio.view(1).countWhenSeen, SampleLibrary::expectedRecordings(1));
    EXPECT_EQ(audio.view(1).tableEntriesWhenSeen, SampleLibrary::expectedRecordings(1));
    EXPECT_TRUE(audio.allFinite());
    EXPECT_EQ(SampleLibrary::pathFile().loadFileAsString(), both.getFullPathName());
}

TEST_F(SampleLibraryThreadTest, DestroyedAtAnyMomentOfALoad)
{
    // Each round lets the loader run a little longer before the library goes, so destruction
    // falls at different points of listing, decoding and publishing. The audio thread stops
    // first, as a host stops rendering before it deletes the plug-in.
    const auto root = makeRoot("Samples");
    int destroyedWhileLoading = 0;
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        auto library = libraryAt(root);
        {
            AudioThread audio(*library);
            juce::Thread::sleep(round * round * 3);
            audio.stop();
            EXPECT_TRUE(audio.allFinite());
            for (int g = 0; g < SampleLibrary::numGuitars; ++g)
                if (audio.view(g).first != nullptr)
                {
                    EXPECT_EQ(audio.view(g).countWhenSeen, SampleLibrary::expectedRecordings(g));
                }
        }
        destroyedWhileLoading += library->loading.load() ? 1 : 0;
        const auto start = juce::Time::getMillisecondCounter();
        library.reset();
        // The loader notices the request to exit between two files; it is never waited out.
        EXPECT_LT(juce::Time::getMillisecondCounter() - start, 10000u);
        // Automatic discovery never writes the path file, whenever the load was cut short.
        EXPECT_FALSE(SampleLibrary::pathFile().exists());
    }
    EXPECT_GT(destroyedWhileLoading, 0);
}

TEST_F(SampleLibraryThreadTest, TheLastSharedHolderMayLeaveWhileAnotherThreadReads)
{
    // Two plug-in instances share the library; one is closed while the other keeps rendering
    // and the load continues for it.
    const auto root = makeRoot("Samples");
    samplesVariable =
        std::make_unique<ScopedEnvironment>(SampleLibrary::environmentVariable, root.getFullPathName());
    juce::SharedResourcePointer<SampleLibrary> kept;
    {
        juce::SharedResourcePointer<SampleLibrary> closed;
        ASSERT_EQ(&kept.get(), &closed.get());
    }
    AudioThread audio(kept.get());
    EXPECT_TRUE(pollUntilIdle(kept.get(), root));
    ASSERT_TRUE(kept->waitUntilReady(loadTimeoutMs));
    letItRender(audio);
    audio.stop();
    EXPECT_TRUE(audio.allFinite());
    EXPECT_EQ(audio.view(0).countWhenSeen, SampleLibrary::expectedRecordings(0));
    EXPECT_EQ(audio.view(1).countWhenSeen, SampleLibrary::expectedRecordings(1));
}
