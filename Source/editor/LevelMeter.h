#pragma once

#include <juce_graphics/juce_graphics.h>

namespace acoustic
{
// The header's output meter: 23 segments from -46 dB to -2 dB in 2 dB steps, the level as text
// and the voice count. Pure functions of the published peak; any thread, allocate only for texts.
namespace levelmeter
{
inline constexpr int segments = 23;

// The linear peak in dB, floored at -100 (silence included).
float decibels(float peak);
// Whether segment 0..22 lights at that level: the first from -46 dB, the last from -2 dB.
bool lit(float decibels, int segment);
// The colour of a lit segment: teal, then gold from -10 dB, then red from -4 dB.
juce::Colour colour(int segment);
// "-inf dBFS" for silence, else the level with one decimal ("-6.0 dBFS").
juce::String levelText(float peak);
// "1 voice", "0 voices", "12 voices".
juce::String voicesText(int voices);
} // namespace levelmeter
} // namespace acoustic
