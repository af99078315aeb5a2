// The editor window around the instrument view: the sizes a host may ask for end inside the
// limits at the canvas's ratio with the view scaled to fill them, at the smallest size the whole
// view shows and a click lands on the control under it, tooltips wait before they show, and the
// README's picture of the whole window (written into the build folder; see the README).
#include "editor/AcousticEditor.h"
#include "support/SoundingProcessor.h"
#include "support/gui/ScreenWindow.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace acoustic;

namespace
{
InstrumentView& viewOf(AcousticEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* view = dynamic_cast<InstrumentView*>(child))
            return *view;
    throw std::logic_error("the editor holds no instrument view");
}

// A point of the view's canvas in the editor's coordinates.
juce::Point<int> onEditor(AcousticEditor& editor, juce::Point<int> canvas)
{
    return editor.getLocalPoint(&viewOf(editor), canvas);
}

juce::Point<int> centreOf(AcousticEditor& editor, const char* id)
{
    auto* control = viewOf(editor).findChildWithID(id);
    if (control == nullptr)
        throw std::logic_error(std::string("no control ") + id);
    return onEditor(editor, control->getBounds().getCentre());
}

struct EditorFixture : testing::Test
{
    std::unique_ptr<soundingprocessor::SoundingProcessor> sounding = soundingprocessor::make();
    std::unique_ptr<AcousticEditor> editor;

    void SetUp() override
    {
        if (sounding == nullptr)
            GTEST_SKIP() << "no generated sample set in this run";
        ASSERT_TRUE(sounding->ready());
        editor = std::make_unique<AcousticEditor>(sounding->processor);
    }
    void TearDown() override { editor.reset(); }
};

using AcousticEditorSize = EditorFixture;
using AcousticEditorOnScreen = EditorFixture;

TEST_F(AcousticEditorSize, TheHostsRequestsEndInsideTheLimitsAtTheCanvasRatio)
{
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 1320, 850));
    EXPECT_TRUE(editor->isResizable());
    const struct
    {
        int width, height;
    } requests[] = {{2000, 1000}, {3000, 3000}, {900, 500}, {1100, 1190}, {1848, 708},
                    {1500, 1000}, {1320, 850},  {1848, 1190}, {1100, 708}};
    for (const auto& r : requests)
    {
        editor->setSize(1320, 850);
        editor->setBoundsConstrained({0, 0, r.width, r.height});
        const auto w = editor->getWidth(), h = editor->getHeight();
        const auto asked = juce::String(r.width) + " x " + juce::String(r.height) + " gave " +
                           juce::String(w) + " x " + juce::String(h);
        EXPECT_TRUE(w >= 1100 && w <= 1848 && h >= 708 && h <= 1190) << asked;
        EXPECT_LE(std::abs(double(w) - double(h) * 1320.0 / 850.0), 1.0) << asked;
        // The whole canvas stays inside the area asked for, wherever the limits allow that.
        EXPECT_TRUE(w <= std::max(r.width, 1100) && h <= std::max(r.height, 708)) << asked;
        // The canvas keeps its layout and is scaled to cover the window exactly.
        auto& view = viewOf(*editor);
        EXPECT_EQ(view.getBounds(), juce::Rectangle<int>(0, 0, 1320, 850)) << asked;
        const auto corner = juce::Point<float>(1320.0f, 850.0f).transformedBy(view.getTransform());
        EXPECT_NEAR(corner.x, float(w), 1e-3f) << asked;
        EXPECT_NEAR(corner.y, float(h), 1e-3f) << asked;
        if (r.width >= 1100 && r.width <= 1848 && std::abs(double(r.width) - r.height * 1320.0 / 850.0) < 1.0)
        {
            EXPECT_EQ(juce::Point<int>(w, h), juce::Point<int>(r.width, r.height)) << "an allowed size stays";
        }
    }
    editor->setBoundsConstrained({0, 0, 2000, 1000});
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 1553, 1000)) << "the largest that fits";
}

TEST_F(AcousticEditorOnScreen, AtTheSmallestSizeTheWholeViewShowsAndAClickHitsTheControlUnderIt)
{
    editor->setSize(1100, 708);
    ScreenWindow window(*editor);
    const auto painted = window.snapshot();
    const auto shown = window.screen();
    ASSERT_TRUE(painted.image.isValid());
    ASSERT_TRUE(shown.image.isValid());
    for (const auto& canvas : {juce::Point<int>{3, 3}, juce::Point<int>{1316, 4}, juce::Point<int>{4, 846},
                               juce::Point<int>{1300, 830}, juce::Point<int>{660, 425}})
    {
        const auto point = onEditor(*editor, canvas);
        EXPECT_LE(shown.distance(point, painted.at(point)), 12) << "canvas " << canvas.toString();
    }

    while (sounding->block() > 0.0f)
        ;
    ASSERT_TRUE(window.click(centreOf(*editor, "strum-down")));
    EXPECT_EQ(sounding->processor.pendingCommands(), 1);
    float peak = 0.0f;
    for (int i = 0; i < 8; ++i)
        peak = std::max(peak, sounding->block());
    EXPECT_GT(peak, 0.01f) << "Strum down, clicked at its scaled place, strums";
}

TEST_F(AcousticEditorOnScreen, ATooltipShowsOnlyAfterThePointerRests)
{
    ScreenWindow window(*editor);
    const auto tooltipShowing = [&] {
        for (auto* child : editor->getChildren())
            if (dynamic_cast<juce::TooltipWindow*>(child) != nullptr && child->isVisible())
                return true;
        return false;
    };
    ASSERT_TRUE(window.moveTo({700, 800}));
    ASSERT_FALSE(tooltipShowing());
    auto* control = dynamic_cast<juce::SettableTooltipClient*>(viewOf(*editor).findChildWithID("strum-down"));
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->getTooltip().isEmpty());
    const auto rested = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(window.moveTo(centreOf(*editor, "strum-down")));
    ASSERT_TRUE(ScreenWindow::runUntil(tooltipShowing));
    // A load only makes it later: earlier than the delay would be a wrong delay.
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - rested, 600.0);
}

// The tooltip window polls the pointer, each time asking the X server where it is: it exists only
// while the pointer is over the editor, and comes back with it.
TEST_F(AcousticEditorOnScreen, TheTooltipWindowExistsOnlyWhileThePointerIsOverTheEditor)
{
    ScreenWindow window(*editor);
    const auto tooltipWindows = [&] {
        int n = 0;
        for (auto* child : editor->getChildren())
            n += dynamic_cast<juce::TooltipWindow*>(child) != nullptr ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(window.moveTo(centreOf(*editor, "strum-down")));
    EXPECT_TRUE(ScreenWindow::runUntil([&] { return tooltipWindows() == 1; }));
    ASSERT_TRUE(window.moveTo(centreOf(*editor, "pick-chord"))); // from control to control it stays
    ScreenWindow::runUntil([] { return false; }, 100);
    EXPECT_EQ(tooltipWindows(), 1);
    ASSERT_TRUE(window.moveTo({editor->getWidth() / 2, -10})); // the frame's title bar
    EXPECT_TRUE(ScreenWindow::runUntil([&] { return tooltipWindows() == 0; }));
    ASSERT_TRUE(window.moveTo(centreOf(*editor, "stop")));
    EXPECT_TRUE(ScreenWindow::runUntil([&] { return tooltipWindows() == 1; }));
}

// A host closes the window whenever its user does, whatever the window shows at that moment: the
// editor goes with every overlay, menu and dialog it opened, leaving no modal state behind and
// nothing that calls back into it.
TEST_F(AcousticEditorOnScreen, ClosingWhileAnOverlayMenuOrDialogIsOpenLeavesNothingBehind)
{
    const struct
    {
        const char* control; // clicked to open it
        int page;            // the performance page the editor opens on
        const char* what;
    } cases[] = {
        {"open-about", 0, "the about overlay"},
        {"division", 0, "the picking rate's list"},
        {"preset-files", 0, "the preset bar's Files menu"},
        {"save-preset", 0, "the Save as... dialog"},
        {"save-tuning", 1, "the tuning's name dialog"},
    };
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (const auto& c : cases)
    {
        sounding->processor.setInstrumentPage(c.page);
        editor = std::make_unique<AcousticEditor>(sounding->processor);
        ScreenWindow window(*editor);
        auto* control = viewOf(*editor).findChildWithID(c.control);
        if (control == nullptr) // the preset bar's buttons live inside the bar
            for (auto* child : viewOf(*editor).getChildren())
                if (control == nullptr)
                    control = child->findChildWithID(c.control);
        ASSERT_NE(control, nullptr) << c.control;
        ASSERT_TRUE(window.click(editor->getLocalPoint(control, control->getLocalBounds().getCentre()))) << c.what;
        ASSERT_TRUE(ScreenWindow::runUntil([&] { return modal.getNumModalComponents() > 0; })) << c.what << " never opened";

        editor.reset();
        ScreenWindow::runUntil([] { return false; }, 200); // anything left would act now
        EXPECT_EQ(modal.getNumModalComponents(), 0) << c.what << " outlived the editor";
        EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 1) << c.what << ": only the test's window is left";
    }
}

// The README's picture: the nylon guitar with its chord shown, strummed, so the fretboard shows the
// sounding strings.
TEST_F(AcousticEditorOnScreen, Screenshot)
{
    auto& p = sounding->processor;
    p.setParameter("mode", 0.0f);
    ScreenWindow window(*editor);
    ASSERT_TRUE(window.click(centreOf(*editor, "strum-down")));
    for (int i = 0; i < 8; ++i)
        sounding->block();
    int ringing = 0;
    for (int s = 0; s < 6; ++s)
        ringing += p.soundingFret(s) >= 0 ? 1 : 0;
    EXPECT_GE(ringing, 4);
    ScreenWindow::runUntil([] { return false; }, 300); // a few of the view's polling ticks
    const auto shown = window.snapshot();
    ASSERT_TRUE(shown.image.isValid());
    const auto folder = juce::File(KELMO_BINARY_DIR).getChildFile("screenshots");
    ASSERT_TRUE(folder.createDirectory());
    EXPECT_TRUE(shown.savePng(folder.getChildFile("editor-nylon.png")));
}
} // namespace
