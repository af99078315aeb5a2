#pragma once

#include "MidiTimeline.h"

#include "plugin/Processor.h"

#include <functional>
#include <optional>

namespace acoustic::render
{
struct RenderRequest
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    // Seconds rendered after the song's last event. None: the render goes on until the output
    // has stayed below silenceDb for silenceHoldSeconds plus the longest quiet stretch the
    // instrument's tail may hold (a delay's repeats come after a silence of their spacing), or
    // until the processor's tail is reached, whichever comes first. Both are asked for when the
    // last event has been played, so they reflect the tempo there.
    std::optional<double> tailSeconds;
};

// What the ring-out of a render without a given tail waits for.
inline constexpr double silenceDb = -100.0;
inline constexpr double silenceHoldSeconds = 0.5;

// Receives the rendered audio in order; returns false to stop the render (a write failed).
using AudioSink = std::function<bool(const float* left, const float* right, int count)>;
// Told how far the render is, in seconds of audio done and expected in total.
using ProgressSink = std::function<void(double done, double total)>;

struct RenderResult
{
    juce::int64 frames = 0;
    // Seconds rendered after the song's last event.
    double tailSeconds = 0.0;
    int latencySamples = 0;
    bool stopped = false;
};

// Plays the timeline through the processor as a host renders offline: the non-real-time flag
// set, a playing transport that follows the file's tempo map (blocks are split where the tempo
// changes), every message delivered at its exact sample, and the processor's reported latency
// compensated so the audio lines up with the MIDI times. The output lasts from 0 s to the song's
// end plus the tail (see RenderRequest::tailSeconds). The processor is prepared here and
// released at the end.
// The calling thread is the audio thread of the render.
RenderResult renderOffline(AcousticProcessor& processor, const MidiTimeline& timeline,
                           const RenderRequest& request, const AudioSink& sink, const ProgressSink& progress = {});
} // namespace acoustic::render
