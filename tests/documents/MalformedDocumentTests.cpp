// Documents with numbers no real file holds: found by the chord document and tunings file
// fuzzers (fuzz/), where any value a JSON number can take reaches the readers, and numbers so
// long that JUCE's JSON parser itself overflows on them. Each case must be
// read without undefined behaviour (the address and undefined-behaviour run,
// scripts/sanitize.sh address, checks that) and give the result a careful reader would.
#include "guitar/ChordLibrary.h"
#include "documents/JsonScreen.h"
#include "guitar/Tunings.h"
#include "kelmo/VarNumber.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace acoustic;

TEST(VarNumber, SaturatesInsteadOfWrapping)
{
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    const struct
    {
        juce::var value;
        int expected;
    } cases[] = {
        {juce::var(40), 40},
        {juce::var(-1), -1},
        {juce::var(45.9), 45},
        {juce::var(-45.9), -45},
        {juce::var(juce::int64(4294967336)), highest}, // 2^32 + 40: a plain conversion gives 40
        {juce::var(juce::int64(-4294967336)), lowest},
        {juce::var(1.0e10), highest},
        {juce::var(-1.0e300), lowest},
        {juce::var(std::numeric_limits<double>::infinity()), highest},
        {juce::var(std::numeric_limits<double>::quiet_NaN()), 0},
        {juce::var("52"), 52},
        {juce::var(true), 1},
        {juce::var(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelmo::saturatedInt(c.value), c.expected) << c.value.toString();
}

TEST(MalformedChordDocument, FretsBeyondAnyNeckSkipTheirShape)
{
    // One good shape among shapes whose frets no document should hold; numbers of every size.
    const ChordLibrary library(juce::String(R"({"qualities": [{"name": "Far", "suffix": "f",
        "intervals": [0, 4, 1e10, -4294967336], "group": "X", "roots": [[
          [100, 120, -1, -1, -1, -1],
          [100, 200, -1, -1, -1, -1],
          [2147483647, 0, 0, 0, 0, 0],
          [1e10, -1e10, 0, 0, 0, 0],
          [4294967336, 0, 0, 0, 0, 0],
          [-1, 3, 2, 0, 1, 0],
          [128, -1, -1, -1, -1, -1],
          [-99999999999, 127, -1, -1, -1, -1]
        ]]}]})"));
    ASSERT_EQ(library.qualities.size(), 1u);
    EXPECT_EQ(library.qualities[0].intervals,
              (std::vector<int>{0, 4, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}));
    // Kept: the shape whose frets are at most 127, the real one, and the one with a very negative
    // (muted) string and fret 127.
    const auto& kept = library.shapes(0, 0);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(library.shapeCount, 3);
    EXPECT_EQ(kept[0].frets, (std::array<int, 6>{100, 120, -1, -1, -1, -1}));
    EXPECT_EQ(kept[1].frets, (std::array<int, 6>{-1, 3, 2, 0, 1, 0}));
    EXPECT_EQ(kept[2].frets, (std::array<int, 6>{-1, 127, -1, -1, -1, -1}));
    EXPECT_EQ(kept[2].bass, (127 + 45) % 12);

    // Only the real shape can be played; the queries over the others stay in range.
    GuitarSetup dropD;
    dropD.tuning[0] = 38;
    EXPECT_EQ(library.playableCount(0, 0, -1, dropD), 1);
    EXPECT_EQ(library.playableShape(0, 0, 0, -1, dropD).frets, (std::array<int, 6>{-1, 3, 2, 0, 1, 0}));
    EXPECT_EQ(library.midiShape(48, 0, 2, -1, dropD).frets, (std::array<int, 6>{-1, 3, 2, 0, 1, 0}));
}

TEST(MalformedTuningsFile, HugeNotesAreOutOfRangeNotWrapped)
{
    const juce::TemporaryFile temp(".json");
    const auto file = temp.getFile();
    // 4294967336 is 2^32 + 40: read as a wrapped 32-bit value it would pass as the low E.
    ASSERT_TRUE(file.replaceWithText(R"([
        {"name": "Wrapped", "notes": [4294967336, 45, 50, 55, 59, 64]},
        {"name": "Huge", "notes": [1e10, 45, 50, 55, 59, 64]},
        {"name": "Tiny", "notes": [-1e300, 45, 50, 55, 59, 64]},
        {"name": "Fine", "notes": [40.5, "45", 50, 55, 59, 64]}])"));
    const TuningLibrary library(file);
    ASSERT_EQ(library.presets.size(), size_t(TuningLibrary::builtInCount + 1));
    EXPECT_EQ(library.presets.back().name, "Fine");
    EXPECT_EQ(library.presets.back().notes, standardTuning);
}

TEST(JsonScreen, RefusesTextTheParserCannotReadSafely)
{
    const struct
    {
        const char* text;
        bool safe;
    } cases[] = {
        {"[999999999999999999]", true}, // 18 digits
        {"[9999999999999999999]", false},
        {"[-9999999999999999999]", false},
        {"[-12345678901234]", true}, // a minus sign before an integer is no exponent sign
        {"[00000000000000000000000001]", true},
        {"[12345678901234567890.5]", false},
        {"[1e999999999]", true}, // 9 exponent digits
        {"[1e4294967296]", false},
        {"[1E+4294967296]", false},
        {"[1e-4294967296]", false},
        {"[2.5e000000000000012]", true},
        {"[0.123456789012345678901234567890123]", true},
        {R"([1.5e10, "99999999999999999999"])", true},
        {R"(['12345678901234567890 "'])", true},
        {R"(["a\"12345678901234567890"])", true},
        {R"(["a\\", 12345678901234567890])", false},
        {R"({"e": 12345678901234567890})", false},
        {R"(["never closed 12345678901234567890)", true},
        {"[- 5, -6]", true},
        {"[1e-5, \"-x\"]", true},
        {"[-a999999999999999999]", false}, // the letter is taken as the leading digit
        {"[-]", false},
        {"[1e-x]", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(jsonSafeToParse(c.text), c.safe) << c.text;
        if (!c.safe)
        {
            EXPECT_TRUE(parseScreenedJson(c.text).isVoid()) << c.text;
        }
    }
    // An escape of a damaged multi-byte sequence at the very end: refused without a read past the
    // end. Under the address run, one of these lengths puts such a read just outside the string's
    // allocation.
    for (const char* prefix : {"[\"", "[\"a", "[\"ab", "[\"abc"})
    {
        const std::string damaged = std::string(prefix) + "\\\xff";
        EXPECT_FALSE(jsonSafeToParse(juce::String::fromUTF8(damaged.c_str(), int(damaged.size())))) << prefix;
    }
    // Complete multi-byte characters pass; a lead byte without its continuation bytes does not,
    // wherever it stands. The last case read as white space whose step jumped the terminator.
    const struct
    {
        const char* bytes;
        size_t size;
        bool safe;
    } sequences[] = {
        {"[\"Sn\xc3\xb6 \xe2\x98\x83 \xf0\x9f\x8e\xb8\"]", 17, true},
        {"[\"\xe2\x98\"]", 6, false},
        {"[1, \xc3]", 6, false},
        {"[\"\x98\"]", 5, false},
        {"[-1,  \xfc\x01\x00\x00  11111111111111111111111]", 36, false},
    };
    for (const auto& c : sequences)
    {
        const auto text = juce::MemoryBlock(c.bytes, c.size).toString();
        EXPECT_EQ(jsonSafeToParse(text), c.safe) << c.bytes;
        if (!c.safe)
        {
            EXPECT_TRUE(parseScreenedJson(text).isVoid()) << c.bytes;
        }
    }
    // A minus sign before an embedded terminator: the parser would read on past it into the
    // bytes that follow, which the screen, stopping at the terminator, never saw.
    {
        const char bytes[] = "[ -\0, \xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9"
                             "\xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9\xc0\xb9]";
        juce::MemoryBlock block(bytes, sizeof(bytes) - 1);
        const auto text = block.toString();
        EXPECT_FALSE(jsonSafeToParse(text));
        EXPECT_TRUE(parseScreenedJson(text).isVoid());
    }
    EXPECT_EQ(parseScreenedJson("[1.5e3, -7, \"x\"]").toString(),
              juce::JSON::parse("[1.5e3, -7, \"x\"]").toString());
    EXPECT_EQ(int(parseScreenedJson("[999999999999999999]")[0].toString().length()), 18);
}

TEST(MalformedTuningsFile, NumbersTooLongToReadCostOnlyTheirEntryAndAreKeptAside)
{
    for (const char* number : {"99999999999999999999", "4e4294967296", "-1e-99999999999"})
    {
        const juce::TemporaryFile temp(".json");
        const auto file = temp.getFile();
        const juce::String text = juce::String(R"([{"name": "Fine", "notes": [40, 45, 50, 55, 59, 64]}, )") +
                                  R"({"name": "Long", "notes": [40, 45, 50, 55, 59, )" + number + "]}]";
        ASSERT_TRUE(file.replaceWithText(text));
        TuningLibrary library(file);
        ASSERT_EQ(library.presets.size(), size_t(TuningLibrary::builtInCount + 1)) << number;
        EXPECT_EQ(library.presets.back().name, "Fine");
        EXPECT_EQ(file.loadFileAsString(), text);

        // Saving over it keeps the file whose entry was not read beside the new one.
        ASSERT_TRUE(library.save("Mine", standardTuning));
        const auto copy = file.getSiblingFile(file.getFileNameWithoutExtension() + "-unreadable.json");
        EXPECT_EQ(copy.loadFileAsString(), text) << number;
        copy.deleteFile();
    }
}

TEST(MalformedChordDocument, NumbersTooLongToReadGiveAnEmptyLibrary)
{
    const ChordLibrary library(juce::String(R"({"qualities": [{"name": "Major", "suffix": "",
        "intervals": [0, 4, 7], "group": "Triads", "roots": [[[-1, 3, 2, 0, 1, 0]]]},
        {"name": "Far", "suffix": "f", "intervals": [0, 1e9999999999], "group": "X", "roots": []}]})"));
    EXPECT_TRUE(library.qualities.empty());
    EXPECT_EQ(library.shapeCount, 0);
}

TEST(MalformedTuningsFile, AllowedRangeHoldsAtItsEdgesAndAtTheEndsOfInt)
{
    // The low E string may go an octave either way: 28 to 52.
    const struct
    {
        int lowString;
        bool allowed;
    } cases[] = {{28, true},
                 {52, true},
                 {27, false},
                 {53, false},
                 {std::numeric_limits<int>::min(), false},
                 {std::numeric_limits<int>::max(), false}};
    for (const auto& c : cases)
    {
        auto notes = standardTuning;
        notes[0] = c.lowString;
        EXPECT_EQ(TuningLibrary::allowed(notes), c.allowed) << c.lowString;
    }
}
