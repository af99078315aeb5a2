// The Tuning page in a real window: retuning a string from its box selects the matching tuning,
// the string boxes list two octaves around standard, and the save dialog stores a named tuning or
// says why it could not.
#include "support/InstrumentViewFixture.h"

using namespace acoustic;
using instrumentviewtest::ViewOnScreen;

namespace
{
struct InstrumentViewTuningOnScreen : ViewOnScreen
{
    juce::AlertWindow* openDialog()
    {
        return dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
    }

    bool showTuningPage(ScreenWindow& window)
    {
        return window.click(centre(find("performance-tuning"))) && find("tuneLowE").isVisible();
    }
};

TEST_F(InstrumentViewTuningOnScreen, RetuningTheLowEToDSelectsDropD)
{
    auto& p = processor();
    ScreenWindow window(*view);
    ASSERT_TRUE(showTuningPage(window));
    auto& presets = find<juce::ComboBox>("tuning-preset");
    auto& lowE = find<juce::ComboBox>("tuneLowE");
    EXPECT_EQ(presets.getText(), "Standard E");

    // E1 .. E3, standard E2 in the middle.
    ASSERT_EQ(lowE.getNumItems(), 25);
    EXPECT_EQ(lowE.getItemText(0), "E1");
    EXPECT_EQ(lowE.getItemText(24), "E3");
    EXPECT_EQ(lowE.getSelectedId(), 13);
    EXPECT_EQ(lowE.getText(), "E2");

    ASSERT_TRUE(choose(window, lowE, -2));
    EXPECT_EQ(p.value("tuneLowE"), 38.0f);
    EXPECT_EQ(lowE.getText(), "D2");
    EXPECT_EQ(presets.getText(), "Drop D");

    // One string more and no tuning matches.
    ASSERT_TRUE(choose(window, find<juce::ComboBox>("tuneA"), 1));
    EXPECT_EQ(p.value("tuneA"), 46.0f);
    EXPECT_EQ(presets.getSelectedId(), 0);
    EXPECT_EQ(presets.getTextWhenNothingSelected(), "Custom tuning");

    // Picking a tuning from the list retunes all six strings.
    ASSERT_TRUE(choose(window, presets, -1)); // from nothing selected, up lands on the last
    EXPECT_EQ(presets.getSelectedId(), presets.getNumItems());
    EXPECT_EQ(p.guitarSetup().tuning, p.tuningLibrary().presets.back().notes);
}

TEST_F(InstrumentViewTuningOnScreen, SaveDialogStoresANamedTuningOrSaysWhyNot)
{
    auto& p = processor();
    ScreenWindow window(*view);
    ASSERT_TRUE(showTuningPage(window));
    auto& presets = find<juce::ComboBox>("tuning-preset");
    const int listed = presets.getNumItems();
    p.setParameter("tuneLowE", 36.0f); // C2: no tuning has it
    ASSERT_TRUE(within([&] { return presets.getSelectedId() == 0; }));

    // Opens the dialog with the button, types the name over the one it offers and saves with Return.
    const auto save = [&](const juce::String& name) {
        if (!window.click(centre(find("save-tuning"))) || !ScreenWindow::runUntil([&] { return openDialog() != nullptr; }))
            return testing::AssertionFailure() << "no dialog";
        auto* dialog = openDialog();
        auto* field = dialog->getTextEditor("name");
        if (dialog->getName() != "Save tuning" || field == nullptr || field->getText() != "My tuning")
            return testing::AssertionFailure() << "not the save dialog: " << dialog->getName();
        // A click on the dialog's top edge gives its window the keyboard, and the name field the focus.
        if (!window.clickIn(*dialog, {dialog->getWidth() / 2, 6}))
            return testing::AssertionFailure() << "the dialog took no click";
        if (!ScreenWindow::runUntil([&] { return field->hasKeyboardFocus(false); }))
            return testing::AssertionFailure() << "the name field has no focus";
        if (!window.pressKey(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0)) || !type(window, name)
            || field->getText() != name)
            return testing::AssertionFailure() << "typed " << field->getText();
        if (!window.pressKey(juce::KeyPress(juce::KeyPress::returnKey))
            || !ScreenWindow::runUntil([&] { return openDialog() != dialog; }))
            return testing::AssertionFailure() << "Return left the dialog open";
        return testing::AssertionSuccess();
    };

    // A built-in's name, in another case, is refused: a warning, the list as it was.
    ASSERT_TRUE(save("drop D"));
    auto* warning = openDialog();
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->getName(), "Could not save tuning");
    EXPECT_EQ(presets.getNumItems(), listed);
    ASSERT_TRUE(window.clickIn(*warning, {warning->getWidth() / 2, 6}));
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::returnKey)));
    ASSERT_TRUE(ScreenWindow::runUntil([&] { return openDialog() == nullptr; }));

    // A name of its own is listed and, matching the strings, selected.
    ASSERT_TRUE(save("Low C"));
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(presets.getNumItems(), listed + 1);
    EXPECT_EQ(presets.getText(), "Low C");
    EXPECT_EQ(p.tuningLibrary().presets.back().notes[0], 36);
}

TEST_F(InstrumentViewTuningOnScreen, ClosingTheViewWithTheDialogOpenLeavesNothingBehind)
{
    ScreenWindow window(*view);
    ASSERT_TRUE(showTuningPage(window));
    ASSERT_TRUE(window.click(centre(find("save-tuning"))));
    ASSERT_TRUE(ScreenWindow::runUntil([&] { return openDialog() != nullptr; }));
    const auto before = processor().tuningLibrary().presets.size();
    view.reset();
    EXPECT_TRUE(ScreenWindow::runUntil([] { return !instrumentviewtest::modalOpen(); }));
    EXPECT_EQ(processor().tuningLibrary().presets.size(), before);
}
} // namespace
