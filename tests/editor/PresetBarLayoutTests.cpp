// Where the preset bar and the sound navigator put their parts, found by the component IDs the
// rest of the editor and its tests look them up by; and how the navigator shares out a width too
// small for its buttons.
#include "editor/GuitarPresetBar.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

using namespace acoustic;

namespace
{
juce::Component* byId(juce::Component& root, const juce::String& id)
{
    if (root.getComponentID() == id)
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = byId(*child, id))
            return found;
    return nullptr;
}

TEST(PresetBarLayout, PartsSitWhereTheBarPutsThem)
{
    presetfixture::TempFolder temp;
    presetfixture::Processor processor(temp.folder);
    GuitarPresetBar bar(processor.presets, [](int) {});
    EXPECT_EQ(bar.getBounds(), juce::Rectangle<int>(0, 0, 214, 98));
    const struct
    {
        const char* id;
        juce::Rectangle<int> inBar;
    } parts[] = {
        {"preset", {0, 30, 214, 32}},     {"save-preset", {0, 67, 112, 25}}, {"preset-files", {119, 67, 95, 25}},
        {"sound-back", {0, 0, 32, 25}},   {"sound-find", {37, 0, 140, 25}},  {"sound-next", {182, 0, 32, 25}},
    };
    for (const auto& p : parts)
    {
        auto* part = byId(bar, p.id);
        ASSERT_NE(part, nullptr) << p.id;
        EXPECT_EQ(bar.getLocalArea(part->getParentComponent(), part->getBounds()), p.inBar) << p.id;
    }
    EXPECT_EQ(bar.comboBox().getTextWhenNothingSelected(), "Choose a sound");
}

TEST(PresetBarLayout, NarrowNavigatorGivesTheArrowsTheirWidthFirst)
{
    juce::ComboBox combo;
    SoundNavigator navigator(combo);
    const struct
    {
        int width;
        int back, find, next;
    } widths[] = {{214, 32, 140, 32}, {74, 32, 0, 32}, {70, 32, 0, 32}, {40, 32, 0, 8}, {20, 20, 0, 0}, {0, 0, 0, 0}};
    for (const auto& w : widths)
    {
        navigator.setSize(w.width, 25);
        EXPECT_EQ(navigator.findChildWithID("sound-back")->getWidth(), w.back) << w.width;
        EXPECT_EQ(navigator.findChildWithID("sound-find")->getWidth(), w.find) << w.width;
        EXPECT_EQ(navigator.findChildWithID("sound-next")->getWidth(), w.next) << w.width;
        EXPECT_EQ(navigator.findChildWithID("sound-next")->getRight(), w.width) << w.width;
    }
}
} // namespace
