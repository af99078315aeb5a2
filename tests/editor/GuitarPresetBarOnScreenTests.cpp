// The preset bar in a real window, used through the X server: the combo's items and what choosing
// them loads, the asterisk of an edited preset, the "(project)" item, the folder check, the
// "Files..." menu, the save dialog and its replace question, and closing the editor while any of
// its windows is open.
#include "support/PresetBarFixture.h"

#include <gtest/gtest.h>

using namespace acoustic;
using namespace presetbartest;

namespace
{
// Drives the preset bar inside an on-screen window and reads the outcome back from the combo, the
// preset store and the files in a temporary folder. A test usually fills the folder, makes the
// editor, opens a ScreenWindow on it, sends clicks and keys, then waits with runUntil, because the
// bar updates from events and a timer. The members are destroyed in reverse order, so the editor
// goes before the processor it was built on, and the folder goes last; keep that order when adding
// members.
struct PresetBarOnScreen : testing::Test
{
    presetfixture::TempFolder temp;
    // Only the path is set here, the directory is not created. Tests that copy a file in without
    // saving first must create it, and one test puts a plain file in its place.
    juce::File folder = temp.folder.getChildFile("Presets");
    std::unique_ptr<AcousticProcessor> processor = std::make_unique<AcousticProcessor>(folder);
    std::unique_ptr<BarEditor> editor;

    // Dereferences the editor, so it is valid only between makeEditor() and the editor's reset.
    GuitarPresetBar& bar() { return editor->bar; }
    juce::ComboBox& combo() { return editor->bar.comboBox(); }

    // Builds on whichever processor is current, so a test that replaces the processor does that
    // first and makes the editor afterwards.
    void makeEditor() { editor = std::make_unique<BarEditor>(*processor); }

    // A point of a part of the bar in the editor's coordinates, for the window's input.
    juce::Point<int> at(juce::Component& part) { return editor->getLocalPoint(&part, centre(part)); }

    // Presets in the folder, saved through the store; the processor then has no sound selected.
    void presetsInFolder(std::initializer_list<const char*> names)
    {
        // A failed ASSERT leaves this helper, not the calling test, and it then also skips the
        // reset of the selection below.
        for (const auto* name : names)
            ASSERT_TRUE(savePreset(*processor, name).wasOk()) << name;
        // -1 is the value for no factory sound. The combo test depends on this when it expects ID
        // 0 and an empty text at the start.
        processor->presetStore().factorySelected(-1);
    }

    // Waits up to 5 seconds for ID and text together and returns false on timeout. Both are
    // compared because an edited preset keeps its ID and changes only its text, such as 1000 with
    // "Warm Pick" and then 1000 with "Warm Pick *".
    bool comboShows(int id, const juce::String& text)
    {
        return ScreenWindow::runUntil([&] {
            return combo().getSelectedId() == id && combo().getText() == text;
        }, 5000);
    }
};

TEST_F(PresetBarOnScreen, ComboListsTheFactorySoundsThenMyPresetsAndLoadsWhatIsChosen)
{
    // Saved in the reverse of alphabetical order, so the expected list below shows that the order
    // comes from the listing and not from the order of saving.
    presetsInFolder({"Warm Pick", "Airy Strum"});
    makeEditor();
    ScreenWindow window(*editor);

    // JUCE reports ID 0 when no item is selected, which is why the item IDs start at 1.
    EXPECT_EQ(combo().getSelectedId(), 0);
    EXPECT_EQ(combo().getText(), "");
    auto texts = processor->presetNames();
    texts.addArray({"Airy Strum", "Warm Pick"});
    EXPECT_EQ(itemTexts(combo()), texts);
    // A factory sound's ID is its index plus one and the folder's presets count up from 1000.
    // Headings have no entry here, although they take up rows in the open menu.
    EXPECT_EQ(itemIds(combo()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1000, 1001}));

    // Rows of the open list: heading, 11 factory sounds, heading, the presets.
    const struct
    {
        // Row 0 and row 12 are headings, so factory index i is at row i + 1 and preset j at row 13
        // + j: row 3 is factory index 2 with ID 3, row 14 is the second preset with ID 1001. The
        // choices alternate between the two groups, so every click has to change both the factory
        // index and the name in the store.
        int row;
        int id;
        int factory;
        const char* preset;
    } choices[] = {{3, 3, 2, ""}, {14, 1001, -1, "Warm Pick"}, {11, 11, 10, ""}, {13, 1000, -1, "Airy Strum"}};
    for (const auto& choice : choices)
    {
        // The menu closes after a choice, so it is opened again and its rows fetched again in each
        // round; row pointers from an earlier round must not be reused.
        ASSERT_TRUE(window.click(at(combo())));
        auto* menu = waitForMenu();
        ASSERT_NE(menu, nullptr);
        const auto rows = menuRows(*menu);
        ASSERT_EQ(rows.size(), 15u);
        ASSERT_TRUE(window.clickIn(*rows[(size_t)choice.row], centre(*rows[(size_t)choice.row])));
        EXPECT_TRUE(ScreenWindow::runUntil([&] {
            const auto s = processor->presetStore().selection();
            return s.factory == choice.factory && s.name == choice.preset;
        }, 5000)) << "row " << choice.row;
        // The store changes first and is checked first; the combo may follow later, so it gets a
        // wait of its own.
        EXPECT_TRUE(ScreenWindow::runUntil([&] { return combo().getSelectedId() == choice.id; }, 5000));
    }
}

// The asterisk has to follow a comparison with the saved values, not a flag set by the first edit:
// putting the old value back must remove it without saving or loading.
TEST_F(PresetBarOnScreen, EditingALoadedPresetMarksItUntilTheValueIsBack)
{
    presetsInFolder({"Warm Pick"});
    makeEditor();
    ScreenWindow window(*editor);
    // An empty result from load() means success; otherwise it holds the message for the user.
    ASSERT_TRUE(processor->presetStore().load(folder.getChildFile("Warm Pick.kacoustic")).isEmpty());
    ASSERT_TRUE(comboShows(1000, "Warm Pick"));

    // A float, a choice, an integer, a switch and an effect parameter.
    const struct
    {
        const char* id;
        float edited;
    } edits[] = {{"strum", 120.0f}, {"mode", 1.0f}, {"capo", 4.0f}, {"ring", 1.0f}, {"reverb", 55.0f}};
    for (const auto& edit : edits)
    {
        const float before = processor->value(edit.id);
        // An edit equal to the preset's own value would rightly show no asterisk, so the table's
        // values must differ from what was saved.
        ASSERT_NE(before, edit.edited) << edit.id;
        processor->setParameter(edit.id, edit.edited);
        EXPECT_TRUE(comboShows(1000, "Warm Pick *")) << edit.id;
        // The item in the list is renamed as well as the text in the closed box, so both are
        // checked in both directions.
        EXPECT_TRUE(itemTexts(combo()).contains("Warm Pick *"));
        // Restoring the value before the next round keeps each check down to one changed
        // parameter.
        processor->setParameter(edit.id, before);
        EXPECT_TRUE(comboShows(1000, "Warm Pick")) << edit.id;
        EXPECT_FALSE(itemTexts(combo()).contains("Warm Pick *"));
    }
}

TEST_F(PresetBarOnScreen, FactorySoundsNeverShowAnAsterisk)
{
    makeEditor();
    ScreenWindow window(*editor);
    // The first, a middle and the last of the eleven sounds; index 10 has to show as ID 11.
    for (const int index : {0, 6, 10})
    {
        processor->loadPreset(index);
        ASSERT_TRUE(comboShows(index + 1, processor->presetNames()[index]));
        // These are the same two parameters whose edits mark a folder preset in the test above, so
        // a missing asterisk here is due to the sound being a factory one.
        processor->setParameter("strum", processor->value("strum") + 40.0f);
        processor->setParameter("reverb", 3.0f);
        // Several ticks: the asterisk would have come by now.
        for (int tick = 0; tick < 3; ++tick)
            bar().timerCallback();
        // The ticks were called directly instead of waited for, so this negative check needs no
        // delay and does not depend on the machine's speed.
        EXPECT_EQ(combo().getSelectedId(), index + 1);
        for (const auto& text : itemTexts(combo()))
            EXPECT_FALSE(text.endsWith("*")) << text;
    }
}

TEST_F(PresetBarOnScreen, ARestoredProjectWhosePresetFileIsGoneShowsItAsTheProjectItem)
{
    presetsInFolder({"Kept", "Gone"});
    ASSERT_TRUE(processor->presetStore().load(folder.getChildFile("Gone.kacoustic")).isEmpty());
    // The value stored in the preset file, kept so that the edit can be undone exactly at the end
    // of the test.
    const float saved = processor->value("strum");
    processor->setParameter("strum", 150.0f);
    juce::MemoryBlock project;
    // The state is taken while "Gone" is loaded and edited, and before its file is deleted. The
    // new processor can therefore learn the name and the edited mark only from this block.
    processor->getStateInformation(project);
    ASSERT_TRUE(folder.getChildFile("Gone.kacoustic").deleteFile());

    // Stands for reopening the project. No editor exists yet, so nothing still refers to the
    // processor being replaced.
    processor = std::make_unique<AcousticProcessor>(folder);
    processor->setStateInformation(project.getData(), (int)project.getSize());
    makeEditor();
    ScreenWindow window(*editor);
    // 999 is the ID of the project's item, and the asterisk comes before "(project)" in its text.
    ASSERT_TRUE(comboShows(999, "Gone * (project)"));
    // The project item is listed last although its ID is below 1000. The eleven factory sounds
    // fill indexes 0 to 10, so index 11 is the first preset of the folder.
    EXPECT_EQ(itemIds(combo()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1000, 999}));
    EXPECT_EQ(itemTexts(combo())[11], "Kept");

    // Back at the value it was saved with, the preset is no longer edited; it stays the project's.
    processor->setParameter("strum", saved);
    EXPECT_TRUE(comboShows(999, "Gone (project)"));
}

// One wait for the folder check: a file another program copies in and a file renamed outside the
// program both show up with new item IDs, and the renamed file's old ID is not given again.
TEST_F(PresetBarOnScreen, FilesChangedByOtherProgramsAppearAtTheNextFolderCheck)
{
    presetsInFolder({"Alpha", "Beta"});
    presetfixture::TempFolder elsewhere;
    {
        // A second processor on its own folder writes a genuine preset file, and the scope ends it
        // before the file is copied.
        AcousticProcessor other(elsewhere.folder);
        ASSERT_TRUE(savePreset(other, "Gamma").wasOk());
    }
    makeEditor();
    ScreenWindow window(*editor);
    // The baseline that the later IDs are measured against: Alpha has 1000 and Beta 1001.
    ASSERT_EQ(itemIds(combo()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1000, 1001}));

    const auto start = juce::Time::getMillisecondCounter();
    // No events are processed between the copy and the rename, so the timer cannot run in between
    // and one folder check meets both changes.
    ASSERT_TRUE(elsewhere.folder.getChildFile("Gamma.kacoustic").copyFileTo(folder.getChildFile("Gamma.kacoustic")));
    ASSERT_TRUE(folder.getChildFile("Alpha.kacoustic").moveFileTo(folder.getChildFile("Alpha 2.kacoustic")));
    // At 5 Hz the check comes within 3 seconds; a loaded machine may run the timer late.
    ASSERT_TRUE(ScreenWindow::runUntil([&] { return combo().getNumItems() == 14; }, 15000));
    const auto took = juce::Time::getMillisecondCounter() - start;
    RecordProperty("folderCheckMs", (int)took);
    // The wait above allows 15 seconds so that a slow run still gives a measured time; the test
    // itself accepts no more than 9, three times the expected 3.
    EXPECT_LE(took, 9000u);

    // The renamed file (still named Alpha inside) and the copied one get the next IDs in listing
    // order; 1000 stays with the file name Alpha.kacoustic.
    EXPECT_EQ(itemTexts(combo()).joinIntoString(","),
              processor->presetNames().joinIntoString(",") + ",Alpha,Beta,Gamma");
    // Beta's file did not change, so it keeps 1001 while its neighbours get 1002 and 1003. IDs
    // follow file names and need not rise down the list.
    EXPECT_EQ(itemIds(combo()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1002, 1001, 1003}));
}

TEST_F(PresetBarOnScreen, UpdateCurrentPresetWorksOnlyForAPresetLoadedFromTheFolder)
{
    presetsInFolder({"Warm Pick"});
    presetfixture::TempFolder elsewhere;
    // The outside copy has the same file name and preset name as the one in the folder, so an
    // update that matched by name alone would overwrite the folder's file and be caught.
    ASSERT_TRUE(folder.getChildFile("Warm Pick.kacoustic").copyFileTo(elsewhere.folder.getChildFile("Warm Pick.kacoustic")));
    makeEditor();
    ScreenWindow window(*editor);

    const auto file = folder.getChildFile("Warm Pick.kacoustic");
    const struct
    {
        const char* loaded;
        bool updates;
    } cases[] = {{"outside", false}, {"factory", false}, {"folder", true}};
    for (const auto& c : cases)
    {
        const juce::String loaded(c.loaded);
        if (loaded == "outside")
            ASSERT_TRUE(processor->presetStore().load(elsewhere.folder.getChildFile("Warm Pick.kacoustic")).isEmpty());
        else if (loaded == "factory")
            processor->loadPreset(3);
        else
            ASSERT_TRUE(processor->presetStore().load(file).isEmpty());
        // Loading has just reset the settings, so this edit makes them differ from the file;
        // without it a wrongly started save might write the same text and go unnoticed.
        processor->setParameter("strum", 201.0f);
        const auto before = file.loadFileAsString();

        ASSERT_TRUE(window.click(at(bar().filesMenuButton())));
        auto* menu = waitForMenu();
        ASSERT_NE(menu, nullptr) << c.loaded;
        const auto rows = menuRows(*menu);
        ASSERT_EQ(rows.size(), 4u);
        // Row 0 is the update item. The click counts as delivered even when the item is disabled,
        // so its effect is judged from the file below.
        ASSERT_TRUE(window.clickIn(*rows[0], centre(*rows[0])));
        if (!c.updates)
        {
            // A disabled item keeps its menu open; the click changed nothing.
            EXPECT_NE(shownMenu(), nullptr) << c.loaded;
            // The menu would otherwise stay open over the next round's click. Dismissal finishes
            // through later events, hence the wait for it to disappear.
            juce::PopupMenu::dismissAllActiveMenus();
            ASSERT_TRUE(ScreenWindow::runUntil([] { return shownMenu() == nullptr; }));
        }
        // The condition is never true, so this simply keeps events running for 300 ms; the result
        // is false by design and is ignored.
        ScreenWindow::runUntil([] { return false; }, 300); // let a save, had one started, finish
        EXPECT_EQ(file.loadFileAsString() != before, c.updates) << c.loaded;
        EXPECT_EQ(bar().openMessage(), nullptr) << c.loaded;
        if (c.updates)
        {
            // Only the beginning of the number is matched, so it does not matter whether the file
            // says 201 or 201.0.
            EXPECT_TRUE(file.loadFileAsString().contains("\"strum\" value=\"201"));
            EXPECT_TRUE(comboShows(1000, "Warm Pick"));
        }
    }
}
} // namespace

namespace
{
// The save dialog as a user fills it in: a click into its name field, the old text selected and
// replaced by what is typed.
struct PresetDialogsOnScreen : PresetBarOnScreen
{
    // Returns null when the click fails or no dialog appears. The dialog belongs to the bar, so
    // the pointer is of use only until the dialog closes.
    juce::AlertWindow* openSaveDialog(ScreenWindow& window)
    {
        if (!window.click(at(bar().saveAsButton())))
            return nullptr;
        juce::AlertWindow* dialog = nullptr;
        ScreenWindow::runUntil([&] { return (dialog = bar().openDialog()) != nullptr && dialog->isShowing(); });
        return dialog;
    }

    // Ctrl+A selects the suggested name so that typing replaces it. The final comparison catches
    // lost or misrouted keys, and the && chain stops at the first step that fails.
    bool typeName(ScreenWindow& window, juce::AlertWindow& dialog, const juce::String& name)
    {
        auto* field = dialog.getTextEditor("name");
        return field != nullptr && window.clickIn(*field, centre(*field)) &&
               window.pressKey(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0)) && window.type(name) &&
               field->getText() == name;
    }

    // The button of a dialog with this text.
    static juce::Button* button(juce::AlertWindow& dialog, const juce::String& text)
    {
        // Looks at direct children only and returns null when no button has this text; the match
        // is exact, including case.
        for (auto* child : dialog.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*>(child); b != nullptr && b->getButtonText() == text)
                return b;
        return nullptr;
    }

    // A dialog's message: JUCE 7 keeps it only in the text it gives screen readers.
    static juce::String messageOf(const juce::AlertWindow& dialog)
    {
        // Cuts off the title and the ". " after it: "Kelmo Acoustic presets. Text" gives "Text".
        // If the title is not found, JUCE returns an empty string, so a comparison with the
        // expected message fails.
        return dialog.getDescription().fromFirstOccurrenceOf(dialog.getName() + ". ", false, false);
    }
};

TEST_F(PresetDialogsOnScreen, SavesTheTypedNameAndSelectsIt)
{
    makeEditor();
    ScreenWindow window(*editor);
    // Set before saving, so that the file can later be shown to hold the current settings and not
    // just the defaults.
    processor->setParameter("strum", 99.0f);
    auto* dialog = openSaveDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "Save Kelmo Acoustic preset");
    EXPECT_EQ(dialog->getTextEditorContents("name"), "My Acoustic");
    ASSERT_TRUE(typeName(window, *dialog, "night 2"));
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::returnKey)));

    // The folder was empty, so the saved preset is the first there and gets ID 1000.
    EXPECT_TRUE(comboShows(1000, "night 2"));
    EXPECT_EQ(bar().openDialog(), nullptr);
    juce::ValueTree tree;
    GuitarPresets::Entry entry;
    // Reads the file back through the store, which checks what was written independently of what
    // the bar displays.
    ASSERT_TRUE(processor->presetStore().read(folder.getChildFile("night 2.kacoustic"), entry, tree).wasOk());
    EXPECT_EQ(entry.name, "night 2");
    EXPECT_TRUE(tree.getChildWithProperty("id", "strum").getProperty("value").toString().startsWith("99"));
}

TEST_F(PresetDialogsOnScreen, ANameThatDiffersOnlyInCaseAsksBeforeReplacing)
{
    presetsInFolder({"Warm"});
    const auto file = folder.getChildFile("Warm.kacoustic");
    makeEditor();
    ScreenWindow window(*editor);
    const struct
    {
        const char* answer;
        bool replaced;
    } answers[] = {{"Cancel", false}, {"Replace", true}};
    for (const auto& a : answers)
    {
        // Each round uses its own value, so a save would change the file in either one. An
        // unchanged file after Cancel then shows that nothing was written.
        processor->setParameter("strum", a.replaced ? 180.0f : 160.0f);
        const auto before = file.loadFileAsString();
        auto* dialog = openSaveDialog(window);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(typeName(window, *dialog, "warm"));
        ASSERT_TRUE(window.clickIn(*button(*dialog, "Save"), centre(*button(*dialog, "Save"))));

        juce::AlertWindow* question = nullptr;
        // openDialog() also reports the save dialog, so the question is recognised by being a
        // different window from the one already held.
        ASSERT_TRUE(ScreenWindow::runUntil([&] {
            return (question = bar().openDialog()) != nullptr && question != dialog && question->isShowing();
        }));
        EXPECT_EQ(question->getName(), "Replace saved preset?");
        EXPECT_EQ(messageOf(*question), "Replace \"warm\" with these settings?");
        auto* chosen = button(*question, a.answer);
        ASSERT_NE(chosen, nullptr) << a.answer;
        ASSERT_TRUE(window.clickIn(*chosen, centre(*chosen)));
        // The file is compared only after the dialog has closed, since the answer is handled
        // through events after the click.
        ASSERT_TRUE(ScreenWindow::runUntil([&] { return bar().openDialog() == nullptr; }));

        // Replacing writes into the existing Warm.kacoustic and changes only the name inside it to
        // "warm". There is still one file, and its ID stays 1000.
        EXPECT_EQ(file.loadFileAsString() != before, a.replaced) << a.answer;
        EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*").size(), 1) << "the file keeps its name";
        if (a.replaced)
        {
            EXPECT_TRUE(file.loadFileAsString().contains("name=\"warm\""));
            EXPECT_TRUE(comboShows(1000, "warm"));
        }
    }
}

TEST_F(PresetDialogsOnScreen, AFailedSaveShowsTheStoresMessageAndChangesNothing)
{
    presetsInFolder({"Warm"});
    const auto before = folder.getChildFile("Warm.kacoustic").loadFileAsString();
    makeEditor();
    ScreenWindow window(*editor);
    const struct
    {
        const char* name;
        // The literal is split after \x93 because a hex escape takes every hex digit that follows:
        // joined up, it would run on into the 48. The three bytes are the UTF-8 form of the en
        // dash.
        juce::String message;
    } failures[] = {
        {"con", juce::String(juce::CharPointer_UTF8("Use 1\xe2\x80\x93"
                                                     "48 characters without path characters or reserved names."))},
        {"nylon lead", "Choose a name different from the factory sounds."},
    };
    for (const auto& f : failures)
    {
        auto* dialog = openSaveDialog(window);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(typeName(window, *dialog, f.name));
        ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::returnKey)));
        juce::AlertWindow* shown = nullptr;
        // Messages are reported by openMessage(), apart from the save dialog and its question,
        // which openDialog() reports.
        ASSERT_TRUE(ScreenWindow::runUntil([&] { return (shown = bar().openMessage()) != nullptr && shown->isShowing(); }))
            << f.name;
        EXPECT_EQ(shown->getName(), "Kelmo Acoustic presets");
        EXPECT_EQ(messageOf(*shown), f.message);
        auto* ok = button(*shown, "OK");
        ASSERT_NE(ok, nullptr);
        ASSERT_TRUE(window.clickIn(*ok, centre(*ok)));
        // The message has to be gone before the next round, or it would take the click on the save
        // button.
        ASSERT_TRUE(ScreenWindow::runUntil([&] { return bar().openMessage() == nullptr; }));
    }
    // The pattern matches every file, so a leftover temporary file would fail this as well as a
    // new preset.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*").size(), 1);
    EXPECT_EQ(folder.getChildFile("Warm.kacoustic").loadFileAsString(), before);
}

TEST_F(PresetDialogsOnScreen, CancelSavesNothing)
{
    makeEditor();
    ScreenWindow window(*editor);
    // Covers both ways out of the dialog, the Cancel button and the Escape key, with a valid name
    // typed in each time.
    for (const bool byKey : {false, true})
    {
        auto* dialog = openSaveDialog(window);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(typeName(window, *dialog, "kept out"));
        if (byKey)
            ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::escapeKey)));
        else
            ASSERT_TRUE(window.clickIn(*button(*dialog, "Cancel"), centre(*button(*dialog, "Cancel"))));
        ASSERT_TRUE(ScreenWindow::runUntil([&] { return bar().openDialog() == nullptr; }));
    }
    ScreenWindow::runUntil([] { return false; }, 200);
    // With nothing ever saved the folder need not exist, so existence is tested first; only a file
    // in it is a failure.
    EXPECT_FALSE(folder.exists() && folder.getNumberOfChildFiles(juce::File::findFiles) > 0);
}
} // namespace

namespace
{
// Every window the bar can open, and what closing the editor under it must leave: no window of
// the bar's, nothing saved, no crash (the address sanitizer run watches the callbacks).
TEST_F(PresetDialogsOnScreen, ClosingTheEditorWithAWindowOpenSavesNothingAndLeavesNoWindow)
{
    presetsInFolder({"Warm"});
    const auto before = folder.getChildFile("Warm.kacoustic").loadFileAsString();
    // Counts over the whole desktop because the bar is gone by then and cannot be asked. The file
    // chooser is not an AlertWindow in JUCE, so it needs its own cast.
    const auto countAlerts = [] {
        int alerts = 0;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<juce::AlertWindow*>(desktop.getComponent(i)) != nullptr ||
                dynamic_cast<juce::FileChooserDialogBox*>(desktop.getComponent(i)) != nullptr)
                ++alerts;
        return alerts;
    };

    using Opener = std::function<bool(PresetDialogsOnScreen&, ScreenWindow&)>;
    const struct
    {
        const char* open;
        // An opener returns true only once its window has been seen open. This matters because
        // closing the editor too early would pass without testing anything.
        Opener opener;
    } cases[] = {
        {"save dialog", [](PresetDialogsOnScreen& t, ScreenWindow& w) {
             auto* d = t.openSaveDialog(w);
             return d != nullptr && t.typeName(w, *d, "lost");
         }},
        {"replace question", [](PresetDialogsOnScreen& t, ScreenWindow& w) {
             // "warm" differs from the saved "Warm" only in case, which brings up the question.
             // The save dialog d may be gone by then; it is compared by address and not used.
             auto* d = t.openSaveDialog(w);
             return d != nullptr && t.typeName(w, *d, "warm") && w.pressKey(juce::KeyPress(juce::KeyPress::returnKey)) &&
                    ScreenWindow::runUntil([&] { return t.bar().openDialog() != nullptr && t.bar().openDialog() != d; });
         }},
        {"error message", [](PresetDialogsOnScreen& t, ScreenWindow& w) {
             // A name the store refuses, so confirming it leads to the error message instead of a
             // save.
             auto* d = t.openSaveDialog(w);
             return d != nullptr && t.typeName(w, *d, "studio steel") &&
                    w.pressKey(juce::KeyPress(juce::KeyPress::returnKey)) &&
                    ScreenWindow::runUntil([&] { return t.bar().openMessage() != nullptr; });
         }},
        {"files menu", [](PresetDialogsOnScreen& t, ScreenWindow& w) {
             return w.click(t.at(t.bar().filesMenuButton())) && waitForMenu() != nullptr;
         }},
        {"file chooser", [](PresetDialogsOnScreen& t, ScreenWindow& w) {
             if (!w.click(t.at(t.bar().filesMenuButton())))
                 return false;
             auto* menu = waitForMenu();
             if (menu == nullptr)
                 return false;
             auto* load = menuRows(*menu)[1];
             return w.clickIn(*load, centre(*load)) && ScreenWindow::runUntil([] {
                        auto& desktop = juce::Desktop::getInstance();
                        for (int i = 0; i < desktop.getNumComponents(); ++i)
                            if (dynamic_cast<juce::FileChooserDialogBox*>(desktop.getComponent(i)) != nullptr)
                                return true;
                        return false;
                    });
         }},
        {"sound search", [](PresetDialogsOnScreen& t, ScreenWindow& w) {
             // This local variable hides the helper template of the same name, hence the qualified
             // presetbartest::find below. The call-out box is searched for inside the editor, so
             // it is not among the windows countAlerts looks at.
             auto& find = *t.bar().soundNavigator().findChildWithID("sound-find");
             return w.click(t.at(find)) &&
                    ScreenWindow::runUntil([&] { return presetbartest::find<juce::CallOutBox>(*t.editor) != nullptr; });
         }},
    };
    for (const auto& c : cases)
    {
        makeEditor();
        {
            // The window has to outlive the editor within this scope, because it still delivers
            // the click into a menu that was left behind.
            ScreenWindow window(*editor);
            ASSERT_TRUE(c.opener(*this, window)) << c.open;
            // The moment under test: the editor goes while its window is open. The 300 ms of
            // events after it let late callbacks arrive, and one that touched the deleted bar
            // would show up there.
            editor.reset();
            ScreenWindow::runUntil([] { return false; }, 300);
            // A menu may outlive its button for a moment; choosing from it then does nothing.
            if (auto* menu = shownMenu())
            {
                // The last row is Refresh. Choosing it runs the menu's handler after the bar has
                // been destroyed.
                auto* refresh = menuRows(*menu).back();
                EXPECT_TRUE(window.clickIn(*refresh, centre(*refresh))) << c.open;
            }
        }
        EXPECT_TRUE(ScreenWindow::runUntil([&] { return countAlerts() == 0 && shownMenu() == nullptr; }, 5000))
            << c.open;
        // One unchanged file means that "lost" was not saved and that "Warm" was not replaced.
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1) << c.open;
        EXPECT_EQ(folder.getChildFile("Warm.kacoustic").loadFileAsString(), before) << c.open;
    }
}
} // namespace

namespace
{
struct FilesMenuOnScreen : PresetDialogsOnScreen
{
    // Opens the "Files..." menu and clicks its row (0 update, 1 load, 2 open folder, 3 refresh).
    bool choose(ScreenWindow& window, int row)
    {
        // Returns true when the click was delivered, not when the item acted: the disabled update
        // row gives true as well. The row count is checked before the index is used, so row must
        // be 0 to 3.
        if (!window.click(at(bar().filesMenuButton())))
            return false;
        auto* menu = waitForMenu();
        if (menu == nullptr)
            return false;
        auto rows = menuRows(*menu);
        return rows.size() == 4 && window.clickIn(*rows[(size_t)row], centre(*rows[(size_t)row]));
    }

    // Null means that no chooser is visible, so tests can use it both to wait for one to open and
    // to wait for it to close.
    static juce::FileChooserDialogBox* shownChooser()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*>(desktop.getComponent(i)); box && box->isShowing())
                return box;
        return nullptr;
    }
};

// The chooser is JUCE's own where the desktop has none: its file name field takes a whole path,
// and Return there moves to the file's folder, a second Return opens the file.
TEST_F(FilesMenuOnScreen, LoadPresetFileOpensTheChosenFileAndReportsABadOne)
{
    presetsInFolder({"Warm Pick"});
    presetfixture::TempFolder elsewhere;
    const auto outside = elsewhere.folder.getChildFile("outside.kacoustic");
    // The copy is called outside.kacoustic but still carries the name "Warm Pick" inside, which is
    // the name the combo has to show.
    ASSERT_TRUE(folder.getChildFile("Warm Pick.kacoustic").copyFileTo(outside));
    const auto broken = elsewhere.folder.getChildFile("broken.kacoustic");
    ASSERT_TRUE(broken.replaceWithText("<Kelmo"));
    makeEditor();
    ScreenWindow window(*editor);

    const struct
    {
        juce::File file;
        juce::String error;
    } loads[] = {{broken, "Cannot read the preset file, or it exceeds 256 KiB."}, {outside, ""}};
    // The broken file comes first, while no preset is selected, so the check for an empty name
    // shows that a failed load selects nothing.
    for (const auto& l : loads)
    {
        ASSERT_TRUE(choose(window, 1));
        juce::FileChooserDialogBox* chooser = nullptr;
        ASSERT_TRUE(ScreenWindow::runUntil([&] { return (chooser = shownChooser()) != nullptr; }));
        EXPECT_EQ(chooser->getName(), "Load Kelmo Acoustic preset");
        auto* name = find<juce::FileBrowserComponent>(*chooser);
        ASSERT_NE(name, nullptr);
        juce::TextEditor* field = nullptr;
        for (auto* child : name->getChildren())
            if (auto* editorField = dynamic_cast<juce::TextEditor*>(child); editorField && editorField->isVisible())
                field = editorField;
        ASSERT_NE(field, nullptr);
        // A click into the field, as a user's, brings the chooser's window the keyboard.
        ASSERT_TRUE(window.clickIn(*field, centre(*field)));
        ASSERT_TRUE(window.type(l.file.getFullPathName()));
        ASSERT_EQ(field->getText(), l.file.getFullPathName());
        ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::returnKey)));
        // After the first Return the field shrinks from the full path to the file name alone. That
        // change is the sign that the chooser has moved to the folder and is ready for the second
        // Return.
        ASSERT_TRUE(ScreenWindow::runUntil([&] { return field->getText() == l.file.getFileName(); }, 3000))
            << field->getText() << " for " << l.file.getFullPathName();
        ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::returnKey)));
        ASSERT_TRUE(ScreenWindow::runUntil([&] { return shownChooser() == nullptr; }));

        if (l.error.isNotEmpty())
        {
            juce::AlertWindow* shown = nullptr;
            ASSERT_TRUE(ScreenWindow::runUntil([&] { return (shown = bar().openMessage()) != nullptr; }));
            EXPECT_EQ(messageOf(*shown), l.error);
            auto* ok = button(*shown, "OK");
            ASSERT_NE(ok, nullptr);
            ASSERT_TRUE(window.clickIn(*ok, centre(*ok)));
            ASSERT_TRUE(ScreenWindow::runUntil([&] { return bar().openMessage() == nullptr; }));
            EXPECT_EQ(processor->presetStore().selection().name, "");
            continue;
        }
        // Loaded from outside the folder: the project's item, and nothing to update.
        const auto selection = processor->presetStore().selection();
        EXPECT_EQ(selection.name, "Warm Pick");
        // An empty file with a name present marks a preset from outside the folder; it is shown as
        // the project item, and the update item stays disabled.
        EXPECT_EQ(selection.file, "");
        EXPECT_TRUE(comboShows(999, "Warm Pick (project)"));
    }

    const auto before = folder.getChildFile("Warm Pick.kacoustic").loadFileAsString();
    // Makes the settings differ from the folder's file, which has the same preset name, so a wrong
    // update would be visible in its text.
    processor->setParameter("strum", 222.0f);
    ASSERT_TRUE(choose(window, 0));
    EXPECT_NE(shownMenu(), nullptr) << "a disabled item keeps the menu open";
    juce::PopupMenu::dismissAllActiveMenus();
    ScreenWindow::runUntil([] { return false; }, 300);
    EXPECT_EQ(folder.getChildFile("Warm Pick.kacoustic").loadFileAsString(), before);
}

TEST_F(FilesMenuOnScreen, RefreshListsACopiedFileAtOnce)
{
    makeEditor();
    ScreenWindow window(*editor);
    ASSERT_EQ(combo().getNumItems(), 11);
    {
        // The scope removes the other processor before Refresh is chosen; only the copied file
        // remains for the bar to find.
        presetfixture::TempFolder elsewhere;
        AcousticProcessor other(elsewhere.folder);
        ASSERT_TRUE(savePreset(other, "Copied").wasOk());
        ASSERT_TRUE(folder.createDirectory().wasOk());
        // File name and preset name differ on purpose: the list must show "Copied", not "c".
        ASSERT_TRUE(elsewhere.folder.getChildFile("Copied.kacoustic").copyFileTo(folder.getChildFile("c.kacoustic")));
    }
    ASSERT_TRUE(choose(window, 3));
    // Well before the next folder check could have come.
    EXPECT_TRUE(ScreenWindow::runUntil([&] { return combo().getNumItems() == 12; }, 1000));
    EXPECT_EQ(itemTexts(combo())[11], "Copied");
}

TEST_F(FilesMenuOnScreen, AFolderThatCannotBeMadeCannotBeOpened)
{
    // The preset folder's place is taken by a file.
    ASSERT_TRUE(folder.replaceWithText("not a folder"));
    // Rebuilt after the file has taken the folder's place, so the new processor and its editor
    // meet that condition from the start.
    processor = std::make_unique<AcousticProcessor>(folder);
    makeEditor();
    ScreenWindow window(*editor);
    EXPECT_EQ(bar().filesMenuButton().getTooltip(), "The preset folder cannot be opened.");
    // Unlike the update item, this one can still be chosen, and the failure is reported in a
    // message.
    ASSERT_TRUE(choose(window, 2));
    juce::AlertWindow* shown = nullptr;
    ASSERT_TRUE(ScreenWindow::runUntil([&] { return (shown = bar().openMessage()) != nullptr; }));
    EXPECT_EQ(messageOf(*shown), "The preset folder could not be opened.");
    EXPECT_EQ(folder.loadFileAsString(), "not a folder");
}
} // namespace

namespace
{
// Two instances of the instrument in one process, each with its editor, on one preset folder.
struct TwoEditorsOnScreen : PresetDialogsOnScreen
{
    // Shares the first instance's folder but no settings. The base fixture's helpers at(), combo()
    // and openSaveDialog() reach only the first editor, so the second is addressed through its own
    // bar.
    std::unique_ptr<AcousticProcessor> secondProcessor = std::make_unique<AcousticProcessor>(folder);
    std::unique_ptr<BarEditor> second = std::make_unique<BarEditor>(*secondProcessor);

    // The windows open at one place; the second moves to the first's right, so clicks reach each.
    static void besideTheFirst(ScreenWindow& window)
    {
        window.window().setTopLeftPosition(620, 90);
        // The window moves asynchronously under the X server, so the new position is awaited, and
        // a short pause follows before any click.
        ScreenWindow::runUntil([&] { return window.window().getScreenPosition().x == 620; });
        ScreenWindow::runUntil([] { return false; }, 100);
    }

    // Saves name through a bar's dialog up to its last question; false when a step fails.
    bool saveThrough(BarEditor& e, ScreenWindow& window, const juce::String& name)
    {
        // Straight after another window's dialog has closed, the window's own listener misses the
        // pointer's arrival; JUCE's mouse state does not.
        EXPECT_TRUE(window.clickIn(e.bar.saveAsButton(), centre(e.bar.saveAsButton())));
        juce::AlertWindow* dialog = nullptr;
        EXPECT_TRUE(ScreenWindow::runUntil([&] { return (dialog = e.bar.openDialog()) != nullptr && dialog->isShowing(); }));
        if (dialog == nullptr)
            return false;
        auto* field = dialog->getTextEditor("name");
        auto* save = button(*dialog, "Save");
        if (field == nullptr || save == nullptr)
            return false;
        EXPECT_TRUE(window.clickIn(*field, centre(*field)));
        EXPECT_TRUE(window.pressKey(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0)));
        EXPECT_TRUE(window.type(name));
        EXPECT_EQ(field->getText(), name);
        // Returns right after the click on Save without waiting for the dialog to close, because
        // the next step differs: the first save simply closes it, the second raises a question.
        return window.clickIn(*save, centre(*save));
    }
};

TEST_F(TwoEditorsOnScreen, APresetSavedInOneAppearsInTheOtherAtItsNextFolderCheck)
{
    makeEditor();
    ScreenWindow firstWindow(*editor);
    ScreenWindow secondWindow(*second);
    besideTheFirst(secondWindow);
    ASSERT_EQ(second->bar.comboBox().getNumItems(), 11);

    // The clock starts before the dialog is opened, so the limit covers typing and saving as well
    // as the other editor's folder check.
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(saveThrough(*editor, firstWindow, "shared"));
    ASSERT_TRUE(comboShows(1000, "shared"));
    ASSERT_TRUE(ScreenWindow::runUntil([&] { return second->bar.comboBox().getNumItems() == 12; }, 15000));
    const auto took = juce::Time::getMillisecondCounter() - start;
    RecordProperty("otherEditorMs", (int)took);
    EXPECT_LE(took, 9000u);
    EXPECT_EQ(second->bar.comboBox().getItemText(11), "shared");
    EXPECT_EQ(second->bar.comboBox().getSelectedId(), 0) << "the other instance's sound stays";
}

// Both users type the same new name and save: the second to confirm finds the file the first
// wrote and is asked before replacing it; the folder ends with one complete preset, the second's.
TEST_F(TwoEditorsOnScreen, SavingOneNameThroughBothBarsLeavesOneValidFile)
{
    makeEditor();
    ScreenWindow firstWindow(*editor);
    ScreenWindow secondWindow(*second);
    besideTheFirst(secondWindow);
    // Different values in the two instances reveal at the end whose settings the file holds.
    processor->setParameter("strum", 111.0f);
    secondProcessor->setParameter("strum", 222.0f);

    ASSERT_TRUE(saveThrough(*editor, firstWindow, "both"));
    // A modal dialog takes every click until it has closed.
    ASSERT_TRUE(ScreenWindow::runUntil([&] { return editor->bar.openDialog() == nullptr; }));
    ASSERT_TRUE(saveThrough(*second, secondWindow, "both"));
    juce::AlertWindow* question = nullptr;
    // The question is recognised by its title here, since saveThrough() does not hand back the
    // save dialog to compare with.
    ASSERT_TRUE(ScreenWindow::runUntil([&] {
        return (question = second->bar.openDialog()) != nullptr && question->getName() == "Replace saved preset?";
    }));
    auto* replace = button(*question, "Replace");
    ASSERT_NE(replace, nullptr);
    ASSERT_TRUE(secondWindow.clickIn(*replace, centre(*replace)));
    ASSERT_TRUE(ScreenWindow::runUntil([&] { return second->bar.openDialog() == nullptr; }));

    const auto files = folder.findChildFiles(juce::File::findFiles, false, "*");
    ASSERT_EQ(files.size(), 1) << "no temporary file is left either";
    GuitarPresets::Entry entry;
    juce::ValueTree tree;
    ASSERT_TRUE(processor->presetStore().read(files[0], entry, tree).wasOk());
    EXPECT_EQ(entry.name, "both");
    // Compared as a number, so the way the value is written in the file does not matter.
    EXPECT_EQ(tree.getChildWithProperty("id", "strum").getProperty("value").toString().getDoubleValue(), 222.0);
    EXPECT_EQ(editor->bar.openMessage(), nullptr);
    EXPECT_EQ(second->bar.openMessage(), nullptr);
}
} // namespace

namespace
{
// The README's picture of the open combo: the factory sounds, then My presets with the current
// one edited. Written into the build folder (see the README).
TEST_F(PresetBarOnScreen, Screenshot)
{
    presetsInFolder({"Campfire Strum", "Late Night Nylon", "Slide Blues"});
    // Second of the three names in alphabetical order, hence ID 1001 below.
    ASSERT_TRUE(processor->presetStore().load(folder.getChildFile("Late Night Nylon.kacoustic")).isEmpty());
    processor->setParameter("reverb", 40.0f);
    makeEditor();
    editor->setSize(420, 580);
    ScreenWindow window(*editor);
    // Waits for the edited name before opening the list, so that the picture shows the asterisk.
    ASSERT_TRUE(comboShows(1001, "Late Night Nylon *"));
    ASSERT_TRUE(window.click(at(combo())));
    auto* menu = waitForMenu();
    ASSERT_NE(menu, nullptr);
    // The open menu is a window of its own, so it is passed along with the editor to get both into
    // one picture.
    EXPECT_TRUE(savePng(pictureWith(*editor, menu), "preset-bar-open-combo.png"));
    juce::PopupMenu::dismissAllActiveMenus();
}
} // namespace
