// What the instrument view does for the player: the commands it posts, the voicing steps, the
// performance pages, the sample folder chooser and the keyboard.
#include "editor/InstrumentView.h"

#include "plugin/Processor.h"

namespace acoustic
{
namespace
{
// On the same 0 to 1 scale that the number keys reach by dividing the velocity parameter by 127.
constexpr float buttonVelocity = 0.8f;
} // namespace

void InstrumentView::post(int kind)
{
    processor.enqueue({kind, 0, 0, buttonVelocity});
}

void InstrumentView::stepVoicing(int step)
{
    const int n = voicingBox.getNumItems();
    if (n < 1)
        return;
    // Adding n first keeps a step back from going negative: with 5 shapes, item 0 and step -1 give
    // (5 + 0 - 1) % 5 = 4. With nothing selected the index is -1, so a step of 1 lands on item 0.
    processor.setParameter("voicing", (float)((n + voicingBox.getSelectedItemIndex() + step) % n));
    refreshShapes();
}

void InstrumentView::showPerformancePage(int page)
{
    const bool tuningShown = page > 0;
    shown.page = tuningShown ? 1 : 0;
    // shown.page and the processor's page are set together, because the timer calls this method
    // again whenever the two differ.
    processor.setInstrumentPage(shown.page);
    playingShown = !tuningShown;
    playingPage.setToggleState(!tuningShown, juce::dontSendNotification);
    tuningPage.setToggleState(tuningShown, juce::dontSendNotification);

    // The casts give the braced list one element type; the three members are of different
    // component classes.
    for (juce::Component* c : {(juce::Component*)&styleBox, (juce::Component*)&letRing, (juce::Component*)&smoothChanges})
        c->setVisible(!tuningShown);
    for (auto& dial : dials)
    {
        dial->slider.setVisible(!tuningShown);
        dial->label.setVisible(!tuningShown);
    }
    for (juce::Component* c : {(juce::Component*)&tuningPresetBox, (juce::Component*)&saveTuningButton,
                               (juce::Component*)&capoBox})
        c->setVisible(tuningShown);
    for (size_t i = 0; i < 6; ++i)
    {
        tuningBoxes[i].setVisible(tuningShown);
        tuningLabels[i].setVisible(tuningShown);
    }
    // The Playing page's "NYLON STYLE" caption is painted in the panel.
    repaint(430, 486, 380, 326);
}

void InstrumentView::locateSamples()
{
    // Held in a member because launchAsync returns at once and the chooser must outlive this call.
    folderChooser = std::make_unique<juce::FileChooser>("Choose the Samples folder", processor.sampleLibrary().root(),
                                                        juce::String(), true);
    const auto chooserFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    folderChooser->launchAsync(chooserFlags, [view = juce::Component::SafePointer<InstrumentView>(this)](const juce::FileChooser& c) {
        if (view == nullptr)
            return;
        const auto folder = c.getResult();
        // A cancelled chooser yields an empty File, which is no directory, so the current root
        // stays.
        if (folder.isDirectory())
            view->processor.sampleLibrary().requestRoot(folder, true);
    });
}

void InstrumentView::showWarning(const juce::String& title, const juce::String& message)
{
    dialog = std::make_unique<juce::AlertWindow>(title, message, juce::MessageBoxIconType::WarningIcon, this);
    dialog->addButton("OK", 0, juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::escapeKey));
    // The final false leaves deletion to the dialog member, which the callback resets once the
    // window is dismissed.
    dialog->enterModalState(true, juce::ModalCallbackFunction::create(
                                      [view = juce::Component::SafePointer<InstrumentView>(this)](int) {
                                          if (view != nullptr)
                                              view->dialog.reset();
                                      }),
                            false);
}

// Returning true consumes the key. The order matters: the overlay comes first, the find shortcut
// next so that it works even while a chord name is being typed, and the playing keys last, once
// the search field is known not to have the focus.
bool InstrumentView::keyPressed(const juce::KeyPress& key)
{
    // The open about overlay takes every key but Tab (and Shift-Tab), which walk its controls.
    if (about.isVisible())
    {
        if (key == juce::KeyPress::escapeKey)
            about.close();
        return key.getKeyCode() != juce::KeyPress::tabKey;
    }
    // Letters arrive in either case, by platform and modifiers.
    if (key.getModifiers().isCommandDown() && juce::CharacterFunctions::toUpperCase((juce::juce_wchar)key.getKeyCode()) == 'F')
    {
        presetBar.soundNavigator().show();
        return true;
    }
    // Typing a chord name never plays or stops anything.
    if (chordSearch.hasKeyboardFocus(true))
        return false;

    if (key == juce::KeyPress::spaceKey)
    {
        const int stroke = (int)processor.value("stroke");
        post(stroke == 1 ? GuitarCommand::StrumUp : stroke == 2 ? GuitarCommand::PickChord : GuitarCommand::StrumDown);
        return true;
    }
    if (key == juce::KeyPress::upKey)
    {
        // Unlike the space bar, which plays the stored stroke, this key stores its own, so a later
        // space strums up too. Turning arp off also lets the timer highlight the up button, as it
        // shows stroke 2 while arp is on.
        processor.setParameter("stroke", 1.0f);
        processor.setParameter("arp", 0.0f);
        post(GuitarCommand::StrumUp);
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        processor.setParameter("arp", 0.0f);
        post(GuitarCommand::Stop);
        return true;
    }

    // "1" is the low E string, the leftmost string box; a muted or switched-off string stays quiet.
    const auto character = key.getTextCharacter();
    if (character >= '1' && character <= '6')
    {
        // Key "3" gives index 2. A negative fret marks a muted string; the key is consumed even
        // when nothing sounds.
        const int string = (int)(character - '1');
        const int fret = processor.selectedShape().frets[(size_t)string];
        if (fret >= 0 && processor.stringEnabled(string))
            processor.enqueue({GuitarCommand::Pluck, string, fret, processor.value("velocity") / 127.0f});
        return true;
    }
    return false;
}
} // namespace acoustic
