// Reading a typed chord symbol against the real chord library's suffixes, without a window (the
// search field itself is driven in InstrumentViewSearchOnScreenTests.cpp).
#include "editor/ChordSearch.h"

#include <gtest/gtest.h>

using namespace acoustic;

namespace
{
const ChordLibrary& library()
{
    // Built on the first call and then shared by the tests here, so the real library loads once
    // and indices from qualityIndex stay valid for readings made against it.
    static const ChordLibrary chords;
    return chords;
}

int qualityIndex(const char* suffix)
{
    // The suffix must match exactly, upper and lower case included. ADD_FAILURE marks the test
    // failed but does not stop it, so -1 still goes on into the caller's comparison.
    const auto& qualities = library().qualities;
    for (size_t i = 0; i < qualities.size(); ++i)
        if (qualities[i].suffix == suffix)
            return (int)i;
    ADD_FAILURE() << "no quality has the suffix " << suffix;
    return -1;
}

TEST(ChordSearchNotes, LettersAndAccidentals)
{
    const struct
    {
        // The letter may be in either case but the flat sign must be a small b, so "Cb" is 11 and
        // "CB" is refused. Accidentals wrap round the octave: B# is 11 + 1, taken as 0. A lone "b"
        // is the note B.
        const char* text;
        int pitch;
    } cases[] = {{"C", 0},  {"d", 2},  {"E", 4},   {"F", 5},  {"g", 7},  {"A", 9},  {"B", 11},
                 {"C#", 1}, {"Db", 1}, {"Cb", 11}, {"B#", 0}, {"E#", 5}, {"", -1}, {"H", -1},
                 {"CB", -1}, {"C##", -1}, {"Cx", -1}, {"#", -1}, {"b", 11}};
    for (const auto& c : cases)
        EXPECT_EQ(parseNote(c.text), c.pitch) << '"' << c.text << '"';
}

TEST(ChordSearchSymbols, ReadsRootQualityAndBass)
{
    const struct
    {
        // A bass of -1 means none was read, as for "Cmaj7/X". A slash may belong to the suffix:
        // "C6/9" has no bass, while "Cm6/9/G" has G, 7. An accidental goes to the root first, so
        // "Cb5" is C flat with "5".
        const char* typed;
        int root;
        const char* suffix;
        int bass;
    } cases[] = {
        {"C", 0, "", -1},          {"Am7", 9, "m7", -1},        {"Bbmaj9", 10, "maj9", -1},
        {"F#m11", 6, "m11", -1},   {"D/F#", 2, "", 6},          {"C6/9", 0, "6/9", -1},
        {"Cm6/9/G", 0, "m6/9", 7}, {"cmaj7", 0, "maj7", -1},    {"Db", 1, "", -1},
        {"Cb5", 11, "5", -1},      {"Cmaj7/", 0, "maj7", -1},   {"E#", 5, "", -1},
        {"B#", 0, "", -1},         {"Cmaj7/X", 0, "maj7", -1},  {"F# m7", 6, "m7", -1},
        {"  Am7 ", 9, "m7", -1},   {"\tG7\n", 7, "7", -1},      {"Am7/Eb", 9, "m7", 3},
    };
    for (const auto& c : cases)
    {
        const auto reading = readChordSymbol(c.typed, library().qualities);
        ASSERT_TRUE(reading.has_value()) << '"' << c.typed << '"';
        EXPECT_EQ(*reading, (ChordReading{c.root, qualityIndex(c.suffix), c.bass})) << '"' << c.typed << '"';
    }
}

TEST(ChordSearchSymbols, RefusesWhatNamesNoChord)
{
    // Near misses of accepted texts: a space may follow the root but a tab may not, and one
    // trailing slash passes where two do not.
    for (const char* typed : {"", "   ", "Hm", "CM7", "Cmaj8", "Cmaj8/E", "AB", "/E", "H/E", "C\tm7", "Am7//"})
        EXPECT_FALSE(readChordSymbol(typed, library().qualities).has_value()) << '"' << typed << '"';
}
} // namespace
