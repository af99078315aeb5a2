// kelmo-neck: paints the neck picture that the editor's fretboard draws.
//
//   kelmo-neck OUTPUT.png [--preview PREVIEW.png]
//
// The committed picture is Resources/neck_studio.png. --preview also writes the picture as it
// lands in the 1272 x 250 fretboard, with guide lines where the fretboard puts the nut, the fret
// wires of both guitars and the strings, to check that they fit the board.

#include "NeckGeometry.h"
#include "NeckPainter.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>

namespace
{
juce::Image toImage(const neck::Picture& picture)
{
    juce::Image image(juce::Image::RGB, picture.width, picture.height, false);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const auto* p = &picture.rgb[static_cast<size_t>((y * picture.width + x) * 3)];
            pixels.setPixelColour(x, y, juce::Colour(p[0], p[1], p[2]));
        }
    return image;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image, out) && (out.flush(), out.getStatus().wasOk());
}

// The fretboard's own placement of wires and strings, repeated here only to draw guides.
juce::Image preview(const juce::Image& neckImage)
{
    constexpr int w = 1272;
    juce::Image image(juce::Image::RGB, w, 250, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xFF16191B));
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImage(neckImage, 112, -89, w - 92, 440, 0, 0, neckImage.getWidth(), neckImage.getHeight());
    for (int frets : {19, 20})
    {
        const double k = 1.0 - std::pow(2.0, -frets / 12.0);
        for (int f = 1; f <= frets; ++f)
        {
            const auto x = static_cast<float>(146.0 + (w - 257) * (1.0 - std::pow(2.0, -f / 12.0)) / k);
            g.setColour(frets == 20 ? juce::Colour(0xFFE8E4DA) : juce::Colour(0x9060C0FF));
            if (frets == 20)
                g.fillRect(x - 1.2f, 37.0f, 2.4f, 181.0f);
            else
                g.fillRect(x - 0.5f, 30.0f, 1.0f, 7.0f);
        }
    }
    g.setColour(juce::Colours::red.withAlpha(0.7f));
    g.drawVerticalLine(146, 30.0f, 225.0f);
    for (int s = 0; s < 6; ++s)
    {
        g.setColour(s < 3 ? juce::Colour(0xFFC4A06A) : juce::Colour(0xFFD8DADD));
        g.drawLine(146.0f, 54.0f + 29.0f * static_cast<float>(5 - s), static_cast<float>(w),
                   54.0f + 29.0f * static_cast<float>(5 - s), s < 3 ? 1.6f : 0.8f);
    }
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    const bool withPreview = argc == 4 && juce::String(argv[2]) == "--preview";
    if (!(argc == 2 || withPreview) || juce::String(argv[1]).startsWith("-"))
    {
        std::fprintf(stderr, "Usage: kelmo-neck OUTPUT.png [--preview PREVIEW.png]\n");
        return 2;
    }
    const juce::Image image = toImage(neck::paintNeck());
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto output = cwd.getChildFile(argv[1]);
    if (!writePng(image, output))
    {
        std::fprintf(stderr, "kelmo-neck: cannot write %s\n", output.getFullPathName().toRawUTF8());
        return 1;
    }
    if (withPreview && !writePng(preview(image), cwd.getChildFile(argv[3])))
    {
        std::fprintf(stderr, "kelmo-neck: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
