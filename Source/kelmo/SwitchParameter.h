#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelmo
{
// An on/off parameter that always reads back exactly 0 or 1. Some hosts write in-between
// normalised values (0.7 from a drawn automation line); a plain juce::AudioParameterBool would
// hand that value straight back, and the host's lane would show a switch that is "70 % on".
// Everything else (construction, texts, steps, default) is juce::AudioParameterBool's.
class SwitchParameter : public juce::AudioParameterBool
{
public:
    // Message thread (built with the parameter layout).
    SwitchParameter(const juce::ParameterID& id, const juce::String& displayName, bool defaultValue)
        : juce::AudioParameterBool(id, displayName, defaultValue)
    {
    }

    // 1 when the stored value is at least 0.5, else 0. Any thread, real-time safe.
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};
} // namespace kelmo
