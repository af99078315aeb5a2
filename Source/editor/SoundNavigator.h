#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace acoustic
{
// Three buttons above the preset combo: previous sound, "Find sound", next sound. It knows only
// the combo's item IDs (above 0 a sound, 999 the preset bar's "(project)" item, which is never a
// target, 1000 and up a saved preset) and chooses a sound by selecting its item with a
// synchronous change notification, so the combo's own handler does the loading at once (the
// bar's poll would set the box back under a choice still waiting to be loaded). Message thread.
class SoundNavigator : public juce::Component
{
public:
    // The combo box is owned elsewhere and outlives the navigator.
    explicit SoundNavigator(juce::ComboBox& combo);

    // The preset bar's item for a project's preset whose file is gone: shown, never a target.
    static constexpr int projectItemId = 999;
    // Saved presets have item IDs from here up; every other sound is a factory sound.
    static constexpr int firstSavedId = 1000;

    void resized() override;

    // Opens the search panel in a call-out box over the enclosing editor; without an enclosing
    // juce::AudioProcessorEditor it does nothing.
    void show();

    // Steps to the previous or next sound, wrapping around and skipping what is not a sound.
    void previous();
    void following();

    // The search panel: a filter field over the list of matching sounds. It lives only while its
    // call-out box is open, which owns it.
    class Results : public juce::Component, private juce::ListBoxModel
    {
    public:
        struct Item
        {
            int id = 0;
            juce::String text;
        };

        // The text field: up and down move the list's selection, every other key edits the text.
        class Filter : public juce::TextEditor
        {
        public:
            bool keyPressed(const juce::KeyPress& key) override;
            std::function<void(int)> onMove;
        };

        explicit Results(juce::ComboBox& combo);

        void paint(juce::Graphics&) override;
        void resized() override;

        // Lists the combo's sounds that contain every word of the filter.
        void update();
        // Loads the selected row's sound through the combo and closes the panel.
        void apply();
        void grabFilterFocus();

        const std::vector<Item>& matches() const noexcept { return items; }
        int selectedRow() const { return list.getSelectedRow(); }
        juce::String hintText() const { return hint.getText(); }

        int getNumRows() override;
        void paintListBoxItem(int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemClicked(int row, const juce::MouseEvent&) override;
        void returnKeyPressed(int row) override;

    private:
        void move(int delta);
        void dismiss();

        juce::Component::SafePointer<juce::ComboBox> combo;
        std::vector<Item> items;
        juce::ListBox list{"Preset results", this};
        Filter filter;
        juce::Label hint;
    };

private:
    // Selects the first sound found stepping by `step` from item index `start`.
    void step(int start, int step);

    juce::ComboBox& combo;
    juce::TextButton back{"<"};
    juce::TextButton find{"Find sound"};
    juce::TextButton next{">"};
};
} // namespace acoustic
