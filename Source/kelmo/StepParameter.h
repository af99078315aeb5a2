#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelmo
{
// A whole-number parameter that hosts step instead of sliding: a juce::AudioParameterInt that
// says it is discrete, which JUCE's VST3 wrapper passes on as the parameter's step count
// (maximum - minimum). A plain juce::AudioParameterInt reports no steps there, and hosts then
// draw a fret or a voicing number as a continuous slider. Values, texts and range are
// juce::AudioParameterInt's.
class StepParameter : public juce::AudioParameterInt
{
public:
    // Message thread (built with the parameter layout).
    StepParameter(const juce::ParameterID& id, const juce::String& displayName, int minimum, int maximum,
                  int defaultNumber)
        : juce::AudioParameterInt(id, displayName, minimum, maximum, defaultNumber)
    {
    }

    // Any thread.
    bool isDiscrete() const override { return true; }
};
} // namespace kelmo
