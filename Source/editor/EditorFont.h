#pragma once

#include <juce_graphics/juce_graphics.h>

namespace acoustic
{
// The one font of every text the editor draws: "Segoe UI" where the system has it, else the
// Open Sans embedded in the plug-in, so the window looks the same on every machine. The height is
// in points. Message thread.
juce::Font font(float height, bool bold);
} // namespace acoustic
