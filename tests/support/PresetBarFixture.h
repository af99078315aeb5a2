#pragma once

// The preset bar as the instrument view places it: inside an editor (the sound search opens over
// the enclosing editor), in the editor's look, on a whole processor whose preset folder is a
// fresh temporary one. Helpers find the windows the bar opens (menus, dialogs) so a test can
// drive them through the X server.

#include "editor/GuitarPresetBar.h"
#include "editor/Look.h"
#include "plugin/Processor.h"
#include "support/PresetFixture.h"
#include "support/gui/ScreenWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace presetbartest
{
class BarEditor : public juce::AudioProcessorEditor
{
public:
    explicit BarEditor(acoustic::AcousticProcessor& p)
        : AudioProcessorEditor(p), bar(p.presetStore(), [&p](int index) { p.loadPreset(index); })
    {
        setLookAndFeel(&look);
        addAndMakeVisible(bar);
        bar.setTopLeftPosition(103, 12);
        setSize(420, 400);
    }
    ~BarEditor() override { setLookAndFeel(nullptr); }

    void paint(juce::Graphics& g) override { g.fillAll(acoustic::background); }

    acoustic::AcousticLook look; // before the bar, which it outlives
    acoustic::GuitarPresetBar bar;
};

// The first component of type T in the tree below root, root included.
template <typename T>
T* find(juce::Component& root)
{
    if (auto* found = dynamic_cast<T*>(&root))
        return found;
    for (auto* child : root.getChildren())
        if (auto* found = find<T>(*child))
            return found;
    return nullptr;
}

// The pop-up menu showing now (JUCE names its windows "menu"), nullptr when none.
inline juce::Component* shownMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent(i); c->getName() == "menu" && c->isShowing())
            return c;
    return nullptr;
}

// Waits for a menu to open, then until it takes clicks: JUCE's menus ignore a button released
// within 250 ms of their opening (a wait that a slow machine only makes longer).
inline juce::Component* waitForMenu()
{
    juce::Component* menu = nullptr;
    if (!ScreenWindow::runUntil([&] { return (menu = shownMenu()) != nullptr; }))
        return nullptr;
    ScreenWindow::runUntil([] { return false; }, 300);
    return shownMenu();
}

// A menu's rows from the top (items and headings), without its separators.
inline std::vector<juce::Component*> menuRows(juce::Component& menu)
{
    std::vector<juce::Component*> rows;
    for (auto* child : menu.getChildren())
        if (child->isVisible() && child->getHeight() > 12)
            rows.push_back(child);
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->getY() < b->getY(); });
    return rows;
}

// The texts of the combo's items, in order.
inline juce::StringArray itemTexts(juce::ComboBox& combo)
{
    juce::StringArray texts;
    for (int i = 0; i < combo.getNumItems(); ++i)
        texts.add(combo.getItemText(i));
    return texts;
}

inline std::vector<int> itemIds(juce::ComboBox& combo)
{
    std::vector<int> ids;
    for (int i = 0; i < combo.getNumItems(); ++i)
        ids.push_back(combo.getItemId(i));
    return ids;
}

// Saves the processor's current state as preset name straight through the store.
inline juce::Result savePreset(acoustic::AcousticProcessor& p, const juce::String& name, bool replace = false)
{
    auto& store = p.presetStore();
    return store.save(name, store.snapshot(), replace);
}

// The editor as it paints itself with the pop-up window `over` (a menu) painted at its place on
// the screen: the picture a user sees of an open menu. The image grows to hold the menu.
inline juce::Image pictureWith(juce::Component& editor, juce::Component* over)
{
    auto area = editor.getScreenBounds();
    if (over != nullptr)
        area = area.getUnion(over->getScreenBounds());
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::darkslategrey);
    for (auto* c : {&editor, over})
        if (c != nullptr)
            g.drawImageAt(c->createComponentSnapshot(c->getLocalBounds(), true, 1.0f),
                          c->getScreenX() - area.getX(), c->getScreenY() - area.getY());
    return image;
}

// Into build/screenshots/, from where the README's copies in docs/ come.
inline bool savePng(const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File(KELMO_BINARY_DIR).getChildFile("screenshots");
    return folder.createDirectory().wasOk() && ScreenCapture{image, {}, 1.0f}.savePng(folder.getChildFile(name));
}

// The centre of a component, in its own coordinates.
inline juce::Point<int> centre(const juce::Component& c)
{
    return c.getLocalBounds().getCentre();
}
} // namespace presetbartest
