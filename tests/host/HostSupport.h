#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host
{
// One plug-in format as a DAW meets it: the format's own scanner and loader, pointed at the
// bundle this build produced. Message thread.
class LoadedFormat
{
public:
    // "VST3" or "LV2".
    explicit LoadedFormat(const juce::String& formatName);

    // What the format's scanner reports for the built bundle; empty name when nothing was found.
    const juce::PluginDescription& description() const noexcept { return found; }

    // A new instance prepared for the rate and block size, or null with `error` set.
    std::unique_ptr<juce::AudioPluginInstance> instantiate(double sampleRate, int blockSize,
                                                           juce::String& error);

    bool isLv2() const noexcept { return lv2; }

private:
    bool lv2 = false;
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription found;
};

// The instrument's parameters named by `ids`, in that order, as the host sees them, or an empty
// list when one is missing. A VST3 host lists them first, in the plug-in's order (followed by the
// wrapper's bypass switch and its MIDI controller stand-ins), so they are found by their place in
// the instrument's table; an LV2 host names each by its control port's symbol.
std::vector<juce::AudioProcessorParameter*> instrumentParameters(juce::AudioPluginInstance& plugin, bool lv2,
                                                                 const std::vector<std::string>& ids);

// Lets the host's message loop run for a while, as a DAW's does between calls: plug-ins post
// some of their notifications (a changed latency, for one) to it.
void settle(int milliseconds = 50);

// The built bundles.
juce::File vst3Bundle();
juce::File lv2Bundle();

// Renders one block of `length` samples into a buffer holding the plug-in's output channels,
// which start filled with `garbage` (hosts hand over whatever their buffers held). Audio data
// is returned in `buffer`.
void render(juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int length,
            juce::MidiBuffer& midi, float garbage = 0.25f);

// The instrument's own parameter values (identifier to value in the parameter's units) inside a
// host's saved state: JUCE's VST3 host keeps the plug-in's data as text in its own XML, JUCE's
// LV2 host as a string property of its RDF text.
std::map<juce::String, double> savedValues(const juce::MemoryBlock& hostState, bool lv2);

// The largest absolute sample, or infinity when any sample is not finite.
float peakOrInfinity(const juce::AudioBuffer<float>& buffer, int length);
} // namespace host
