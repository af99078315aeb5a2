#include "editor/ChordSearch.h"

namespace acoustic
{
int parseNote(const juce::String& text)
{
    if (text.isEmpty())
        return -1;

    // Only the single-letter pitch names can equal one upper-cased letter.
    const auto letter = juce::String::charToString(juce::CharacterFunctions::toUpperCase(text[0]));
    int index = -1;
    for (int pitch = 0; pitch < 12; ++pitch)
        if (ChordLibrary::pitchName(pitch) == letter)
            index = pitch;
    if (index < 0)
        return -1;

    if (text.length() >= 2)
    {
        const auto accidental = text[1];
        if (accidental == '#')
            ++index;
        else if (accidental == 'b')
            --index;
        else
            return -1;
    }
    if (text.length() > 2)
        return -1;
    return (index + 12) % 12;
}

namespace
{
int qualityWithSuffix(const std::vector<ChordQuality>& qualities, const juce::String& suffix)
{
    for (size_t i = 0; i < qualities.size(); ++i)
        if (qualities[i].suffix == suffix)
            return (int)i;
    return -1;
}
} // namespace

std::optional<ChordReading> readChordSymbol(const juce::String& typed, const std::vector<ChordQuality>& qualities)
{
    const auto text = typed.trim().removeCharacters(" ");

    // A lower-case "b" in second place is always the flat sign, so "Cb5" is a B power chord.
    const int rootLength = text.length() >= 2 && (text[1] == '#' || text[1] == 'b') ? 2 : 1;
    const int root = parseNote(text.substring(0, rootLength));
    const auto rest = text.substring(rootLength);

    // The exact suffix first: "6/9" and "m6/9" are qualities, not chords over a bass.
    if (const int quality = qualityWithSuffix(qualities, rest); quality >= 0)
    {
        if (root < 0)
            return std::nullopt;
        return ChordReading{root, quality, -1};
    }

    const int slash = rest.lastIndexOfChar('/');
    if (slash < 0)
        return std::nullopt;
    const int quality = qualityWithSuffix(qualities, rest.substring(0, slash));
    if (quality < 0 || root < 0)
        return std::nullopt;
    return ChordReading{root, quality, parseNote(rest.substring(slash + 1))};
}
} // namespace acoustic
