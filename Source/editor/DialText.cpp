/*
 * Turns a dial's value into the text its box shows, choosing unit and rounding by the parameter's
 * id, and reads a typed number back.
 */
#include "editor/DialText.h"

#include <cmath>

namespace acoustic
{
juce::String dialText(const juce::String& parameterId, double value)
{
    if (parameterId == "output" || parameterId == "body")
        return juce::String(value, 1) + " dB";

    const auto whole = juce::String((juce::int64)std::round(value)); // halves away from zero
    if (parameterId == "strum" || parameterId == "release" || parameterId == "delayTime")
        return whole + " ms";
    if (parameterId == "tempo")
        return whole + " bpm";
    if (parameterId == "velocity")
        return whole;
    return whole + " %";
}

double dialValue(const juce::String& text)
{
    // Text without a leading number reads as 0.
    return text.getDoubleValue();
}
} // namespace acoustic
