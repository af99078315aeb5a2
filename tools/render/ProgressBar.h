#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

namespace acoustic::render
{
// The render's progress on stderr. Nothing is shown for a render that ends within its first
// second; after that a bar is redrawn in place on a terminal, or a line is written at every
// tenth of the way when stderr is a log. Render thread only.
class ProgressBar
{
public:
    ProgressBar(std::FILE* to, bool enabled);

    // `done` and `total` in seconds of audio.
    void update(double done, double total);
    // Draws the final state and ends the bar's line, if a bar was shown.
    void finish(double done, double total);

    // The text of one bar: "[#####-----]  50%   12.0 / 24.0 s". Any thread.
    static juce::String line(double done, double total, int width = 30);

private:
    std::FILE* out;
    bool enabled;
    bool terminal;
    bool shown = false;
    int lastTenth = -1;
    juce::uint32 started;
    juce::uint32 lastDraw = 0;
};
} // namespace acoustic::render
