#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelmo
{
// The about overlay of an instrument: a dimmed layer over the whole owner with a centred card
// naming the instrument, its maker, version and the owner's subtitle, two links to the maker's
// sites and a close button; and the "ABOUT" launcher that opens it. It knows nothing of the
// instrument behind it: the owner passes its accent colour and subtitle.
//
// The owner adds `launcher` to its own tree and places it, adds the overlay as a hidden child
// covering itself completely, and while the overlay is visible keeps keys other than Tab from
// reaching its own shortcuts (close() is there for its Escape). Message thread.
class InstrumentAbout : public juce::Component
{
public:
    // A text button drawn as tinted glass in the accent colour, brighter when pointed at, focused
    // or pressed.
    class GlassButton : public juce::TextButton
    {
    public:
        GlassButton(const juce::String& buttonText, juce::Colour accent);
        void paintButton(juce::Graphics&, bool highlighted, bool down) override;

    private:
        juce::Colour accent;
    };

    static constexpr int cardWidth = 430;
    static constexpr int cardHeight = 275;

    InstrumentAbout(juce::Colour accent, const juce::String& subtitle);
    ~InstrumentAbout() override;

    // Shows the overlay, modal, with the keyboard focus on the close button; nothing when open.
    void open();
    // Hides it and gives the keyboard focus back to the launcher; nothing when closed.
    void close();

    // The card, centred, in the overlay's own coordinates.
    juce::Rectangle<int> card() const;

    void paint(juce::Graphics&) override;
    void resized() override;
    // Escape closes (and counts as used even when already closed); no other key is used.
    bool keyPressed(const juce::KeyPress&) override;
    // A click whose press and release both lie outside the card closes the overlay, so a drag
    // that starts on the card never does.
    void mouseUp(const juce::MouseEvent&) override;

private:
    const juce::Colour accent;
    const juce::String subtitle;

public:
    // Owned here so it lives and dies with the overlay; a child of the owner, never of the overlay.
    GlassButton launcher;

private:
    GlassButton closeButton;
    juce::HyperlinkButton makerLink;
    juce::HyperlinkButton instrumentLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InstrumentAbout)
};
} // namespace kelmo
