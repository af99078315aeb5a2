#include "kelmo/PlainFont.h"

// Fonts are built from FontOptions in JUCE 8 and from the Font constructors before it; this is the
// only code of the maker's helpers that differs between the two.

namespace kelmo
{
juce::Font plainFont(float points)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font{juce::FontOptions{}.withPointHeight(points)};
#else
    return juce::Font(10.0f, juce::Font::plain).withPointHeight(points);
#endif
}
} // namespace kelmo
