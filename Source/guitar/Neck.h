#pragma once

// The guitar's open strings and which of their frets the sample set recorded, for the plug-in
// and for the tools that write the chord library and the recordings. Plain C++ without JUCE, so
// that those tools can include it without linking the plug-in's code. Any thread, real-time safe.

#include <array>

namespace acoustic
{
/** Open-string MIDI pitches of standard tuning, string 0 (low E) first: the tuning the
    recordings are filed under and the stored fingerings are written for. */
inline constexpr std::array<int, 6> standardTuning{40, 45, 50, 55, 59, 64};

/** The two guitars, numbered as the engine's mode and the sample set number them. */
inline constexpr int nylonGuitar = 0;
inline constexpr int steelGuitar = 1;

/** Highest recorded fret of a string (0 = low E .. 5 = high E): 19 on the E strings and 18 on
    the inner strings of the nylon guitar, 20 on every string of the steel guitar. */
constexpr int highestFret(int guitar, int string) noexcept
{
    if (guitar != nylonGuitar)
        return 20;
    return (string == 0 || string == 5) ? 19 : 18;
}

/** Highest fret of a string that both guitars recorded. The chord library's fingerings stay
    within it, so that each of them plays on either guitar. */
constexpr int highestFretOnBoth(int string) noexcept
{
    const int nylon = highestFret(nylonGuitar, string), steel = highestFret(steelGuitar, string);
    return nylon < steel ? nylon : steel;
}

/** Highest fret of any string of a guitar: the fretboard offers it on every string, and a string
    recorded lower plays its highest recording there, transposed. */
constexpr int highestFretOfAnyString(int guitar) noexcept
{
    int highest = 0;
    for (int string = 0; string < 6; ++string)
        highest = highestFret(guitar, string) > highest ? highestFret(guitar, string) : highest;
    return highest;
}

/** True when the sample set holds recordings of this guitar's string at this fret: every fret
    from 0 to the highest, except B2 on the steel guitar's low E string (fret 7), which the
    A string's fret 2 covers. */
constexpr bool isRecordedFret(int guitar, int string, int fret) noexcept
{
    if ((guitar != nylonGuitar && guitar != steelGuitar) || string < 0 || string > 5 || fret < 0 ||
        fret > highestFret(guitar, string))
        return false;
    return !(guitar == steelGuitar && string == 0 && fret == 7);
}
} // namespace acoustic
