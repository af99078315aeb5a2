#pragma once

#include "RenderOptions.h"

#include "plugin/Processor.h"

namespace acoustic::render
{
// Applies the command line's instrument choices to a processor, in this order: factory sound or
// preset file, MIDI mode, chord quality, tuning, capo, stroke, auto-pick, tempo, then every
// --set in the order given, each as one parameter gesture. Returns an empty text, or a
// one-line reason naming the option (unknown name, value out of range, unreadable preset).
// Message thread.
juce::String configure(AcousticProcessor& processor, const RenderOptions& options);

// A parameter value in the parameter's own units read from text: a number within the range
// for floats and integers, a choice text (ignoring case) or its index for choices, on/off
// (also true/false, yes/no, 1/0) for switches. Returns an empty text or what is wrong.
// Any thread.
juce::String parameterValue(const juce::RangedAudioParameter& parameter, const juce::String& text, float& value);

// What a name given on the command line chooses from a list of names: the entry named exactly
// so (the first of several), else the one named so ignoring case when only one is. When several
// match only ignoring case, none is chosen: a user tuning "drop d" is not silently "Drop D".
struct NameChoice
{
    int index = -1;               // the chosen entry, -1 when none
    juce::StringArray candidates; // the names meant when several match ignoring case
};
NameChoice chooseName(const juce::StringArray& names, const juce::String& text);

// Factory sound by name or number 1..count.
NameChoice findSound(const juce::StringArray& names, const juce::String& text);

// Chord quality by symbol ("m7", exact) or name ("Minor seventh", as chooseName).
NameChoice findQuality(const ChordLibrary& chords, const juce::String& text);

// Tuning by name, as chooseName (built-in tunings first, then the user's).
NameChoice findTuning(const TuningLibrary& tunings, const juce::String& text);

// The --list text: factory sounds, tunings, chord qualities and every parameter with its range in its unit.
juce::String listing(AcousticProcessor& processor);
} // namespace acoustic::render
