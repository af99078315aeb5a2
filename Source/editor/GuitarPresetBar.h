#pragma once

#include "editor/FolderBrowser.h"
#include "editor/ShowingCheck.h"
#include "editor/SoundNavigator.h"
#include "presets/GuitarPresets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace acoustic
{
// The editor's panel for choosing and managing sounds (214 x 98): the sound navigator, a combo
// of the factory sounds and the user's presets (an asterisk marks an edited preset), "Save as..."
// and the "Files..." menu. A 5 Hz timer keeps the combo in step with the store's current sound,
// and every 3 seconds with the preset folder, so presets saved by another instance or copied in
// by another program appear on their own. Dialogs, menus and the file chooser reach the bar only
// through weak references; closing the bar closes its dialogs without saving. Message thread.
class GuitarPresetBar : public juce::Component, public juce::Timer
{
public:
    // Combo item IDs: factory sound i is i + 1; SoundNavigator::projectItemId is the current
    // preset when its file is not in the folder; user presets from SoundNavigator::firstSavedId.
    // onFactory loads factory sound i (0..10).
    GuitarPresetBar(GuitarPresets& presets, std::function<void(int)> onFactory);
    ~GuitarPresetBar() override;

    void resized() override;
    // Draws nothing; a paint tells that the window is on screen again.
    void paint(juce::Graphics&) override;

    // Re-lists the folder when its names, sizes or dates changed since the last listing, or
    // always when forced.
    void refresh(bool force);
    // Keeps the combo in step with the store's selection; re-checks the folder every 15th tick.
    void timerCallback() override;

    // The save dialog, the "Files..." menu.
    void saveAs();
    void filesMenu();
    // Saves through the store; a failure is shown, a success re-lists the folder.
    void save(const juce::String& name, const juce::ValueTree& state, bool replace);
    // An asynchronous warning titled "<instrument> presets".
    void showError(const juce::String& text);

    // For tests: the parts a user sees and the dialog or message open now (nullptr when none).
    juce::ComboBox& comboBox() noexcept { return combo; }
    SoundNavigator& soundNavigator() noexcept { return navigator; }
    juce::TextButton& saveAsButton() noexcept { return saveButton; }
    juce::TextButton& filesMenuButton() noexcept { return filesButton; }
    juce::AlertWindow* openDialog() const noexcept { return dialog.get(); }
    juce::AlertWindow* openMessage() const noexcept { return message.get(); }
    // The "Files..." menu as it would open now.
    juce::PopupMenu filesMenuItems() const;

private:
    using Slot = std::unique_ptr<juce::AlertWindow> GuitarPresetBar::*;
    // Shows window modally in slot (closing what it held); when it closes while the bar still
    // exists, then() gets the window and its result.
    void open(Slot slot, std::unique_ptr<juce::AlertWindow> window,
              std::function<void(GuitarPresetBar&, juce::AlertWindow&, int)> then);
    // The combo item of the current sound: factory index + 1 (0 for none), the item of the listed
    // entry with the selection's name and file, else projectItemId.
    int itemOf(const GuitarPresets::Selection& selection);
    void chosen();
    void saveDialogClosed(const juce::String& name, const juce::ValueTree& state);
    void filesItemChosen(int item, const GuitarPresets::Selection& atOpen);
    void loadFile();
    void openFolder();
    bool canUpdate(const GuitarPresets::Selection& selection) const;
    // The folder holds a file of this name ignoring case.
    bool fileExists(const juce::String& fileName) const;

    GuitarPresets& presets;
    std::function<void(int)> onFactory;
    juce::ComboBox combo;
    SoundNavigator navigator{combo};
    juce::TextButton saveButton{"Save as..."};
    juce::TextButton filesButton{"Files..."};
    std::vector<GuitarPresets::Entry> entries;
    // File name (case-sensitive) to item ID; an ID, once given, stays with its file name.
    std::map<juce::String, int> ids;
    juce::StringArray folderSignature;
    juce::String comboSignature;
    std::unique_ptr<juce::FileChooser> chooser;
    int ticks = 0;
    // Asks whether the window is minimised about once a second, not on every tick.
    ShowingCheck showing{*this, 5};
    int nextId = SoundNavigator::firstSavedId;
    bool dirty = true;
    // The last item found for a user preset's name and file, until the folder is listed again.
    struct Lookup
    {
        bool valid = false;
        juce::String name, file;
        int id = 0;
    } lookup;

    // The save dialog or the replace question, and an error message.
    std::unique_ptr<juce::AlertWindow> dialog;
    std::unique_ptr<juce::AlertWindow> message;
    FolderBrowser browser;

    JUCE_DECLARE_NON_COPYABLE(GuitarPresetBar)
};
} // namespace acoustic
