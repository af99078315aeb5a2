#pragma once

#include "guitar/Neck.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace acoustic
{
/** One fingering. A plain value, copied whole between layers. */
struct ChordShape
{
    /** Fret per string, string 0 (low E) first: -1 muted, 0 open, 1 and above pressed. */
    std::array<int, 6> frets{-1, -1, -1, -1, -1, -1};
    /** Open-string pitches this fingering is written for. */
    std::array<int, 6> tuning = standardTuning;
    /** Lowest pressed fret above the capo; the capo fret (0 without one) when none is pressed. */
    int lowestFret = 0;
    /** Pitch class (0 = C) of the lowest sounding pitch; 0 for the empty shape. */
    int bass = 0;

    /** Number of sounding strings (fret 0 or more). Any thread, real-time safe. */
    int voices() const noexcept;

    /** All strings muted, carrying the given tuning. Any thread, real-time safe. */
    static ChordShape empty(const std::array<int, 6>& tuning = standardTuning) noexcept;

    bool operator==(const ChordShape& other) const noexcept;
    bool operator!=(const ChordShape& other) const noexcept { return !(*this == other); }
};

/** The guitar's current setup as the chord queries need it. */
struct GuitarSetup
{
    /** Open-string MIDI pitches, string 0 (low E) first. */
    std::array<int, 6> tuning = standardTuning;
    /** Capo fret, 0 for none. */
    int capo = 0;

    /** True for standard tuning without capo. Any thread, real-time safe. */
    bool isStandard() const noexcept;
};

/** One chord quality with its fingerings for all twelve roots. */
struct ChordQuality
{
    juce::String name;
    juce::String suffix;
    juce::String group;
    /** Semitones above the root, as listed in the document. */
    std::vector<int> intervals;
    /** Fingerings per root pitch class, 0 (C) to 11 (B), each in document order. */
    std::array<std::vector<ChordShape>, 12> roots;
};

/**
    Every chord fingering the instrument can strum or pick, loaded once from the embedded
    "chords.json" and immutable afterwards.

    Arguments are forgiving: roots are clamped to 0..11, qualities to the last quality, a
    negative bass means any bass, and voicing indices wrap around (-1 is the last candidate).
    Every const query may be called from any thread at the same time; the shape queries
    allocate nothing and are real-time safe.
*/
class ChordLibrary
{
public:
    /** Parses the embedded document. Message thread (or any non-audio thread); allocates. */
    ChordLibrary();

    /** The library of the embedded document, parsed once per process on first use and shared by
        every instance (it never changes). Any non-audio thread for the first call; afterwards any
        thread, real-time safe. */
    static const ChordLibrary& embedded();

    /** Parses the given document text instead of the embedded one (used by tests and tools).
        A document without a "qualities" array gives an empty library. Not real-time safe. */
    explicit ChordLibrary(const juce::String& documentText);

    /** Pitch name of pitch mod 12 ("C", "C#", "D", "Eb", ...); negative pitches wrap upwards.
        Any thread. Returns a shared string; only the very first call (made by the first
        ChordLibrary's constructor) allocates. */
    static juce::String pitchName(int pitch);

    /** Pitch name followed by the octave, 60 gives "C4". Any thread; allocates. */
    static juce::String noteName(int midiNote);

    /** The stored list for root and quality; an empty list when the library is empty.
        Any thread, real-time safe. */
    const std::vector<ChordShape>& shapes(int root, int quality) const noexcept;

    /** How many stored shapes match the bass filter. Any thread, real-time safe. */
    int count(int root, int quality, int bass) const noexcept;

    /** Stored shape at the wrapped index among those matching the bass filter, or the empty
        shape in standard tuning. Any thread, real-time safe. */
    ChordShape shape(int root, int quality, int index, int bass) const noexcept;

    /** How many shapes match the bass filter and can be played in the setup.
        Any thread, real-time safe. */
    int playableCount(int root, int quality, int bass, const GuitarSetup& setup) const noexcept;

    /** The shape adapted to the setup at the wrapped index among the playable ones, or the
        empty shape carrying the setup's tuning. Any thread, real-time safe. */
    ChordShape playableShape(int root, int quality, int index, int bass,
                             const GuitarSetup& setup) const noexcept;

    /** The fingering a "Chord keys" key plays: root midiNote mod 12, moved by whole octaves
        relative to keys 48..59, or the nearest playable fingering when it cannot be moved.
        Any thread, real-time safe (called on the audio thread for every chord key). */
    ChordShape midiShape(int midiNote, int quality, int index, int bass,
                         const GuitarSetup& setup) const noexcept;

    /** Chord symbol such as "F#m7" or "C/E" (the slash part only for a sounding shape whose
        bass is not the root). shape may be null. Any thread; allocates, so not for the
        audio thread. */
    juce::String symbol(int root, int quality, const ChordShape* shape) const;

    /** Adapts a stored shape to a setup, moved by transpose semitones on the same strings.
        Returns false (and leaves result untouched) when a fret would fall below the capo,
        beyond the fretboard, or the pressed frets would span more than 3 frets.
        Any thread, real-time safe. */
    static bool adapt(const ChordShape& shape, const GuitarSetup& setup, int transpose,
                      ChordShape& result) noexcept;

    /** Qualities in document order. */
    std::vector<ChordQuality> qualities;
    /** Number of shapes loaded. */
    int shapeCount = 0;

private:
    void load(const juce::String& documentText);
    const ChordQuality* qualityAt(int quality) const noexcept;
};

} // namespace acoustic
