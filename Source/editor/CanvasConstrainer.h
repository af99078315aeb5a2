#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace acoustic
{
// Size limits at a fixed aspect ratio for a window that shows a scaled canvas. A request for a
// whole new size (a host sizing its window, or a corner dragged) gets the largest size of the
// ratio that fits inside the one asked for, so the whole canvas stays in the host's area; JUCE's
// own rule may grow the other side past it (2000 x 1000 would give 1848 x 1190). The drag of one
// edge keeps JUCE's rule, which follows that edge. Message thread.
class CanvasConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    CanvasConstrainer(int minWidth, int minHeight, int maxWidth, int maxHeight, double ratio);

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                     const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                     bool stretchingBottom, bool stretchingRight) override;
};
} // namespace acoustic
