// The effects panel as it is built, without a window: its controls' identities, texts, tooltips
// and dial settings, the page it opens on, and its frame.
#include "editor/EffectsPanel.h"
#include "plugin/Processor.h"

#include <gtest/gtest.h>

using namespace acoustic;

namespace
{
// Checks an effects panel built straight on a processor, with no window. Each test builds its own
// panel after the fixture's processor exists, so the panel is destroyed first. Controls are
// reached by component ID and compared with literal texts and positions or with the shared
// parameter table. The processor also holds the page number, which a panel reads when it is built
// and writes back when another page is shown.
struct EffectsPanelTest : testing::Test
{
    // Declared before the processor because members are built in order and destroyed in reverse:
    // the path exists when the processor takes it, and is cleaned up only after the processor is
    // gone.
    juce::TemporaryFile presetFolder;
    AcousticProcessor processor{presetFolder.getFile()};

    // Looks among the panel's direct children only. A missing ID and a control of another type
    // both give a null cast, and the throw then fails the test with the ID in its message instead
    // of dereferencing null.
    template <typename T>
    static T& child(EffectsPanel& panel, const juce::String& id)
    {
        auto* c = dynamic_cast<T*>(panel.findChildWithID(id));
        if (c == nullptr)
            throw std::runtime_error(("no child " + id).toStdString());
        return *c;
    }
};

TEST_F(EffectsPanelTest, BuildsTabsSwitchAndOneDialPerTableRow)
{
    EffectsPanel panel(processor);
    EXPECT_EQ(panel.getComponentID(), "effects");
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 470, 326));
    const char* names[] = {"Tone", "Comp", "Drive", "Mod", "Delay", "Reverb", "Output"};
    for (int i = 0; i < fxPageCount; ++i)
    {
        auto& tab = child<juce::TextButton>(panel, "fx-tab-" + juce::String(i));
        EXPECT_EQ(tab.getButtonText(), names[i]);
        // Tabs are 60 wide with gaps of 3: the last, i = 6, starts at 16 + 378 = 394 and ends at
        // 454, inside the panel's 470.
        EXPECT_EQ(tab.getBounds(), juce::Rectangle<int>(16 + 63 * i, 47, 60, 30)) << names[i];
    }
    EXPECT_EQ(child<juce::ToggleButton>(panel, "fx-enabled").getBounds(), juce::Rectangle<int>(352, 13, 103, 25));

    for (int i = 0; i < fxParameterCount; ++i)
    {
        const auto& row = fxParameters()[i];
        auto& slider = child<juce::Slider>(panel, row.id);
        EXPECT_EQ(slider.getName(), juce::String(fxPageName(row.page)) + " " + row.name);
        EXPECT_EQ(slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << row.id;
        const auto arc = slider.getRotaryParameters();
        // JUCE measures these angles clockwise from the top. The two add up to 4 pi, so the sweep
        // of about 281 degrees is symmetric about the top; the end exceeds 2 pi because it must be
        // larger than the start.
        EXPECT_NEAR(arc.startAngleRadians, 3.8327432f, 1e-6f) << row.id;
        EXPECT_NEAR(arc.endAngleRadians, 8.7336273f, 1e-6f) << row.id;
        EXPECT_TRUE(arc.stopAtEnd) << row.id;
        EXPECT_TRUE(slider.isTextBoxEditable()) << row.id;
        EXPECT_EQ(slider.getRange(), juce::Range<double>(row.minimum, row.maximum)) << row.id;
        EXPECT_EQ(slider.getDoubleClickReturnValue(), (double)row.defaultValue) << row.id;
        EXPECT_EQ(slider.getTextFromValue(row.defaultValue), fxText(row, row.defaultValue)) << row.id;
    }
}

TEST_F(EffectsPanelTest, TooltipsNameTheRangeAndTheDefault)
{
    EffectsPanel panel(processor);
    // The rows cover different units and precisions, such as 0.1 ms beside 12 ms within one
    // tooltip. The two mix dials explain their ends instead of giving a range and default.
    const struct
    {
        const char* id;
        const char* tooltip;
    } dials[] = {
        {"compRatio", "Comp / Ratio. 1.0:1 to 12.0:1. Double-click restores 6.0:1."},
        {"tone", "Tone / High cut. 1.20 kHz to 19.20 kHz. Double-click restores 8.83 kHz."},
        {"delayTime", "Delay / Time. 40 ms to 1500 ms. Double-click restores 350 ms."},
        {"compAttack", "Comp / Attack. 0.1 ms to 100 ms. Double-click restores 12 ms."},
        {"reverbDecay", "Reverb / Decay. 0.20 s to 12.00 s. Double-click restores 1.80 s."},
        {"fxMix", "0%: dry input. 100%: processed signal only. Intermediate values blend the two with smoothed, "
                  "latency-aligned levels."},
        {"delay", "0%: dry input. 100%: processed signal only. Intermediate values blend the two with smoothed, "
                  "latency-aligned levels."},
    };
    for (const auto& d : dials)
        EXPECT_EQ(child<juce::Slider>(panel, d.id).getTooltip(), d.tooltip) << d.id;
    EXPECT_EQ(child<juce::ComboBox>(panel, "fx-preset").getTooltip(),
              "Factory presets for this effect only. Other effects, guitar tuning and chord choices stay as you "
              "set them.");

    const struct
    {
        FxPage page;
        const char* tooltip;
    } styles[] = {
        {FxPage::Delay, "Delay timing: free milliseconds or host-synced beat division."},
        {FxPage::Drive, "Select the effect character. The preset sets its controls; every control remains editable."},
        {FxPage::Reverb, "Select the effect character. The preset sets its controls; every control remains editable."},
    };
    for (const auto& s : styles)
    {
        // Shown before the lookup, so the box is checked in the state its page leaves it in.
        panel.showPage(s.page);
        auto& box = child<juce::ComboBox>(panel, fxStyleId(s.page));
        EXPECT_EQ(box.getTooltip(), s.tooltip) << fxPageName(s.page);
        EXPECT_EQ(box.getNumItems(), fxStyles(s.page).size()) << fxPageName(s.page);
        EXPECT_EQ(box.getItemText(0), fxStyles(s.page)[0]) << fxPageName(s.page);
    }
}

TEST_F(EffectsPanelTest, OpensOnTheStoredPageAndStoresEachPageShown)
{
    // Must come before the panel is built, since the next check expects this page without any call
    // to showPage.
    processor.setEffectsPage(static_cast<int>(FxPage::Mod));
    EffectsPanel panel(processor);
    EXPECT_EQ(panel.shownPage(), FxPage::Mod);
    // isVisible reads the component's own flag, not its parents', so it works without a window.
    // Dials of hidden pages remain children and can still be looked up.
    EXPECT_TRUE(child<juce::Slider>(panel, "modRate").isVisible());
    EXPECT_FALSE(child<juce::Slider>(panel, "tone").isVisible());
    panel.showPage(FxPage::Output);
    EXPECT_EQ(processor.effectsPage(), static_cast<int>(FxPage::Output));
}

TEST_F(EffectsPanelTest, TheWetDialsLabelsAreGold)
{
    EffectsPanel panel(processor);
    panel.showPage(FxPage::Comp);
    int labels = 0;
    // Labels of other pages are children too, so the visibility test keeps just the Comp page. A
    // slider's own text box belongs to the slider and isn't met here.
    for (auto* c : panel.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(c); label != nullptr && label->isVisible())
        {
            ++labels;
            const bool wet = label->getText() == "Dry / Wet";
            EXPECT_EQ(label->findColour(juce::Label::textColourId), wet ? juce::Colour{0xFFDFB67D} : juce::Colour{0xFFF0EADE})
                << label->getText();
            // Starts as true so that the check passes only if the label itself has turned mouse
            // clicks off.
            bool self = true, children = true;
            label->getInterceptsMouseClicks(self, children);
            EXPECT_FALSE(self) << label->getText();
        }
    // Without this count the loop would pass even if it found no labels.
    EXPECT_EQ(labels, 6);
}

TEST_F(EffectsPanelTest, PaintsItsOwnRoundedFrame)
{
    EffectsPanel panel(processor);
    // At scale 1 the image's pixels match panel coordinates.
    const auto image = panel.createComponentSnapshot(panel.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "outside the rounded corner";
    // Left of the switch at x = 352 and above the tabs at y = 47, so the background shows.
    EXPECT_EQ(image.getPixelAt(300, 30), juce::Colour{0xFF23282B}) << "the panel";
    EXPECT_EQ(image.getPixelAt(235, 0), juce::Colour{0xFF38433B}) << "the top of the outline";
}
} // namespace
