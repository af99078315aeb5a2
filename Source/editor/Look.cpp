/*
 * Gives the editor's widgets their colours and shapes. The constructor fills the colour table that
 * the stock JUCE drawing looks up, while the overrides draw text buttons and rotary sliders by
 * hand. Button drawing also depends on state kept on the button itself: its toggle state, its
 * component ID and the property that refreshShapes sets. The free function at the end draws the
 * panel frames for the view's paint code and needs no look object.
 */
#include "editor/Look.h"

#include <cmath>

namespace acoustic
{
AcousticLook::AcousticLook()
{
    const juce::Colour field{0xFF151D18}, fieldOutline{0xFF465346};
    setColour(juce::ComboBox::backgroundColourId, field);
    setColour(juce::ComboBox::textColourId, ink);
    setColour(juce::ComboBox::outlineColourId, fieldOutline);
    setColour(juce::ComboBox::arrowColourId, gold);
    setColour(juce::PopupMenu::backgroundColourId, panel);
    setColour(juce::PopupMenu::textColourId, ink);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour{0xFF526449});
    setColour(juce::PopupMenu::highlightedTextColourId, ink);
    setColour(juce::Label::textColourId, ink);
    setColour(juce::Slider::textBoxTextColourId, gold);
    // Transparent, so the value under a dial shows without a box around it.
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour(juce::ToggleButton::textColourId, ink);
    setColour(juce::ToggleButton::tickColourId, teal);
    setColour(juce::TextEditor::backgroundColourId, field);
    setColour(juce::TextEditor::textColourId, ink);
    setColour(juce::TextEditor::outlineColourId, fieldOutline);
    setColour(juce::TextEditor::focusedOutlineColourId, gold);
    // Tooltips swap the two main colours, dark text on light, to stand out from the editor.
    setColour(juce::TooltipWindow::backgroundColourId, ink);
    setColour(juce::TooltipWindow::textColourId, background);
}

juce::Font AcousticLook::getComboBoxFont(juce::ComboBox&)
{
    return font(14.0f, false);
}

juce::Font AcousticLook::getTextButtonFont(juce::TextButton&, int)
{
    return font(14.0f, true);
}

void AcousticLook::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    // The half-pixel inset puts the centre of the 1-pixel outline on pixel centres and keeps it
    // inside the button: a width of 100 runs from 0.5 to 99.5. The max calls keep a button of no
    // size from giving a negative area.
    const juce::Rectangle<float> area{0.5f, 0.5f, std::max(0.0f, (float)button.getWidth() - 1.0f),
                                      std::max(0.0f, (float)button.getHeight() - 1.0f)};

    // Chord-tone buttons tell the root (gold) from the other tones (teal).
    const bool chordTone = button.getComponentID().startsWith("chord-note-");
    // The condition covers both tests before the ?, so ordinary buttons are gold. A chord-tone
    // button without the property reads as false and is teal.
    const juce::Colour accent = !chordTone || (bool)button.getProperties()["rootTone"] ? gold : teal;
    const bool on = button.getToggleState();

    auto fill = on ? accent : juce::Colour{0xFF2D3B31};
    if (down)
        fill = fill.brighter(0.15f);
    else if (highlighted)
        fill = fill.brighter(0.08f);

    g.setColour(fill);
    g.fillRoundedRectangle(area, 6.0f);
    g.setColour(on ? gold : juce::Colour{0xFF51604F});
    g.drawRoundedRectangle(area, 6.0f, 1.0f);

    // JUCE draws the button's text after its background, so these colours apply in the same paint:
    // dark on the bright fill, light on the dark one. Setting an unchanged colour triggers no
    // further repaint.
    button.setColour(juce::TextButton::textColourOnId, background);
    button.setColour(juce::TextButton::textColourOffId, ink);
}

void AcousticLook::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                                    float startAngle, float endAngle, juce::Slider&)
{
    // Leaves room for the outer half of the 3-pixel ring, 1.5 pixels. A height of 60 gives a
    // margin of 4.2; the limits act below about 43 and above 100.
    const float m = juce::jlimit(3.0f, 7.0f, (float)height * 0.07f);
    const juce::Rectangle<float> inner{(float)x + m, (float)y + m, std::max(0.0f, (float)width - 2.0f * m),
                                       std::max(0.0f, (float)height - 2.0f * m)};
    const float r = std::min(inner.getWidth(), inner.getHeight()) * 0.5f;
    const auto centre = inner.getCentre();
    const float cx = centre.x, cy = centre.y;
    const juce::PathStrokeType stroke{3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt};

    juce::Path track;
    track.addCentredArc(cx, cy, r, r, 0.0f, startAngle, endAngle, true);
    g.setColour(juce::Colour{0xFF465147});
    g.strokePath(track, stroke);

    // position runs from 0 to 1, so 0.5 puts the value's end midway between the two angles.
    const float a = startAngle + position * (endAngle - startAngle);
    juce::Path value;
    value.addCentredArc(cx, cy, r, r, 0.0f, startAngle, a, true);
    g.setColour(gold);
    g.strokePath(value, stroke);

    // The knob's radius is 0.77 of the ring's: with r at 30 it is 23.1, clear of the ring's inner
    // edge at 28.5.
    const float d = 1.54f * r;
    const juce::Rectangle<float> knob{cx - d * 0.5f, cy - d * 0.5f, d, d};
    g.setGradientFill(juce::ColourGradient{juce::Colour{0xFF596356}, knob.getTopLeft(), juce::Colour{0xFF161D18},
                                           knob.getBottomRight(), false});
    g.fillEllipse(knob);
    g.setColour(juce::Colour{0xFF65715F});
    g.drawEllipse(knob, 1.0f);

    // Angles run clockwise from the top, as in addCentredArc, and y grows downwards; hence sine
    // for x and minus cosine for y. An angle of 0 points straight up.
    const juce::Point<float> end{cx + 0.54f * r * std::sin(a), cy - 0.54f * r * std::cos(a)};
    // The pointer is a short mark, not a full hand: with r at 30 it runs from about 10.5 to 16.2
    // pixels off the centre.
    const auto start = centre + (end - centre) * 0.65f;
    g.setColour(ink);
    g.drawLine({start, end}, 2.0f);
}

// The fill covers whatever lies beneath, so captions inside a panel must be drawn after this call.
void section(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& number, const juce::String& title)
{
    g.setColour(panel);
    g.fillRoundedRectangle(area, 12.0f);
    g.setColour(sectionOutline);
    g.drawRoundedRectangle(area, 12.0f, 1.0f);

    g.setColour(gold);
    g.setFont(font(12.0f, true));
    g.drawText(number, juce::Rectangle<int>{(int)area.getX() + 18, (int)area.getY() + 14, 30, 24},
               juce::Justification::centredLeft, false);
    g.setColour(ink);
    g.setFont(font(17.0f, true));
    // The number's box ends 48 pixels in, so a title starting at 52 clears it. Taking 70 off the
    // width leaves 18 free on the right, matching the number's left margin.
    g.drawText(title, juce::Rectangle<float>{area.getX() + 52.0f, area.getY() + 12.0f, area.getWidth() - 70.0f, 28.0f},
               juce::Justification::centredLeft, false);
}
} // namespace acoustic
