#include "guitar/ChordLibrary.h"

#include "ChordData.h"
#include "documents/JsonScreen.h"
#include "kelmo/VarNumber.h"

#include <bitset>
#include <cstring>
#include <string>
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

// The shape of six frets as the document writes them, or false for a fret beyond any neck.
bool loadedShape(const std::array<int, 6>& written, ChordShape& shape)
{
    int lowest = 0;
    for (size_t s = 0; s < 6; ++s)
    {
        const int fret = std::max(-1, written[s]);
        if (fret > highestLoadedFret)
            return false;
        shape.frets[s] = fret;
        if (fret >= 1 && (lowest == 0 || fret < lowest))
            lowest = fret;
    }
    shape.lowestFret = lowest;
    const int bassPitch = lowestPitch(shape);
    shape.bass = bassPitch == std::numeric_limits<int>::max() ? 0 : pitchClass(bassPitch);
    return true;
}

// The shape in six parsed document values.
bool loadedShape(const juce::Array<juce::var>& values, ChordShape& shape)
{
    std::array<int, 6> written{};
    for (int s = 0; s < 6; ++s)
        written[(size_t)s] = kelmo::saturatedInt(values.getReference(s));
    return loadedShape(written, shape);
}

// A reader for documents written the way the embedded one is: objects, arrays, plain integers
// and strings without escapes. It builds the qualities straight from the text, without the
// parsed tree that costs most of an instance's creation otherwise, and gives up on anything
// else (a fraction, an escape, a literal, a deep nesting, a syntax error), leaving the document
// to the general parser. What it reads, it reads as the general path does.
class PlainChordReader
{
public:
    explicit PlainChordReader(const char* text, size_t size) : at(text), end(text + size) {}

    // The qualities of the document, or false when the general parser must read it.
    bool read(std::vector<ChordQuality>& qualities, int& shapeCount)
    {
        // Damaged UTF-8 is refused by the general path's screen: it must be refused alike.
        if (!juce::CharPointer_UTF8::isValidString(at, (int)(end - at)))
            return false;
        bool sawQualities = false;
        const bool complete = object(0,
                                     [&](const std::string& key)
                                     {
                                         if (key != "qualities")
                                             return skip(1);
                                         // A later key of the same name replaces an earlier one.
                                         qualities.clear();
                                         shapeCount = 0;
                                         sawQualities = true;
                                         return qualityList(qualities, shapeCount);
                                     });
        space();
        if (!complete || at != end)
            return false;
        if (!sawQualities)
            qualities.clear();
        return true;
    }

private:
    // Deeper than any document of this shape nests; the general parser's screen takes the rest.
    static constexpr int maxDepth = 8;

    void space() noexcept
    {
        while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t'))
            ++at;
    }

    bool take(char c) noexcept
    {
        space();
        if (at < end && *at == c)
        {
            ++at;
            return true;
        }
        return false;
    }

    bool peek(char c) noexcept
    {
        space();
        return at < end && *at == c;
    }

    bool string(std::string& out)
    {
        if (!take('"'))
            return false;
        const char* start = at;
        while (at < end && *at != '"')
        {
            // Escapes and control characters are the general parser's business.
            if (*at == '\\' || (unsigned char)*at < 0x20)
                return false;
            ++at;
        }
        if (at == end)
            return false;
        out.assign(start, at);
        ++at;
        return true;
    }

    bool integer(int& out) noexcept
    {
        space();
        const char* start = at;
        const bool negative = at < end && *at == '-';
        if (negative)
            ++at;
        const char* digits = at;
        long long value = 0;
        while (at < end && *at >= '0' && *at <= '9' && at - digits < 10)
            value = value * 10 + (*at++ - '0');
        const auto count = at - digits;
        // No digits, a leading zero, too many digits for an int, or a fraction or exponent.
        if (count == 0 || (count > 1 && *digits == '0') || count >= 10 ||
            (at < end && (*at == '.' || *at == 'e' || *at == 'E' || (*at >= '0' && *at <= '9'))))
        {
            at = start;
            return false;
        }
        out = (int)(negative ? -value : value);
        return true;
    }

    // An object whose values member(key) reads, each up to its end.
    template <typename Member> bool object(int depth, Member&& member)
    {
        if (depth > maxDepth || !take('{'))
            return false;
        if (take('}'))
            return true;
        do
        {
            std::string key;
            if (!string(key) || !take(':') || !member(key))
                return false;
        } while (take(','));
        return take('}');
    }

    // An array whose elements element(index) reads.
    template <typename Element> bool array(int depth, Element&& element)
    {
        if (depth > maxDepth || !take('['))
            return false;
        if (take(']'))
            return true;
        int index = 0;
        do
        {
            if (!element(index++))
                return false;
        } while (take(','));
        return take(']');
    }

    // Any value of the plain kinds, read and forgotten.
    bool skip(int depth)
    {
        if (peek('{'))
            return object(depth, [&](const std::string&) { return skip(depth + 1); });
        if (peek('['))
            return array(depth, [&](int) { return skip(depth + 1); });
        if (peek('"'))
        {
            std::string ignored;
            return string(ignored);
        }
        int ignored = 0;
        return integer(ignored);
    }

    bool qualityList(std::vector<ChordQuality>& qualities, int& shapeCount)
    {
        if (!peek('['))
            return skip(1); // not an array: no qualities, as the general path reads it
        return array(1,
                     [&](int)
                     {
                         ChordQuality quality;
                         int shapes = 0;
                         if (!peek('{'))
                         {
                             // Not an object: a quality with nothing in it.
                             qualities.push_back(std::move(quality));
                             return skip(2);
                         }
                         const bool ok = object(2,
                                                [&](const std::string& key)
                                                { return qualityMember(key, quality, shapes); });
                         shapeCount += shapes;
                         qualities.push_back(std::move(quality));
                         return ok;
                     });
    }

    bool text(juce::String& out)
    {
        if (!peek('"'))
            return false; // a name that is not a string: the general path turns it into text
        std::string s;
        if (!string(s))
            return false;
        out = juce::String::fromUTF8(s.data(), (int)s.size());
        return true;
    }

    bool qualityMember(const std::string& key, ChordQuality& quality, int& shapes)
    {
        if (key == "name")
            return text(quality.name);
        if (key == "suffix")
            return text(quality.suffix);
        if (key == "group")
            return text(quality.group);
        if (key == "intervals")
        {
            quality.intervals.clear();
            if (!peek('['))
                return skip(3);
            return array(3,
                         [&](int)
                         {
                             int interval = 0;
                             if (!integer(interval))
                                 return false;
                             quality.intervals.push_back(interval);
                             return true;
                         });
        }
        if (key == "roots")
        {
            for (auto& list : quality.roots)
                list.clear();
            shapes = 0;
            if (!peek('['))
                return skip(3);
            return array(3, [&](int root) { return rootList(root, quality, shapes); });
        }
        return skip(3);
    }

    bool rootList(int root, ChordQuality& quality, int& shapes)
    {
        if (root >= 12 || !peek('['))
            return skip(4); // beyond the twelve roots, or not a list: ignored
        auto& target = quality.roots[(size_t)root];
        return array(4,
                     [&](int)
                     {
                         if (!peek('['))
                             return skip(5); // not a shape: ignored
                         std::array<int, 6> written{};
                         int count = 0;
                         const bool ok = array(5,
                                               [&](int i)
                                               {
                                                   int fret = 0;
                                                   if (!integer(fret))
                                                       return false;
                                                   if (i < 6)
                                                       written[(size_t)i] = fret;
                                                   ++count;
                                                   return true;
                                               });
                         if (ok && count == 6)
                             if (ChordShape shape; loadedShape(written, shape))
                             {
                                 target.push_back(shape);
                                 ++shapes;
                             }
                         return ok;
                     });
    }

    const char* at;
    const char* end;
};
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

    {
        const auto utf8 = documentText.toUTF8();
        PlainChordReader reader(utf8.getAddress(), std::strlen(utf8.getAddress()));
        if (reader.read(qualities, shapeCount))
            return;
        qualities.clear();
        shapeCount = 0;
    }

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
