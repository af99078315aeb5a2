// Listing, saving, loading and the current-sound selection of the preset store.
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

using acoustic::GuitarPresets;
using presetfixture::Processor;
using presetfixture::TempFolder;

namespace
{
// Hidden files and subfolders are listed too, so a leftover temporary file or a directory posing
// as a preset shows up in the comparisons. The sort is case-sensitive, which gives a fixed order
// whatever order the file system returns.
juce::StringArray fileNamesIn(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.add(file.getFileName());
    names.sort(false);
    return names;
}

juce::String readText(const juce::File& file)
{
    return file.loadFileAsString();
}

// Members are initialised in declaration order: the folder path needs the temporary folder, the
// processor needs the path, and the reference binds to the processor's own store. Reordering them
// would read members that are not yet constructed. Destruction runs backwards, so the processor is
// gone before the temporary folder is. The Presets folder itself is only named here, not created.
struct Store
{
    TempFolder temp;
    juce::File folder = temp.folder.getChildFile("Presets");
    Processor processor{folder};
    GuitarPresets& presets = processor.presets;

    // Saves whatever the processor holds at this moment, so tests set parameters first and call
    // this afterwards. Without replace, an existing name is refused.
    juce::Result save(const juce::String& name, bool replace = false)
    {
        return presets.save(name, presets.snapshot(), replace);
    }
};

// The three escaped bytes are the UTF-8 form of an en dash. The literal is split after them
// because a hex escape takes in every hex digit that follows, so the 4 of 48 would otherwise
// become part of the last byte.
const juce::String rangeMessage =
    juce::String(juce::CharPointer_UTF8("Use 1\xe2\x80\x93"
                                        "48 characters without path characters or reserved names."));
} // namespace

// Runs one refused save per row, each against a fresh store, and checks the exact message together
// with the absence of side effects. The names are checked with a valid state and the states with a
// valid name, so each row has one reason to fail.
TEST(PresetSave, Messages)
{
    struct Case
    {
        const char* what;
        juce::String name;
        std::function<juce::ValueTree(Store&)> state; // null: the processor's snapshot
        juce::String message;
    };
    const Case cases[] = {
        {"empty name", "", nullptr, rangeMessage},
        {"49 characters", juce::String::repeatedString("x", 49), nullptr, rangeMessage},
        {"path character", "Folk/Rock", nullptr, rangeMessage},
        {"reserved name", "com1.kick", nullptr, rangeMessage},
        {"factory name in other case", "studio steel", nullptr,
         "Choose a name different from the factory sounds."},
        {"factory name", "Wide & Airy", nullptr, "Choose a name different from the factory sounds."},
        {"state of another instrument", "Mine", [](Store&) { return juce::ValueTree("OtherSynthState"); },
         "This preset belongs to another instrument."},
        {"state without schema", "Mine",
         [](Store& s)
         {
             // Only the schema property goes; the rest of the snapshot stays valid, so the version
             // check must be what refuses the state.
             auto tree = s.presets.snapshot();
             tree.removeProperty("schema", nullptr);
             return tree;
         },
         "Unsupported instrument state version."},
        {"state with a bad value", "Mine",
         [](Store& s)
         {
             auto tree = s.presets.snapshot();
             // An out-of-range value has to be refused with the parameter's id in the message, not
             // quietly clamped into range.
             tree.getChildWithProperty("id", "capo").setProperty("value", 13, nullptr);
             return tree;
         },
         "Invalid parameter value: capo"},
        {"state beyond 256 KiB", "Mine",
         [](Store& s)
         {
             auto tree = s.presets.snapshot();
             // 262144 is 256 times 1024, so this attribute alone uses up the whole limit and the
             // surrounding XML pushes the text past it.
             tree.setProperty("performancePage", juce::String::repeatedString("1", 262144), nullptr);
             return tree;
         },
         "Preset exceeds 256 KiB."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Store s;
        // A std::function built from nullptr is empty and tests false, which selects the plain
        // snapshot for the rows about names.
        const auto tree = c.state ? c.state(s) : s.presets.snapshot();
        const auto result = s.presets.save(c.name, tree, false);
        EXPECT_EQ(result.getErrorMessage(), c.message);
        // Whether a refused save has already created the folder is left open; the check only
        // demands that nothing lies inside it.
        EXPECT_FALSE(s.folder.exists() && fileNamesIn(s.folder).size() > 0) << "a failed save leaves no file";
        EXPECT_EQ(s.presets.selection().name, "") << "a failed save keeps the selection";
    }
}

// Follows one save from the text on disk, through the strict reader, to the selection the store
// reports afterwards.
TEST(PresetSave, WritesTheWrappedFormatAndRemembersIt)
{
    Store s;
    s.processor.set("strum", 120.0f);
    // Starts from a factory selection so that the later check for factory -1 proves the save
    // replaced it, and did not just find the initial state.
    s.presets.factorySelected(3);
    ASSERT_TRUE(s.save("Evening Song").wasOk());

    const auto file = s.folder.getChildFile("Evening Song.kacoustic");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(fileNamesIn(s.folder), juce::StringArray("Evening Song.kacoustic"))
        << "no temporary file is left";

    const auto text = readText(file);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "KelmoAcousticStatePreset");
    EXPECT_EQ(xml->getStringAttribute("format"), "1");
    EXPECT_EQ(xml->getStringAttribute("name"), "Evening Song");
    // The wrapper element holds the format number and the name, and its single child is the
    // instrument state.
    ASSERT_EQ(xml->getNumChildElements(), 1);
    const auto* inner = xml->getFirstChildElement();
    EXPECT_EQ(inner->getTagName(), "KelmoAcousticState");
    EXPECT_EQ(inner->getStringAttribute("schema"), "4");
    EXPECT_EQ(inner->getStringAttribute("fxPage"), "2") << "other host-state attributes stay";
    // These four describe the selection inside a host session. In a preset file they would be
    // stale as soon as the file was copied or renamed, so the save must leave them out.
    for (const auto* property : {"soundPreset", "userPresetName", "userPresetFile", "userPresetBaseline"})
        EXPECT_FALSE(inner->hasAttribute(property)) << property;
    EXPECT_EQ(inner->getNumChildElements(), presetfixture::parameterCount);

    GuitarPresets::Entry entry;
    juce::ValueTree tree;
    ASSERT_TRUE(s.presets.read(file, entry, tree).wasOk()) << "a saved preset passes the strict check";
    EXPECT_FLOAT_EQ(tree.getChildWithProperty("id", "strum").getProperty("value").toString().getFloatValue(),
                    120.0f);

    const auto selection = s.presets.selection();
    EXPECT_EQ(selection.name, "Evening Song");
    EXPECT_EQ(selection.file, "Evening Song.kacoustic");
    EXPECT_EQ(selection.factory, -1);
    EXPECT_FALSE(selection.edited);
}

// Uses a lower-case file and a capitalised preset name, which are different paths on a
// case-sensitive file system. An exact path lookup would miss the clash and leave two files that
// differ only in letter case.
TEST(PresetSave, ExistingNamesIgnoreLetterCase)
{
    Store s;
    ASSERT_TRUE(s.folder.createDirectory().wasOk());
    const auto existing = s.folder.getChildFile("warm.kacoustic");
    ASSERT_TRUE(existing.replaceWithText("old content"));

    EXPECT_EQ(s.save("Warm", false).getErrorMessage(), "A preset with this name already exists.");
    EXPECT_EQ(readText(existing), "old content");

    // Changes a value before replacing, so the saved state is not just the default one.
    s.processor.set("capo", 4.0f);
    ASSERT_TRUE(s.save("Warm", true).wasOk());
    EXPECT_EQ(fileNamesIn(s.folder), juce::StringArray("warm.kacoustic"))
        << "the file keeps its lower-case name";
    GuitarPresets::Entry entry;
    juce::ValueTree tree;
    // Reads through the old path: the overwrite has to land in the existing file while the wrapper
    // inside takes the newly typed spelling.
    ASSERT_TRUE(s.presets.read(existing, entry, tree).wasOk());
    EXPECT_EQ(entry.name, "Warm") << "the name inside the file is authoritative";
    EXPECT_EQ(s.presets.selection().file, "warm.kacoustic");
}

// Covers two obstacles on disk: a folder path that cannot be created, and a target path that
// cannot be replaced.
TEST(PresetSave, FolderAndReplaceFailures)
{
    {
        TempFolder temp;
        const auto blocker = temp.folder.getChildFile("NotAFolder");
        ASSERT_TRUE(blocker.replaceWithText("x"));
        // The parent of the wanted folder is a regular file, so creating the directory must fail
        // whatever rights the test runs with.
        Processor p(blocker.getChildFile("Presets"));
        EXPECT_EQ(p.presets.save("Mine", p.presets.snapshot(), false).getErrorMessage(),
                  "The preset folder could not be created.");
    }
    {
        // A directory where the preset file should be cannot be replaced by a file.
        Store s;
        const auto directory = s.folder.getChildFile("Mine.kacoustic");
        ASSERT_TRUE(directory.createDirectory().wasOk());
        ASSERT_TRUE(
            directory.getChildFile("keep").replaceWithText("x")); // not empty, so it cannot be removed
        // A directory counts as an existing preset here, so without replace the save stops at the
        // name check and does not reach the file step.
        EXPECT_EQ(s.save("Mine", false).getErrorMessage(), "A preset with this name already exists.");
        EXPECT_EQ(s.save("Mine", true).getErrorMessage(), "Cannot replace the preset file.");
        EXPECT_EQ(fileNamesIn(s.folder), juce::StringArray("Mine.kacoustic"))
            << "the temporary file is discarded";
        EXPECT_EQ(s.presets.selection().name, "");
    }
}

namespace
{
// While it lives, no file of this process may grow beyond `bytes`: writes past the limit fail
// (a refused write at the limit, a short write before it), as on a full disk.
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        // Keeps the current limits for the destructor and as the starting point for the lowered
        // copy, which therefore retains the hard limit.
        getrlimit(RLIMIT_FSIZE, &previous);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignoring it makes the
        // write return EFBIG instead, and this has to be in place before the limit drops.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        // Only the soft limit is lowered. An unprivileged process may raise that again up to the
        // hard limit, which is what lets the destructor undo it.
        limited.rlim_cur = bytes;
        // A constructor cannot use the fatal test assertions, so the outcome is stored for the
        // test to check. Without that check, a limit that did not take effect would look like a
        // store that ignores write errors.
        applied = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Restores in reverse order: the limit goes back up first, so there is no moment with the low
    // limit and the default signal action together.
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
    bool applied = false;
};
} // namespace

// Replaces an existing preset under a file size limit and checks that the old file, the folder
// listing and the selection all survive. The four rows combine a text below or above the buffer
// size with a limit of 0 or 100 bytes.
TEST(PresetSave, WritesTheFileSystemRefuses)
{
    // Above the stream's 16384-byte buffer the text is written at once, below it on flushing.
    const auto large = juce::String::repeatedString("1", 20000);
    // Takes the system's own text for the error at run time, so the expectation follows the
    // platform's wording.
    const juce::String tooLarge(std::strerror(EFBIG));
    struct Case
    {
        const char* what;
        rlim_t limit;
        bool largeText;
        juce::String message;
    };
    const Case cases[] = {
        {"buffered text, nothing may be written", 0, false, tooLarge},
        {"buffered text, cut short", 100, false, "Cannot write the preset."},
        {"unbuffered text, nothing may be written", 0, true, "Cannot write the preset."},
        {"unbuffered text, cut short", 100, true, "Cannot write the preset."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Store s;
        // The first save runs without a limit, so there is an intact preset to lose.
        ASSERT_TRUE(s.save("Keep").wasOk());
        const auto file = s.folder.getChildFile("Keep.kacoustic");
        const auto before = readText(file);
        // Moves the selection away from Keep; otherwise a failed save that wrongly selected Keep
        // would go unnoticed.
        s.presets.factorySelected(6);

        // Makes the new state differ from the saved one, so an overwrite would show in the text
        // comparison.
        s.processor.set("strum", 10.0f);
        auto tree = s.presets.snapshot();
        if (c.largeText)
            tree.setProperty("notes", large, nullptr);
        // The result is declared outside the block because the checks must run after the limit is
        // lifted: it applies to the whole process, including a test log written to a file.
        // juce::Result has no public default constructor, so it starts as ok.
        juce::Result result = juce::Result::ok();
        {
            ScopedFileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.applied);
            result = s.presets.save("Keep", tree, true);
        }
        EXPECT_EQ(result.getErrorMessage(), c.message);
        EXPECT_EQ(readText(file), before) << "the preset is left as it was";
        EXPECT_EQ(fileNamesIn(s.folder), juce::StringArray("Keep.kacoustic"))
            << "the temporary file is discarded";
        EXPECT_EQ(s.presets.selection().factory, 6) << "a failed save keeps the selection";
    }
}

// Three levels are missing below the temporary folder, so the save must create the parents as well
// as the last folder.
TEST(PresetSave, CreatesTheFolder)
{
    TempFolder temp;
    const auto folder = temp.folder.getChildFile("a").getChildFile("b").getChildFile("Presets");
    Processor p(folder);
    ASSERT_TRUE(p.presets.save("Deep", p.presets.snapshot(), false).wasOk());
    EXPECT_TRUE(folder.getChildFile("Deep.kacoustic").existsAsFile());
}

// Builds a folder with four readable presets, one damaged one and one unrelated file, then checks
// the order, the count of damaged files and that the good ones are still delivered alongside the
// error.
TEST(PresetList, SortsAndCountsUnreadableFiles)
{
    Store s;
    std::vector<GuitarPresets::Entry> entries;
    EXPECT_TRUE(s.presets.list(entries).wasOk()) << "a folder that does not exist yet lists nothing";
    EXPECT_TRUE(entries.empty());

    ASSERT_TRUE(s.save("beta").wasOk());
    ASSERT_TRUE(s.save("Alpha").wasOk());
    ASSERT_TRUE(s.save("Gamma").wasOk());
    // The same name in other letter case, in a file of its own (possible on this file system).
    ASSERT_TRUE(s.folder.getChildFile("A-gamma.kacoustic")
                    .replaceWithText(readText(s.folder.getChildFile("Gamma.kacoustic"))
                                         .replace("name=\"Gamma\"", "name=\"gamma\"")));
    // The element is cut off in the middle, so the text is not well-formed XML. It has the preset
    // extension, so it has to be counted, unlike the text file below.
    s.folder.getChildFile("broken.kacoustic").replaceWithText("<KelmoAcousticStatePreset format=\"1\"");
    s.folder.getChildFile("notes.txt").replaceWithText("ignored: other extension");

    const auto result = s.presets.list(entries);
    EXPECT_EQ(result.getErrorMessage(), "1 unreadable preset file(s).");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "Alpha");
    // Case is ignored when sorting: by character code, Gamma would come before beta because
    // capitals precede small letters.
    EXPECT_EQ(entries[1].name, "beta");
    EXPECT_EQ(entries[2].name, "gamma");
    EXPECT_EQ(entries[2].file.getFileName(), "A-gamma.kacoustic")
        << "names equal but for letter case order by full path";
    EXPECT_EQ(entries[3].name, "Gamma");
    EXPECT_EQ(entries[3].file.getFileName(), "Gamma.kacoustic");

    s.folder.getChildFile("broken2.kacoustic").replaceWithText("nothing");
    EXPECT_EQ(s.presets.list(entries).getErrorMessage(), "2 unreadable preset file(s).");
    // The vector is passed in a second time while still filled; four entries, not eight, show that
    // a listing replaces the old content.
    EXPECT_EQ(entries.size(), 4u);
}

TEST(PresetList, FolderThatIsAFile)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile("Presets");
    ASSERT_TRUE(file.replaceWithText("x"));
    Processor p(file);
    // Starts with a leftover entry to show that a failed listing empties the vector and does not
    // leave the caller with old presets.
    std::vector<GuitarPresets::Entry> entries{{"stale", {}}};
    EXPECT_EQ(p.presets.list(entries).getErrorMessage(), "The preset folder cannot be opened.");
    EXPECT_TRUE(entries.empty());
}

// Sets selection and baseline directly through remember, then checks how the edited flag follows
// from the stored flag, the live values and the baseline.
TEST(PresetSelection, EditedAgainstTheBaseline)
{
    Store s;
    s.processor.set("strum", 100.0f);
    const auto base = s.presets.values(s.presets.snapshot());
    s.presets.remember({"Mine", "Mine.kacoustic", -1, false}, base);
    EXPECT_FALSE(s.presets.selection().edited);

    // Live values move in normalised steps, so compare against baselines offset from them.
    auto near = base;
    // Index 2 is strum. This offset of 0.00005 must count as equal and the 0.0002 below as
    // changed, so the tolerance of the comparison has to lie between the two.
    near[2] += 0.00005f;
    s.presets.remember({"Mine", "Mine.kacoustic", -1, false}, near);
    EXPECT_FALSE(s.presets.selection().edited);

    auto far = base;
    far[2] += 0.0002f;
    s.presets.remember({"Mine", "Mine.kacoustic", -1, false}, far);
    EXPECT_TRUE(s.presets.selection().edited);

    s.presets.remember({"Mine", "Mine.kacoustic", -1, true}, base);
    EXPECT_TRUE(s.presets.selection().edited) << "the stored flag counts too";

    s.presets.factorySelected(4);
    // Changes a value after the factory sound was chosen; the same change on a user preset would
    // set the edited flag.
    s.processor.set("strum", 10.0f);
    const auto factory = s.presets.selection();
    EXPECT_EQ(factory.factory, 4);
    EXPECT_EQ(factory.name, "");
    EXPECT_FALSE(factory.edited) << "factory sounds are never shown edited";
}

// The tree names just two parameters, one readable and one not, yet the result has a value for
// every parameter in index order: 2 is strum, 30 is air and 31 is capo.
TEST(PresetSelection, ValuesTakeLiveValuesForMissingParameters)
{
    Store s;
    s.processor.set("capo", 9.0f);
    juce::ValueTree tree("KelmoAcousticState");
    juce::ValueTree strum("PARAM");
    strum.setProperty("id", "strum", nullptr).setProperty("value", "33.5", nullptr);
    tree.appendChild(strum, nullptr);
    juce::ValueTree bad("PARAM");
    // A comma is no decimal separator here. The piece must be rejected as a whole, because reading
    // only its leading digit would give 1 in place of the live 2.
    bad.setProperty("id", "air", nullptr).setProperty("value", "1,5", nullptr);
    tree.appendChild(bad, nullptr);

    const auto values = s.presets.values(tree);
    ASSERT_EQ(values.size(), static_cast<size_t>(presetfixture::parameterCount));
    EXPECT_FLOAT_EQ(values[2], 33.5f);
    EXPECT_FLOAT_EQ(values[30], 2.0f) << "an unreadable value counts as missing";
    EXPECT_FLOAT_EQ(values[31], 9.0f);
}

TEST(PresetMetadata, WriteAndRestore)
{
    Store s;
    s.processor.set("strum", 80.0f);
    auto base = s.presets.values(s.presets.snapshot());
    // Moves the baseline to 81 while the live value stays 80, so the two can be told apart once
    // they are written and restored.
    base[2] = 81.0f;
    s.presets.remember({"Mine", "Mine.kacoustic", -1, false}, base);

    auto tree = s.processor.state.copyState();
    tree.getChildWithProperty("id", "capo").removeProperty("value", nullptr);
    // Set after the copy was taken, so the 6 expected below can only come from the live parameter.
    s.processor.set("capo", 6.0f);
    s.presets.writeMetadata(tree);
    EXPECT_EQ(tree.getChildWithProperty("id", "capo").getProperty("value").toString().getFloatValue(), 6.0f)
        << "a PARAM without a value gets the live value";
    EXPECT_EQ(tree.getProperty("userPresetName").toString(), "Mine");
    EXPECT_EQ(tree.getProperty("userPresetFile").toString(), "Mine.kacoustic");
    EXPECT_EQ(static_cast<int>(tree.getProperty("soundPreset")), -1);
    const auto pieces =
        juce::StringArray::fromTokens(tree.getProperty("userPresetBaseline").toString(), ",", "");
    ASSERT_EQ(pieces.size(), presetfixture::parameterCount);
    // The baseline is stored as text in parameter order, separated by commas and with nine
    // decimals.
    EXPECT_EQ(pieces[2], "81.000000000");

    // Restore into a fresh store: the selection and baseline come back.
    Processor other(s.folder);
    other.set("strum", 80.0f);
    other.presets.restoreMetadata(tree);
    auto selection = other.presets.selection();
    EXPECT_EQ(selection.name, "Mine");
    EXPECT_EQ(selection.file, "Mine.kacoustic");
    EXPECT_TRUE(selection.edited) << "strum 80 differs from the restored baseline 81";
    // The edited flag is worked out on each query: bringing the live value to the baseline clears
    // it without another restore.
    other.set("strum", 81.0f);
    EXPECT_FALSE(other.presets.selection().edited);
}

// Each row edits a tree that has no selection properties and lists the selection that restoring it
// must give.
TEST(PresetMetadata, RestoreRules)
{
    Store s;
    auto base = s.presets.snapshot();
    juce::StringArray pieces;
    for (auto v : s.presets.values(base))
        pieces.add(juce::String(v, 9));

    struct Case
    {
        const char* what;
        std::function<void(juce::ValueTree&)> edit;
        juce::String name;
        juce::String file;
        int factory;
    };
    // Factory numbers 2 and 3 are kept while 11 and -5 turn into -1, which stands for no factory
    // sound.
    const Case cases[] = {
        {"factory sound 3", [](juce::ValueTree& t) { t.setProperty("soundPreset", 3, nullptr); }, "", "", 3},
        {"factory sound 11", [](juce::ValueTree& t) { t.setProperty("soundPreset", 11, nullptr); }, "", "",
         -1},
        {"factory sound -5", [](juce::ValueTree& t) { t.setProperty("soundPreset", -5, nullptr); }, "", "",
         -1},
        {"nothing", [](juce::ValueTree&) {}, "", "", -1},
        {"invalid user name falls back to the factory sound",
         [](juce::ValueTree& t)
         {
             // The slash makes the name invalid, so the user preset is dropped and the factory
             // number that comes with it is used.
             t.setProperty("userPresetName", "a/b", nullptr);
             t.setProperty("soundPreset", 2, nullptr);
         },
         "", "", 2},
        {"user preset",
         [](juce::ValueTree& t)
         {
             // With a valid user name the factory number 2 is ignored. The extension matches in
             // any letter case and the file name keeps its spelling.
             t.setProperty("userPresetName", "Mine", nullptr);
             t.setProperty("userPresetFile", "Mine.KACOUSTIC", nullptr);
             t.setProperty("soundPreset", 2, nullptr);
         },
         "Mine", "Mine.KACOUSTIC", -1},
        {"file without the extension",
         [](juce::ValueTree& t)
         {
             // A bad file name costs only the file; the preset name is still restored.
             t.setProperty("userPresetName", "Mine", nullptr);
             t.setProperty("userPresetFile", "Mine.txt", nullptr);
         },
         "Mine", "", -1},
        {"file with a path",
         [](juce::ValueTree& t)
         {
             t.setProperty("userPresetName", "Mine", nullptr);
             t.setProperty("userPresetFile", "../Mine.kacoustic", nullptr);
         },
         "Mine", "", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto tree = base.createCopy();
        for (const auto* property : {"soundPreset", "userPresetName", "userPresetFile", "userPresetBaseline"})
            tree.removeProperty(property, nullptr);
        c.edit(tree);
        // Leaves a selection with every field set, so a field that the restore forgets to
        // overwrite would show up in the checks.
        s.presets.remember({"Previous", "Previous.kacoustic", 7, true}, {});
        s.presets.restoreMetadata(tree);
        const auto selection = s.presets.selection();
        EXPECT_EQ(selection.name, c.name);
        EXPECT_EQ(selection.file, c.file);
        EXPECT_EQ(selection.factory, c.factory);
        // Without a stored baseline, the tree's own values take that role. They came from this
        // processor and have not moved since, so nothing counts as edited.
        EXPECT_FALSE(selection.edited);
    }
}

// Restores four-digit text and list-length variants of the baseline and uses the edited flag as
// the probe: it clears only when every live value matches the baseline in use.
TEST(PresetMetadata, BaselinePiecesThatDoNotParseKeepTheRestoredValue)
{
    Store s;
    s.processor.set("strum", 50.0f);
    auto tree = s.presets.snapshot();
    tree.setProperty("userPresetName", "Mine", nullptr);
    juce::StringArray pieces;
    for (auto v : s.presets.values(tree))
        pieces.add(juce::String(v, 9));
    pieces.set(2, "oops");         // strum: keeps the restored 50
    pieces.set(31, "3.000000000"); // capo: baseline 3, live 0 -> edited

    tree.setProperty("userPresetBaseline", pieces.joinIntoString(","), nullptr);
    s.presets.restoreMetadata(tree);
    EXPECT_TRUE(s.presets.selection().edited);
    s.processor.set("capo", 3.0f);
    EXPECT_FALSE(s.presets.selection().edited) << "strum stays at its restored value 50 in the baseline";

    // A baseline of the wrong length is ignored as a whole.
    pieces.remove(0);
    tree.setProperty("userPresetBaseline", pieces.joinIntoString(","), nullptr);
    s.presets.restoreMetadata(tree);
    EXPECT_TRUE(s.presets.selection().edited) << "capo 3 now differs from the tree's own 0";

    // A baseline with an older schema's count replaces the first values only.
    s.processor.set("capo", 0.0f);
    tree = s.presets.snapshot();
    tree.setProperty("userPresetName", "Mine", nullptr);
    // The schema number in the tree decides how many baseline pieces are acceptable: 28 are taken
    // with schema 1, while the short list above was refused.
    tree.setProperty("schema", 1, nullptr);
    juce::StringArray first28;
    for (auto v : s.presets.values(tree))
        if (first28.size() < 28)
            first28.add(juce::String(v, 9));
    first28.set(2, "77.000000000");
    tree.setProperty("userPresetBaseline", first28.joinIntoString(","), nullptr);
    s.presets.restoreMetadata(tree);
    EXPECT_TRUE(s.presets.selection().edited);
    // Only strum differed, 50 live against 77. Matching it clears the flag, which shows that the
    // values after the first 28 came from the tree.
    s.processor.set("strum", 77.0f);
    EXPECT_FALSE(s.presets.selection().edited);
}

TEST(PresetLoad, LoadsThroughTheHostStateRestore)
{
    Store s;
    s.processor.set("strum", 150.0f);
    s.processor.set("capo", 2.0f);
    ASSERT_TRUE(s.save("Bright").wasOk());

    // Moves both values and the selection away from the saved preset, so the checks after loading
    // cannot pass on leftovers.
    s.processor.set("strum", 20.0f);
    s.processor.set("capo", 11.0f);
    s.presets.factorySelected(1);
    const int restoresBefore = s.processor.restores;
    EXPECT_EQ(s.presets.load(s.folder.getChildFile("Bright.kacoustic")), "");
    // The processor counts its state restores; exactly one more means the load went through that
    // path once.
    EXPECT_EQ(s.processor.restores, restoresBefore + 1);
    EXPECT_FLOAT_EQ(s.processor.value("strum"), 150.0f);
    EXPECT_FLOAT_EQ(s.processor.value("capo"), 2.0f);
    auto selection = s.presets.selection();
    EXPECT_EQ(selection.name, "Bright");
    EXPECT_EQ(selection.file, "Bright.kacoustic");
    EXPECT_EQ(selection.factory, -1);
    EXPECT_FALSE(selection.edited);
    s.processor.set("strum", 151.0f);
    EXPECT_TRUE(s.presets.selection().edited);
}

// Loads a copy from another folder first, then a refused file, and compares the state before and
// after the refusal.
TEST(PresetLoad, FromOutsideTheFolderAndFailures)
{
    Store s;
    TempFolder elsewhere;
    s.processor.set("strum", 90.0f);
    ASSERT_TRUE(s.save("Travel").wasOk());
    const auto outside = elsewhere.folder.getChildFile("Travel.kacoustic");
    ASSERT_TRUE(s.folder.getChildFile("Travel.kacoustic").copyFileTo(outside));

    s.processor.set("strum", 10.0f);
    EXPECT_EQ(s.presets.load(outside), "");
    EXPECT_FLOAT_EQ(s.processor.value("strum"), 90.0f);
    EXPECT_EQ(s.presets.selection().name, "Travel");
    EXPECT_EQ(s.presets.selection().file, "") << "a preset outside the folder has no file name";

    // A failed load changes nothing.
    s.presets.factorySelected(5);
    s.processor.set("strum", 33.0f);
    const auto broken = elsewhere.folder.getChildFile("Broken.kacoustic");
    // Well-formed XML with the right tag but another format number, so the refusal comes from the
    // format check and not from the parser.
    broken.replaceWithText("<KelmoAcousticStatePreset format=\"2\"/>");
    const int restoresBefore = s.processor.restores;
    EXPECT_EQ(s.presets.load(broken), "Unsupported preset for Kelmo Acoustic.");
    // The file must be judged before the processor is touched: no restore at all, not a restore
    // followed by an undo.
    EXPECT_EQ(s.processor.restores, restoresBefore);
    EXPECT_FLOAT_EQ(s.processor.value("strum"), 33.0f);
    EXPECT_EQ(s.presets.selection().factory, 5);
}

TEST(PresetStore, DefaultFolder)
{
    // An empty File asks for the default folder. The braces matter: with round brackets this line
    // would declare a function.
    Processor p{juce::File()};
    const auto expected = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                              .getChildFile("Kelmo Audio/Kelmo Acoustic/Presets");
    EXPECT_EQ(p.presets.presetFolder(), expected);
    EXPECT_EQ(p.presets.instrumentName(), "Kelmo Acoustic");
}
