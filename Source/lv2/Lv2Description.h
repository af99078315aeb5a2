#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace acoustic::lv2
{
// Who the plug-in is, as its LV2 bundle tells hosts.
struct Identity
{
    juce::String uri, name, description, maintainer, homepage, email, version, license;
    // The shared object's file name inside the bundle.
    juce::String binary;
};

// This build's identity, from the plug-in's metadata.
Identity pluginIdentity();

// The bundle's description files, from the processor's own parameter list: one control port per
// parameter with its identifier as symbol, its name, range and default in its own units; choices
// as enumerations with a labelled point per choice, switches as toggles, whole numbers as
// integers. Message thread.
juce::String manifestTtl(const Identity& identity);
juce::String dspTtl(const Identity& identity, juce::AudioProcessor& processor);
juce::String uiTtl(const Identity& identity);
// The "Default" preset: every parameter at its default.
juce::String presetsTtl(const Identity& identity, juce::AudioProcessor& processor);

// Writes the four files into the bundle folder. Fails before writing anything when a parameter
// has no range or an identifier that cannot be a port symbol, and says which file could not be
// written when one cannot. Message thread.
juce::Result writeBundle(const Identity& identity, juce::AudioProcessor& processor, const juce::File& bundle);

// A parameter's default in its own units, as its port publishes it: the shortest decimal that the
// parameter stores as exactly its default. (The tree state keeps defaults normalised; converting
// back through a skewed range would give 349.999939 for 350.)
double defaultInUnits(const juce::RangedAudioParameter& parameter);

// Whether text can be an LV2 port symbol: a letter or underscore, then letters, digits and
// underscores.
bool isPortSymbol(const juce::String& text);
} // namespace acoustic::lv2
