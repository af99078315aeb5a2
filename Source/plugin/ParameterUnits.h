#pragma once

#include <juce_core/juce_core.h>

namespace acoustic
{
// The unit a parameter's value is given in, as written after a number: "ms", "%", "bpm", "dB",
// ":1" for a ratio. Empty for choices, switches, counts (capo fret, voicing, MIDI note numbers
// of the tuning), MIDI velocity and the 0..100 tone control. Hosts are shown no unit label (they
// show JUCE's default text); this is for texts that describe values, such as a list of ranges.
// The effect rows take theirs from the effect table. Any thread.
juce::String parameterUnit(const juce::String& id);
} // namespace acoustic
