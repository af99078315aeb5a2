/*
 * Turns a linear output peak into decibels, and those into lit segments, colours and text, keeping
 * no state between calls.
 */
#include "editor/LevelMeter.h"

#include "editor/Palette.h"

#include <cmath>

namespace acoustic::levelmeter
{
float decibels(float peak)
{
    return peak > 0.0f ? std::max(-100.0f, 20.0f * std::log10(peak)) : -100.0f;
}

bool lit(float level, int segment)
{
    return level >= (float)(2 * segment - 46);
}

juce::Colour colour(int segment)
{
    if (segment >= 21)
        return juce::Colour{0xFFFF856F};
    return segment >= 18 ? gold : teal;
}

juce::String levelText(float peak)
{
    const float level = decibels(peak);
    // Catches the -100 floor and anything that close to it, so silence never prints as a number.
    return level <= -99.9f ? juce::String("-inf dBFS") : juce::String(level, 1) + " dBFS";
}

juce::String voicesText(int voices)
{
    return juce::String(voices) + (voices == 1 ? " voice" : " voices");
}
} // namespace acoustic::levelmeter
