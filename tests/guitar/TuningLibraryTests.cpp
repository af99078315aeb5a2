/*
 * Checks a list of guitar tunings backed by a JSON file, with nine built-in presets first and the
 * user's own after them. Constructing the library reads the file; save() checks a tuning, puts it
 * in the list and rewrites the file, and its result acts as a boolean with a message. Many tests
 * write a file, load it, save, then load again with a second library to see what reached the disk.
 * A refused save must leave list and file alone, and a file that could not be fully read is kept
 * as a copy when it is replaced.
 */
#include "guitar/Tunings.h"

#include "support/HostileFiles.h"

#include <gtest/gtest.h>

using acoustic::TuningLibrary;
using acoustic::TuningPreset;
using Notes = std::array<int, 6>;

namespace
{
constexpr Notes standard{40, 45, 50, 55, 59, 64};

// A fresh folder per test, removed afterwards.
class TuningFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        // CTest runs tests as parallel processes: a random name keeps their folders apart.
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kelmo-tunings-test-" + juce::Uuid().toString());
        ASSERT_FALSE(folder.exists());
        ASSERT_TRUE(folder.createDirectory().wasOk());
        // Only a path: the file does not exist until a test or save() writes it.
        file = folder.getChildFile("tunings.json");
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Writes UTF-8 without a byte-order mark and leaves line ends as they are, so the file can
    // later be compared with the text given here.
    juce::File withText(const juce::String& text)
    {
        EXPECT_TRUE(file.replaceWithText(text, false, false, nullptr));
        return file;
    }

    // Relies on the built-ins filling the first builtInCount places of the list, with the user's
    // tunings after them.
    static std::vector<juce::String> userNames(const TuningLibrary& lib)
    {
        std::vector<juce::String> names;
        for (size_t i = TuningLibrary::builtInCount; i < lib.presets.size(); ++i)
            names.push_back(lib.presets[i].name);
        return names;
    }

    juce::File folder, file;
};

} // namespace

TEST_F(TuningFiles, MissingFileGivesTheNineBuiltIns)
{
    const TuningLibrary lib(file);
    ASSERT_EQ(lib.presets.size(), 9u);
    const struct
    {
        const char* name;
        Notes notes;
    } expected[] = {
        {"Standard E", {40, 45, 50, 55, 59, 64}},     {"Drop D", {38, 45, 50, 55, 59, 64}},
        {"DADGAD", {38, 45, 50, 55, 57, 62}},         {"Open D", {38, 45, 50, 54, 57, 62}},
        {"Open G", {38, 43, 50, 55, 59, 62}},         {"Open E", {40, 47, 52, 56, 59, 64}},
        {"Half step down", {39, 44, 49, 54, 58, 63}}, {"Whole step down", {38, 43, 48, 53, 57, 62}},
        {"Double drop D", {38, 45, 50, 55, 59, 62}},
    };
    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(lib.presets[i].name, expected[i].name);
        EXPECT_EQ(lib.presets[i].notes, expected[i].notes) << expected[i].name;
    }
    EXPECT_FALSE(file.exists()); // loading never creates the file
}

TEST_F(TuningFiles, AFifoOrADeviceInPlaceOfTheFileGivesTheBuiltInsAtOnce)
{
    // A plain open of a FIFO that has no writer waits until one appears, so loading is timed by a
    // watchdog. The inner scope ends the watchdog before the clean-up, which frees the path for
    // the next kind.
    for (const auto kind : {hostile::Kind::fifo, hostile::Kind::deviceLink, hostile::Kind::folder})
    {
        ASSERT_TRUE(hostile::make(kind, file)) << hostile::describe(kind);
        {
            const hostile::Watchdog watchdog(std::string("a tunings library on ") + hostile::describe(kind));
            const TuningLibrary lib(file);
            EXPECT_EQ(lib.presets.size(), size_t(TuningLibrary::builtInCount)) << hostile::describe(kind);
        }
        ASSERT_TRUE(file.isDirectory() ? file.deleteRecursively() : file.deleteFile());
    }
}

TEST_F(TuningFiles, EmptyFileArgumentSelectsTheUserDataFile)
{
    const juce::File expected = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                                    .getChildFile("Kelmo Audio/Kelmo Acoustic/tunings.json");
    EXPECT_EQ(TuningLibrary::defaultFile(), expected);
    // Only the path is compared, since the contents of a user's own file differ between machines.
    EXPECT_EQ(TuningLibrary(juce::File()).file, expected);
}

TEST_F(TuningFiles, ReadsValidEntriesAndSkipsBadOnes)
{
    withText(R"([
        {"name": "  Open C  ", "notes": [36, 43, 48, 55, 60, 64]},
        {"name": "Five", "notes": [36, 43, 48, 55, 60]},
        {"name": "   ", "notes": [40, 45, 50, 55, 59, 64]},
        {"name": "Too low", "notes": [53, 45, 50, 55, 59, 64]},
        {"name": "Lowest", "notes": [28, 33, 38, 43, 47, 52]},
        {"name": "Highest", "notes": [52, 57, 62, 67, 71, 76]},
        {"name": "Past top", "notes": [40, 45, 50, 55, 59, 77]},
        {"notes": [40, 45, 50, 55, 59, 64]},
        {"name": "Drop D", "notes": [38, 45, 50, 55, 59, 64]},
        {"name": "Drop D", "notes": [38, 45, 50, 55, 59, 63]},
        17, "text", null, [1, 2]
    ])");
    const TuningLibrary lib(file);
    // Each string may lie up to 12 semitones from standard: 28 to 52 for the low one and 52 to 76
    // for the high one, so 53 and 77 are one step too far. Names are trimmed, and a blank or
    // absent name drops the entry. Reading accepts repeated names and even a built-in's name,
    // whereas save() replaces the first kind and refuses the second.
    EXPECT_EQ(userNames(lib), (std::vector<juce::String>{"Open C", "Lowest", "Highest", "Drop D", "Drop D"}));
    ASSERT_GE(lib.presets.size(), 10u);
    EXPECT_EQ(lib.presets[9].notes, (Notes{36, 43, 48, 55, 60, 64}));
    EXPECT_EQ(lib.presets.back().notes, (Notes{38, 45, 50, 55, 59, 63}));
}

TEST_F(TuningFiles, MalformedFilesGiveNoUserTuningsAndStayUntouched)
{
    juce::MemoryBlock binary;
    // The fixed seed gives the same bytes in every run.
    juce::Random random(42);
    for (int i = 0; i < 4096; ++i)
        binary.append(std::array<char, 1>{(char)random.nextInt(256)}.data(), 1);
    // A valid array, only too large to be a tunings file.
    juce::MemoryOutputStream hugeText;
    hugeText << "[";
    while ((juce::int64)hugeText.getDataSize() <= TuningLibrary::maxFileSize)
        hugeText << R"({"name": "Big", "notes": [40, 45, 50, 55, 59, 64]},)";
    // The last entry goes on without a comma, which keeps the array valid, so its size, just past
    // maxFileSize, is the only reason to refuse it.
    hugeText << R"({"name": "Big", "notes": [40, 45, 50, 55, 59, 64]}])";
    const juce::String huge = hugeText.toString();

    const juce::String texts[] = {"not json", R"({"name": "Obj", "notes": [40, 45, 50, 55, 59, 64]})", "42",
                                  R"([{"name": "Cut", "notes": [40, 45)", huge};
    // Held as raw bytes because the random block is not text, and so that the file can be compared
    // exactly after loading.
    std::vector<juce::MemoryBlock> contents;
    for (const auto& t : texts)
        contents.emplace_back(t.toRawUTF8(), t.getNumBytesAsUTF8());
    contents.push_back(binary);

    for (const juce::MemoryBlock& content : contents)
    {
        ASSERT_TRUE(file.replaceWithData(content.getData(), content.getSize()));
        const TuningLibrary lib(file);
        EXPECT_EQ(lib.presets.size(), 9u) << content.getSize() << " bytes";
        juce::MemoryBlock after;
        ASSERT_TRUE(file.loadFileAsData(after));
        EXPECT_TRUE(after == content);
    }
}

TEST_F(TuningFiles, ABadEntryCostsOnlyItself)
{
    // Each file holds "A" and "B" around whatever is tried; the parser alone would refuse every
    // one of them whole.
    const auto entry = [](const char* name) {
        return juce::String(R"({"name": ")") + name + R"(", "notes": [40, 45, 50, 55, 59, 64]})";
    };
    const juce::String a = entry("A"), b = entry("B");
    const juce::String bom = juce::String::fromUTF8("\xef\xbb\xbf");
    // Splitting into entries has to ignore commas and brackets inside quotes, single or double,
    // and step over escaped quotes. An entry runs to the next separating comma, so A followed by
    // 17 is one bad entry and A is lost, while B survives. An empty entry simply disappears.
    const struct
    {
        const char* label;
        juce::String text;
        std::vector<juce::String> names;
    } cases[] = {
        {"byte-order mark", bom + "[" + a + ", " + b + "]", {"A", "B"}},
        {"19-digit note", "[" + a + R"(, {"name": "Long", "notes": [40, 45, 50, 55, 59, 9999999999999999999]}, )" + b + "]",
         {"A", "B"}},
        {"exponent too long", "[" + a + R"(, {"name": "Exp", "notes": [4e4294967296, 45, 50, 55, 59, 64]}, )" + b + "]",
         {"A", "B"}},
        {"NUL escape in a name", "[" + a + R"(, {"name": "N\u0000L", "notes": [40, 45, 50, 55, 59, 64]}, )" + b + "]",
         {"A", "B"}},
        {"syntax error in one entry", "[" + a + R"(, {"name": }, )" + b + "]", {"A", "B"}},
        {"junk after a value", "[" + a + " 17, " + b + "]", {"B"}},
        {"empty entry", "[" + a + ",, " + b + "]", {"A", "B"}},
        {"brackets, commas and quotes inside names",
         "[" + a + R"(, {"name": "x, ]} [{ \"y\"", "notes": [40, 45, 50, 55, 59, 64]}, )" +
             R"({"name": 'it"s, ]', "notes": [40, 45, 50, 55, 59, 64]}, )" + b + "]",
         {"A", "x, ]} [{ \"y\"", "it\"s, ]", "B"}},
        {"all at once", bom + "[" + a + R"(, {"name": "N\u0000", "notes": [40, 45, 50, 55, 59, 64]},)" +
                            R"( {"name": "L", "notes": [99999999999999999999, 45, 50, 55, 59, 64]}, )" + b + "]",
         {"A", "B"}},
        {"empty array", "[ ]", {}},
    };
    for (const auto& c : cases)
    {
        // Written as bytes: the byte-order mark must reach the file as it stands.
        ASSERT_TRUE(file.replaceWithData(c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()));
        EXPECT_EQ(userNames(TuningLibrary(file)), c.names) << c.label;
    }
}

TEST_F(TuningFiles, SavingOverAFileWithSkippedEntriesKeepsItAndSaysSo)
{
    const juce::String text = R"([{"name": "Kept", "notes": [38, 45, 50, 55, 59, 64]},
        {"name": "Typo", "notes": [38, 45, 50, 55, 59]},
        {"name": "Long", "notes": [40, 45, 50, 55, 59, 1234567890123456789012]}])";
    withText(text);
    TuningLibrary lib(file);
    EXPECT_EQ(userNames(lib), (std::vector<juce::String>{"Kept"}));
    // Success can still carry a message. It counts two entries here: Typo has five notes, and Long
    // has a number with too many digits.
    const auto saved = lib.save("Fresh", standard);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.message,
              "2 entries of the tunings file could not be read; the old file was kept as tunings-unreadable.json.");
    EXPECT_EQ(folder.getChildFile("tunings-unreadable.json").loadFileAsString(), text);
    EXPECT_EQ(userNames(TuningLibrary(file)), (std::vector<juce::String>{"Kept", "Fresh"}));

    // Once replaced, the file holds only what was read: the next save has nothing to tell.
    const auto again = lib.save("Second", standard);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.message, "");
    // The rewritten file and one copy: the second save adds no further copy.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles, "*"), 2);
}

TEST_F(TuningFiles, WhatSaveWritesReadsBackWhole)
{
    // The longest names the writer can meet: 48 characters beyond the basic plane, each written
    // as a pair of escapes.
    const juce::String guitar = juce::String::fromUTF8("\xf0\x9f\x8e\xb8");
    const auto longName = [&](int i) {
        const juce::String number(i);
        return number + juce::String::repeatedString(guitar, TuningLibrary::maxNameLength - number.length());
    };
    TuningLibrary lib(file);
    // Added to the list directly, so the file is written once by the save below instead of once
    // for each name.
    for (int i = 0; i < 9999; ++i)
        lib.presets.push_back({longName(i), standard});
    ASSERT_TRUE(lib.save(longName(9999), {28, 33, 38, 43, 47, 52}));
    EXPECT_GT(file.getSize(), 1024 * 1024) << "past the bound the reader once had";

    const TuningLibrary again(file);
    ASSERT_EQ(again.presets.size(), size_t(TuningLibrary::builtInCount + 10000));
    EXPECT_EQ(again.presets[9].name, longName(0));
    EXPECT_EQ(again.presets.back().name, longName(9999));
    EXPECT_EQ(again.presets.back().notes, (Notes{28, 33, 38, 43, 47, 52}));
    EXPECT_EQ(userNames(again), userNames(lib));

    // A save that would grow the file past what is read is refused and changes nothing.
    const juce::String before = file.loadFileAsString();
    TuningLibrary full(file);
    // Twenty thousand of these names need over 10 million bytes, which is past the limit. The
    // refused tuning must not stay in the list either, hence the count taken before the save.
    while (full.presets.size() < 20000)
        full.presets.push_back({longName(int(full.presets.size())), standard});
    const size_t count = full.presets.size();
    const auto refused = full.save("One more", standard);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.message, "The tunings file is full (8.0 MB): no more tunings can be stored.");
    EXPECT_EQ(full.presets.size(), count);
    EXPECT_EQ(file.loadFileAsString(), before);
}

TEST_F(TuningFiles, SaveWritesOnlyUserTuningsAsAJsonArray)
{
    TuningLibrary lib(file);
    ASSERT_TRUE(lib.save("  Open C ", {36, 43, 48, 55, 60, 64}));
    ASSERT_TRUE(lib.save("Nick drake", {36, 43, 48, 53, 60, 64}));
    EXPECT_EQ(userNames(lib), (std::vector<juce::String>{"Open C", "Nick drake"}));

    juce::MemoryBlock raw;
    ASSERT_TRUE(file.loadFileAsData(raw));
    ASSERT_GT(raw.getSize(), 3u);
    EXPECT_NE((unsigned char)raw[0], 0xef) << "no byte-order mark";
    const juce::var doc = juce::JSON::parse(file.loadFileAsString());
    ASSERT_TRUE(doc.isArray());
    // Two elements although the list holds eleven: the built-ins stay out of the file.
    ASSERT_EQ(doc.size(), 2);
    EXPECT_EQ(doc[0]["name"].toString(), "Open C");
    EXPECT_EQ((int)doc[0]["notes"][0], 36);
    EXPECT_EQ((int)doc[1]["notes"][3], 53);

    const TuningLibrary again(file);
    ASSERT_EQ(again.presets.size(), 11u);
    EXPECT_EQ(again.presets[10].name, "Nick drake");
    EXPECT_EQ(again.presets[10].notes, (Notes{36, 43, 48, 53, 60, 64}));

    // No temporary file is left behind.
    EXPECT_EQ(folder.getNumberOfChildFiles(
                  juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
              1);
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, ".*").size(), 0);
}

TEST_F(TuningFiles, NamesBeyondTheBasicPlaneReadBackAsSaved)
{
    // The writer escapes a character beyond U+FFFF as a surrogate pair, which must read back as
    // that one character, not as two broken halves.
    const auto guitar = juce::String::fromUTF8("\xf0\x9f\x8e\xb8 Open D");
    // Characters of two, three and four UTF-8 bytes; only the last lies beyond U+FFFF and needs a
    // pair of escapes.
    const auto mixed = juce::String::fromUTF8("Sn\xc3\xb6 \xe2\x98\x83 \xf0\x9d\x84\x9e");
    {
        TuningLibrary lib(file);
        ASSERT_TRUE(lib.save(guitar, {38, 45, 50, 54, 57, 62}));
        ASSERT_TRUE(lib.save(mixed, standard));
    }
    const TuningLibrary again(file);
    EXPECT_EQ(userNames(again), (std::vector<juce::String>{guitar, mixed}));

    // A half without its partner reads as the replacement character.
    withText(R"([{"name": "\ud83c\udfb8 x", "notes": [40, 45, 50, 55, 59, 64]},)"
             R"( {"name": "half \ud83c", "notes": [40, 45, 50, 55, 59, 64]},)"
             R"( {"name": "\udfb8 low", "notes": [40, 45, 50, 55, 59, 64]}])");
    // Each lone half becomes one U+FFFD, at the end or the start of a name, and the rest of the
    // name is kept; the entry is not dropped.
    const TuningLibrary halves(file);
    EXPECT_EQ(userNames(halves),
              (std::vector<juce::String>{juce::String::fromUTF8("\xf0\x9f\x8e\xb8 x"),
                                         juce::String::fromUTF8("half \xef\xbf\xbd"),
                                         juce::String::fromUTF8("\xef\xbf\xbd low")}));
}

TEST_F(TuningFiles, SaveRulesForNames)
{
    TuningLibrary lib(file);
    // Refusals come first: a built-in's name, compared after trimming, a blank name, and notes one
    // semitone outside the allowed range (27 is below 28, 77 above 76). None of them may create
    // the file.
    EXPECT_FALSE(lib.save("drop d", standard)); // a built-in, ignoring case
    EXPECT_FALSE(lib.save("  STANDARD E ", standard));
    EXPECT_FALSE(lib.save("   ", standard));
    EXPECT_FALSE(lib.save("", standard));
    EXPECT_FALSE(lib.save("Too low", {27, 45, 50, 55, 59, 64}));
    EXPECT_FALSE(lib.save("Too high", {40, 45, 50, 55, 59, 77}));
    EXPECT_EQ(lib.presets.size(), 9u);
    EXPECT_FALSE(file.exists());

    ASSERT_TRUE(lib.save("Mine", {38, 45, 50, 55, 59, 64}));
    // An equal user name replaces the notes of the existing entry, so the list does not grow.
    ASSERT_TRUE(lib.save("Mine", {38, 43, 50, 55, 59, 62}));
    EXPECT_EQ(userNames(lib), (std::vector<juce::String>{"Mine"}));
    EXPECT_EQ(lib.presets.back().notes, (Notes{38, 43, 50, 55, 59, 62}));

    ASSERT_TRUE(lib.save("mine", standard)); // user names match case-sensitively
    EXPECT_EQ(userNames(lib), (std::vector<juce::String>{"Mine", "mine"}));

    const juce::String sixty = juce::String::repeatedString("abcdefghij", 6);
    ASSERT_TRUE(lib.save(sixty, standard));
    // Sixty characters are cut to the first 48 rather than refused.
    EXPECT_EQ(lib.presets.back().name, sixty.substring(0, 48));
    EXPECT_EQ(lib.presets.back().name.length(), 48);
}

TEST_F(TuningFiles, SaveReplacesTheLastOfSeveralEqualNames)
{
    withText(R"([{"name": "Twin", "notes": [40, 45, 50, 55, 59, 64]},
                 {"name": "Twin", "notes": [38, 45, 50, 55, 59, 64]}])");
    TuningLibrary lib(file);
    ASSERT_TRUE(lib.save("Twin", {39, 44, 49, 54, 58, 63}));
    // Loading kept both twins, and save() changes only the later one: index 9 keeps its notes and
    // no third entry is added.
    ASSERT_EQ(lib.presets.size(), 11u);
    EXPECT_EQ(lib.presets[9].notes, standard);
    EXPECT_EQ(lib.presets[10].notes, (Notes{39, 44, 49, 54, 58, 63}));
}

TEST_F(TuningFiles, FailedSaveLeavesListAndFileAsTheyWere)
{
    // The folder cannot be created: its parent is a plain file.
    const juce::File blocker = folder.getChildFile("blocker");
    ASSERT_TRUE(blocker.replaceWithText("x"));
    // Loading from a path that cannot exist gives the built-ins; the failure comes only when
    // save() needs the folder. The new tuning must then be absent from the list, or the list would
    // show something the disk does not hold.
    TuningLibrary blocked(blocker.getChildFile("sub/tunings.json"));
    EXPECT_FALSE(blocked.save("Mine", standard));
    EXPECT_EQ(blocked.presets.size(), 9u);

    // The file cannot be replaced: a folder sits where it should be.
    withText(R"([{"name": "Kept", "notes": [38, 45, 50, 55, 59, 64]}])");
    TuningLibrary lib(file);
    ASSERT_EQ(lib.presets.size(), 10u);
    const juce::File occupied = folder.getChildFile("occupied.json");
    ASSERT_TRUE(occupied.createDirectory().wasOk());
    TuningLibrary wrongPlace(occupied);
    // Here the parent folder exists but the target is itself a directory, which must be neither
    // replaced nor removed.
    EXPECT_FALSE(wrongPlace.save("Mine", standard));
    EXPECT_EQ(wrongPlace.presets.size(), 9u);
    EXPECT_TRUE(occupied.isDirectory());

    // A refused save changes neither the list nor the file.
    const juce::String before = file.loadFileAsString();
    EXPECT_FALSE(lib.save("drop D", standard));
    EXPECT_EQ(lib.presets.size(), 10u);
    EXPECT_EQ(file.loadFileAsString(), before);
}

TEST_F(TuningFiles, SavingOverAnUnreadableFileKeepsACopyOfIt)
{
    const juce::String broken = R"([{"name": "Hand edited", "notes": [38, 45, 50, 55, 59, 64]}, {"name": )";
    withText(broken);
    TuningLibrary lib(file);
    // The text stops inside the second entry, so the array has no end and even the complete first
    // entry is not used. The message from save() then speaks of the whole file, not of a number of
    // entries.
    EXPECT_EQ(lib.presets.size(), 9u);
    const auto saved = lib.save("Fresh", standard);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.message, "The tunings file could not be read; the old file was kept as tunings-unreadable.json.");

    EXPECT_EQ(userNames(TuningLibrary(file)), (std::vector<juce::String>{"Fresh"}));
    const juce::File copy = folder.getChildFile("tunings-unreadable.json");
    ASSERT_TRUE(copy.existsAsFile());
    // The copy must hold the old text unchanged, so that tunings edited by hand can still be
    // recovered from it.
    EXPECT_EQ(copy.loadFileAsString(), broken);

    // Only the first save after loading keeps a copy.
    ASSERT_TRUE(lib.save("Second", standard));
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles, "*"), 2);
}
