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

// Factory sound by name (ignoring case) or number 1..count; -1 when there is none.
int findSound(const juce::StringArray& names, const juce::String& text);

// Chord quality by symbol ("m7", exact) or name ("Minor seventh", ignoring case); -1 when none.
int findQuality(const ChordLibrary& chords, const juce::String& text);

// Tuning by name, ignoring case (built-in tunings first, then the user's); -1 when none.
int findTuning(const TuningLibrary& tunings, const juce::String& text);

// The --list text: factory sounds, tunings, chord qualities and every parameter with its range in its unit.
juce::String listing(AcousticProcessor& processor);
} // namespace acoustic::render
