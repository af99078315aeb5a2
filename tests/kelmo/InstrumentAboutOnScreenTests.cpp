// The about overlay in a real window, driven through the X server: the launcher opens it with
// the focus on CLOSE, Space changes nothing, Tab walks the overlay's own controls, Escape and a
// click on the dimmed area close it and give the focus back to the launcher, while a click or a
// drag that starts or ends on the card leaves it open.
#include "editor/Palette.h"
#include "kelmo/InstrumentAbout.h"
#include "support/gui/ScreenWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Stands where the instrument's view does: places the launcher, covers itself with the hidden
// overlay, and counts the clicks that reach it past the overlay.
struct AboutOwner : juce::Component
{
    static constexpr juce::uint32 fill = 0xFF303840;
    std::unique_ptr<kelmo::InstrumentAbout> about =
        std::make_unique<kelmo::InstrumentAbout>(acoustic::gold, "A test subtitle");
    int clicks = 0;

    AboutOwner()
    {
        setSize(660, 425);
        setWantsKeyboardFocus(true);
        addAndMakeVisible(about->launcher);
        about->launcher.setBounds(230, 39, 92, 32);
        addChildComponent(*about);
        about->setBounds(getLocalBounds());
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(fill)); }
    void mouseUp(const juce::MouseEvent&) override { ++clicks; }

    juce::Component* child(const juce::String& id) const
    {
        if (id == "open-about")
            return &about->launcher;
        for (auto* c : about->getChildren())
            if (c->getComponentID() == id)
                return c;
        return nullptr;
    }
    juce::Point<int> centreOf(const juce::String& id) const
    {
        return getLocalPoint(child(id), child(id)->getLocalBounds().getCentre());
    }
};

juce::String focusedId()
{
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused == nullptr ? "(none)" : focused->getComponentID();
}

struct InstrumentAboutOnScreen : testing::Test
{
    AboutOwner owner;
    juce::Rectangle<int> card = owner.about->card(); // the overlay covers the owner from (0, 0)

    // Opens the overlay with a click on the launcher, as a user does.
    void openWithMouse(ScreenWindow& window)
    {
        ASSERT_FALSE(owner.about->isVisible());
        ASSERT_TRUE(window.click(owner.centreOf("open-about")));
        ASSERT_TRUE(ScreenWindow::runUntil([&] { return owner.about->isVisible(); }));
        EXPECT_TRUE(owner.about->isCurrentlyModal());
        EXPECT_TRUE(ScreenWindow::runUntil([] { return focusedId() == "close-about"; })) << focusedId();
    }
};

TEST_F(InstrumentAboutOnScreen, TheCardIsCentredAndHoldsTheLinksAndCloseButton)
{
    EXPECT_EQ(card, juce::Rectangle<int>(115, 75, 430, 275));
    ASSERT_NE(owner.child("close-about"), nullptr);
    EXPECT_EQ(owner.child("close-about")->getBounds(), juce::Rectangle<int>(280, 312, 100, 30));
    std::vector<juce::Rectangle<int>> links;
    for (auto* c : owner.about->getChildren())
        if (auto* link = dynamic_cast<juce::HyperlinkButton*>(c))
        {
            links.push_back(link->getBounds());
            EXPECT_TRUE(link->getURL().toString(false).startsWith("https://kelmo-audio.example/"))
                << link->getURL().toString(false);
        }
    EXPECT_EQ(links, (std::vector<juce::Rectangle<int>>{{139, 240, 382, 23}, {139, 263, 382, 23}}));
    EXPECT_FALSE(owner.about->launcher.getParentComponent() == owner.about.get());
}

TEST_F(InstrumentAboutOnScreen, KeysWhileOpen)
{
    ScreenWindow window(owner);
    openWithMouse(window);

    // Space is no key of the overlay's: it stays open with the focus where it was.
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_TRUE(owner.about->isVisible());
    EXPECT_EQ(focusedId(), "close-about");

    // Tab walks the overlay's own controls (top to bottom, wrapping inside it); Shift-Tab walks back.
    std::vector<juce::Component*> visited;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::tabKey)));
        visited.push_back(juce::Component::getCurrentlyFocusedComponent());
    }
    const auto& links = owner.about->getChildren();
    EXPECT_EQ(visited, (std::vector<juce::Component*>{links[0], links[1], owner.child("close-about")}));
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), links[1]);
    EXPECT_TRUE(owner.about->isVisible());

    // Escape closes it, from any of its controls, and the launcher has the focus again.
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(owner.about->isVisible());
    EXPECT_FALSE(owner.about->isCurrentlyModal());
    EXPECT_EQ(focusedId(), "open-about");

    // Return on the focused launcher opens it again, as a click does.
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(owner.about->isVisible());
    EXPECT_TRUE(ScreenWindow::runUntil([] { return focusedId() == "close-about"; })) << focusedId();
}

TEST_F(InstrumentAboutOnScreen, ClicksAndDrags)
{
    const auto onCard = card.getPosition() + juce::Point<int>(12, 140); // left of the text
    const juce::Point<int> dimmed{40, 200};
    const auto onClose = owner.centreOf("close-about");
    const struct
    {
        const char* what;
        std::vector<juce::Point<int>> path; // press at the first point, release at the last
        bool staysOpen;
    } gestures[] = {
        {"click on the dimmed area", {dimmed}, false},
        {"click on the card", {onCard}, true},
        {"drag from the card to the dimmed area", {onCard, onCard - juce::Point<int>(60, 0), dimmed}, true},
        {"drag from the dimmed area onto the card", {dimmed, onCard}, true},
        {"click on CLOSE", {onClose}, false},
    };
    ScreenWindow window(owner);
    for (const auto& gesture : gestures)
    {
        openWithMouse(window);
        ASSERT_TRUE(window.drag(gesture.path)) << gesture.what;
        ScreenWindow::runUntil([] { return false; }, 50); // a close would be seen by now
        EXPECT_EQ(owner.about->isVisible(), gesture.staysOpen) << gesture.what;
        if (!gesture.staysOpen)
        {
            EXPECT_EQ(focusedId(), "open-about") << gesture.what;
        }
        owner.about->close();
    }
    EXPECT_EQ(owner.clicks, 0) << "no click went past the overlay";
}

TEST_F(InstrumentAboutOnScreen, TheServerShowsTheDimmedLayerAndTheCard)
{
    ScreenWindow window(owner);
    openWithMouse(window);
    const auto shown = window.screen();
    ASSERT_TRUE(shown.image.isValid());
    const auto dim = juce::Colour(AboutOwner::fill).overlaidWith(juce::Colours::black.withAlpha(0.68f));
    for (const auto& point : {juce::Point<int>{5, 5}, juce::Point<int>{640, 410}, juce::Point<int>{100, 212}})
        EXPECT_LE(shown.distance(point, dim), 3) << point.toString();
    // Inside the card, clear of text: the body's dark tinted base, not the dimmed owner.
    const auto body = shown.at(card.getPosition() + juce::Point<int>(12, 140));
    const juce::Colour base{0xFF0A0D13};
    const auto tinted = base.interpolatedWith(acoustic::gold, 0.14f);
    EXPECT_GE(body.getRed(), base.getRed());
    EXPECT_LE(body.getRed(), tinted.getRed());
    EXPECT_GE(body.getGreen(), base.getGreen());
    EXPECT_LE(body.getGreen(), tinted.getGreen());
    EXPECT_GT(shown.distance(card.getPosition() + juce::Point<int>(12, 140), dim), 8);

    const auto folder = juce::File(KELMO_BINARY_DIR).getChildFile("screenshots");
    ASSERT_TRUE(folder.createDirectory());
    EXPECT_TRUE(shown.savePng(folder.getChildFile("about-overlay.png")));
}

TEST_F(InstrumentAboutOnScreen, DestroyedWhileOpenItLeavesNoModalStateBehind)
{
    ScreenWindow window(owner);
    openWithMouse(window);
    owner.about.reset();
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    ASSERT_TRUE(window.click({40, 200}));
    EXPECT_EQ(owner.clicks, 1) << "the owner takes clicks again";
}
} // namespace
