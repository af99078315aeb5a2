/*
 * Draws a picture stretched into a target rectangle by way of an ARGB copy already resampled to
 * physical pixels. draw compares the target, the visible area and the pixel scale with those of
 * the last build, has rebuild refill the copy when one of them differs, and then blits it. rebuild
 * renders through drawDirect, so both ways of drawing place the picture alike.
 */
#include "editor/NeckPicture.h"

#include <cmath>

namespace acoustic
{
NeckPicture::NeckPicture(juce::Image image) : picture(std::move(image)) {}

void NeckPicture::drawDirect(juce::Graphics& g, juce::Rectangle<float> target) const
{
    if (!picture.isValid())
        return;
    juce::Graphics::ScopedSaveState saved(g);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImage(picture, target, juce::RectanglePlacement::stretchToFit);
}

void NeckPicture::draw(juce::Graphics& g, juce::Rectangle<float> target, juce::Rectangle<int> visible)
{
    if (!picture.isValid() || visible.isEmpty())
        return;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (!cache.isValid() || scale != cachedScale || target != cachedTarget || visible != cachedVisible)
        rebuild(target, visible, scale);

    // The cache holds physical pixels, so undoing the scale maps it one to one onto the screen:
    // no resampling is left to do, and the cheapest filter copies it unchanged.
    juce::Graphics::ScopedSaveState saved(g);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed(cache, juce::AffineTransform::scale(1.0f / scale)
                                      .translated((float)visible.getX(), (float)visible.getY()));
}

void NeckPicture::rebuild(juce::Rectangle<float> target, juce::Rectangle<int> visible, float scale)
{
    // Rounded up so that a fractional scale still covers the last row and column: 333 units at
    // 1.25 are 416.25, so 417 pixels.
    cache = juce::Image(juce::Image::ARGB, std::max(1, (int)std::ceil((float)visible.getWidth() * scale)),
                        std::max(1, (int)std::ceil((float)visible.getHeight() * scale)), true,
                        juce::SoftwareImageType());
    juce::Graphics g(cache);
    // The corner of visible moves to the origin before scaling, so x lands at (x - visible.getX())
    // * scale; draw applies the inverse.
    g.addTransform(juce::AffineTransform::translation((float)-visible.getX(), (float)-visible.getY()).scaled(scale));
    drawDirect(g, target);
    cachedTarget = target;
    cachedVisible = visible;
    cachedScale = scale;
    ++rebuildCount;
}
} // namespace acoustic
