/*
 * Checks how a chord dictionary is read from JSON and then queried for guitar fingerings. Parsing
 * fills lists of six-fret shapes by quality and root; queries pick one by index, with an optional
 * bass filter, fit it to a tuning and capo, or move it by octaves towards a MIDI key. Many
 * expected values rest on the embedded document, parsed once into a shared constant instance, so
 * reordering its qualities or shapes changes what these tests must expect. Tests that need small,
 * known contents parse inline JSON instead.
 */
#include "support/AllocationCounter.h"
#include "guitar/ChordLibrary.h"

#include "ChordData.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <thread>
#include <vector>

using acoustic::ChordLibrary;
using acoustic::ChordShape;
using acoustic::GuitarSetup;

namespace
{
const ChordLibrary& library()
{
    static const ChordLibrary instance;
    return instance;
}

// Frets written the way guitarists write them: "x-3-2-0-1-0".
std::array<int, 6> frets(const char* text)
{
    // The dash is the separator, so a muted string cannot be written as -1 and is spelled x. Too
    // few parts leave zeros at the end; EXPECT reports that, as gtest's ASSERT needs a function
    // returning void.
    std::array<int, 6> result{};
    const auto parts = juce::StringArray::fromTokens(text, "-", "");
    EXPECT_EQ(parts.size(), 6) << text;
    for (int s = 0; s < 6 && s < parts.size(); ++s)
        result[(size_t)s] = parts[s] == "x" ? -1 : parts[s].getIntValue();
    return result;
}

std::string written(const ChordShape& shape)
{
    juce::StringArray parts;
    for (const int f : shape.frets)
        parts.add(f < 0 ? "x" : juce::String(f));
    return parts.joinIntoString("-").toStdString();
}

// The tuning holds the open strings as MIDI notes from the low string up, so 38 in first place is
// the low E (40) let down to D.
GuitarSetup setup(std::array<int, 6> tuning, int capo = 0)
{
    GuitarSetup s;
    s.tuning = tuning;
    s.capo = capo;
    return s;
}

// Positions in the embedded document's list of qualities, not codes of their own: reordering that
// list would make them select other chords.
constexpr int major = 0, minor = 1, dominant7 = 7;

} // namespace

TEST(ChordLibraryNames, PitchAndNoteNames)
{
    // Pitches wrap into 0 to 11 both ways: 25 gives 1, C#, and -1 gives 11, B. The remainder in
    // C++ keeps the sign, so -1 % 12 alone would stay -1.
    const struct
    {
        int pitch;
        const char* name;
    } pitches[] = {{0, "C"},   {1, "C#"}, {3, "Eb"}, {6, "F#"},  {8, "Ab"},
                   {10, "Bb"}, {11, "B"}, {-1, "B"}, {-12, "C"}, {25, "C#"}};
    for (const auto& c : pitches)
        EXPECT_EQ(ChordLibrary::pitchName(c.pitch), c.name) << c.pitch;

    // With 60 as C4 the octave is note / 12 - 1: 127 / 12 is 10 with remainder 7, hence G9, and
    // note 0 falls in octave -1.
    const struct
    {
        int note;
        const char* name;
    } notes[] = {{0, "C-1"}, {127, "G9"}, {60, "C4"}, {45, "A2"}, {40, "E2"}, {59, "B3"}};
    for (const auto& c : notes)
        EXPECT_EQ(ChordLibrary::noteName(c.note), c.name) << c.note;
}

TEST(ChordLibraryLoading, EmbeddedDocumentHoldsEveryQuality)
{
    const auto& lib = library();
    ASSERT_EQ(lib.qualities.size(), 48u);
    EXPECT_EQ(lib.qualities.front().name, "Major");
    EXPECT_EQ(lib.qualities.back().name, "Major seventh add thirteenth");
    int total = 0;
    for (const auto& q : lib.qualities)
        for (const auto& list : q.roots)
            total += (int)list.size();
    EXPECT_EQ(lib.shapeCount, total);
    EXPECT_GT(lib.shapeCount, 40000);
}

// The shared library is one object whichever thread asks first, and holds what a parse of its
// own would.
TEST(ChordLibraryLoading, EmbeddedLibraryIsOneSharedParse)
{
    std::array<const ChordLibrary*, 4> seen{};
    {
        std::vector<std::thread> threads;
        // Each thread writes only its own slot, so no lock is needed, and the joins make the
        // writes visible before they are read.
        for (auto& slot : seen)
            threads.emplace_back([&slot] { slot = &ChordLibrary::embedded(); });
        for (auto& t : threads)
            t.join();
    }
    for (const auto* each : seen)
        EXPECT_EQ(each, &ChordLibrary::embedded());

    const auto& shared = ChordLibrary::embedded();
    const auto& own = library();
    ASSERT_EQ(shared.qualities.size(), own.qualities.size());
    EXPECT_EQ(shared.shapeCount, own.shapeCount);
    for (size_t q = 0; q < own.qualities.size(); ++q)
    {
        EXPECT_EQ(shared.qualities[q].name, own.qualities[q].name);
        for (int root = 0; root < 12; ++root)
            ASSERT_EQ(shared.shapes(root, (int)q).size(), own.shapes(root, (int)q).size());
    }
}

namespace
{
// The same document as the general parser reads it: a fraction at the top level, which the
// plain reader leaves to it, and which the library ignores.
juce::String forTheGeneralParser(const juce::String& document)
{
    // The extra member goes before the last closing brace, with a comma only if the object already
    // has members: {"schema": 1} becomes {"schema": 1,"ignored": 0.5}, while {} becomes
    // {"ignored": 0.5}.
    const int close = document.lastIndexOfChar('}');
    return document.substring(0, close) + (document.substring(0, close).trim().endsWithChar('{') ? "" : ",") +
           R"("ignored": 0.5})";
}

// A failed ASSERT leaves only this helper, not the calling test, so later documents are still
// compared; the label tells which one failed.
void expectSameLibrary(const ChordLibrary& a, const ChordLibrary& b, const std::string& what)
{
    ASSERT_EQ(a.qualities.size(), b.qualities.size()) << what;
    EXPECT_EQ(a.shapeCount, b.shapeCount) << what;
    for (size_t q = 0; q < a.qualities.size(); ++q)
    {
        const auto& x = a.qualities[q];
        const auto& y = b.qualities[q];
        EXPECT_EQ(x.name, y.name) << what;
        EXPECT_EQ(x.suffix, y.suffix) << what;
        EXPECT_EQ(x.group, y.group) << what;
        EXPECT_EQ(x.intervals, y.intervals) << what;
        for (size_t r = 0; r < 12; ++r)
        {
            ASSERT_EQ(x.roots[r].size(), y.roots[r].size()) << what << " quality " << q << " root " << r;
            for (size_t i = 0; i < x.roots[r].size(); ++i)
            {
                const auto& s = x.roots[r][i];
                const auto& t = y.roots[r][i];
                EXPECT_TRUE(s == t && s.lowestFret == t.lowestFret && s.bass == t.bass) << what;
            }
        }
    }
}
} // namespace

// The library reads plainly written documents (the embedded one among them) without the
// general JSON parser; whatever it reads that way comes out as the general parser gives it.
TEST(ChordLibraryLoading, PlainDocumentsReadAsTheGeneralParserReadsThem)
{
    int size = 0;
    const char* data = ChordData::getNamedResource("chords_json", size);
    ASSERT_NE(data, nullptr);
    const auto embedded = juce::String::fromUTF8(data, size);
    expectSameLibrary(ChordLibrary(embedded), ChordLibrary(forTheGeneralParser(embedded)), "embedded");
    // Two empty libraries would also compare equal, so this shows that the embedded text really
    // was read.
    EXPECT_GT(ChordLibrary(embedded).shapeCount, 40000);

    // Each document is parsed as written and again with the added fraction, and only agreement is
    // asked for. The next test pins what malformed parts should produce.
    const char* documents[] = {
        R"({"qualities": [{"name": "Major", "suffix": "", "group": "Triads", "intervals": [0, 4, 7],
            "roots": [[[-1, 3, 2, 0, 1, 0]], [], [[0, 2, 2, 1, 0, 0], [1, 2, 3]]]}]})",
        // Later keys replace earlier ones, at both levels.
        R"({"qualities": [{"name": "A", "roots": [[[0, 0, 0, 0, 0, 0]]]}], "schema": 1,
            "qualities": [{"name": "B", "name": "C", "roots": [[[1, 1, 1, 1, 1, 1]]],
                           "roots": [[], [[2, 2, 2, 2, 2, 2]]], "intervals": [1], "intervals": [2, 3]}]})",
        // Beyond twelve roots, shapes of other lengths, a fret beyond any neck, frets below −1,
        // lists where shapes belong and shapes where lists belong.
        R"({"qualities": [{"name": "Odd", "roots": [[[0,0,0,0,0,0]],[],[],[],[],[],[],[],[],[],[],
            [[3,3,3,3,3,3]],[[4,4,4,4,4,4]]]},
            {"name": "Bad", "roots": [[[0,0,0,0,0], [0,0,0,0,0,0,0], [128,0,0,0,0,0], [-7,-1,0,1,2,3], 5,
            {"a": 1}, "x"], 7, {"b": [1]}, [[127, 0, 0, 0, 0, 0]]]}]})",
        // Qualities that are not objects, parts of the wrong kind, unknown keys, nothing at all.
        R"({"qualities": [5, "text", [1, 2], {}, {"intervals": 4, "roots": "none", "other": {"deep": [[[]]]}}]})",
        R"({"qualities": 3})",
        R"({"schema": 1})",
        R"({})",
        R"({"qualities": [{"name": "Ünïcödé ♭", "suffix": "°", "group": "", "roots": []}]})",
    };
    for (const char* document : documents)
        expectSameLibrary(ChordLibrary(juce::String::fromUTF8(document)),
                          ChordLibrary(forTheGeneralParser(juce::String::fromUTF8(document))), document);
}

TEST(ChordLibraryLoading, MalformedDocumentsGiveEmptyPartsNotErrors)
{
    EXPECT_TRUE(ChordLibrary("not json at all").qualities.empty());
    EXPECT_TRUE(ChordLibrary("{\"schema\": 1}").qualities.empty());
    EXPECT_TRUE(ChordLibrary("{\"qualities\": 5}").qualities.empty());

    // A short shape, a non-array shape, a root list that is not an array and a thirteenth root
    // are all skipped; a missing root keeps an empty list; the quality is kept anyway.
    const ChordLibrary lib(R"({"qualities": [
        {"name": "Major", "suffix": "", "group": "Triads", "intervals": [0, 4, 7],
         "roots": [[[-1, 3, 2, 0, 1, 0], [1, 2, 3], 7, [0, 2, 2, 1, 0, 0, 0]], "oops"]},
        {"name": "Empty", "suffix": "e", "group": "G", "intervals": [0]},
        {"name": "Many", "suffix": "x", "group": "G", "intervals": [0],
         "roots": [[],[],[],[],[],[],[],[],[],[],[],[],[[0, 2, 2, 1, 0, 0]]]}]})");
    ASSERT_EQ(lib.qualities.size(), 3u);
    // Only the first shape of Major counts: three numbers, a bare 7 and seven numbers fall out
    // beside it, and so does the well-formed shape under the thirteenth root of Many.
    EXPECT_EQ(lib.shapeCount, 1);
    ASSERT_EQ(lib.shapes(0, 0).size(), 1u);
    EXPECT_EQ(lib.shapes(0, 0)[0].frets, frets("x-3-2-0-1-0"));
    EXPECT_TRUE(lib.shapes(1, 0).empty());
    EXPECT_EQ(lib.qualities[0].intervals, (std::vector<int>{0, 4, 7}));
    EXPECT_TRUE(lib.shapes(0, 1).empty());
    EXPECT_TRUE(lib.shapes(11, 2).empty());
}

// With no qualities there is no last index to clamp to, so the queries need an answer of their
// own: an empty list, zero or the empty shape. The symbol still names the root, with no suffix.
TEST(ChordLibraryLoading, EmptyLibraryAnswersWithEmptyValues)
{
    const ChordLibrary empty("");
    const GuitarSetup standard;
    EXPECT_TRUE(empty.shapes(0, 0).empty());
    EXPECT_EQ(empty.count(0, 0, -1), 0);
    EXPECT_EQ(empty.shape(3, 5, 2, -1), ChordShape::empty());
    EXPECT_EQ(empty.playableCount(0, 0, -1, setup({38, 45, 50, 55, 59, 64})), 0);
    EXPECT_EQ(empty.midiShape(60, 0, 0, -1, standard), ChordShape::empty());
    EXPECT_EQ(empty.symbol(2, 0, nullptr), "D");
}

TEST(ChordLibraryShapes, FirstShapesAreTheOnesGuitaristsLearnFirst)
{
    const struct
    {
        int root, quality;
        const char* shape;
    } cases[] = {
        {0, major, "x-3-2-0-1-0"},     {7, major, "3-2-0-0-0-3"},     {2, major, "x-x-0-2-3-2"},
        {9, major, "x-0-2-2-2-0"},     {4, major, "0-2-2-1-0-0"},     {4, minor, "0-2-2-0-0-0"},
        {9, minor, "x-0-2-2-1-0"},     {2, minor, "x-x-0-2-3-1"},     {4, dominant7, "0-2-0-1-0-0"},
        {9, dominant7, "x-0-2-0-2-0"}, {7, dominant7, "3-2-0-0-0-1"}, {2, dominant7, "x-x-0-2-1-2"},
        {0, 8, "x-3-2-0-0-0"},         {9, 9, "x-0-2-0-1-0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(library().shape(c.root, c.quality, 0, -1)), c.shape)
            << library().symbol(c.root, c.quality, nullptr);
}

TEST(ChordLibraryShapes, IndexWrapsAndArgumentsClamp)
{
    const auto& lib = library();
    const auto& c = lib.shapes(0, major);
    ASSERT_GT(c.size(), 2u);

    const ChordShape first = lib.shape(0, major, 0, -1);
    EXPECT_EQ(first.frets, frets("x-3-2-0-1-0"));
    // Open strings do not count towards the lowest fret, so 1 wins over the zeros. The bass is a
    // pitch class: fret 3 on the A string is 45 + 3 = 48, and 48 % 12 is 0.
    EXPECT_EQ(first.lowestFret, 1);
    EXPECT_EQ(first.bass, 0);
    EXPECT_EQ(first.tuning, acoustic::standardTuning);

    EXPECT_EQ(lib.shape(0, major, -1, -1), c.back());
    EXPECT_EQ(lib.shape(0, major, (int)c.size(), -1), c.front());
    EXPECT_EQ(lib.shape(0, major, 2047, -1), c[2047 % c.size()]);
    EXPECT_EQ(lib.shape(-5, major, 0, -1), lib.shape(0, major, 0, -1));  // root clamps to C
    EXPECT_EQ(lib.shape(40, major, 0, -1), lib.shape(11, major, 0, -1)); // ... and to B
    EXPECT_EQ(lib.shape(0, 500, 0, -1), lib.shape(0, 47, 0, -1));        // last quality
    EXPECT_EQ(lib.shape(0, -3, 0, -1), lib.shape(0, 0, 0, -1));
}

// The bass argument is a pitch class that narrows the list before the index is applied and
// wrapped. Each stored C major shape has a chord tone (0, 4 or 7) lowest, so the three filtered
// counts add up to the unfiltered one.
TEST(ChordLibraryShapes, BassFilterSelectsInversions)
{
    const auto& lib = library();
    const int withE = lib.count(0, major, 4);
    ASSERT_GT(withE, 0);
    EXPECT_LT(withE, lib.count(0, major, -1));
    EXPECT_EQ(lib.count(0, major, 4) + lib.count(0, major, 0) + lib.count(0, major, 7),
              lib.count(0, major, -1));
    EXPECT_EQ(lib.count(0, major, 1), 0); // C# is no tone of C major
    EXPECT_EQ(lib.shape(0, major, 0, 1), ChordShape::empty());

    for (int i = 0; i < withE; ++i)
        EXPECT_EQ(lib.shape(0, major, i, 4).bass, 4);
    EXPECT_EQ(lib.shape(0, major, -1, 4), lib.shape(0, major, withE - 1, 4));
}

// adapt() keeps the pitch of each string: the new fret is the old fret plus the old open note,
// minus the new open note, plus the shift in semitones. It returns false if the result cannot be
// played, so the output is read only after a true result.
TEST(ChordLibraryAdapt, TuningAndCapoMoveFretsButKeepPitches)
{
    ChordShape adapted;
    ChordShape e;
    e.frets = frets("0-2-2-1-0-0");
    e.bass = 4;

    // Drop D: the open low E is now fret 2 of the D string.
    ASSERT_TRUE(ChordLibrary::adapt(e, setup({38, 45, 50, 55, 59, 64}), 0, adapted));
    EXPECT_EQ(adapted.frets, frets("2-2-2-1-0-0"));
    EXPECT_EQ(adapted.tuning, (std::array<int, 6>{38, 45, 50, 55, 59, 64}));
    EXPECT_EQ(adapted.lowestFret, 1);
    EXPECT_EQ(adapted.bass, 4);

    // Raising the low string by three semitones would need a fret below open.
    EXPECT_FALSE(ChordLibrary::adapt(e, setup({43, 45, 50, 55, 59, 64}), 0, adapted));

    // Open strings cannot sound under a capo; frets at the capo count as its open strings.
    EXPECT_FALSE(ChordLibrary::adapt(e, setup(acoustic::standardTuning, 2), 0, adapted));
    // Frets count from the nut even with a capo. The barre's three strings at fret 2 then act as
    // open ones, which makes 3 the lowest fret; a shape wholly at the capo reports the capo's own
    // fret.
    ChordShape barre;
    barre.frets = frets("2-4-4-3-2-2"); // F# major
    ASSERT_TRUE(ChordLibrary::adapt(barre, setup(acoustic::standardTuning, 2), 0, adapted));
    EXPECT_EQ(adapted.lowestFret, 3);
    ChordShape atCapo;
    atCapo.frets = frets("x-x-2-2-2-x");
    ASSERT_TRUE(ChordLibrary::adapt(atCapo, setup(acoustic::standardTuning, 2), 0, adapted));
    EXPECT_EQ(adapted.lowestFret, 2);

    // Octave moves keep the strings; the top of the neck and the span rule still hold.
    ASSERT_TRUE(ChordLibrary::adapt(e, GuitarSetup{}, 12, adapted));
    EXPECT_EQ(adapted.frets, frets("12-14-14-13-12-12"));
    EXPECT_FALSE(ChordLibrary::adapt(e, GuitarSetup{}, -12, adapted));
    ChordShape high;
    high.frets = frets("x-x-x-15-16-15");
    ASSERT_TRUE(ChordLibrary::adapt(high, GuitarSetup{}, 2, adapted));  // fret 18 on the B string
    EXPECT_FALSE(ChordLibrary::adapt(high, GuitarSetup{}, 3, adapted)); // fret 19 is past it
    // One fret up puts the B string at 18, which is still allowed, so the refusal comes from the
    // high E alone.
    ChordShape highE;
    highE.frets = frets("x-x-x-x-17-19");
    EXPECT_FALSE(ChordLibrary::adapt(highE, GuitarSetup{}, 1, adapted)); // fret 20 on the high E
    // Reach is measured between fretted notes only. With the G string at fret 55 - 50 = 5 the span
    // is 5 - 1 = 4 and is refused; at 55 - 51 = 4 it is 3 and passes, although the high E is open.
    ChordShape c;
    c.frets = frets("x-3-2-0-1-0");
    // G string down a fourth: its open G becomes fret 5, four frets above the fret-1 C.
    EXPECT_FALSE(ChordLibrary::adapt(c, setup({40, 45, 50, 50, 59, 64}), 0, adapted));
    // G string down a major third: fret 4, a span of 3, still within reach.
    ASSERT_TRUE(ChordLibrary::adapt(c, setup({40, 45, 50, 51, 59, 64}), 0, adapted));
    EXPECT_EQ(adapted.frets, frets("x-3-2-4-1-0"));
}

TEST(ChordLibraryPlayable, StandardSetupIsTheStoredList)
{
    const auto& lib = library();
    const GuitarSetup standard;
    for (int q : {major, minor, dominant7, 34})
        for (int root = 0; root < 12; ++root)
        {
            EXPECT_EQ(lib.playableCount(root, q, -1, standard), lib.count(root, q, -1));
            EXPECT_EQ(lib.playableShape(root, q, 5, -1, standard), lib.shape(root, q, 5, -1));
        }
}

TEST(ChordLibraryPlayable, CapoRemovesOpenStringFingerings)
{
    const auto& lib = library();
    const GuitarSetup capo2 = setup(acoustic::standardTuning, 2);
    const int n = lib.playableCount(0, major, -1, capo2);
    ASSERT_GT(n, 0);
    EXPECT_LT(n, lib.count(0, major, -1));
    for (int i = 0; i < n; ++i)
    {
        const ChordShape s = lib.playableShape(0, major, i, -1, capo2);
        ASSERT_GT(s.voices(), 0);
        EXPECT_GE(s.lowestFret, 2);
        for (const int f : s.frets)
            EXPECT_TRUE(f == -1 || f >= 2) << written(s);
    }
    // Indices wrap at the playable count n, not at the longer stored count.
    EXPECT_EQ(lib.playableShape(0, major, n, -1, capo2), lib.playableShape(0, major, 0, -1, capo2));
    EXPECT_EQ(lib.playableShape(0, major, -1, -1, capo2), lib.playableShape(0, major, n - 1, -1, capo2));
}

TEST(ChordLibraryPlayable, RetunedShapesKeepTheirPitches)
{
    const auto& lib = library();
    const GuitarSetup dropD = setup({38, 45, 50, 55, 59, 64});
    const int n = lib.playableCount(4, major, -1, dropD);
    ASSERT_GT(n, 0);
    // Walking the playable list pairs each stored playable shape with its adapted form.
    int seen = 0;
    for (const ChordShape& stored : lib.shapes(4, major))
    {
        ChordShape adapted;
        if (!ChordLibrary::adapt(stored, dropD, 0, adapted))
            continue;
        // The index advances only on shapes that adapt() accepts, so the playable list has to keep
        // the stored order. The final comparison of seen with n shows that it holds nothing extra.
        const ChordShape listed = lib.playableShape(4, major, seen++, -1, dropD);
        EXPECT_EQ(listed, adapted);
        for (size_t s = 0; s < 6; ++s)
        {
            if (stored.frets[s] >= 0)
            {
                EXPECT_EQ(listed.frets[s] + listed.tuning[s], stored.frets[s] + stored.tuning[s]);
            }
        }
        if (stored.frets[0] == 0)
        {
            EXPECT_EQ(listed.frets[0], 2);
        }
    }
    EXPECT_EQ(seen, n);
}

TEST(ChordLibraryPlayable, NothingPlayableGivesTheEmptyShapeInTheSetupTuning)
{
    const ChordLibrary one(R"({"qualities": [{"name": "Major", "suffix": "", "group": "Triads",
        "intervals": [0, 4, 7], "roots": [[[-1, 3, 2, 0, 1, 0]]]}]})");
    const GuitarSetup capo3 = setup(acoustic::standardTuning, 3);
    EXPECT_EQ(one.playableCount(0, 0, -1, capo3), 0);
    EXPECT_EQ(one.playableShape(0, 0, 0, -1, capo3), ChordShape::empty(capo3.tuning));
    // An octave up, the shape would be x-15-14-12-13-12 and clear of the capo, yet the answer is
    // empty: a shape has to be playable where it is stored before key 60 can move it.
    EXPECT_EQ(one.midiShape(60, 0, 0, -1, capo3), ChordShape::empty(capo3.tuning));
}

// The key's pitch class picks the root and its octave the shift. Key 48 leaves the C shape, whose
// bass is 48, in place; key 60 adds 12 to each sounding fret. Key 62 is D, whose stored
// x-x-0-2-3-2 also goes up 12.
TEST(ChordLibraryMidi, KeysMoveTheShapeByOctaves)
{
    const auto& lib = library();
    const GuitarSetup standard;
    EXPECT_EQ(lib.midiShape(48, major, 0, -1, standard), lib.shape(0, major, 0, -1));
    const ChordShape up = lib.midiShape(60, major, 0, -1, standard);
    EXPECT_EQ(written(up), "x-15-14-12-13-12");
    EXPECT_EQ(up.lowestFret, 12);
    EXPECT_EQ(up.bass, 0);
    EXPECT_EQ(lib.midiShape(62, major, 0, -1, standard).frets, frets("x-x-12-14-15-14"));
}

TEST(ChordLibraryMidi, UnmovableShapeFallsBackToTheNearestVoicing)
{
    const auto& lib = library();
    const GuitarSetup standard;
    // x-3-2-0-1-0 cannot go an octave down; target pitch is 43.8 (mean of 48 52 55 60 64, less 12).
    const float target = (48 + 52 + 55 + 60 + 64) / 5.0f - 12.0f;
    // Repeats the ranking expected of the library, so a change of weights there has to be made
    // here too. A semitone of distance in mean pitch costs 10 and each voice away from five costs
    // 0.35, so the voice count mainly separates shapes of nearly equal pitch.
    const auto cost = [&](const ChordShape& s)
    {
        float sum = 0;
        for (size_t i = 0; i < 6; ++i)
            if (s.frets[i] >= 0)
                sum += (float)(s.frets[i] + s.tuning[i]);
        return 10.0f * std::abs(sum / (float)s.voices() - target) + 0.35f * (float)std::abs(s.voices() - 5);
    };
    float best = 1e9f;
    ChordShape expected;
    // The strict comparison keeps the earliest of equally ranked shapes, so stored order is the
    // tie-break the library has to match.
    for (const ChordShape& s : lib.shapes(0, major))
        if (cost(s) < best)
        {
            best = cost(s);
            expected = s;
        }
    const ChordShape got = lib.midiShape(36, major, 0, -1, standard);
    EXPECT_EQ(got, expected);
    EXPECT_NE(got, lib.shape(0, major, 0, -1));
    // Nothing lower on the neck: the result is the lowest-sounding C major voicing available.
    EXPECT_LT(cost(got), cost(lib.shape(0, major, 0, -1)));
}

TEST(ChordLibraryMidi, BassFilterAndSetupApplyToTheSearch)
{
    const auto& lib = library();
    const GuitarSetup capo2 = setup(acoustic::standardTuning, 2);
    // These keys are multiples of 12, so the root stays C while the wanted octave runs from far
    // below the neck to far above it. Each must still yield a sounding shape over E.
    for (int key : {24, 36, 48, 60, 72, 84, 96, 120})
    {
        const ChordShape s = lib.midiShape(key, major, 3, 4, capo2);
        ASSERT_GT(s.voices(), 0) << key;
        EXPECT_EQ(s.bass, 4) << key;
        EXPECT_EQ(s.tuning, capo2.tuning);
        for (const int f : s.frets)
            EXPECT_TRUE(f == -1 || (f >= 2 && f <= 19)) << key << " " << written(s);
    }
}

TEST(ChordLibraryRealTime, ShapeQueriesDoNotAllocate)
{
    // Both libraries are built before counting begins, because parsing allocates.
    const auto& lib = library();
    const GuitarSetup retuned = setup({38, 45, 50, 54, 57, 62}, 1);
    const ChordLibrary small(R"({"qualities": [{"name": "Major", "suffix": "", "group": "Triads",
        "intervals": [0, 4, 7], "roots": [[[-1, 3, 2, 0, 1, 0]]]}]})");
    testing_support::ScopedAllocationCounter counter;
    int sink = 0;
    for (int q = 0; q < 48; ++q)
    {
        sink += lib.count(q % 12, q, -1) + lib.playableCount(q % 12, q, -1, retuned);
        sink += lib.shape(q % 12, q, q, -1).voices();
        sink += lib.playableShape(q % 12, q, -q, 2, retuned).voices();
        sink += lib.midiShape(30 + q * 2, q, q, -1, retuned).voices();
        sink += (int)lib.shapes(q % 12, q).size();
        sink += ChordLibrary::pitchName(q).length();
        // In this setup the single shape becomes x-3-2-1-3-2, which a capo at 1 allows. It stands
        // under C only, so keys 0, 12, 24 and 36 find a candidate and the others take the empty
        // path.
        sink += small.midiShape(q, 0, q, -1, retuned).voices();
    }
    EXPECT_EQ(counter.counts().allocations, 0u);
    EXPECT_GT(sink, 0);
}

TEST(ChordLibrarySymbol, NamesRootQualityAndBass)
{
    const auto& lib = library();
    ChordShape withE;
    withE.frets = frets("0-3-2-0-1-0");
    withE.bass = 4;
    ChordShape rootBass = lib.shape(0, major, 0, -1);
    const ChordShape silent = ChordShape::empty();
    ChordShape silentWithBass = silent;
    silentWithBass.bass = 7;

    // The slash appears only for a sounding shape whose bass differs from the root: withE gives
    // C/E, while the silent shape stays C although its bass field says 7. Unlike in pitchName(),
    // the root clamps, so 14 is B, not D.
    const struct
    {
        int root, quality;
        const ChordShape* shape;
        const char* symbol;
    } cases[] = {
        {0, 1, nullptr, "Cm"},    {0, 0, &withE, "C/E"},  {10, 7, nullptr, "Bb7"},
        {6, 9, nullptr, "F#m7"},  {0, 0, &rootBass, "C"}, {0, 0, &silentWithBass, "C"},
        {0, 23, nullptr, "C6/9"}, {-4, 0, nullptr, "C"},  {14, 999, nullptr, "Bmaj7add13"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lib.symbol(c.root, c.quality, c.shape), c.symbol);
}
