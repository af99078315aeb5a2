#pragma once

#include <juce_graphics/juce_graphics.h>

namespace acoustic
{
// A large picture drawn scaled into a fixed place of a component, kept already resampled at the
// component's size and physical pixel scale: the fretboard repaints up to 24 times a second while
// strings sound, and resampling the full picture each time would cost most of a frame. The cache
// is rebuilt only when the size or the pixel scale changes; the blit of the cache equals drawing
// the picture directly, within rounding. Message thread.
class NeckPicture
{
public:
    explicit NeckPicture(juce::Image picture);

    // Draws the whole picture scaled into target (which may reach outside the visible area),
    // clipped to visible = (0, 0, width, height) of g's coordinates.
    void draw(juce::Graphics& g, juce::Rectangle<float> target, juce::Rectangle<int> visible);

    // The picture drawn the slow way, resampled now: what draw() must look like.
    void drawDirect(juce::Graphics& g, juce::Rectangle<float> target) const;

    // Drops the resampled copy; the next draw rebuilds it.
    void invalidate() noexcept { cache = {}; }

    // How often the resampled copy has been built.
    int rebuilds() const noexcept { return rebuildCount; }

private:
    juce::Image picture;
    juce::Image cache;
    juce::Rectangle<float> cachedTarget;
    juce::Rectangle<int> cachedVisible;
    float cachedScale = 0.0f;
    int rebuildCount = 0;

    void rebuild(juce::Rectangle<float> target, juce::Rectangle<int> visible, float scale);
};
} // namespace acoustic
