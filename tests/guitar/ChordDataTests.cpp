// Checks the committed fingering library Resources/chords.json against the rules the chord
// queries rely on, independently of the generator that wrote it (both take the tuning and the
// recorded frets from guitar/Neck.h), and checks that the generator reproduces it byte for
// byte.

#include "guitar/Neck.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace
{
using Frets = std::array<int, 6>;
// Open-string pitches by string index. Adding a fret number gives the sounding pitch, and taking
// that modulo 12 gives the pitch class that the masks below are built from.
constexpr const auto& open = acoustic::standardTuning;

// The fingerings play on either guitar.
int maxFret(int s)
{
    // The limit is asked for per string. The rule check and the exhaustive walk both use it, so
    // the counted shapes and the accepted shapes cover the same frets.
    return acoustic::highestFretOnBoth(s);
}

juce::File committedFile()
{
    // Built from the source directory, so the test finds the file whatever directory it runs in.
    return juce::File(KELMO_SOURCE_DIR).getChildFile("Resources/chords.json");
}

// One expected entry of the library. Intervals are semitones above the root, in ascending order,
// and are compared element by element with the file, so their order matters as well as their
// values.
struct Quality
{
    const char* name;
    const char* suffix;
    std::vector<int> intervals;
    const char* group;
};

// The chord qualities of the instrument, in menu order.
const std::vector<Quality>& expectedQualities()
{
    // Rows are matched to the file by index, so moving a row here fails the test unless the file
    // moves too. Intervals are folded into one octave: a ninth is stored as 2, an eleventh as 5
    // and a thirteenth as 9.
    static const std::vector<Quality> table{
        {"Major", "", {0, 4, 7}, "Triads"},
        {"Minor", "m", {0, 3, 7}, "Triads"},
        {"Suspended 2", "sus2", {0, 2, 7}, "Triads"},
        {"Suspended 4", "sus4", {0, 5, 7}, "Triads"},
        {"Diminished", "dim", {0, 3, 6}, "Triads"},
        {"Augmented", "aug", {0, 4, 8}, "Triads"},
        {"Power fifth", "5", {0, 7}, "Triads"},
        {"Dominant seventh", "7", {0, 4, 7, 10}, "Sevenths"},
        {"Major seventh", "maj7", {0, 4, 7, 11}, "Sevenths"},
        {"Minor seventh", "m7", {0, 3, 7, 10}, "Sevenths"},
        {"Minor major seventh", "mMaj7", {0, 3, 7, 11}, "Sevenths"},
        {"Half diminished", "m7b5", {0, 3, 6, 10}, "Sevenths"},
        {"Diminished seventh", "dim7", {0, 3, 6, 9}, "Sevenths"},
        {"Augmented seventh", "7#5", {0, 4, 8, 10}, "Sevenths"},
        {"Augmented major seventh", "maj7#5", {0, 4, 8, 11}, "Sevenths"},
        {"Seventh suspended 4", "7sus4", {0, 5, 7, 10}, "Sevenths"},
        {"Seventh suspended 2", "7sus2", {0, 2, 7, 10}, "Sevenths"},
        {"Major sixth", "6", {0, 4, 7, 9}, "Sixths & added tones"},
        {"Minor sixth", "m6", {0, 3, 7, 9}, "Sixths & added tones"},
        {"Add ninth", "add9", {0, 2, 4, 7}, "Sixths & added tones"},
        {"Minor add ninth", "madd9", {0, 2, 3, 7}, "Sixths & added tones"},
        {"Add eleventh", "add11", {0, 4, 5, 7}, "Sixths & added tones"},
        {"Minor add eleventh", "madd11", {0, 3, 5, 7}, "Sixths & added tones"},
        {"Six nine", "6/9", {0, 2, 4, 7, 9}, "Sixths & added tones"},
        {"Minor six nine", "m6/9", {0, 2, 3, 7, 9}, "Sixths & added tones"},
        {"Dominant ninth", "9", {0, 2, 4, 7, 10}, "Extensions"},
        {"Major ninth", "maj9", {0, 2, 4, 7, 11}, "Extensions"},
        {"Minor ninth", "m9", {0, 2, 3, 7, 10}, "Extensions"},
        {"Minor major ninth", "mMaj9", {0, 2, 3, 7, 11}, "Extensions"},
        {"Ninth suspended 4", "9sus4", {0, 2, 5, 7, 10}, "Extensions"},
        {"Dominant eleventh", "11", {0, 2, 4, 5, 7, 10}, "Extensions"},
        {"Minor eleventh", "m11", {0, 2, 3, 5, 7, 10}, "Extensions"},
        {"Dominant thirteen (no 5, 11)", "13", {0, 2, 4, 9, 10}, "Extensions"},
        {"Major thirteen (no 5, 11)", "maj13", {0, 2, 4, 9, 11}, "Extensions"},
        {"Minor thirteen (no 5, 11)", "m13", {0, 2, 3, 9, 10}, "Extensions"},
        {"Seventh flat ninth", "7b9", {0, 1, 4, 7, 10}, "Altered"},
        {"Seventh sharp ninth", "7#9", {0, 3, 4, 7, 10}, "Altered"},
        {"Seventh flat fifth", "7b5", {0, 4, 6, 10}, "Altered"},
        {"Seventh sharp eleventh", "7#11", {0, 4, 6, 7, 10}, "Altered"},
        {"Seventh flat thirteen", "7b13", {0, 4, 7, 8, 10}, "Altered"},
        {"Major seventh sharp eleventh", "maj7#11", {0, 4, 6, 7, 11}, "Altered"},
        {"Ninth flat fifth", "9b5", {0, 2, 4, 6, 10}, "Altered"},
        {"Ninth sharp fifth", "9#5", {0, 2, 4, 8, 10}, "Altered"},
        {"Seventh flat ninth sharp fifth", "7b9#5", {0, 1, 4, 8, 10}, "Altered"},
        {"Seventh sharp ninth sharp fifth", "7#9#5", {0, 3, 4, 8, 10}, "Altered"},
        {"Major seventh flat fifth", "maj7b5", {0, 4, 6, 11}, "Altered"},
        {"Minor seventh add eleventh", "m7add11", {0, 3, 5, 7, 10}, "Extensions"},
        {"Major seventh add thirteenth", "maj7add13", {0, 4, 7, 9, 11}, "Extensions"},
    };
    return table;
}

// Sets one bit per pitch class, wrapping past the octave. Root 9 with {0, 3, 7} gives classes 9, 0
// and 4, so the mask is 512 + 1 + 16 = 529.
int chordMask(int root, const std::vector<int>& intervals)
{
    int mask = 0;
    for (const int i : intervals)
        mask |= 1 << ((root + i) % 12);
    return mask;
}

// Doubled notes set the same bit, so the mask tells which notes sound but not how often or in
// which octave. Equality with chordMask therefore means that no chord note is missing and no
// foreign note is added.
int soundingMask(const Frets& f)
{
    int mask = 0;
    for (int s = 0; s < 6; ++s)
        if (f[(size_t)s] >= 0)
            mask |= 1 << ((f[(size_t)s] + open[(size_t)s]) % 12);
    return mask;
}

// Why a fingering breaks a playing rule, or an empty string when it is fine.
std::string ruleBroken(const Frets& f)
{
    // The starting values mean that nothing is fretted yet. While highest stays 0 only open or
    // muted strings were seen, and lowest must not be used.
    int first = -1, last = -1, voices = 0, lowest = 99, highest = 0;
    bool anyOpen = false;
    for (int s = 0; s < 6; ++s)
    {
        const int fret = f[(size_t)s];
        if (fret < -1 || fret > maxFret(s))
            return "fret out of range";
        if (fret < 0)
            continue;
        if (first < 0)
            first = s;
        last = s;
        ++voices;
        anyOpen = anyOpen || fret == 0;
        if (fret > 0)
        {
            lowest = std::min(lowest, fret);
            highest = std::max(highest, fret);
        }
    }
    if (voices < 3)
        return "fewer than 3 strings";
    // The span from first to last sounding string equals the number of voices only when there is
    // no gap. Strings 1 to 4 span 4; with string 2 muted there are 3 voices, and the shape is
    // rejected. Muted strings at either edge are allowed.
    if (last - first + 1 != voices)
        return "muted string inside the chord";
    // Open strings need no finger, so they are left out of the stretch. Frets 2 to 5 pass with a
    // difference of 3, while 2 to 6 fail.
    if (highest > 0 && highest - lowest > 3)
        return "stretch wider than 3 frets";
    if (anyOpen && highest > 4)
        return "open string beside a fret above 4";
    return {};
}

// The browsing order: root in the bass, open shapes, position, fuller shapes, reach, then frets.
auto browseKey(const Frets& f, int root)
{
    // Here a lowest of 0 means that no string is fretted, so an all-open shape sorts ahead of
    // fretted ones at that element of the key.
    int bass = -1, voices = 0, lowest = 0, highest = 0, sum = 0;
    bool anyOpen = false;
    for (int s = 0; s < 6; ++s)
    {
        const int fret = f[(size_t)s];
        if (fret < 0)
            continue;
        // The bass is the first sounding string by index; pitches are not compared.
        if (bass < 0)
            bass = (fret + open[(size_t)s]) % 12;
        ++voices;
        if (fret == 0)
            anyOpen = true;
        else
        {
            lowest = lowest == 0 ? fret : std::min(lowest, fret);
            highest = std::max(highest, fret);
            sum += fret;
        }
    }
    // Tuples compare from left to right and false sorts before true, so both flags are phrased to
    // be false for the preferred shape. The voice count is negated to put fuller shapes first. For
    // root 0, {-1, 3, 2, 0, 1, 0} gives false, false, 1, -5, 3, 6. The frets come last so that two
    // different shapes never tie.
    return std::make_tuple(bass != root, !anyOpen, lowest, -voices, highest, sum, f);
}

// Counts every playable fingering by its pitch-class set, by walking the fretboard string by
// string and abandoning any hand position that already breaks the stretch or reach rule.
std::map<int, int> playableFingeringsByPitchClasses()
{
    std::map<int, int> counts;
    Frets f{-1, -1, -1, -1, -1, -1};
    // The lambda receives itself as an argument in order to recurse. All levels share f, and each
    // level writes only its own string.
    const auto walk = [&](auto&& self, int s, bool started, bool ended) -> void
    {
        if (s == 6)
        {
            // The pruning below does not count voices, so the full rule check is still needed on a
            // finished shape, for example to drop those with fewer than 3 strings.
            if (ruleBroken(f).empty())
                ++counts[soundingMask(f)];
            return;
        }
        // Muting a string after the chord has started ends it: only muted strings may follow.
        f[(size_t)s] = -1;
        // Passing started as the ended flag tells the two kinds of muting apart: before the first
        // note it leaves the chord open to begin, after it the chord is closed.
        self(self, s + 1, started, started);
        if (ended)
            return;
        for (int fret = 0; fret <= maxFret(s); ++fret)
        {
            f[(size_t)s] = fret;
            int lowest = 99, highest = 0;
            bool anyOpen = false;
            for (int t = 0; t <= s; ++t)
                if (f[(size_t)t] > 0)
                {
                    lowest = std::min(lowest, f[(size_t)t]);
                    highest = std::max(highest, f[(size_t)t]);
                }
                else if (f[(size_t)t] == 0)
                    anyOpen = true;
            // Further strings can only widen the stretch or raise the highest fret, so a broken
            // position cannot recover. The loop must go on, though, since a higher fret may still
            // fit: after a fret 7, an open string fails but fret 5 passes.
            if ((highest > 0 && highest - lowest > 3) || (anyOpen && highest > 4))
                continue;
            self(self, s + 1, true, false);
        }
        f[(size_t)s] = -1;
    };
    walk(walk, 0, false, false);
    return counts;
}

} // namespace

// Checks the header and quality table first, then each shape on its own, its order within the
// list, and finally the list's length against an independent count. Assertions guard what later
// steps dereference or index; expectations let the remaining shapes still be reported.
TEST(ChordData, CommittedLibraryObeysEveryRule)
{
    const juce::File file = committedFile();
    ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
    EXPECT_LT(file.getSize(), 1024 * 1024);

    const juce::var doc = juce::JSON::parse(file.loadFileAsString());
    EXPECT_EQ((int)doc["schema"], 1);
    ASSERT_TRUE(doc["tuning"].isArray());
    ASSERT_EQ(doc["tuning"].size(), 6);
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ((int)doc["tuning"][s], open[(size_t)s]);

    const auto* qualities = doc["qualities"].getArray();
    ASSERT_NE(qualities, nullptr);
    const auto& expected = expectedQualities();
    ASSERT_EQ(qualities->size(), (int)expected.size());

    // Counted once, before the loops, because the walk covers the whole neck. Each chord then
    // needs only a lookup by its mask.
    const std::map<int, int> complete = playableFingeringsByPitchClasses();
    int total = 0, totalRootInBass = 0;
    for (int q = 0; q < qualities->size(); ++q)
    {
        const juce::var& quality = qualities->getReference(q);
        const Quality& want = expected[(size_t)q];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(quality["name"].toString(), want.name);
        EXPECT_EQ(quality["suffix"].toString(), want.suffix);
        EXPECT_EQ(quality["group"].toString(), want.group);
        std::vector<int> intervals;
        for (const auto& i : *quality["intervals"].getArray())
            intervals.push_back((int)i);
        EXPECT_EQ(intervals, want.intervals);

        const auto* roots = quality["roots"].getArray();
        ASSERT_NE(roots, nullptr);
        ASSERT_EQ(roots->size(), 12);
        for (int root = 0; root < 12; ++root)
        {
            SCOPED_TRACE("root " + std::to_string(root));
            // Chords with the same notes share a target: root 0 with {0, 4, 7, 9} and root 9 with
            // {0, 3, 7, 10} both give 657. Their lists must hold the same shapes, and only the
            // order differs with the root.
            const int target = chordMask(root, want.intervals);
            const auto* list = roots->getReference(root).getArray();
            ASSERT_NE(list, nullptr);
            std::set<Frets> seen;
            int rootInBass = 0;
            Frets previous{};
            for (int i = 0; i < list->size(); ++i)
            {
                const auto* values = list->getReference(i).getArray();
                ASSERT_TRUE(values != nullptr && values->size() == 6) << "shape " << i;
                Frets f{};
                for (int s = 0; s < 6; ++s)
                {
                    // The type is checked before the cast because a var holding another type, such
                    // as a string, would also convert to an int.
                    ASSERT_TRUE(values->getReference(s).isInt()) << "shape " << i;
                    f[(size_t)s] = (int)values->getReference(s);
                }
                const std::string broken = ruleBroken(f);
                EXPECT_TRUE(broken.empty()) << "shape " << i << ": " << broken;
                EXPECT_EQ(soundingMask(f), target) << "shape " << i << " plays other notes";
                EXPECT_TRUE(seen.insert(f).second) << "shape " << i << " repeats";
                if (i > 0)
                {
                    // Strictly less is right because the key ends with the frets, so only a
                    // repeated shape could compare equal.
                    EXPECT_LT(browseKey(previous, root), browseKey(f, root))
                        << "shape " << i << " out of order";
                }
                previous = f;
                // The first key element is true when the bass is not the root, hence the inverted
                // count.
                rootInBass += std::get<0>(browseKey(f, root)) ? 0 : 1;
            }
            // Every playable fingering of the chord is there (nothing listed breaks a rule or
            // repeats, so equal counts mean none is missing).
            const auto it = complete.find(target);
            // A mask absent from the map has no playable fingering, so its list would have to be
            // empty.
            EXPECT_EQ(list->size(), it == complete.end() ? 0 : it->second);
            EXPECT_GE(list->size(), 8);
            total += list->size();
            totalRootInBass += rootInBass;
        }
    }
    // Totals run over 48 qualities and 12 roots, 576 lists, so the bounds mean roughly 83 to 94
    // shapes per list. A shape counts again under every chord that shares its notes.
    EXPECT_GT(total, 48000);
    EXPECT_LT(total, 54000);
    // Inversions are included: only about a quarter of the shapes have the root in the bass.
    EXPECT_GT(totalRootInBass, total / 5);
    EXPECT_LT(totalRootInBass, total / 3);
}

// The tool writes to a temporary file, which is removed when the object goes out of scope, so the
// committed library is only read.
TEST(ChordData, GeneratorReproducesTheCommittedFile)
{
    const juce::File tool = juce::File(KELMO_BINARY_DIR).getChildFile("tools/chords/kelmo-chords");
    ASSERT_TRUE(tool.existsAsFile()) << "build kelmo-chords first: " << tool.getFullPathName();

    const juce::TemporaryFile output(".json");
    juce::ChildProcess process;
    ASSERT_TRUE(process.start(juce::StringArray{tool.getFullPathName(), output.getFile().getFullPathName()}));
    // Output is drained before waiting, since a child blocked on a full pipe would not exit. The
    // log is kept to explain a non-zero exit code.
    const juce::String log = process.readAllProcessOutput();
    ASSERT_TRUE(process.waitForProcessToFinish(60000));
    ASSERT_EQ(process.getExitCode(), 0u) << log;

    juce::MemoryBlock regenerated, committed;
    ASSERT_TRUE(output.getFile().loadFileAsData(regenerated));
    ASSERT_TRUE(committedFile().loadFileAsData(committed));
    // Two empty files would compare equal, so the committed one must have content.
    EXPECT_GT(committed.getSize(), 0u);
    EXPECT_TRUE(regenerated == committed)
        << "Resources/chords.json is stale: regenerate it with kelmo-chords";
}

TEST(ChordData, GeneratorRejectsBadArguments)
{
    const juce::File tool = juce::File(KELMO_BINARY_DIR).getChildFile("tools/chords/kelmo-chords");
    ASSERT_TRUE(tool.existsAsFile());
    // The first case gives no output path, the second a path in a directory that is not expected
    // to exist. Either way the tool must report failure through its exit code.
    for (const juce::StringArray& args :
         {juce::StringArray{tool.getFullPathName()},
          juce::StringArray{tool.getFullPathName(), "/nonexistent-dir/x/chords.json"}})
    {
        juce::ChildProcess process;
        ASSERT_TRUE(process.start(args));
        process.readAllProcessOutput();
        ASSERT_TRUE(process.waitForProcessToFinish(60000));
        EXPECT_NE(process.getExitCode(), 0u) << args.joinIntoString(" ");
    }
}
