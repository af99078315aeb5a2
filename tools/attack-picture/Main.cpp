// kelmo-attack-picture: the waveforms of the first 60 ms of recordings, from the onset the
// plug-in's loader finds, each in a row of its own scaled to its own peak, with a line every
// 10 ms.
//
//   kelmo-attack-picture OUTPUT.png RECORDING.wav...

#include "NoteAnalysis.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int width = 1200;
constexpr int rowHeight = 180;
// At 48 kHz this covers 2880 frames. The grid loop in drawRow writes the same span as 60 ms, so
// the two must change together.
constexpr double seconds = 0.06;

void drawRow(juce::Graphics& g, const std::vector<float>& x, double rate, int top)
{
    const long onset = acoustic::analysis::detectOnset(x, rate);
    const auto frames = static_cast<long>(seconds * rate);
    // The tiny floor keeps the division by peak below defined when the window is silent, which
    // then draws as a flat line.
    float peak = 1e-9f;
    // The peak is taken only over the window shown, clipped to the end of the recording, so a
    // louder passage later on does not shrink the attack.
    for (long i = onset; i < std::min<long>(onset + frames, static_cast<long>(x.size())); ++i)
        peak = std::max(peak, std::abs(x[static_cast<size_t>(i)]));

    const auto middle = static_cast<float>(top + rowHeight / 2);
    g.setColour(juce::Colour(0xFF2A3036));
    for (int ms = 0; ms <= 60; ms += 10)
        g.drawVerticalLine(ms * (width - 1) / 60, static_cast<float>(top), static_cast<float>(top + rowHeight));
    g.drawHorizontalLine(static_cast<int>(middle), 0.0f, static_cast<float>(width));

    juce::Path wave;
    for (long i = 0; i < frames; ++i)
    {
        const long at = onset + i;
        // A recording that ends inside the window continues as a line at zero, so the time scale
        // stays the same in every row.
        const float v = at < static_cast<long>(x.size()) ? x[static_cast<size_t>(at)] / peak : 0.0f;
        const auto px = static_cast<float>(i) * static_cast<float>(width - 1) / static_cast<float>(frames);
        // Subtracting puts positive samples above the middle, as y grows downwards. A full peak
        // reaches 0.45 * 180 = 81 pixels, leaving 9 free at the row's edge.
        const float py = middle - v * 0.45f * static_cast<float>(rowHeight);
        if (i == 0)
            wave.startNewSubPath(px, py);
        else
            wave.lineTo(px, py);
    }
    g.setColour(juce::Colour(0xFFE0C080));
    g.strokePath(wave, juce::PathStrokeType(1.0f));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "Usage: kelmo-attack-picture OUTPUT.png RECORDING.wav...\n");
        return 2;
    }
    const int rows = argc - 2;
    juce::Image image(juce::Image::RGB, width, rows * rowHeight, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xFF16191B));
    for (int r = 0; r < rows; ++r)
    {
        std::vector<float> x;
        double rate = 48000.0;
        std::string error;
        // One unreadable recording ends the run here, before an existing output picture is
        // deleted.
        if (!acoustic::analysis::readWav(argv[r + 2], x, rate, error))
        {
            std::fprintf(stderr, "kelmo-attack-picture: %s\n", error.c_str());
            return 1;
        }
        drawRow(g, x, rate, r * rowHeight);
        g.setColour(juce::Colour(0xFF50585F));
        g.drawHorizontalLine(r * rowHeight, 0.0f, static_cast<float>(width));
    }
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    // A JUCE FileOutputStream opens an existing file at its end, so without this the new picture
    // would be appended to the old one.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    // The comma expression flushes the buffered bytes first, so that a failed disk write shows in
    // the status.
    if (!out.openedOk() || !png.writeImageToStream(image, out) || (out.flush(), !out.getStatus().wasOk()))
    {
        std::fprintf(stderr, "kelmo-attack-picture: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("Wrote %s\n", file.getFullPathName().toRawUTF8());
    return 0;
}
