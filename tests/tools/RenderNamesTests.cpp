// How kelmo-render reads the names given on its command line (exactly first, then ignoring case
// only when that is unambiguous) and how it prints text that comes from files.
#include "Printable.h"
#include "RenderSetup.h"

#include <gtest/gtest.h>

#include <functional>

using namespace acoustic;
using namespace acoustic::render;

namespace
{
// An index of -1 means that nothing was chosen. Candidates are listed just when several
// differently spelled names fit, so a plain miss is -1 with an empty list.
struct Expected
{
    const char* text;
    int index;
    juce::StringArray candidates;
};

// Checks the index and the candidates together, so an ambiguous name cannot pass as an unknown
// one. The text typed is added to each failure, as all cases share these two lines.
void expectChoices(const std::function<NameChoice(const juce::String&)>& find,
                   std::initializer_list<Expected> cases)
{
    for (const auto& c : cases)
    {
        const auto choice = find(juce::String::fromUTF8(c.text));
        EXPECT_EQ(choice.index, c.index) << c.text;
        EXPECT_EQ(choice.candidates, c.candidates) << c.text;
    }
}
} // namespace

TEST(RenderNames, TuningsMatchExactlyFirstThenIgnoringCaseOnlyWhenUnambiguous)
{
    const juce::TemporaryFile temp(".json");
    // Each entry collides in its own way: with a built-in in another case, with another entry of
    // the file, or with a built-in's exact name.
    ASSERT_TRUE(temp.getFile().replaceWithText(R"([
        {"name": "drop d", "notes": [38, 45, 50, 55, 59, 64]},
        {"name": "OPEN G", "notes": [38, 43, 50, 55, 59, 62]},
        {"name": "Twin", "notes": [40, 45, 50, 55, 59, 64]},
        {"name": "twin", "notes": [40, 45, 50, 55, 59, 64]},
        {"name": "Open D", "notes": [38, 45, 50, 54, 57, 62]}])"));
    // Presets from the file follow the built-ins in file order. "drop d" is therefore expected at
    // 9, "OPEN G" at 10 and "twin" at 12, and these numbers shift if a built-in is added or
    // removed.
    const TuningLibrary tunings(temp.getFile());
    ASSERT_EQ(tunings.presets.size(), size_t(TuningLibrary::builtInCount + 5));
    expectChoices([&](const juce::String& t) { return findTuning(tunings, t); },
                  {
                      {"Drop D", 1, {}},
                      {"drop d", 9, {}},
                      {"DROP D", -1, {"Drop D", "drop d"}},
                      {"  drop d ", 9, {}},
                      {"open g", -1, {"Open G", "OPEN G"}},
                      {"OPEN G", 10, {}},
                      {"dadgad", 2, {}},
                      {"twin", 12, {}},
                      {"TWIN", -1, {"Twin", "twin"}},
                      // Named exactly like a built-in: one name, the built-in first either way.
                      {"Open D", 3, {}},
                      {"open d", 3, {}},
                      {"Drop Q", -1, {}},
                      {"", -1, {}},
                  });
}

TEST(RenderNames, SoundsAndChordQualitiesFollowTheSameRule)
{
    // A number counts from one: "2" gives index 1, while "4" is past the three sounds and gives -1
    // without candidates.
    const juce::StringArray sounds{"Folk Strummer", "folk strummer", "Nylon Ballad"};
    expectChoices([&](const juce::String& t) { return findSound(sounds, t); },
                  {
                      {"2", 1, {}},
                      {"4", -1, {}},
                      {"folk strummer", 1, {}},
                      {"FOLK STRUMMER", -1, {"Folk Strummer", "folk strummer"}},
                      {"nylon ballad", 2, {}},
                  });

    // Suffixes are compared with their case, since it carries meaning in chord names: "M7" finds
    // nothing and does not even offer "m7". Full names follow the usual rule, and "maj" also
    // reaches the quality whose suffix is empty.
    const ChordLibrary chords(juce::String(R"({"qualities": [
        {"name": "Major", "suffix": "", "intervals": [0, 4, 7], "group": "T", "roots": [[[-1, 3, 2, 0, 1, 0]]]},
        {"name": "Minor seventh", "suffix": "m7", "intervals": [0, 3, 7, 10], "group": "S", "roots": [[]]},
        {"name": "minor seventh", "suffix": "mi7", "intervals": [0, 3, 7, 10], "group": "S", "roots": [[]]}]})"));
    ASSERT_EQ(chords.qualities.size(), 3u);
    expectChoices([&](const juce::String& t) { return findQuality(chords, t); },
                  {
                      {"m7", 1, {}},
                      {"mi7", 2, {}},
                      {"M7", -1, {}},
                      {"Minor seventh", 1, {}},
                      {"minor seventh", 2, {}},
                      {"MINOR SEVENTH", -1, {"Minor seventh", "minor seventh"}},
                      {"major", 0, {}},
                      {"maj", 0, {}},
                  });
}

TEST(RenderNames, ControlCharactersPrintAsVisibleEscapes)
{
    // The text is raw UTF-8 and the expected output spells each escape with a doubled backslash.
    // Because a backslash passes through unchanged, the output cannot be turned back into the
    // input: ESC and a typed \x1b print alike.
    const struct
    {
        const char* text;
        const char* printed;
    } cases[] = {
        {"Drop D", "Drop D"},
        {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"\x01 \x1f \x7f", "\\x01 \\x1f \\x7f"},
        {"\xc2\x9bm \xc2\x85", "\\u009bm \\u0085"}, // C1 controls, CSI and NEL
        {"Sn\xc3\xb6 \xe2\x98\x83 \xf0\x9f\x8e\xb8 \xc2\xa0",
         "Sn\xc3\xb6 \xe2\x98\x83 \xf0\x9f\x8e\xb8 \xc2\xa0"},
        {"C:\\x1b", "C:\\x1b"}, // a backslash is kept as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(printable(juce::String::fromUTF8(c.text)), juce::String::fromUTF8(c.printed)) << c.printed;
}
