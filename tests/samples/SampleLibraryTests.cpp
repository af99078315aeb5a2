/*
 * Exercises SampleLibrary from folder discovery through background loading to the path file that
 * remembers a chosen folder. A typical test fills a root in a temporary folder, names it through
 * the environment variable, constructs a library, which starts the load at once, and waits before
 * it looks at status, detail text, sets and path file. The tests expect waitUntilReady to give
 * true when both guitars are loaded and false when one is absent, with the status text telling
 * why. Requests made during a load are dropped, so a test waits before it calls requestRoot. HOME
 * and the environment variable belong to the whole process, so these tests must not run side by
 * side in one process.
 */
#include "samples/SampleLibrary.h"
#include "support/HostileFiles.h"
#include "support/SampleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

using namespace acoustic;
using namespace sample_test;

namespace
{
// Two minutes. The same limit serves waits expected to succeed and waits expected to fail, so a
// false result alone does not tell a rejected folder from a load that ran out of time; the status
// checks after it do.
constexpr int loadTimeoutMs = 120000;

// Every test gets its own temporary folder and its own home directory, so the remembered path
// file it reads and writes is never the user's.
class SampleLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        temp = makeUniqueTempFolder("kelmo-sample-library");
        ASSERT_TRUE(temp.isDirectory());
        const auto home = temp.getChildFile("home");
        ASSERT_TRUE(home.createDirectory().wasOk());
        homeVariable = std::make_unique<ScopedEnvironment>("HOME", home.getFullPathName());
        // Stops the test before its body runs if the path file would lie outside the temporary
        // home, because a fatal failure in SetUp skips the body.
        ASSERT_TRUE(SampleLibrary::pathFile().isAChildOf(home));
    }

    // Libraries are locals of the test bodies, so they are gone by now. GoogleTest also calls this
    // after a failed SetUp, when the pointers may still be null; reset() accepts that.
    void TearDown() override
    {
        samplesVariable.reset();
        homeVariable.reset();
        temp.deleteRecursively();
    }

    // The flags choose which guitars get recordings, but both sub-folders are created either way.
    // With (true, false) the root still qualifies as a Samples folder and merely has an empty
    // steel folder, which is a different situation from a missing one.
    juce::File makeRoot(const juce::String& name, bool nylon = true, bool steel = true)
    {
        const auto root = temp.getChildFile(name);
        root.createDirectory();
        populateRoot(root, nylon, steel);
        root.getChildFile("meta-nylon-guitar").createDirectory();
        root.getChildFile("meta-steel-guitar").createDirectory();
        return root;
    }

    // A library whose start-up discovery finds root through the environment variable.
    std::unique_ptr<SampleLibrary> libraryAt(const juce::File& root)
    {
        samplesVariable.reset(); // restore before setting again, or the old value would come back
        samplesVariable =
            std::make_unique<ScopedEnvironment>(SampleLibrary::environmentVariable, root.getFullPathName());
        // The constructor reads the variable and starts the load, so the variable must be set
        // before this. It stays set after the return, until the next call or TearDown, and the
        // load is normally still running when the caller gets the library.
        return std::make_unique<SampleLibrary>();
    }

    // index is a position in deliveredRecordings(0) and is not range-checked here. Guitar 0 is
    // nylon and guitar 1 steel throughout.
    static juce::File nylonFile(const juce::File& root, int index)
    {
        return root.getChildFile("meta-nylon-guitar")
            .getChildFile(deliveredRecordings(0)[size_t(index)].fileName);
    }

    static juce::File steelFile(const juce::File& root, int index)
    {
        return root.getChildFile("meta-steel-guitar")
            .getChildFile(deliveredRecordings(1)[size_t(index)].fileName);
    }

    // Leaves a file that counts as a WAV by its name but has no RIFF header, so it fails as soon
    // as its content is read.
    static void writeJunk(const juce::File& file)
    {
        file.deleteFile(); // may be a link into the shared quick set: never write through it
        file.replaceWithText("this is not a wave file, just some text of sufficient length...");
    }

    juce::File temp;
    // Both overrides are held by pointer so that they can be ended at a chosen moment, before the
    // fixture itself is destroyed.
    std::unique_ptr<ScopedEnvironment> homeVariable;
    std::unique_ptr<ScopedEnvironment> samplesVariable;
};
} // namespace

// The success case that the others vary: 348 nylon and 375 steel recordings add up to the 723 of
// the ready text.
TEST_F(SampleLibraryTest, LoadsBothGuitarsCompletely)
{
    const auto root = makeRoot("Samples");
    auto library = libraryAt(root);
    ASSERT_TRUE(library->waitUntilReady(loadTimeoutMs)) << library->status();

    EXPECT_EQ(library->status(), "723 samples ready | 24-bit / 48 kHz");
    EXPECT_FALSE(library->loading.load());
    EXPECT_EQ(library->root(), root);
    const auto offsets = embeddedPitchOffsets();
    for (int guitar = 0; guitar < 2; ++guitar)
    {
        const auto* set = library->set(guitar);
        ASSERT_NE(set, nullptr);
        // set() must hand out the very pointer the slot holds.
        EXPECT_EQ(set, library->sets[size_t(guitar)].load());
        EXPECT_EQ(set->count(), guitar == 0 ? 348 : 375);
        for (const auto& r : deliveredRecordings(guitar))
        {
            // Looking up each delivered recording by string, layer and note proves that the map
            // has no gaps, which the count alone would not show.
            const auto* sample = set->at(r.string, r.layer, r.note);
            ASSERT_NE(sample, nullptr) << r.fileName;
            // What the ready text promises of every recording.
            EXPECT_EQ(sample->bytesPerSample, 3) << r.fileName;
            EXPECT_EQ(sample->sampleRate, 48000) << r.fileName;
            EXPECT_GE(sample->frames, 4);
            EXPECT_LT(sample->startFrame, sample->frames);
            // Compared without a tolerance, so the loader has to arrive at exactly the value the
            // helper computes from the same offsets.
            EXPECT_EQ(sample->pitchRatio, pitchRatioFor(offsets, r.fileName)) << r.fileName;
        }
    }
    // The steel guitar's low E has no note 47; the lookup falls back to 46.
    int rootNote = 0;
    EXPECT_EQ(library->set(1)->find(0, 1, 47, rootNote), library->set(1)->at(0, 1, 46));
    EXPECT_EQ(rootNote, 46);

    for (int slot = 2; slot < SampleLibrary::numSlots; ++slot)
        EXPECT_EQ(library->set(slot), nullptr);
    EXPECT_EQ(library->set(-3), library->set(0)); // guitar numbers are clamped to the slots
    // 99 is clamped to the last slot, which the loop above has just shown to be empty.
    EXPECT_EQ(library->set(99), nullptr);

    // Discovery at start-up never writes the path file.
    EXPECT_FALSE(SampleLibrary::pathFile().exists());
}

// The file count of a guitar is checked before any of its files is decoded. The junk files show
// this: if they were decoded first, the status would name an unreadable WAV instead of reporting
// missing samples. A wrong nylon count also keeps steel from loading, although the detail still
// reports the counts of both.
TEST_F(SampleLibraryTest, WrongFileCountsReportMissingSamplesWithoutDecoding)
{
    struct Case
    {
        const char* what;
        std::function<void(const juce::File&)> change;
        // Whether slot 0 is filled in the end. A wrong steel count leaves the nylon set published.
        bool nylonLoads;
        int nylonFound, steelFound; // WAV files the detail reports
    };
    const Case cases[] = {
        {"an extra undecodable nylon file",
         [](const juce::File& r) { writeJunk(r.getChildFile("meta-nylon-guitar/INSGuitarNylon_extra.wav")); },
         false, 349, 375},
        {"an extra, correctly named nylon take",
         [](const juce::File& r)
         {
             const auto take = nylonFile(r, 40);
             // Inside a lambda ASSERT_TRUE returns from the lambda alone; the test records the
             // failure and carries on with the case.
             ASSERT_TRUE(take.copyFileTo(take.getSiblingFile(take.getFileName().replace("_01.wav", "_02.wav"))));
         },
         false, 349, 375},
        {"a nylon file missing", [](const juce::File& r) { nylonFile(r, 17).deleteFile(); }, false, 347, 375},
        {"an extra steel file",
         [](const juce::File& r) { writeJunk(r.getChildFile("meta-steel-guitar/INSGuitarSteel_extra.wav")); },
         true, 348, 376},
        {"no steel recordings",
         [](const juce::File& r) { r.getChildFile("meta-steel-guitar").deleteRecursively(); }, true, 348, 0},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        // A new root for each case, Samples0, Samples1 and so on, so the damage done by one case
        // cannot reach the next.
        const auto root = makeRoot("Samples" + juce::String(index++));
        c.change(root);
        root.getChildFile("meta-steel-guitar").createDirectory(); // keep it a qualifying root
        auto library = libraryAt(root);
        EXPECT_FALSE(library->waitUntilReady(loadTimeoutMs)) << c.what;
        EXPECT_EQ(library->status(), "Samples missing: locate the Samples folder (348 Nylon / 375 Steel).")
            << c.what;
        EXPECT_EQ(library->statusDetail(), "Samples folder " + root.getFullPathName() + ": meta-nylon-guitar " +
                                               juce::String(c.nylonFound) +
                                               " WAV files, 348 expected; meta-steel-guitar " +
                                               juce::String(c.steelFound) + " WAV files, 375 expected.")
            << c.what;
        EXPECT_EQ(library->set(0) != nullptr, c.nylonLoads) << c.what;
        // Empty in all cases, for two reasons: in the first three nylon fails before steel gets
        // its turn, in the last two the steel count itself is wrong.
        EXPECT_EQ(library->set(1), nullptr) << c.what;
        EXPECT_FALSE(library->loading.load());
    }
}

// The count check passes here, 348 - 1 + 1 = 348, so it is the name check that has to catch the
// gap.
TEST_F(SampleLibraryTest, NamesThatLeaveAPlaceEmptyFailValidation)
{
    // Each case takes one recording away and puts a valid recording back under another name, so
    // the folder still holds 348 nylon files; none of them may pass as a complete map.
    struct Case
    {
        const char* what;
        const char* name;
        const char* problem; // what the detail says of the file
    };
    const Case cases[] = {
        {"four fields", "INSGuitarNylon_StringA_Vel01Finger_A2.wav",
         "is not a recording's name (Guitar_String_VelNN_Note_Take.wav)"},
        {"a second take of a note that is there", "INSGuitarNylon_StringA_Vel01Finger_A2_02.wav",
         "is a second recording of the string, layer and note of INSGuitarNylon_StringA_Vel01Finger_A2_01.wav"},
        {"a note the nylon A string does not have", "INSGuitarNylon_StringA_Vel01Finger_E4_01.wav",
         "names a note that string of this guitar was not recorded at"},
    };
    int index = 0;
    for (const auto& c : cases)
    {
        const auto root = makeRoot("Samples" + juce::String(index++));
        // Index 40 must be some recording other than INSGuitarNylon_StringA_Vel01Finger_A2_01.wav,
        // because the second case needs that file to be present still as the first take.
        const auto victim = nylonFile(root, 40);
        // The bytes are read before the file is deleted and go back unchanged, which leaves the
        // name as the sole thing wrong.
        juce::MemoryBlock image;
        ASSERT_TRUE(victim.loadFileAsData(image));
        victim.deleteFile();
        ASSERT_TRUE(root.getChildFile("meta-nylon-guitar")
                        .getChildFile(c.name)
                        .replaceWithData(image.getData(), image.getSize()));

        auto library = libraryAt(root);
        EXPECT_FALSE(library->waitUntilReady(loadTimeoutMs)) << c.what;
        EXPECT_EQ(library->status(), "Sample name/map validation failed.") << c.what;
        EXPECT_EQ(library->statusDetail(), "In " + root.getChildFile("meta-nylon-guitar").getFullPathName() + ": " +
                                               c.name + " " + c.problem + ".")
            << c.what;
        EXPECT_EQ(library->set(0), nullptr) << c.what;
        EXPECT_EQ(library->set(1), nullptr) << c.what; // steel is not tried after nylon failed
    }
}

// If one of these extras were counted, the total would be 349 or 376 and the load would end as
// missing samples.
TEST_F(SampleLibraryTest, OnlyWaveFilesDirectlyInTheGuitarFolderCount)
{
    const auto root = makeRoot("Samples");
    const auto nylon = root.getChildFile("meta-nylon-guitar");
    // create() also makes the takes folder. The file stays empty, so decoding it would fail too if
    // the search went into sub-folders.
    ASSERT_TRUE(nylon.getChildFile("takes/INSGuitarNylon_StringA_Vel01Finger_A2_02.wav").create().wasOk());
    ASSERT_TRUE(nylon.getChildFile("folder.wav").createDirectory().wasOk());
    ASSERT_TRUE(nylon.getChildFile("notes.txt").replaceWithText("recorded in one afternoon"));
    ASSERT_TRUE(root.getChildFile("meta-steel-guitar/INSGuitarSteel_StringA_Vel01_A2_01.wav.bak")
                    .replaceWithText("an old copy"));

    auto library = libraryAt(root);
    ASSERT_TRUE(library->waitUntilReady(loadTimeoutMs)) << library->status();
    EXPECT_EQ(library->status(), "723 samples ready | 24-bit / 48 kHz");
    EXPECT_EQ(library->set(0)->count(), 348);
    EXPECT_EQ(library->set(1)->count(), 375);
}

TEST_F(SampleLibraryTest, AnUnreadableFileIsNamedAndARetryLoadsOnlyTheMissingGuitar)
{
    const auto root = makeRoot("Samples");
    const auto victim = steelFile(root, 100);
    juce::MemoryBlock image;
    victim.loadFileAsData(image);
    // Overwriting in place keeps the count at 375, so the load gets past the count check and fails
    // while decoding.
    writeJunk(victim);

    auto library = libraryAt(root);
    EXPECT_FALSE(library->waitUntilReady(loadTimeoutMs));
    EXPECT_EQ(library->status(), "Unreadable 24-bit WAV: " + victim.getFileName());
    EXPECT_EQ(library->statusDetail(), victim.getFullPathName() + " is not a readable 16- or 24-bit PCM WAV file.");
    // Kept so that the retry below can be shown to leave this very set in its slot.
    const auto* nylon = library->set(0);
    ASSERT_NE(nylon, nullptr); // nylon stays published
    EXPECT_EQ(library->set(1), nullptr);
    EXPECT_FALSE(SampleLibrary::pathFile().exists()); // a failed load is not remembered

    ASSERT_TRUE(victim.replaceWithData(image.getData(), image.getSize()));
    // The same root again: slot 0 is filled already, so the loader has steel alone to do. With the
    // flag true the path file is written once both guitars are there.
    library->requestRoot(root, true);
    ASSERT_TRUE(library->waitUntilReady(loadTimeoutMs)) << library->status();
    EXPECT_EQ(library->set(0), nylon); // not reloaded
    EXPECT_EQ(library->set(1)->count(), 375);
    EXPECT_EQ(library->status(), "723 samples ready | 24-bit / 48 kHz");
    EXPECT_EQ(library->statusDetail(), ""); // nothing is left of the failure
    EXPECT_EQ(SampleLibrary::pathFile().loadFileAsString(), root.getFullPathName());
}

// The usual way of completing a half-filled folder: steel is added to the same root and the folder
// is requested again.
TEST_F(SampleLibraryTest, NylonLoadedSteelMissingThenAdded)
{
    const auto root = makeRoot("Samples", true, false);
    auto library = libraryAt(root);
    EXPECT_FALSE(library->waitUntilReady(loadTimeoutMs));
    EXPECT_EQ(library->status(), "Samples missing: locate the Samples folder (348 Nylon / 375 Steel).");
    const auto* nylon = library->set(0);
    ASSERT_NE(nylon, nullptr);
    EXPECT_EQ(nylon->count(), 348);
    EXPECT_EQ(library->set(1), nullptr);

    populateRoot(root, false, true);
    library->requestRoot(root, true);
    // Checked before any wait: requestRoot sets the root before it returns.
    EXPECT_EQ(library->root(), root);
    ASSERT_TRUE(library->waitUntilReady(loadTimeoutMs)) << library->status();
    EXPECT_EQ(library->set(0), nylon);
    EXPECT_EQ(library->set(1)->count(), 375);
    EXPECT_EQ(library->status(), "723 samples ready | 24-bit / 48 kHz");

    // The path file holds exactly the absolute path: no byte-order mark, no line break.
    juce::MemoryBlock written;
    ASSERT_TRUE(SampleLibrary::pathFile().loadFileAsData(written));
    EXPECT_EQ(written.toString(), root.getFullPathName());
    // The byte count is exact because getNumBytesAsUTF8 leaves out the terminating zero; a
    // terminator written to the file would fail here.
    EXPECT_EQ(written.getSize(), root.getFullPathName().getNumBytesAsUTF8());
}

TEST_F(SampleLibraryTest, TheGuitarFolderItselfLoadsThatGuitarOnly)
{
    // Start-up gets a root that qualifies but holds no recordings, so both slots are still empty
    // when the guitar folder is requested.
    const auto empty = temp.getChildFile("Empty");
    empty.getChildFile("meta-nylon-guitar").createDirectory();
    empty.getChildFile("meta-steel-guitar").createDirectory();
    auto library = libraryAt(empty);
    // This wait is needed, since a request made while the first load runs would be dropped.
    EXPECT_FALSE(library->waitUntilReady(loadTimeoutMs));

    const auto root = makeRoot("Samples");
    library->requestRoot(root.getChildFile("meta-nylon-guitar"), true);
    EXPECT_FALSE(library->waitUntilReady(loadTimeoutMs));
    ASSERT_NE(library->set(0), nullptr);
    EXPECT_EQ(library->set(0)->count(), 348);
    // The parent folder holds a complete steel set as well, but the request named the nylon folder
    // and the loader does not look beside it.
    EXPECT_EQ(library->set(1), nullptr);
    EXPECT_EQ(library->status(), "Samples missing: locate the Samples folder (348 Nylon / 375 Steel).");
    // Asked to remember, yet nothing is written, because one guitar is still missing.
    EXPECT_FALSE(SampleLibrary::pathFile().exists());
}

// Both roots hold the same recordings, so sets and status could not show which one was used. The
// root and the path file can.
TEST_F(SampleLibraryTest, ARequestWhileLoadingIsDropped)
{
    const auto first = makeRoot("First");
    const auto second = makeRoot("Second");
    auto library = libraryAt(first);
    ASSERT_TRUE(library->loading.load()); // 723 files take far longer than returning from here
    EXPECT_EQ(library->status(), "Loading guitar samples...");
    EXPECT_EQ(library->getThreadName(), "Acoustic sample loader");
    library->requestRoot(second, true);
    EXPECT_EQ(library->root(), first);

    ASSERT_TRUE(library->waitUntilReady(loadTimeoutMs));
    EXPECT_EQ(library->root(), first);
    EXPECT_EQ(library->status(), "723 samples ready | 24-bit / 48 kHz");
    EXPECT_FALSE(SampleLibrary::pathFile().exists()); // the dropped request left no trace
}

TEST_F(SampleLibraryTest, RequestsAfterBothGuitarsAreLoadedOnlyJudgeTheFolder)
{
    const auto root = makeRoot("Samples");
    auto library = libraryAt(root);
    ASSERT_TRUE(library->waitUntilReady(loadTimeoutMs));
    const auto* nylon = library->set(0);
    const auto* steel = library->set(1);

    const auto nylonOnly = temp.getChildFile("NylonOnly");
    nylonOnly.getChildFile("meta-nylon-guitar").createDirectory();
    library->requestRoot(nylonOnly, true);
    // Looked at right after the request without waiting: with both slots filled the folder is
    // judged during the call and no loader is started.
    EXPECT_FALSE(library->loading.load()); // nothing is reloaded
    EXPECT_EQ(library->status(), "Select the parent Samples folder containing both guitars.");
    EXPECT_EQ(library->statusDetail(),
              nylonOnly.getFullPathName() + " does not hold both meta-nylon-guitar and meta-steel-guitar.");
    EXPECT_FALSE(SampleLibrary::pathFile().exists());
    // The root changes to the requested folder even though that folder was refused.
    EXPECT_EQ(library->root(), nylonOnly);
    // A timeout of 0 is enough, because readiness depends on the filled slots and not on the
    // complaint in the status.
    EXPECT_TRUE(library->waitUntilReady(0)); // playback goes on with the loaded sets
    EXPECT_EQ(library->set(0), nylon);
    EXPECT_EQ(library->set(1), steel);

    // Any folder with both sub-folders is accepted and remembered; the sets stay the same.
    const auto other = temp.getChildFile("Other");
    other.getChildFile("meta-nylon-guitar").createDirectory();
    other.getChildFile("meta-steel-guitar").createDirectory();
    // Other holds no recordings at all. With both sets in memory the presence of the two
    // sub-folders is what counts.
    library->requestRoot(other, true);
    EXPECT_EQ(library->status(), "723 samples ready | 24-bit / 48 kHz");
    EXPECT_EQ(SampleLibrary::pathFile().loadFileAsString(), other.getFullPathName());
    EXPECT_EQ(library->set(0), nylon);
    EXPECT_EQ(library->set(1), steel);

    // A request that is not to be remembered leaves the path file alone.
    library->requestRoot(root, false);
    EXPECT_EQ(library->status(), "723 samples ready | 24-bit / 48 kHz");
    EXPECT_EQ(SampleLibrary::pathFile().loadFileAsString(), other.getFullPathName());
}

TEST_F(SampleLibraryTest, TheRememberedPathIsUsedAtStartUp)
{
    const auto root = makeRoot("Remembered");
    const auto file = SampleLibrary::pathFile();
    ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    // Leading spaces and a line break, which must be trimmed before the path is used.
    const auto content = "  " + root.getFullPathName() + "\n";
    // The null line-ending argument writes the line break as it stands. The default would turn it
    // into another one, and the comparison at the end would fail.
    ASSERT_TRUE(file.replaceWithText(content, false, false, nullptr));

    // The environment variable comes before the path file in discovery, so a value inherited from
    // the shell would hide the file under test.
    ScopedEnvironment noVariable(SampleLibrary::environmentVariable, {}, false);
    SampleLibrary library;
    EXPECT_EQ(library.root(), root);
    ASSERT_TRUE(library.waitUntilReady(loadTimeoutMs));
    EXPECT_EQ(file.loadFileAsString(), content); // start-up does not rewrite it
}

TEST_F(SampleLibraryTest, AnUnusablePathFileIsPassedOverAtOnceAndSaysWhy)
{
    // Read while the plug-in is being created: none of these may hold up the host.
    const auto file = SampleLibrary::pathFile();
    ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    const auto elsewhere = temp.getChildFile("Elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory().wasOk());
    const struct
    {
        // Run when its case comes up rather than beforehand, because all cases put their object at
        // the same path.
        std::function<bool()> make;
        const char* what;
        juce::String problem;
    } cases[] = {
        {[&] { return hostile::make(hostile::Kind::fifo, file); }, "a FIFO", "is not a regular file"},
        {[&] { return hostile::make(hostile::Kind::deviceLink, file); }, "a link to /dev/zero",
         "is not a regular file"},
        {[&] { return hostile::make(hostile::Kind::folder, file); }, "a folder", "is a folder, not a file"},
        {[&] { return hostile::make(hostile::Kind::hugeLine, file); }, "a 100 MB line", "is larger than 4096 bytes"},
        {[&] { return file.replaceWithText("Samples"); }, "a relative path", "does not hold an absolute path"},
        {[&] { return file.replaceWithText(elsewhere.getFullPathName() + "\n"); }, "a folder without guitars",
         "names " + elsewhere.getFullPathName() + ", which does not hold both guitar folders"},
    };
    ScopedEnvironment noVariable(SampleLibrary::environmentVariable, {}, false);
    for (const auto& c : cases)
    {
        ASSERT_TRUE(c.make()) << c.what;
        {
            // Declared before the library and therefore destroyed after it, so its lifetime spans
            // construction, both waits and the destructor.
            const hostile::Watchdog watchdog(std::string("a sample library with ") + c.what + " as its path file");
            SampleLibrary library;
            // Tests for the note as a part of the detail, which may hold other text about the
            // start-up folder as well.
            EXPECT_TRUE(library.statusDetail().contains("The remembered sample folder file " +
                                                        file.getFullPathName() + " " + c.problem +
                                                        "; it was ignored."))
                << c.what << ": " << library.statusDetail();
            // Matters for the last case, where the file does name this folder: it has no guitar
            // sub-folders and must not become the root.
            EXPECT_NE(library.root(), elsewhere) << c.what;

            // A folder asked for afterwards leaves the start-up search behind, note and all.
            library.waitUntilReady(loadTimeoutMs);
            library.requestRoot(elsewhere, false);
            library.waitUntilReady(loadTimeoutMs);
            EXPECT_FALSE(library.statusDetail().contains("remembered")) << c.what << ": " << library.statusDetail();
        }
        // The path must be free for the next case. The folder needs the recursive call, while
        // deleteFile on the link removes the link and not its target.
        ASSERT_TRUE(file.isDirectory() ? file.deleteRecursively() : file.deleteFile()) << c.what;
    }
}

TEST_F(SampleLibraryTest, AChosenFolderIsFoundAgainByTheNextLibrary)
{
    // The remembered path is UTF-8 text, so a folder name beyond ASCII must survive the round trip.
    const auto empty = temp.getChildFile("Empty");
    empty.getChildFile("meta-nylon-guitar").createDirectory();
    empty.getChildFile("meta-steel-guitar").createDirectory();
    // fromUTF8 is needed because the name contains a two-byte and a three-byte sequence, which a
    // plain char string would not carry into juce::String correctly.
    const auto chosen = makeRoot(juce::String::fromUTF8("Gitarren S\xc3\xa4mples \xe2\x99\xaa"));
    {
        auto library = libraryAt(empty);
        EXPECT_FALSE(library->waitUntilReady(loadTimeoutMs));
        library->requestRoot(chosen, true);
        ASSERT_TRUE(library->waitUntilReady(loadTimeoutMs)) << library->status();
    }
    juce::MemoryBlock written;
    ASSERT_TRUE(SampleLibrary::pathFile().loadFileAsData(written));
    EXPECT_EQ(written.toString(), chosen.getFullPathName());

    // The variable still names Empty and would win over the path file, so it has to go before the
    // next library is made.
    samplesVariable.reset();
    ScopedEnvironment noVariable(SampleLibrary::environmentVariable, {}, false);
    SampleLibrary next;
    EXPECT_EQ(next.root(), chosen);
    ASSERT_TRUE(next.waitUntilReady(loadTimeoutMs)) << next.status();
    EXPECT_EQ(next.status(), "723 samples ready | 24-bit / 48 kHz");
}

// Remembering a folder is best effort: a failed write changes neither the status nor the loaded
// sets. Both ways to the write are covered, after a load and after a request that finds both
// guitars loaded.
TEST_F(SampleLibraryTest, APathFileThatCannotBeWrittenIsNotReported)
{
    // A file where the settings folder should be: the path file cannot be created.
    const auto blocker = SampleLibrary::pathFile().getParentDirectory().getParentDirectory();
    ASSERT_TRUE(blocker.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));

    const auto root = makeRoot("Samples", true, false);
    auto library = libraryAt(root);
    EXPECT_FALSE(library->waitUntilReady(loadTimeoutMs));
    populateRoot(root, false, true);
    library->requestRoot(root, true); // loads steel, then fails to remember the folder
    ASSERT_TRUE(library->waitUntilReady(loadTimeoutMs)) << library->status();
    EXPECT_EQ(library->status(), "723 samples ready | 24-bit / 48 kHz");

    library->requestRoot(root, true); // both loaded: only judges the folder, then fails to remember
    EXPECT_EQ(library->status(), "723 samples ready | 24-bit / 48 kHz");
    EXPECT_FALSE(SampleLibrary::pathFile().exists());
    // The obstacle is still a file, so the library did not remove it to make room for its folder.
    EXPECT_TRUE(blocker.existsAsFile());
}

// discoverRoot gets its inputs as arguments, so no library is built and nothing is loaded. An
// absolute, qualifying environment value comes first. The bundle's Resources/Samples and a Samples
// folder beside the executable both come before the path file. The Samples folder of a source tree
// is found by climbing from the executable to a Build folder. If nothing qualifies, the answer is
// Samples beside the executable, whether it exists or not.
TEST_F(SampleLibraryTest, DiscoveryOrderAndRules)
{
    // Two empty sub-folders are enough for a folder to qualify; recordings play no part in
    // discovery.
    auto qualifying = [&](const juce::String& path)
    {
        const auto f = temp.getChildFile(path);
        f.getChildFile("meta-nylon-guitar").createDirectory();
        f.getChildFile("meta-steel-guitar").createDirectory();
        return f;
    };
    auto touch = [&](const juce::String& path)
    {
        const auto f = temp.getChildFile(path);
        f.getParentDirectory().createDirectory();
        f.replaceWithText("x");
        return f;
    };
    const auto envRoot = qualifying("env/Samples");
    // The bundle rule looks at the folder above the executable's own: x86_64-linux lies in
    // Contents, whose Resources/Samples is then tried.
    const auto bundleExe = touch("Kelmo Acoustic.vst3/Contents/x86_64-linux/Kelmo Acoustic.so");
    const auto bundleRoot = qualifying("Kelmo Acoustic.vst3/Contents/Resources/Samples");
    // Content lacks the final s. Its Resources/Samples qualifies, so the name of the folder is all
    // that rules it out.
    const auto notBundleExe = touch("Other.vst3/Content/x86_64-linux/Other.so");
    qualifying("Other.vst3/Content/Resources/Samples");
    const auto besideExe = touch("app/kelmo");
    const auto besideRoot = qualifying("app/Samples");
    // No other rule applies to this executable, which lets the path file decide, or nothing at
    // all.
    const auto lonelyExe = touch("lonely/bin/kelmo");
    const auto pathRoot = qualifying("remembered");
    const auto pathFile = touch("paths/samples.path");
    pathFile.replaceWithText("\t " + pathRoot.getFullPathName() + " \r\n");
    const auto relativePathFile = touch("paths/relative.path");
    relativePathFile.replaceWithText("remembered");
    // Never created, so it stands for an absent path file.
    const auto noPathFile = temp.getChildFile("paths/none.path");
    // Written by a text editor that puts a byte-order mark first.
    const auto markedPathFile = touch("paths/marked.path");
    // The mark is part of the text itself, and the arguments of the write add no second one.
    const juce::String marked = juce::String::fromUTF8("\xef\xbb\xbf") + pathRoot.getFullPathName();
    markedPathFile.replaceWithText(marked, false, false, nullptr);

    touch("src/CMakeLists.txt");
    const auto devRoot = qualifying("src/Samples");
    // The odd capitals show that the prefix is matched without regard to case, and the suffix that
    // it is only a prefix.
    const auto devExe = touch("src/bUILD-release/tests/kelmo_tests");
    // Counting starts with the executable's own folder: i is 1, h is 2, down to a at 9 and build
    // at 10. With j added below i, build becomes the 11th.
    const auto devTenth = touch("src/build/a/b/c/d/e/f/g/h/i/kelmo_tests");      // "build" is the 10th folder
    const auto devEleventh = touch("src/build/a/b/c/d/e/f/g/h/i/j/kelmo_tests"); // one too deep
    // This tree has CMakeLists.txt and a qualifying Samples folder and lacks just the Build
    // folder; the nocmake tree has the Build folder and lacks just CMakeLists.txt.
    touch("plain/CMakeLists.txt");
    qualifying("plain/Samples");
    const auto noBuildExe = touch("plain/out/kelmo_tests"); // "out" does not begin with "Build"
    touch("nocmake/build/x");
    qualifying("nocmake/Samples");
    const auto noCMakeExe = temp.getChildFile("nocmake/build/x");

    struct Case
    {
        const char* what;
        juce::String env;
        juce::File exe, path, expected;
    };
    const Case cases[] = {
        {"environment first", envRoot.getFullPathName(), bundleExe, pathFile, envRoot},
        {"relative environment value ignored", "env/Samples", bundleExe, pathFile, bundleRoot},
        {"environment value not qualifying", temp.getChildFile("env").getFullPathName(), bundleExe, pathFile,
         bundleRoot},
        {"bundle before beside and path file", {}, bundleExe, pathFile, bundleRoot},
        {"grandparent not named Contents", {}, notBundleExe, pathFile, pathRoot},
        {"beside the executable", {}, besideExe, pathFile, besideRoot},
        {"path file, trimmed", {}, lonelyExe, pathFile, pathRoot},
        {"path file with a byte-order mark", {}, lonelyExe, markedPathFile, pathRoot},
        {"path file with a relative path ignored", {}, devExe, relativePathFile, devRoot},
        {"path file absent", {}, devExe, noPathFile, devRoot},
        {"build folder found at the tenth folder", {}, devTenth, noPathFile, devRoot},
        {"build folder beyond ten folders",
         {},
         devEleventh,
         noPathFile,
         devEleventh.getSiblingFile("Samples")},
        {"no Build folder", {}, noBuildExe, noPathFile, noBuildExe.getSiblingFile("Samples")},
        {"Build folder without CMakeLists.txt",
         {},
         noCMakeExe,
         noPathFile,
         noCMakeExe.getSiblingFile("Samples")},
        {"nothing qualifies", {}, lonelyExe, noPathFile, lonelyExe.getSiblingFile("Samples")},
        {"executable at the file-system root", {}, juce::File("/kelmo"), noPathFile, juce::File("/Samples")},
    };
    // Compared as path text, so a failure prints both paths in readable form.
    for (const auto& c : cases)
        EXPECT_EQ(SampleLibrary::discoverRoot(c.env, c.exe, c.path).getFullPathName(),
                  c.expected.getFullPathName())
            << c.what;
}

TEST_F(SampleLibraryTest, SharedByEveryHolderAndStoppedWhileLoading)
{
    const auto root = makeRoot("Samples");
    // Set directly instead of through libraryAt, because here SharedResourcePointer creates the
    // library and not the helper.
    samplesVariable =
        std::make_unique<ScopedEnvironment>(SampleLibrary::environmentVariable, root.getFullPathName());
    {
        juce::SharedResourcePointer<SampleLibrary> first;
        juce::SharedResourcePointer<SampleLibrary> second;
        EXPECT_EQ(&first.get(), &second.get());
        EXPECT_TRUE(first->loading.load());
        // The last holder goes while the loader is busy: the thread is asked to stop, the set under
        // construction is discarded, and nothing is remembered.
    }
    EXPECT_FALSE(SampleLibrary::pathFile().exists());

    // The count of holders fell to zero at the end of the block, so this is a new object that runs
    // discovery again and must load everything from the start.
    juce::SharedResourcePointer<SampleLibrary> fresh;
    EXPECT_TRUE(fresh->waitUntilReady(loadTimeoutMs));
    EXPECT_EQ(fresh->status(), "723 samples ready | 24-bit / 48 kHz");
}

TEST_F(SampleLibraryTest, WaitUntilReadyHonoursItsTimeout)
{
    const auto root = makeRoot("Samples");
    auto library = libraryAt(root);
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE(library->waitUntilReady(0));
    // The unsigned subtraction stays correct when the millisecond counter wraps. A second is ample
    // slack for a wait of 0 ms on a busy machine.
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 1000u);
    EXPECT_TRUE(library->waitUntilReady(loadTimeoutMs));
}

TEST_F(SampleLibraryTest, AReaderOnAnotherThreadSeesOnlyCompleteSets)
{
    // The audio thread reads the slots without a lock while the loader fills them: the first time
    // a slot is seen non-empty its set must already be complete.
    const auto root = makeRoot("Samples");
    auto library = libraryAt(root);
    // -1 means not seen yet. Just the reader writes these and the sum below, and the test reads
    // them after join(), so they need no atomics.
    int firstSeenCount[2] = {-1, -1};
    float touched = 0.0f;
    std::thread reader(
        [&]
        {
            // Ends the busy loop if a set is never published. The count then stays at -1 and the
            // checks below fail instead of the test hanging.
            const auto deadline = juce::Time::getMillisecondCounter() + juce::uint32(loadTimeoutMs);
            while ((firstSeenCount[0] < 0 || firstSeenCount[1] < 0) &&
                   juce::Time::getMillisecondCounter() < deadline)
                for (int guitar = 0; guitar < 2; ++guitar)
                    if (const auto* set = library->set(guitar); set != nullptr && firstSeenCount[guitar] < 0)
                    {
                        // Recorded on first sight alone, since a later look could find a set that
                        // was completed in the meantime.
                        firstSeenCount[guitar] = set->count();
                        int rootNote = 0;
                        // Reads recorded frames too and not just the count, halfway between two
                        // frames, so the sample data must also be in place at first sight.
                        if (const auto* s = set->find(2, 1, 57, rootNote))
                            touched += s->interpolate(0, s->startFrame + 10.5);
                    }
        });
    reader.join();
    EXPECT_EQ(firstSeenCount[0], 348);
    EXPECT_EQ(firstSeenCount[1], 375);
    EXPECT_TRUE(std::isfinite(touched));
    EXPECT_TRUE(library->waitUntilReady(loadTimeoutMs));
}
