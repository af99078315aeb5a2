/*
 * Fits a requested window size to the canvas ratio, then hands it to JUCE's own check, which has
 * the last word; the drag of a single edge goes there unchanged.
 */
#include "editor/CanvasConstrainer.h"

namespace acoustic
{
CanvasConstrainer::CanvasConstrainer(int minWidth, int minHeight, int maxWidth, int maxHeight, double ratio)
{
    setSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    setFixedAspectRatio(ratio);
}

void CanvasConstrainer::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                    const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                                    bool stretchingBottom, bool stretchingRight)
{
    const double ratio = getFixedAspectRatio();
    const bool acrossWidth = stretchingLeft || stretchingRight, acrossHeight = stretchingTop || stretchingBottom;
    // Equal flags mean a corner drag or no edge at all, as when a host sets the size. A zero ratio
    // would divide by zero below.
    if (ratio > 0.0 && acrossWidth == acrossHeight && !bounds.isEmpty())
    {
        double width = juce::jlimit(double(getMinimumWidth()), double(getMaximumWidth()), double(bounds.getWidth()));
        double height = juce::jlimit(double(getMinimumHeight()), double(getMaximumHeight()), double(bounds.getHeight()));
        // The side that is too long gives way: at ratio 1.5, 1600 x 1000 becomes 1500 x 1000 and
        // 1200 x 1000 becomes 1200 x 800.
        if (width > height * ratio)
            width = height * ratio;
        else
            height = width / ratio;
        bounds.setSize(juce::roundToInt(width), juce::roundToInt(height));
    }
    // The limits again, for a fitted size that rounding or a minimum pushed outside them.
    juce::ComponentBoundsConstrainer::checkBounds(bounds, previous, limits, stretchingTop, stretchingLeft,
                                                  stretchingBottom, stretchingRight);
}
} // namespace acoustic
