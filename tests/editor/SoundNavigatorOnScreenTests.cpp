// The sound navigator above the preset combo, used through the X server: the arrows step through
// the sounds (wrapping, never to the "(project)" item), "Find sound" opens the search over the
// editor, where words filter the sounds, the arrow keys move within the list and Return, a click
// or Escape end the search.
#include "support/PresetBarFixture.h"

#include <gtest/gtest.h>

using namespace acoustic;
using namespace presetbartest;

namespace
{
struct SoundNavigatorOnScreen : testing::Test
{
    presetfixture::TempFolder temp;
    juce::File folder = temp.folder.getChildFile("Presets");
    presetfixture::TempFolder elsewhere;
    std::unique_ptr<AcousticProcessor> processor = std::make_unique<AcousticProcessor>(folder);
    std::unique_ptr<BarEditor> editor;

    void SetUp() override
    {
        for (const auto* name : {"Lead Nylon Duo", "Lead Steel", "Soft Pad"})
            ASSERT_TRUE(savePreset(*processor, name).wasOk()) << name;
        // A preset the user loads from elsewhere: the current sound, but not one of the folder's.
        AcousticProcessor other(elsewhere.folder);
        ASSERT_TRUE(savePreset(other, "Outside").wasOk());
        processor->presetStore().factorySelected(-1);
        editor = std::make_unique<BarEditor>(*processor);
    }

    GuitarPresetBar& bar() { return editor->bar; }
    juce::Point<int> at(juce::Component& part) { return editor->getLocalPoint(&part, centre(part)); }
    juce::Component& button(const char* id) { return *bar().soundNavigator().findChildWithID(id); }

    // The current sound: a user preset's name, else the factory sound's.
    juce::String current()
    {
        const auto s = processor->presetStore().selection();
        return s.name.isNotEmpty() ? s.name : s.factory >= 0 ? processor->presetNames()[s.factory] : juce::String();
    }

    void select(const juce::String& sound)
    {
        if (sound == "none")
            processor->presetStore().factorySelected(-1);
        else if (sound == "Outside")
            ASSERT_TRUE(processor->presetStore().load(elsewhere.folder.getChildFile("Outside.kacoustic")).isEmpty());
        else if (const int factory = processor->presetNames().indexOf(sound); factory >= 0)
            processor->loadPreset(factory);
        else
            ASSERT_TRUE(processor->presetStore().load(folder.getChildFile(sound + ".kacoustic")).isEmpty());
        bar().timerCallback();
    }

    SoundNavigator::Results* results() { return find<SoundNavigator::Results>(*editor); }

    SoundNavigator::Results* openSearch(ScreenWindow& window)
    {
        SoundNavigator::Results* panel = nullptr;
        if (!window.click(at(button("sound-find"))))
            return nullptr;
        ScreenWindow::runUntil([&] {
            panel = results();
            return panel != nullptr && panel->isShowing() && panel->findChildWithID("sound-query")->hasKeyboardFocus(false);
        });
        return panel;
    }

    static juce::StringArray texts(const SoundNavigator::Results& panel)
    {
        juce::StringArray shown;
        for (const auto& item : panel.matches())
            shown.add(item.text);
        return shown;
    }
};

TEST_F(SoundNavigatorOnScreen, ArrowsWrapAroundAndNeverChooseTheProjectItem)
{
    ScreenWindow window(*editor);
    const struct
    {
        const char* from;
        const char* arrow;
        const char* to;
    } steps[] = {
        {"Natural Nylon", "sound-back", "Soft Pad"},   // from the first sound back to the last
        {"none", "sound-next", "Natural Nylon"},       // nothing chosen: the first sound
        {"none", "sound-back", "Soft Pad"},            // or the last
        {"Soft Pad", "sound-next", "Natural Nylon"},   // past the last to the first
        {"Studio Steel", "sound-next", "Warm Parlour"},
        {"Lead Steel", "sound-back", "Lead Nylon Duo"},
        {"Nylon Lead", "sound-next", "Lead Nylon Duo"}, // from the factory sounds into My presets
        {"Outside", "sound-next", "Natural Nylon"},    // the project's item is last: wrap
        {"Outside", "sound-back", "Soft Pad"},
    };
    for (const auto& s : steps)
    {
        select(s.from);
        ASSERT_EQ(current(), juce::String(s.from) == "none" ? juce::String() : juce::String(s.from));
        ASSERT_TRUE(window.click(at(button(s.arrow))));
        EXPECT_TRUE(ScreenWindow::runUntil([&] { return current() == s.to; }, 5000))
            << s.from << " " << s.arrow << ": " << current();
    }
}

// The bar polls five times a second and sets its box back to the sound the processor has
// loaded. An arrow's choice is loaded before that poll can come, so the poll finds the new
// sound, however busy the message thread is (under load a choice that waited for its
// notification was set back and lost).
TEST_F(SoundNavigatorOnScreen, AnArrowsChoiceIsLoadedBeforeTheBarsNextPoll)
{
    for (const char* arrow : {"sound-next", "sound-back"})
    {
        SCOPED_TRACE(arrow);
        select("Studio Steel");
        auto* pressed = dynamic_cast<juce::Button*>(&button(arrow));
        ASSERT_NE(pressed, nullptr);
        pressed->onClick();
        bar().timerCallback(); // the poll, before any message is handled
        ScreenWindow::runUntil([] { return false; }, 200);
        EXPECT_EQ(current(), juce::String(arrow) == "sound-next" ? "Warm Parlour" : "Natural Nylon");
    }
}

// Each search in a fresh panel, which starts empty. The project's item (the preset loaded from
// elsewhere is current) is never listed.
TEST_F(SoundNavigatorOnScreen, SearchKeepsTheSoundsHoldingEveryWord)
{
    select("Outside");
    ScreenWindow window(*editor);
    auto factory = processor->presetNames();
    const struct
    {
        const char* typed;
        juce::StringArray listed;
    } searches[] = {
        {"nylon lead", {"Nylon Lead", "Lead Nylon Duo"}},
        {"saved", {"Lead Nylon Duo", "Lead Steel", "Soft Pad"}},
        {"FACTORY", factory},
        {"  steel  ", {"Studio Steel", "Lead Steel"}},
        {"user pad", {"Soft Pad"}},
        {"outside", {}},
    };
    for (const auto& s : searches)
    {
        auto* panel = openSearch(window);
        ASSERT_NE(panel, nullptr) << s.typed;
        EXPECT_EQ(panel->matches().size(), 14u) << "a new panel lists every sound";
        ASSERT_TRUE(window.type(s.typed));
        EXPECT_EQ(texts(*panel), s.listed) << s.typed;
        EXPECT_EQ(panel->hintText(), s.listed.isEmpty()
                                         ? juce::String("No matching sounds")
                                         : juce::String(s.listed.size()) + "   /   Enter to load     Esc to cancel");
        ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::escapeKey)));
        ASSERT_TRUE(ScreenWindow::runUntil([&] { return results() == nullptr; })) << s.typed;
        EXPECT_EQ(current(), "Outside") << "Escape changes nothing";
    }
}

TEST_F(SoundNavigatorOnScreen, ReturnWithoutAMatchDoesNothing)
{
    select("Studio Steel");
    ScreenWindow window(*editor);
    auto* panel = openSearch(window);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(window.type("zz"));
    EXPECT_EQ(panel->hintText(), "No matching sounds");
    for (const auto key : {juce::KeyPress::downKey, juce::KeyPress::returnKey})
        ASSERT_TRUE(window.pressKey(juce::KeyPress(key)));
    ScreenWindow::runUntil([] { return false; }, 300);
    EXPECT_EQ(results(), panel) << "the panel stays open";
    EXPECT_EQ(current(), "Studio Steel");
}

TEST_F(SoundNavigatorOnScreen, ArrowKeysStopAtTheEndsAndReturnLoadsTheRow)
{
    select("Lead Steel");
    ScreenWindow window(*editor);
    auto* panel = openSearch(window);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->selectedRow(), 12) << "the current sound is selected";
    ASSERT_TRUE(window.type("saved"));
    EXPECT_EQ(panel->selectedRow(), 1) << "and stays selected when it passes the filter";
    const struct
    {
        int key;
        int presses;
        int row;
    } moves[] = {{juce::KeyPress::downKey, 4, 2}, {juce::KeyPress::upKey, 5, 0}, {juce::KeyPress::downKey, 2, 2},
                 {juce::KeyPress::upKey, 2, 0}};
    for (const auto& m : moves)
    {
        for (int i = 0; i < m.presses; ++i)
            ASSERT_TRUE(window.pressKey(juce::KeyPress(m.key)));
        EXPECT_EQ(panel->selectedRow(), m.row);
    }
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(ScreenWindow::runUntil([&] { return results() == nullptr; }));
    EXPECT_TRUE(ScreenWindow::runUntil([&] { return current() == "Lead Nylon Duo"; }, 5000)) << current();
    EXPECT_TRUE(ScreenWindow::runUntil([&] { return bar().comboBox().getSelectedId() == 1000; }, 5000));
}

TEST_F(SoundNavigatorOnScreen, AClickedResultClosesThePanelAndLoadsIt)
{
    const struct
    {
        const char* typed;
        int row;
        const char* loaded;
    } clicks[] = {{"lead", 2, "Lead Steel"}, {"wide", 1, "Wide Fingerstyle"}};
    ScreenWindow window(*editor);
    for (const auto& c : clicks)
    {
        auto* panel = openSearch(window);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(window.type(c.typed));
        auto* list = find<juce::ListBox>(*panel);
        ASSERT_NE(list, nullptr);
        const auto row = list->getRowPosition(c.row, true);
        ASSERT_TRUE(window.click(editor->getLocalPoint(list, row.getCentre())));
        EXPECT_TRUE(ScreenWindow::runUntil([&] { return results() == nullptr; })) << c.typed;
        EXPECT_TRUE(ScreenWindow::runUntil([&] { return current() == c.loaded; }, 5000)) << current();
    }
}
} // namespace

namespace
{
// The README's picture of the search with a filter typed.
TEST_F(SoundNavigatorOnScreen, Screenshot)
{
    select("Nylon Lead");
    ScreenWindow window(*editor);
    auto* panel = openSearch(window);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(window.type("lead"));
    ASSERT_EQ(panel->matches().size(), 3u);
    window.snapshot(); // lets pending repaints land
    EXPECT_TRUE(savePng(pictureWith(*editor, nullptr), "sound-search-lead.png"));
}
} // namespace
