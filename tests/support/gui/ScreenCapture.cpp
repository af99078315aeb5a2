/*
 * Looks up colours in a captured image by unscaled coordinates, measures how far they are from an
 * expected colour, and writes the image out as PNG.
 */
#include "support/gui/ScreenCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

juce::Colour ScreenCapture::at(juce::Point<int> point) const
{
    // The pixel under the centre of the unit square, so a scale of 1.5 lands inside it too.
    const auto x = static_cast<int>(std::floor((origin.x + static_cast<float>(point.x) + 0.5f) * scale));
    const auto y = static_cast<int>(std::floor((origin.y + static_cast<float>(point.y) + 0.5f) * scale));
    jassert(image.getBounds().contains(x, y));
    return image.getPixelAt(x, y);
}

// The largest difference of the four channels, not their sum: channels off by 2, 0, 5 and 0 give
// 5, and an exact match gives 0.
int ScreenCapture::distance(juce::Point<int> point, juce::Colour expected) const
{
    const auto seen = at(point);
    return std::max({std::abs(seen.getRed() - expected.getRed()), std::abs(seen.getGreen() - expected.getGreen()),
                     std::abs(seen.getBlue() - expected.getBlue()),
                     std::abs(seen.getAlpha() - expected.getAlpha())});
}

bool ScreenCapture::savePng(const juce::File& file) const
{
    if (! file.getParentDirectory().createDirectory())
        return false;
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}
