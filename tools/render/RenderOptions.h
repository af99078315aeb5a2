#pragma once

#include "MidiTimeline.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace acoustic::render
{
// The command line of kelmo-render, read but not yet checked against the instrument (names of
// sounds, tunings, qualities and parameters, and parameter ranges, are checked when they are
// applied to a processor).
struct RenderOptions
{
    juce::String input;
    juce::String output;
    juce::String sound;
    juce::String preset;
    juce::String mode;
    juce::String quality;
    juce::String tuning;
    juce::String capo;
    juce::String stroke;
    juce::String autoPick;
    juce::String tempo;
    juce::String samples;
    double sampleRate = 48000.0;
    int blockSize = 512;
    // Seconds rendered after the song's last event; none: the instrument's own tail.
    std::optional<double> tail;
    // The MIDI channels played (--channels); messages on the others are left out.
    ChannelSet channels = allChannels;
    // --set id=value, in the order given.
    std::vector<std::pair<juce::String, juce::String>> sets;
    bool force = false;
    bool quiet = false;
    bool help = false;
    bool list = false;
};

// The outcome of reading the command line: `error` is empty when the options are usable.
struct ParsedOptions
{
    RenderOptions options;
    juce::String error;
};

// Reads the arguments that follow the program name. Accepts "--name value" and "--name=value".
// Any thread.
ParsedOptions parseArguments(const juce::StringArray& arguments);

// A channel list such as "1-9,11-16": channel numbers 1..16 and ranges, separated by commas.
// Nothing when the text is not such a list. Any thread.
std::optional<ChannelSet> parseChannelList(const juce::String& text);

// The --help text.
juce::String usageText();

// Sample rates the renderer writes.
inline constexpr int supportedRates[] = {44100, 48000, 96000};
inline constexpr int maxBlockSize = 16384;
inline constexpr double maxTailSeconds = 600.0;
} // namespace acoustic::render
