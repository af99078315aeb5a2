#pragma once

#include "editor/EditorFont.h"
#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace acoustic
{
// The editor's dark "studio" style: the standard widgets recoloured, text buttons and rotary
// sliders redrawn. The instrument view installs one on itself, so everything inside it inherits
// it. Message thread.
class AcousticLook : public juce::LookAndFeel_V4
{
public:
    AcousticLook();

    juce::Font getComboBoxFont(juce::ComboBox&) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    // The passed background colour is ignored: the fill follows the toggle state and, for the
    // chord-tone buttons ("chord-note-..."), their "rootTone" property.
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float position,
                          float startAngle, float endAngle, juce::Slider&) override;
};

// A titled panel: a rounded frame, the number in gold and the title in ink. Message thread.
void section(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& number,
             const juce::String& title);
} // namespace acoustic
