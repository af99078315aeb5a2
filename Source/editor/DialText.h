#pragma once

#include <juce_core/juce_core.h>

namespace acoustic
{
// What a performance dial's text box shows for a value of its parameter: times in " ms", the
// tempo in " bpm", gains in " dB" with one decimal, the pick strength as a bare number and every
// other amount in " %". Any thread; allocates.
juce::String dialText(const juce::String& parameterId, double value);

// The number a typed dial text starts with ("120 bpm" gives 120). Any thread.
double dialValue(const juce::String& text);
} // namespace acoustic
