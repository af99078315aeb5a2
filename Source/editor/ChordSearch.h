#pragma once

#include "guitar/ChordLibrary.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace acoustic
{
// The chord a typed symbol names: root and bass as pitch classes (bass -1 for any bass) and the
// index of the quality in the chord library.
struct ChordReading
{
    int root = 0;
    int quality = 0;
    int bass = -1;

    bool operator==(const ChordReading& o) const noexcept
    {
        return root == o.root && quality == o.quality && bass == o.bass;
    }
};

// A note letter (either case) with an optional "#" or lower-case "b", as a pitch class 0..11
// (Cb is 11, B# is 0); -1 for anything else, the empty text included. Any thread.
int parseNote(const juce::String& text);

// Reads a chord symbol such as "F#m7", "Bbmaj9" or "D/F#": spaces are ignored, the suffix must
// be one of the qualities' suffixes exactly (case matters), and an exact suffix wins over a
// slash bass, so "C6/9" is the six-nine chord. An unreadable bass after the slash means any bass.
// Nothing when the symbol names no root or no quality. Any thread; allocates.
std::optional<ChordReading> readChordSymbol(const juce::String& typed, const std::vector<ChordQuality>& qualities);
} // namespace acoustic
