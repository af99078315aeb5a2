#pragma once

// The instrument view on the instrument playing the quick sample set, shown in a real window and
// driven through the X server: typing text key by key, choosing a combo box item as a user does
// (a click opens the list, arrow keys move, Return picks) and finding the view's controls by
// their component IDs.

#include "editor/InstrumentView.h"
#include "support/SoundingProcessor.h"
#include "support/gui/ScreenWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace instrumentviewtest
{
// The key a character is typed with on the display's US keyboard.
inline juce::KeyPress keyFor(juce::juce_wchar c)
{
    const bool shifted = (c >= 'A' && c <= 'Z') || c == '#';
    return juce::KeyPress((int)c, shifted ? juce::ModifierKeys::shiftModifier : 0, c);
}

// Whether a modal component (a popup list, a dialog) is open.
inline bool modalOpen()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

struct ViewOnScreen : testing::Test
{
    std::unique_ptr<soundingprocessor::SoundingProcessor> sounding = soundingprocessor::make();
    std::unique_ptr<acoustic::InstrumentView> view;

    void SetUp() override
    {
        if (sounding == nullptr)
            GTEST_SKIP() << "no generated sample set in this run";
        ASSERT_TRUE(sounding->ready());
        view = std::make_unique<acoustic::InstrumentView>(sounding->processor);
    }

    void TearDown() override
    {
        // A dialog a test left open closes with the view.
        view.reset();
    }

    acoustic::AcousticProcessor& processor() { return sounding->processor; }

    template <typename T = juce::Component>
    T& find(const juce::String& id)
    {
        auto* c = dynamic_cast<T*>(view->findChildWithID(id));
        if (c == nullptr)
            throw std::runtime_error(("no control " + id).toStdString());
        return *c;
    }

    static juce::Point<int> centre(const juce::Component& c) { return c.getBounds().getCentre(); }

    // Types text key by key, as the keyboard sends it.
    static bool type(ScreenWindow& window, const juce::String& text)
    {
        for (auto c : text)
            if (!window.pressKey(keyFor(c)))
                return false;
        return true;
    }

    // Replaces the search field's text by typing: a click into the field, select all, the text.
    bool typeIntoSearch(ScreenWindow& window, const juce::String& text)
    {
        auto& field = find<juce::TextEditor>("chord-search");
        return window.click(centre(field)) && ScreenWindow::runUntil([&] { return field.hasKeyboardFocus(true); })
               && window.pressKey(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0))
               && window.pressKey(juce::KeyPress(juce::KeyPress::backspaceKey)) && field.isEmpty()
               && type(window, text);
    }

    // Opens a combo box's list with a click, moves steps items down (up when negative) and picks
    // the highlighted one with Return; true once the list has closed.
    static bool choose(ScreenWindow& window, juce::ComboBox& box, int steps)
    {
        if (!window.click(centre(box)) || !ScreenWindow::runUntil([] { return modalOpen(); }))
            return false;
        const auto arrow = juce::KeyPress(steps > 0 ? juce::KeyPress::downKey : juce::KeyPress::upKey);
        for (int i = 0; i < std::abs(steps); ++i)
            if (!window.pressKey(arrow))
                return false;
        return window.pressKey(juce::KeyPress(juce::KeyPress::returnKey))
               && ScreenWindow::runUntil([] { return !modalOpen(); });
    }

    // Waits for the view's polling to have shown something.
    static bool within(const std::function<bool()>& done) { return ScreenWindow::runUntil(done); }
};
} // namespace instrumentviewtest
