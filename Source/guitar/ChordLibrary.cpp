#include "guitar/ChordLibrary.h"

#include "ChordData.h"
#include "documents/JsonScreen.h"
#include "kelmo/VarNumber.h"

#include <bitset>
#include <cmath>
#include <limits>

namespace acoustic
{
namespace
{
int pitchClass(int pitch) noexcept
{
    return ((pitch % 12) + 12) % 12;
}

int wrapIndex(int index, int n) noexcept
{
    return ((index % n) + n) % n;
}

bool matchesBass(const ChordShape& shape, int bass) noexcept
{
    return bass < 0 || shape.bass == bass;
}

int lowestPitch(const ChordShape& shape) noexcept
{
    int lowest = std::numeric_limits<int>::max();
    for (size_t s = 0; s < 6; ++s)
        if (shape.frets[s] >= 0)
            lowest = std::min(lowest, shape.frets[s] + shape.tuning[s]);
    return lowest;
}

// Mean sounding pitch; 0 for a shape with no sounding string.
float meanPitch(const ChordShape& shape) noexcept
{
    int sum = 0, voices = 0;
    for (size_t s = 0; s < 6; ++s)
        if (shape.frets[s] >= 0)
        {
            sum += shape.frets[s] + shape.tuning[s];
            ++voices;
        }
    return voices > 0 ? (float)sum / (float)voices : 0.0f;
}

// Which shapes of a list are playable in a setup, worked out once so that a query adapts every
// shape of the list at most once more. Lists longer than the cache fall back to adapting again.
class Playability
{
public:
    Playability(const std::vector<ChordShape>& list, int bass, const GuitarSetup& setup) noexcept
        : shapes(list), bassFilter(bass), guitar(setup), standard(setup.isStandard())
    {
        for (size_t i = 0; i < shapes.size(); ++i)
        {
            const bool ok = test(i);
            if (i < cached.size())
                cached[i] = ok;
            total += ok ? 1 : 0;
        }
    }

    int count() const noexcept { return total; }

    bool playable(size_t i) const noexcept { return i < cached.size() ? cached[i] : test(i); }

    // The shape as the setup plays it (only valid for a playable index).
    ChordShape played(size_t i) const noexcept
    {
        if (standard)
            return shapes[i];
        ChordShape result;
        ChordLibrary::adapt(shapes[i], guitar, 0, result);
        return result;
    }

    // Index of the wrapped n-th playable shape; the list size when none is playable.
    size_t select(int index) const noexcept
    {
        if (total == 0)
            return shapes.size();
        int wanted = wrapIndex(index, total);
        for (size_t i = 0; i < shapes.size(); ++i)
            if (playable(i) && wanted-- == 0)
                return i;
        return shapes.size();
    }

private:
    bool test(size_t i) const noexcept
    {
        if (!matchesBass(shapes[i], bassFilter))
            return false;
        if (standard)
            return true;
        ChordShape ignored;
        return ChordLibrary::adapt(shapes[i], guitar, 0, ignored);
    }

    const std::vector<ChordShape>& shapes;
    const int bassFilter;
    const GuitarSetup& guitar;
    const bool standard;
    std::bitset<256> cached;
    int total = 0;
};

// No guitar has a fret this high; a document that says so is damaged, and the sums of frets and
// pitches the queries make stay far from overflowing below it.
constexpr int highestLoadedFret = 127;

// The shape in six document values, or false for a fret beyond any neck.
bool loadedShape(const juce::Array<juce::var>& values, ChordShape& shape)
{
    int lowest = 0;
    for (int s = 0; s < 6; ++s)
    {
        const int fret = std::max(-1, kelmo::saturatedInt(values.getReference(s)));
        if (fret > highestLoadedFret)
            return false;
        shape.frets[(size_t)s] = fret;
        if (fret >= 1 && (lowest == 0 || fret < lowest))
            lowest = fret;
    }
    shape.lowestFret = lowest;
    const int bassPitch = lowestPitch(shape);
    shape.bass = bassPitch == std::numeric_limits<int>::max() ? 0 : pitchClass(bassPitch);
    return true;
}

} // namespace

int ChordShape::voices() const noexcept
{
    int n = 0;
    for (const int fret : frets)
        n += fret >= 0 ? 1 : 0;
    return n;
}

ChordShape ChordShape::empty(const std::array<int, 6>& openTuning) noexcept
{
    ChordShape shape;
    shape.tuning = openTuning;
    return shape;
}

bool ChordShape::operator==(const ChordShape& other) const noexcept
{
    return frets == other.frets && tuning == other.tuning && lowestFret == other.lowestFret &&
           bass == other.bass;
}

bool GuitarSetup::isStandard() const noexcept
{
    return tuning == standardTuning && capo == 0;
}

ChordLibrary::ChordLibrary()
{
    int size = 0;
    if (const char* data = ChordData::getNamedResource("chords_json", size))
        load(juce::String::fromUTF8(data, size));
}

const ChordLibrary& ChordLibrary::embedded()
{
    // A function-local static: built once, by whichever thread asks first, the others wait.
    static const ChordLibrary library;
    return library;
}

ChordLibrary::ChordLibrary(const juce::String& documentText)
{
    load(documentText);
}

void ChordLibrary::load(const juce::String& documentText)
{
    // The pitch names are built on first use; doing it here keeps that allocation off the audio
    // thread, which may ask for names once a library exists.
    pitchName(0);

    const juce::var document = parseScreenedJson(documentText);
    const juce::Array<juce::var>* list = document["qualities"].getArray();
    if (list == nullptr)
        return;

    qualities.reserve((size_t)list->size());
    for (const juce::var& item : *list)
    {
        ChordQuality quality;
        quality.name = item["name"].toString();
        quality.suffix = item["suffix"].toString();
        quality.group = item["group"].toString();
        if (const auto* intervals = item["intervals"].getArray())
            for (const juce::var& interval : *intervals)
                quality.intervals.push_back(kelmo::saturatedInt(interval));

        if (const auto* roots = item["roots"].getArray())
            for (int r = 0; r < std::min(12, roots->size()); ++r)
                if (const auto* shapeList = roots->getReference(r).getArray())
                {
                    auto& target = quality.roots[(size_t)r];
                    target.reserve((size_t)shapeList->size());
                    for (const juce::var& entry : *shapeList)
                        if (const auto* values = entry.getArray(); values != nullptr && values->size() == 6)
                            if (ChordShape shape; loadedShape(*values, shape))
                            {
                                target.push_back(shape);
                                ++shapeCount;
                            }
                }

        qualities.push_back(std::move(quality));
    }
}

juce::String ChordLibrary::pitchName(int pitch)
{
    static const juce::String names[12]{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    return names[pitchClass(pitch)];
}

juce::String ChordLibrary::noteName(int midiNote)
{
    // Floor division keeps negative notes in the octave below, consistent with pitchName.
    const int octave = (midiNote >= 0 ? midiNote / 12 : (midiNote - 11) / 12) - 1;
    return pitchName(midiNote) + juce::String(octave);
}

const ChordQuality* ChordLibrary::qualityAt(int quality) const noexcept
{
    if (qualities.empty())
        return nullptr;
    return &qualities[(size_t)juce::jlimit(0, (int)qualities.size() - 1, quality)];
}

const std::vector<ChordShape>& ChordLibrary::shapes(int root, int quality) const noexcept
{
    static const std::vector<ChordShape> none;
    const ChordQuality* q = qualityAt(quality);
    return q != nullptr ? q->roots[(size_t)juce::jlimit(0, 11, root)] : none;
}

int ChordLibrary::count(int root, int quality, int bass) const noexcept
{
    int n = 0;
    for (const ChordShape& s : shapes(root, quality))
        n += matchesBass(s, bass) ? 1 : 0;
    return n;
}

ChordShape ChordLibrary::shape(int root, int quality, int index, int bass) const noexcept
{
    const auto& list = shapes(root, quality);
    const int n = count(root, quality, bass);
    if (n == 0)
        return ChordShape::empty();
    int wanted = wrapIndex(index, n);
    for (const ChordShape& s : list)
        if (matchesBass(s, bass) && wanted-- == 0)
            return s;
    return ChordShape::empty();
}

bool ChordLibrary::adapt(const ChordShape& shape, const GuitarSetup& setup, int transpose,
                         ChordShape& result) noexcept
{
    const int capo = std::max(0, setup.capo);
    ChordShape adapted = shape;
    adapted.tuning = setup.tuning;
    int lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();
    for (size_t s = 0; s < 6; ++s)
    {
        if (shape.frets[s] < 0)
            continue;
        const int fret = shape.frets[s] + shape.tuning[s] + transpose - setup.tuning[s];
        if (fret < capo || fret > highestFretOnBoth((int)s))
            return false;
        adapted.frets[s] = fret;
        if (fret > capo)
        {
            lowest = std::min(lowest, fret);
            highest = std::max(highest, fret);
        }
    }
    if (highest != std::numeric_limits<int>::min() && highest - lowest > 3)
        return false;

    adapted.lowestFret = highest != std::numeric_limits<int>::min() ? lowest : capo;
    const int bassPitch = lowestPitch(adapted);
    adapted.bass = bassPitch == std::numeric_limits<int>::max() ? 0 : pitchClass(bassPitch);
    result = adapted;
    return true;
}

int ChordLibrary::playableCount(int root, int quality, int bass, const GuitarSetup& setup) const noexcept
{
    if (setup.isStandard())
        return count(root, quality, bass);
    return Playability(shapes(root, quality), bass, setup).count();
}

ChordShape ChordLibrary::playableShape(int root, int quality, int index, int bass,
                                       const GuitarSetup& setup) const noexcept
{
    if (setup.isStandard())
        return shape(root, quality, index, bass);
    const Playability playability(shapes(root, quality), bass, setup);
    const size_t chosen = playability.select(index);
    if (chosen >= shapes(root, quality).size())
        return ChordShape::empty(setup.tuning);
    return playability.played(chosen);
}

ChordShape ChordLibrary::midiShape(int midiNote, int quality, int index, int bass,
                                   const GuitarSetup& setup) const noexcept
{
    const int root = pitchClass(midiNote);
    const int octaveShift = 12 * ((midiNote - root) / 12) - 48;
    const auto& list = shapes(root, quality);
    const Playability playability(list, bass, setup);

    const size_t chosen = playability.select(index);
    const ChordShape selected =
        chosen < list.size() ? playability.played(chosen) : ChordShape::empty(setup.tuning);
    const int voices = selected.voices();

    if (voices > 0)
    {
        ChordShape moved;
        if (adapt(selected, setup, octaveShift, moved))
            return moved;
    }

    const float target = voices > 0 ? meanPitch(selected) + (float)octaveShift : (float)midiNote;

    // Adapting with no transposition keeps every pitch, so a stored shape's mean pitch and voice
    // count are those it would have in the setup; only the winner needs adapting.
    size_t best = list.size();
    float bestCost = std::numeric_limits<float>::max();
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (!playability.playable(i))
            continue;
        const float cost = 10.0f * std::abs(meanPitch(list[i]) - target) +
                           0.35f * (float)std::abs(list[i].voices() - voices);
        if (cost < bestCost)
        {
            bestCost = cost;
            best = i;
        }
    }
    return best < list.size() ? playability.played(best) : ChordShape::empty(setup.tuning);
}

juce::String ChordLibrary::symbol(int root, int quality, const ChordShape* chord) const
{
    const int r = juce::jlimit(0, 11, root);
    juce::String text = pitchName(r);
    if (const ChordQuality* q = qualityAt(quality))
        text += q->suffix;
    if (chord != nullptr && chord->voices() > 0 && chord->bass != r)
        text << "/" << pitchName(chord->bass);
    return text;
}

} // namespace acoustic
