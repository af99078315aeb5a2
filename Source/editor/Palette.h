#pragma once

#include <juce_graphics/juce_graphics.h>

namespace acoustic
{
// The editor's colours. Program-wide constants; every component names them, none redefines them.

// The main set.
inline const juce::Colour background{0xFF16191B}; // window; text on "on" buttons; tooltip text
inline const juce::Colour panel{0xFF23282B};      // section panels; popup menus
inline const juce::Colour ink{0xFFF0EADE};        // normal text
inline const juce::Colour muted{0xFFAEB6B8};      // captions, hints, status lines
inline const juce::Colour gold{0xFFDFB67D};       // main accent
inline const juce::Colour teal{0xFF9CBFB5};       // secondary accent
inline const juce::Colour sectionOutline{0xFF38433B}; // the frame of a titled panel

// The fretboard's own set: near namesakes of the main set, with slightly different values.
inline const juce::Colour light{0xFFF0EADE};
inline const juce::Colour secondary{0xFFAEB4B6};
inline const juce::Colour amber{0xFFE2B579};
inline const juce::Colour sage{0xFFA5C6BD};
} // namespace acoustic
