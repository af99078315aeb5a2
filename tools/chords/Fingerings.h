#pragma once

#include "guitar/Neck.h"

#include <array>
#include <vector>

namespace chordgen
{
/** Six frets, string 0 (low E) first: -1 muted, 0 open, 1 and above pressed. */
using Frets = std::array<int, 6>;

/** The tuning every stored fingering is written for. */
using acoustic::standardTuning;

/**
    Every playable fingering whose sounding pitch classes are exactly root + intervals, each
    once, in the order a player browses voicings:
      root in the bass first; shapes with open strings first; lowest pressed fret (0 when none);
      more sounding strings first; highest pressed fret; sum of pressed frets; then the frets
      lexicographically with muted first.

    A fingering is playable when 3 to 6 adjacent strings sound, frets stay within those both
    guitars recorded (acoustic::highestFretOnBoth), pressed frets span at most 3 frets, and open
    strings sound beside pressed ones only in first position (highest pressed fret at most 4).
*/
std::vector<Frets> fingerings(int root, const std::vector<int>& intervals);

} // namespace chordgen
