/*
 * Lets the user choose, save, update and load guitar presets through a drop-down box, a save
 * button and a file menu, while the preset store does the reading and writing. refresh gathers the
 * folder's presets and gives them ids; timerCallback, run five times a second and straight after
 * an action, compares the store's selection with what the box shows and rebuilds the items on a
 * difference. The store's selection leads and the box follows. Dialogs, menu and file chooser are
 * asynchronous, so their callbacks hold a SafePointer and do nothing once the bar is gone.
 */
#include "editor/GuitarPresetBar.h"

#include "editor/FolderBrowser.h"

namespace acoustic
{
namespace
{
constexpr int projectItemId = SoundNavigator::projectItemId;
// Timer ticks between folder checks, less one: at 5 Hz, every 3 seconds.
constexpr int ticksBetweenChecks = 14;

const char* const filesTooltip = "Load a preset file, update a sound or open the library.";

// Starts at 1 because JUCE reports 0 for a menu closed without a choice.
enum FilesItem
{
    updateItem = 1,
    loadItem,
    openFolderItem,
    refreshItem
};
} // namespace

GuitarPresetBar::GuitarPresetBar(GuitarPresets& store, std::function<void(int)> loadFactory)
    : presets(store), onFactory(std::move(loadFactory))
{
    combo.setComponentID("preset");
    combo.setTextWhenNothingSelected("Choose a sound");
    combo.setTooltip("Factory sounds and your complete guitar presets. An asterisk marks edited settings.");
    combo.onChange = [this] { chosen(); };
    saveButton.setComponentID("save-preset");
    saveButton.setTooltip("Save the complete instrument, tuning, performance settings and effects.");
    saveButton.onClick = [this] { saveAs(); };
    filesButton.setComponentID("preset-files");
    filesButton.setTooltip(filesTooltip);
    filesButton.onClick = [this] { filesMenu(); };
    for (auto* part : std::initializer_list<juce::Component*>{&navigator, &combo, &saveButton, &filesButton})
        addAndMakeVisible(*part);
    setSize(214, 98);

    // refresh has to come first: it collects the entries and marks the box dirty, and the tick
    // then fills the box from them without waiting for the timer.
    refresh(true);
    timerCallback();
    startTimerHz(5);
}

// The dialogs go with the bar: their callbacks then find no bar and save nothing.
GuitarPresetBar::~GuitarPresetBar() = default;

void GuitarPresetBar::resized()
{
    navigator.setBounds(0, 0, 214, 25);
    combo.setBounds(0, 30, 214, 32);
    saveButton.setBounds(0, 67, 112, 25);
    filesButton.setBounds(119, 67, 95, 25);
}

// Draws nothing itself. It tells showing that a paint took place, and timerCallback asks the same
// object whether the bar is hidden.
void GuitarPresetBar::paint(juce::Graphics&)
{
    showing.painted();
}

void GuitarPresetBar::refresh(bool force)
{
    // Names, sizes and dates tell a changed folder without reading a file: one directory scan.
    juce::StringArray signature;
    const auto& folder = presets.presetFolder();
    if (folder.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*" + presets.fileExtension(),
                                                               juce::File::findFiles))
            signature.add(entry.getFile().getFileName() + "|" + juce::String(entry.getFileSize()) + "|" +
                          juce::String(entry.getModificationTime().toMilliseconds()));
    // A directory scan promises no order; unsorted, the same files could look like a change.
    signature.sort(false);
    if (!force && signature == folderSignature)
        return;

    folderSignature = std::move(signature);
    const auto listed = presets.list(entries);
    filesButton.setTooltip(listed.wasOk() ? juce::String(filesTooltip) : listed.getErrorMessage());
    // A file name keeps its first id for the life of the bar: emplace refuses a known name, and
    // nextId moves on only for a new one. An id therefore still means the same file name after
    // other files come or go.
    for (const auto& entry : entries)
        if (ids.emplace(entry.file.getFileName(), nextId).second)
            ++nextId;
    // The remembered search and the items in the box both rest on the old entries.
    lookup.valid = false;
    dirty = true;
}

void GuitarPresetBar::timerCallback()
{
    // Rebuilding the items while the list is open would pull it from under the user's choice.
    if (combo.isPopupActive() || showing.hidden())
        return;
    // The count before the increment is compared, so 14 ticks pass by and the fifteenth, finding
    // 14, checks the folder. Direct calls, such as those from chosen and save, count as ticks too.
    if (ticks++ >= ticksBetweenChecks)
    {
        ticks = 0;
        refresh(false);
    }

    const auto selection = presets.selection();
    const int selectedId = itemOf(selection);

    // Sums up what the box should show. A preset named Warm with id 12 gives Warm|12, and Warm|12*
    // once it is edited, a difference that makes the box rebuild and add the mark.
    auto wanted = selection.name + "|" + juce::String(selectedId);
    if (selection.edited)
        wanted << "*";
    if (dirty || wanted != comboSignature)
    {
        combo.clear(juce::dontSendNotification);
        combo.addSectionHeading("Factory sounds");
        const auto& factory = presets.factorySounds();
        for (int i = 0; i < factory.size(); ++i)
            combo.addItem(factory[i], i + 1);
        const auto mark = selection.edited ? juce::String(" *") : juce::String();
        if (!entries.empty())
        {
            combo.addSeparator();
            combo.addSectionHeading("My presets");
            for (const auto& entry : entries)
            {
                const int id = ids[entry.file.getFileName()];
                combo.addItem(id == selectedId ? entry.name + mark : entry.name, id);
            }
        }
        if (selectedId == projectItemId)
            combo.addItem(selection.name + mark + " (project)", projectItemId);
        comboSignature = wanted;
        dirty = false;
    }
    // Needed even without a rebuild: after a failed load the box still shows the user's pick and
    // has to return to the store's selection. A notification here would call chosen and load the
    // sound again.
    combo.setSelectedId(selectedId, juce::dontSendNotification);
}

// Turns a selection into the id of its item in the box. An empty name means a factory sound, whose
// index 3 becomes id 4, as JUCE keeps 0 for nothing selected.
int GuitarPresetBar::itemOf(const GuitarPresets::Selection& selection)
{
    if (selection.name.isEmpty())
        return selection.factory + 1;
    // The same preset tick after tick: searching the entries again would cost more than the rest
    // of a tick with hundreds of presets.
    if (lookup.valid && lookup.name == selection.name && lookup.file == selection.file)
        return lookup.id;
    // Assumes the project's own item until an entry agrees in both name and file. A search without
    // a match is remembered as well, until refresh clears it.
    lookup = {true, selection.name, selection.file, projectItemId};
    for (const auto& entry : entries)
    {
        if (entry.name == selection.name && entry.file.getFileName() == selection.file)
        {
            lookup.id = ids[selection.file];
            break;
        }
    }
    return lookup.id;
}

void GuitarPresetBar::chosen()
{
    const int id = combo.getSelectedId();
    // Factory items carry their index plus one, so id 4 leads back to sound 3.
    if (id >= 1 && id <= presets.factorySounds().size())
    {
        if (onFactory)
            onFactory(id - 1);
    }
    else if (id >= SoundNavigator::firstSavedId)
    {
        for (const auto& entry : entries)
        {
            if (ids[entry.file.getFileName()] != id)
                continue;
            const auto error = presets.load(entry.file);
            if (error.isNotEmpty())
                showError(error);
            break;
        }
    }
    timerCallback();
}

// Shows a window and hands its result to then, which may be null. The slot owns the window, hence
// the final false that keeps JUCE from deleting it as well; opening another window in the same
// slot deletes the one before.
void GuitarPresetBar::open(Slot slot, std::unique_ptr<juce::AlertWindow> window,
                           std::function<void(GuitarPresetBar&, juce::AlertWindow&, int)> then)
{
    auto* shown = window.get();
    this->*slot = std::move(window);
    juce::Component::SafePointer<GuitarPresetBar> bar(this);
    shown->enterModalState(true,
                           juce::ModalCallbackFunction::create(
                               [bar, slot, shown, then](int result)
                               {
                                   // A window the bar has replaced or deleted has nobody to answer.
                                   if (bar == nullptr || (bar.getComponent()->*slot).get() != shown)
                                       return;
                                   // The window leaves the slot before then runs, because then may
                                   // open the next one in the same slot, as the replace question
                                   // does. Left there, this window would be deleted in the middle
                                   // of its own callback.
                                   const auto closed = std::move(bar.getComponent()->*slot);
                                   closed->setVisible(false);
                                   if (then)
                                       then(*bar.getComponent(), *closed, result);
                               }),
                           false);
}

void GuitarPresetBar::saveAs()
{
    // The state is the one when the dialog opens, not when the user confirms it.
    const auto state = presets.snapshot();
    const auto selection = presets.selection();
    const auto& instrument = presets.instrumentName();

    auto window = std::make_unique<juce::AlertWindow>("Save " + instrument + " preset",
                                                      "Save the current sound, tuning and performance settings.",
                                                      juce::MessageBoxIconType::NoIcon, this);
    // Proposes the selected preset's name, or My plus whatever follows the first space in the
    // instrument's name: Steel Guitar gives My Guitar.
    window->addTextEditor("name",
                          selection.name.isNotEmpty() ? selection.name
                                                      : "My " + instrument.fromFirstOccurrenceOf(" ", false, false),
                          "Name");
    if (auto* field = window->getTextEditor("name"))
        field->setInputRestrictions(48);
    window->addButton("Save", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    open(&GuitarPresetBar::dialog, std::move(window),
         [state](GuitarPresetBar& bar, juce::AlertWindow& closed, int result)
         {
             if (result == 1)
                 bar.saveDialogClosed(closed.getTextEditorContents("name").trim(), state);
         });
}

// Saves at once under a new name and asks first when a file of that name exists. Both ways pass on
// the state taken when the first dialog opened, so changes made while the question is up are not
// saved.
void GuitarPresetBar::saveDialogClosed(const juce::String& name, const juce::ValueTree& state)
{
    // An invalid name goes on to the store, whose message explains the rules.
    if (!GuitarPresets::validName(name) || !fileExists(name + presets.fileExtension()))
    {
        save(name, state, false);
        return;
    }

    auto window = std::make_unique<juce::AlertWindow>(
        "Replace saved preset?", "Replace \"" + name + "\" with these settings?",
        juce::MessageBoxIconType::QuestionIcon, this);
    // Unlike Save in the first dialog, Replace is not bound to the return key.
    window->addButton("Replace", 1);
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    open(&GuitarPresetBar::dialog, std::move(window),
         [name, state](GuitarPresetBar& bar, juce::AlertWindow&, int result)
         {
             if (result == 1)
                 bar.save(name, state, true);
         });
}

// Compares names without regard to case, so Warm also finds warm on a case-sensitive disk, where a
// plain existence test would miss it. That is why the whole folder is scanned.
bool GuitarPresetBar::fileExists(const juce::String& fileName) const
{
    const auto& folder = presets.presetFolder();
    if (!folder.isDirectory())
        return false;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFiles))
        if (entry.getFile().getFileName().equalsIgnoreCase(fileName))
            return true;
    return false;
}

void GuitarPresetBar::save(const juce::String& name, const juce::ValueTree& state, bool replace)
{
    const auto result = presets.save(name, state, replace);
    if (result.failed())
    {
        showError(result.getErrorMessage());
        return;
    }
    // The refresh is forced so that a new file has its id, and the remembered search is dropped,
    // before the tick looks up the selection.
    refresh(true);
    timerCallback();
}

// Errors have a slot of their own, so one can appear without deleting an open save dialog; a
// second error replaces the first.
void GuitarPresetBar::showError(const juce::String& text)
{
    auto window = std::make_unique<juce::AlertWindow>(presets.instrumentName() + " presets", text,
                                                      juce::MessageBoxIconType::WarningIcon, this);
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::escapeKey));
    open(&GuitarPresetBar::message, std::move(window), nullptr);
}

// Updating saves by name, so the selection's file has to be the one that name leads to. A preset
// named Warm that came from a file with another name cannot be updated, nor can a factory sound,
// whose name is empty, or a preset whose file is gone.
bool GuitarPresetBar::canUpdate(const GuitarPresets::Selection& selection) const
{
    return selection.name.isNotEmpty() && selection.file.equalsIgnoreCase(selection.name + presets.fileExtension()) &&
           presets.presetFolder().getChildFile(selection.file).existsAsFile();
}

juce::PopupMenu GuitarPresetBar::filesMenuItems() const
{
    juce::PopupMenu menu;
    menu.addItem(updateItem, "Update current preset", canUpdate(presets.selection()));
    menu.addSeparator();
    menu.addItem(loadItem, "Load preset file...");
    menu.addItem(openFolderItem, "Open presets folder");
    menu.addItem(refreshItem, "Refresh preset list");
    return menu;
}

void GuitarPresetBar::filesMenu()
{
    // Taken now for filesItemChosen to compare with, because the selection may change while the
    // menu is open.
    const auto atOpen = presets.selection();
    juce::Component::SafePointer<GuitarPresetBar> bar(this);
    filesMenuItems().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(filesButton),
                                   [bar, atOpen](int item)
                                   {
                                       if (bar != nullptr)
                                           bar->filesItemChosen(item, atOpen);
                                   });
}

void GuitarPresetBar::filesItemChosen(int item, const GuitarPresets::Selection& atOpen)
{
    switch (item)
    {
        case updateItem:
        {
            // Only the preset the menu was opened for: another may have been loaded meanwhile.
            const auto now = presets.selection();
            // Two selections without a file would compare equal, so an empty file name is ruled
            // out first.
            if (now.file.isNotEmpty() && now.file == atOpen.file)
                save(now.name, presets.snapshot(), true);
            break;
        }
        case loadItem:
            loadFile();
            break;
        case openFolderItem:
            openFolder();
            break;
        case refreshItem:
            refresh(true);
            timerCallback();
            break;
        default:
            break;
    }
}

void GuitarPresetBar::loadFile()
{
    // A member, because the chooser has to outlive this call until the user has finished with it.
    // The pattern * lets any file be picked and leaves the verdict to load.
    chooser = std::make_unique<juce::FileChooser>("Load " + presets.instrumentName() + " preset",
                                                  presets.presetFolder(), "*");
    juce::Component::SafePointer<GuitarPresetBar> bar(this);
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [bar](const juce::FileChooser& finished)
                         {
                             const auto file = finished.getResult();
                             // A cancelled chooser gives an empty File.
                             if (bar == nullptr || file == juce::File())
                                 return;
                             const auto error = bar->presets.load(file);
                             if (error.isNotEmpty())
                                 bar->showError(error);
                             bar->timerCallback();
                         });
}

void GuitarPresetBar::openFolder()
{
    const auto& folder = presets.presetFolder();
    // The folder may not exist yet, so it is made first; if that fails, the browser is not started
    // and the same message appears.
    const bool made = folder.isDirectory() || folder.createDirectory().wasOk();
    if (!made || !browser.show(folder))
        showError("The preset folder could not be opened.");
}
} // namespace acoustic
