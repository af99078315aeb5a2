/*
 * Builds, shows and paints a modal card over its owner, and passes the keyboard focus between the
 * card's close button and the launcher. Clicking the launcher runs open(); the close button,
 * Escape and a click outside the card end in close(), so modal state, visibility and focus change
 * together in those two methods. Painting, layout and the click test take the card's place from
 * card(), and the text rows and child bounds are fixed offsets inside it that must be changed
 * together.
 */
#include "kelmo/InstrumentAbout.h"

#include "kelmo/PlainFont.h"

namespace kelmo
{
namespace
{
const juce::String instrumentName{JucePlugin_Name};
const juce::String makerName{JucePlugin_Manufacturer};
const juce::String version{JucePlugin_VersionString};
const juce::String edition{"2027 reissue"};
// Must stay below makerName: globals in one file are initialised in the order they are written.
const juce::String copyrightLine{juce::String{juce::CharPointer_UTF8("\xc2\xa9 2027 ")} + makerName};

// The maker's two sites, under the domain reserved for examples until the real ones exist.
const juce::String makerSiteText{"kelmo-audio.example"};
const juce::URL makerSite{"https://kelmo-audio.example/"};
const juce::String instrumentSiteText{"kelmo-audio.example/acoustic"};
const juce::URL instrumentSite{"https://kelmo-audio.example/acoustic"};

const juce::Colour cardBase{0xFF0A0D13};
const juce::Colour titleInk{0xFFEEEEF5};
const juce::Colour captionInk{0xFFB5B1C2};
const juce::Colour glassBase{0xFF0A0A11};
const juce::Colour glassInk{0xFFF0EFF5};
constexpr float cardRadius = 18.0f;
} // namespace

InstrumentAbout::GlassButton::GlassButton(const juce::String& buttonText, juce::Colour accentColour)
    : juce::TextButton(buttonText), accent(accentColour)
{
}

void InstrumentAbout::GlassButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const float inset = 1.5f;
    const juce::Rectangle<float> area{bounds.getX() + inset, bounds.getY() + inset,
                                      juce::jmax(0.0f, bounds.getWidth() - 2.0f * inset),
                                      juce::jmax(0.0f, bounds.getHeight() - 2.0f * inset)};
    const bool lit = highlighted || hasKeyboardFocus(false);
    const float mix = down ? 0.42f : (lit ? 0.28f : 0.16f);

    juce::ColourGradient glow{glassBase.interpolatedWith(accent, mix), area.getCentre(), glassBase,
                              area.getTopRight(), true};
    // Most of the tint fades by 62 % of the radius: a pressed button goes from 0.42 to about 0.16
    // there, then to none at the corner.
    glow.addColour(0.62, glassBase.interpolatedWith(accent, mix * 0.38f));
    g.setGradientFill(glow);
    g.fillRoundedRectangle(area, 5.0f);

    g.setColour(accent.withAlpha(lit ? 0.95f : 0.52f));
    g.drawRoundedRectangle(area, 5.0f, 1.0f);

    g.setColour(glassInk);
    g.setFont(plainFont(14.0f).withExtraKerningFactor(0.11f));
    g.drawText(getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}

// The buttons read the member accent, which is ready by then because the class declares it before
// them.
InstrumentAbout::InstrumentAbout(juce::Colour accentColour, const juce::String& subtitleText)
    : accent(accentColour), subtitle(subtitleText), launcher("ABOUT", accent), closeButton("CLOSE", accent),
      makerLink(makerSiteText, makerSite), instrumentLink(instrumentSiteText, instrumentSite)
{
    setComponentID("instrument-about");
    setTitle("About " + instrumentName);
    setDescription(instrumentName + " by " + makerName + ". Version " + version + " / " + edition + ". " + subtitle);
    setFocusContainerType(FocusContainerType::keyboardFocusContainer);

    launcher.setComponentID("open-about");
    launcher.setTitle(getTitle());
    closeButton.setComponentID("close-about");
    closeButton.setTitle("Close About");

    for (auto* link : {&makerLink, &instrumentLink})
    {
        link->setColour(juce::HyperlinkButton::textColourId, accent);
        link->setFont(plainFont(14.0f), false, juce::Justification::horizontallyCentred);
        addAndMakeVisible(*link);
    }
    addAndMakeVisible(closeButton);

    launcher.onClick = [this] { open(); };
    closeButton.onClick = [this] { close(); };
}

// Leaves the modal state while the members still exist, if the owner goes away with the card open.
InstrumentAbout::~InstrumentAbout()
{
    if (isCurrentlyModal(false))
        exitModalState(0);
}

void InstrumentAbout::open()
{
    if (isVisible())
        return;
    setVisible(true);
    toFront(false);
    // The overlay neither takes the focus itself, as the close button gets it below, nor is
    // deleted when dismissed, as its owner keeps it.
    enterModalState(false, nullptr, false);
    if (isShowing() && getPeer() != nullptr)
        closeButton.grabKeyboardFocus();
}

void InstrumentAbout::close()
{
    if (!isVisible())
        return;
    exitModalState(0);
    setVisible(false);
    // getPeer() searches up through the parents, so it still finds the window although the overlay
    // is now hidden.
    if (launcher.isShowing() && getPeer() != nullptr)
        launcher.grabKeyboardFocus();
}

// In an 800 by 600 overlay the card starts at (185, 162), the half pixel being dropped. An overlay
// 30 pixels narrower than the card gives x = -15, so the card is cut off equally on both sides.
juce::Rectangle<int> InstrumentAbout::card() const
{
    return {(getWidth() - cardWidth) / 2, (getHeight() - cardHeight) / 2, cardWidth, cardHeight};
}

void InstrumentAbout::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.68f));

    const auto area = card();
    const auto body = area.toFloat();
    g.setColour(juce::Colours::black.withAlpha(0.42f));
    g.fillRoundedRectangle(body.translated(0.0f, 8.0f), cardRadius);

    juce::ColourGradient fill{cardBase.interpolatedWith(accent, 0.14f), body.getTopLeft(), cardBase,
                              body.getBottomRight(), false};
    fill.addColour(0.48, cardBase.interpolatedWith(accent, 0.07f));
    g.setGradientFill(fill);
    g.fillRoundedRectangle(body, cardRadius);

    g.setColour(accent.withAlpha(0.36f));
    g.drawRoundedRectangle(body, cardRadius, 1.5f);
    g.setColour(juce::Colours::white.withAlpha(0.16f));
    g.drawRoundedRectangle(body.reduced(3.0f), 15.0f, 1.0f);

    // Rows are cut from the top of this column. Their heights and gaps add up to 138, so the text
    // ends 156 below the card's top, clear of the links that resized() puts at 165.
    auto column = juce::Rectangle<int>{area.getX() + 24, area.getY() + 18, 382, 239};
    const auto line = [&](const juce::String& text, int height, float size, juce::Colour colour) {
        g.setColour(colour);
        g.setFont(plainFont(size));
        g.drawText(text, column.removeFromTop(height), juce::Justification::centred, false);
    };
    line(instrumentName, 34, 26.0f, titleInk);
    line("by " + makerName, 22, 15.0f, captionInk);
    column.removeFromTop(7);
    line("Version " + version + "  /  " + edition, 24, 15.0f, accent);
    column.removeFromTop(7);
    line(subtitle, 22, 15.0f, titleInk);
    line(copyrightLine, 22, 14.0f, captionInk);
}

void InstrumentAbout::resized()
{
    // The button is centred, 165 + 100 + 165 = 430, and the second link starts where the first
    // ends, 165 + 23 = 188.
    const auto origin = card().getPosition();
    makerLink.setBounds(origin.x + 24, origin.y + 165, 382, 23);
    instrumentLink.setBounds(origin.x + 24, origin.y + 188, 382, 23);
    closeButton.setBounds(origin.x + 165, origin.y + 237, 100, 30);
}

bool InstrumentAbout::keyPressed(const juce::KeyPress& key)
{
    if (!key.isKeyCode(juce::KeyPress::escapeKey))
        return false;
    close();
    return true;
}

void InstrumentAbout::mouseUp(const juce::MouseEvent& event)
{
    const auto here = event.getEventRelativeTo(this);
    const auto area = card();
    if (!area.contains(here.getMouseDownPosition()) && !area.contains(here.getPosition()))
        close();
}
} // namespace kelmo
