#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace kelmo
{
// What one soak run does. The run is single-threaded: between blocks it also plays the message
// thread's part (state save and restore, editor commands), as a host does between callbacks.
struct SoakOptions
{
    double seconds = 30.0 * 60.0; // wall-clock duration of the rendering
    juce::File samples;           // the Samples folder to load
    double sampleRate = 48000.0;
    int maxBlock = 1024; // block sizes vary from 1 to this
    std::uint32_t seed = 1;
    double maxRssGrowthMb = 16.0; // allowed growth from the start of rendering to its end
    double progressSeconds = 60.0;
};

struct SoakReport
{
    bool samplesReady = false;
    juce::String samplesStatus;
    std::int64_t blocks = 0;
    std::int64_t frames = 0; // rendered per channel
    std::int64_t midiEvents = 0;
    std::int64_t automationEvents = 0;
    std::int64_t stateRestores = 0;
    std::int64_t corruptRestores = 0;
    std::int64_t commands = 0;
    std::int64_t badSamples = 0; // not finite, or beyond full scale
    juce::String firstBadSample; // where the first one was
    float largest = 0.0f;        // largest absolute output sample
    double rssAfterLoadMb = 0.0;
    double rssStartMb = 0.0; // after the warm-up blocks
    double rssEndMb = 0.0;
    double rssPeakMb = 0.0;
    double wallSeconds = 0.0;

    bool passed(const SoakOptions& options) const noexcept
    {
        return samplesReady && badSamples == 0 && rssEndMb - rssStartMb <= options.maxRssGrowthMb;
    }
};

// Resident and peak resident memory of this process in MiB (0 where the system does not say).
double residentMb();
double peakResidentMb();

// Builds one processor on the samples folder, waits for the recordings and renders for the
// given time, calling progress with a line of figures every progressSeconds. Message thread of
// the calling program.
SoakReport runSoak(const SoakOptions& options, const std::function<void(const juce::String&)>& progress);
} // namespace kelmo
