// The neck picture's resampled copy looks like the picture drawn directly, at any pixel scale,
// and is built again only when the size or the scale changes.
#include "editor/NeckPicture.h"

#include <gtest/gtest.h>

using namespace acoustic;

namespace
{
// A picture with detail in both directions, so a misplaced or misscaled copy shows.
juce::Image detailedPicture()
{
    // The pixels start uncleared, which is fine because the loops below set each one.
    juce::Image image(juce::Image::RGB, 2172, 724, false, juce::SoftwareImageType());
    // The fixed seed gives the same noise on every run, so the measured differences are
    // repeatable.
    juce::Random random(7);
    // Each channel stays within a byte: red reaches 2171 / 9 = 241, green 723 / 3 = 241 and blue
    // 200 + 39 = 239.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt(x, y, juce::Colour((juce::uint8)(x / 9), (juce::uint8)(y / 3),
                                                (juce::uint8)(((x / 40 + y / 40) % 2) * 200 + random.nextInt(40))));
    return image;
}

// Spans x 112 to 1292 and y -89 to 351, so the visible area cuts it at the top, right and bottom
// and leaves background on the left.
const juce::Rectangle<float> target{112.0f, -89.0f, 1180.0f, 440.0f};
const juce::Rectangle<int> visible{0, 0, 1272, 250};

// The callback draws in unscaled coordinates; the transform maps them to an image of scaled size,
// 1590 pixels wide at 1.25.
juce::Image render(float scale, const std::function<void(juce::Graphics&)>& draw)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(1272 * scale), juce::roundToInt(250 * scale), false,
                      juce::SoftwareImageType());
    image.clear(image.getBounds(), juce::Colour{0xFF16191B});
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    draw(g);
    return image;
}

// Takes the maximum, not an average, so a single misplaced pixel counts in full. Both images need
// the same size, since the loops follow the first.
int largestDifference(const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            largest = std::max({largest, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                                std::abs(p.getBlue() - q.getBlue())});
        }
    return largest;
}

TEST(NeckPicture, CachedDrawingLooksLikeTheDirectOneAtEveryScale)
{
    // One object serves all scales, so a copy kept from the scale before would show as a
    // difference.
    NeckPicture neck(detailedPicture());
    // At 1.25 the target's top falls between pixels, at -89 * 1.25 = -111.25.
    for (float scale : {1.0f, 1.25f, 2.0f})
    {
        SCOPED_TRACE(scale);
        const auto direct = render(scale, [&](juce::Graphics& g) { neck.drawDirect(g, target); });
        const auto cached = render(scale, [&](juce::Graphics& g) { neck.draw(g, target, visible); });
        EXPECT_LE(largestDifference(direct, cached), 2);
        // Left of the picture the background stays.
        EXPECT_EQ(cached.getPixelAt(juce::roundToInt(100 * scale), 10), juce::Colour{0xFF16191B});
    }
}

TEST(NeckPicture, CopyIsRebuiltOnlyWhenSizeOrScaleChanges)
{
    NeckPicture neck(detailedPicture());
    const auto draw = [&](float scale, juce::Rectangle<float> t)
    { render(scale, [&](juce::Graphics& g) { neck.draw(g, t, visible); }); };
    draw(1.0f, target);
    draw(1.0f, target);
    EXPECT_EQ(neck.rebuilds(), 1);
    draw(2.0f, target);
    draw(2.0f, target);
    EXPECT_EQ(neck.rebuilds(), 2);
    // Only the width changes here; the scale stays at 2.
    draw(2.0f, target.withWidth(1000.0f));
    EXPECT_EQ(neck.rebuilds(), 3);
    // Size and scale stay the same from here, so the fourth rebuild comes from this call alone.
    neck.invalidate();
    draw(2.0f, target.withWidth(1000.0f));
    EXPECT_EQ(neck.rebuilds(), 4);
}
} // namespace
