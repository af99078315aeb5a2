/*
 * Moves through the sounds of a combo box, either by stepping with the outer buttons or by
 * searching in a pop-up panel. Both ways end in a synchronous selection on the combo, whose
 * listeners act on it. In the panel, each edit of the filter makes update rebuild items, which the
 * list shows through its model methods. Enter or a click leads to apply, which selects by item ID
 * because rows and combo indices differ once items are filtered out.
 */
#include "editor/SoundNavigator.h"

#include "editor/EditorFont.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace acoustic
{
namespace
{
// ComboBox returns 0 for an index without an item, so that is refused along with the project item.
bool isSound(int id)
{
    return id > 0 && id != SoundNavigator::projectItemId;
}
} // namespace

SoundNavigator::SoundNavigator(juce::ComboBox& comboToNavigate) : combo(comboToNavigate)
{
    back.setComponentID("sound-back");
    back.setTooltip("Previous sound");
    back.onClick = [this] { previous(); };
    find.setComponentID("sound-find");
    find.setTooltip("Search factory sounds and saved presets (Ctrl+F)");
    find.onClick = [this] { show(); };
    next.setComponentID("sound-next");
    next.setTooltip("Next sound");
    next.onClick = [this] { following(); };
    for (auto* button : {&back, &find, &next})
        addAndMakeVisible(*button);
}

void SoundNavigator::resized()
{
    auto area = getLocalBounds();
    // The outer buttons take their width first and find gets the rest: 200 wide gives 32, 126 and
    // 32 with gaps of 5. At 50 wide, next shrinks to 18 and find to nothing.
    back.setBounds(area.removeFromLeft(std::min(32, area.getWidth())));
    next.setBounds(area.removeFromRight(std::min(32, area.getWidth())));
    find.setBounds(area.reduced(std::min(5, area.getWidth() / 2), 0));
}

void SoundNavigator::previous()
{
    const int selected = combo.getSelectedItemIndex();
    // Without a selection the index is -1, and stepping back from there would land on the last
    // item but one. Starting at 0 wraps to the last.
    step(selected < 0 ? 0 : selected, -1);
}

void SoundNavigator::following()
{
    // Without a selection this starts at -1, so the first item tried is index 0.
    step(combo.getSelectedItemIndex(), 1);
}

void SoundNavigator::step(int start, int direction)
{
    const int n = combo.getNumItems();
    int index = start;
    // At most one full round, so a combo that is empty or holds no sound is left unchanged.
    for (int tried = 0; tried < n; ++tried)
    {
        // The remainder of a negative number is negative in C++, hence the added n: with 5 items,
        // index 0 and direction -1, -1 becomes 4.
        index = ((index + direction) % n + n) % n;
        if (isSound(combo.getItemId(index)))
        {
            combo.setSelectedItemIndex(index, juce::sendNotificationSync);
            return;
        }
    }
}

void SoundNavigator::show()
{
    auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (editor == nullptr)
        return;
    auto results = std::make_unique<Results>(combo);
    // Ownership passes to the box on the next line, so a safe pointer watches the panel from here
    // on.
    juce::Component::SafePointer<Results> panel(results.get());
    auto& box = juce::CallOutBox::launchAsynchronously(std::move(results), editor->getLocalArea(this, getLocalBounds()),
                                                       editor);
    // A click outside then only closes the box and does not also press what lies under it.
    box.setDismissalMouseClicksAreAlwaysConsumed(true);
    // Keyboard focus can only go to a component that is on screen.
    if (panel != nullptr && panel->isShowing())
        panel->grabFilterFocus();
}

// ---- Results ------------------------------------------------------------------------------

bool SoundNavigator::Results::Filter::keyPressed(const juce::KeyPress& key)
{
    // A bare key code equals only a press without modifiers, so Shift+Up still reaches the text
    // editor.
    const bool up = key == juce::KeyPress::upKey, down = key == juce::KeyPress::downKey;
    if (!up && !down)
        return juce::TextEditor::keyPressed(key);
    if (onMove)
        onMove(up ? -1 : 1);
    return true;
}

SoundNavigator::Results::Results(juce::ComboBox& comboToSearch) : combo(&comboToSearch)
{
    // The panel sits in a call-out box over the editor, outside the look the combo may have from
    // its own parents: it takes the combo's colours so it looks like the combo's own list.
    for (const int id : std::initializer_list<int>{juce::ComboBox::backgroundColourId, juce::ComboBox::textColourId,
                         juce::ComboBox::arrowColourId, juce::TextEditor::backgroundColourId,
                         juce::TextEditor::textColourId, juce::TextEditor::outlineColourId,
                         juce::TextEditor::focusedOutlineColourId, juce::TextEditor::highlightColourId,
                         juce::CaretComponent::caretColourId})
    {
        setColour(id, comboToSearch.findColour(id));
        // findColour does not look at parent components unless asked to, so the filter needs the
        // colours set on itself too.
        filter.setColour(id, comboToSearch.findColour(id));
    }

    list.setRowHeight(30);
    list.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour(juce::ListBox::outlineColourId, juce::Colours::transparentBlack);

    filter.setComponentID("sound-query");
    filter.setFont(font(15.0f, false));
    filter.setTextToShowWhenEmpty("Find a sound, factory or saved", juce::Colour{0xff9caab5});
    filter.onTextChange = [this] { update(); };
    filter.onReturnKey = [this] { apply(); };
    filter.onEscapeKey = [this] { dismiss(); };
    filter.onMove = [this](int delta) { move(delta); };

    hint.setColour(juce::Label::textColourId, juce::Colour{0xffd0d5d9});
    hint.setFont(font(13.0f, false));

    addAndMakeVisible(filter);
    addAndMakeVisible(list);
    addAndMakeVisible(hint);
    // The call-out box fits itself around its content, so the panel must have its size before it
    // is launched.
    setSize(350, 294);
    update();
}

void SoundNavigator::Results::grabFilterFocus()
{
    filter.grabKeyboardFocus();
}

void SoundNavigator::Results::paint(juce::Graphics& g)
{
    g.setColour(findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
}

void SoundNavigator::Results::resized()
{
    filter.setBounds(8, 8, 334, 33);
    // 210 pixels hold seven rows of 30.
    list.setBounds(8, 49, 334, 210);
    hint.setBounds(9, 263, 334, 25);
}

void SoundNavigator::Results::update()
{
    auto words = juce::StringArray::fromTokens(filter.getText().trim(), " \t", "");
    // Runs of blanks give empty tokens. An empty filter leaves no words at all, and then every
    // sound matches.
    words.removeEmptyStrings();

    items.clear();
    int remembered = -1;
    if (combo != nullptr)
    {
        const int selected = combo->getSelectedItemIndex();
        for (int i = 0; i < combo->getNumItems(); ++i)
        {
            const int id = combo->getItemId(i);
            if (!isSound(id))
                continue;
            const auto text = combo->getItemText(i);
            // The kind joins the searchable text, so "saved" finds every user preset and
            // "factory" every factory sound.
            const auto searchable = (id >= firstSavedId ? "saved user " : "factory ") + text;
            bool matches = true;
            for (const auto& word : words)
                matches = matches && searchable.containsIgnoreCase(word);
            if (!matches)
                continue;
            // Taken before the push, the size is the row this item is about to get: the third
            // match has row 2.
            if (i == selected)
                remembered = static_cast<int>(items.size());
            items.push_back({id, text});
        }
    }

    // The list must learn the new row count before a row is selected, as it checks the row against
    // that count.
    list.updateContent();
    if (items.empty())
    {
        list.deselectAllRows();
        hint.setText("No matching sounds", juce::dontSendNotification);
    }
    else
    {
        // The combo's current sound stays selected while it matches; otherwise the first match is,
        // so Enter has a row to load.
        list.selectRow(remembered >= 0 ? remembered : 0);
        hint.setText(juce::String(static_cast<int>(items.size())) + "   /   Enter to load     Esc to cancel",
                     juce::dontSendNotification);
    }
    // A row number may now stand for another sound even where the selection has not moved.
    list.repaint();
}

void SoundNavigator::Results::apply()
{
    if (combo == nullptr)
        return;
    const int row = list.getSelectedRow();
    if (row < 0 || row >= static_cast<int>(items.size()))
        return;
    const int id = items[static_cast<size_t>(row)].id;
    // The combo may have changed since update listed its items, so an ID it no longer holds is
    // dropped.
    if (combo->indexOfItemId(id) < 0)
        return;
    dismiss(); // the box goes once this call has returned
    combo->setSelectedId(id, juce::sendNotificationSync);
}

void SoundNavigator::Results::move(int delta)
{
    if (items.empty())
        return;
    // Stops at the ends instead of wrapping as step does: with 5 rows, down from row 4 stays at 4.
    // With no row selected (-1), either key gives row 0.
    list.selectRow(juce::jlimit(0, static_cast<int>(items.size()) - 1, list.getSelectedRow() + delta));
}

void SoundNavigator::Results::dismiss()
{
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

int SoundNavigator::Results::getNumRows()
{
    return static_cast<int>(items.size());
}

void SoundNavigator::Results::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A ListBox may ask for rows past the end of the model to fill its height.
    if (row < 0 || row >= static_cast<int>(items.size()))
        return;
    const auto& item = items[static_cast<size_t>(row)];
    const auto arrow = findColour(juce::ComboBox::arrowColourId);
    if (selected)
    {
        g.setColour(arrow.withAlpha(0.22f));
        g.fillRoundedRectangle(juce::Rectangle<float>(0.0f, 1.0f, static_cast<float>(width),
                                                      static_cast<float>(height - 2)),
                               5.0f);
    }
    g.setColour(findColour(juce::ComboBox::textColourId));
    g.setFont(font(15.0f, false));
    // The name ends at width - 81 and the tag begins at width - 78, so a long name is cut short
    // before reaching it.
    g.drawText(item.text, 9, 0, width - 90, height, juce::Justification::centredLeft, true);
    g.setColour(arrow);
    g.setFont(font(12.0f, false));
    g.drawText(item.id >= firstSavedId ? "SAVED" : "FACTORY", width - 78, 0, 66, height,
               juce::Justification::centredRight, false);
}

void SoundNavigator::Results::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    // apply reads the list's selection, not the clicked row, so the row has to be selected first.
    list.selectRow(row);
    apply();
}

// Reached when the list itself has the keyboard focus; Enter in the filter goes through
// onReturnKey.
void SoundNavigator::Results::returnKeyPressed(int)
{
    apply();
}
} // namespace acoustic
