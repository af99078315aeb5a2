#pragma once

#include "guitar/ChordLibrary.h"

#include <array>

namespace acoustic
{
// Standard open-string pitches, string 0 (low E) first: the default and the centre of each
// string's tuning range.
inline constexpr std::array<int, 6> tuning = standardTuning;

// The open-tuning parameter of each string, string 0 (low E) first.
inline constexpr std::array<const char*, 6> tuningIds{"tuneLowE", "tuneA", "tuneD",
                                                      "tuneG",    "tuneB", "tuneHighE"};

// The switch saying whether chords and strums use a string, string 0 (low E) first.
inline constexpr std::array<const char*, 6> stringIds{"stringLowE", "stringA", "stringD",
                                                      "stringG",    "stringB", "stringHighE"};
} // namespace acoustic
