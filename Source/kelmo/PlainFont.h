#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelmo
{
// The platform's default sans-serif typeface, plain, at a height in points: the maker's
// shared panels (the about overlay) use it so they look alike in every instrument, whatever
// face the instrument itself draws with. Message thread.
juce::Font plainFont(float points);
} // namespace kelmo
