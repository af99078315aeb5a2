// The chord and tuning controls of the instrument view: the voicing list, the chord name, the
// chord-tone buttons and the shape line, the tuning list, saving a tuning and the chord search.
#include "editor/InstrumentView.h"

#include "editor/ChordSearch.h"
#include "plugin/Processor.h"

namespace acoustic
{
namespace
{
constexpr int chordNoteRowX = 44, chordNoteRowWidth = 356, chordNoteGap = 6;
} // namespace

// A chord held live by a key wins over the root parameter. The test is >= 0 because 0 is a root of
// its own and only negative values mean no live chord.
int InstrumentView::shownRootNow() const
{
    const int live = processor.liveChordRoot();
    return live >= 0 ? live : (int)processor.value("root");
}

// The -1 makes refreshShapes list shapes by root; another value makes it ask for the shapes of
// that played note.
int InstrumentView::chordKeyNow() const
{
    return processor.liveChordRoot() >= 0 ? processor.liveChordNote() : -1;
}

// Bit i stands for string i, so all six strings but string 0 give 62. The fret and note tests must
// match those in refreshShapes, which stores its own mask in shown.stringMask: if they disagreed,
// pollChord would rebuild the lists on every tick.
int InstrumentView::chordStringMask() const
{
    const auto shape = processor.selectedShape();
    int mask = 0;
    for (size_t i = 0; i < 6; ++i)
        if (shape.frets[i] >= 0 && shape.frets[i] + shape.tuning[i] >= 0 && processor.stringEnabled((int)i))
            mask |= 1 << i;
    return mask;
}

// Rebuilds the voicing list, chord name, note buttons and shape line from the processor's present
// state, then records that state in shown. pollChord compares against the record, so a new input
// here needs a field there as well.
void InstrumentView::refreshShapes()
{
    const auto& chords = processor.chordLibrary();
    const int root = shownRootNow();
    const int key = chordKeyNow();
    const int quality = (int)processor.value("quality");
    // The parameter sits one above the value used here: 7 reads as 6 and 0 as -1. findChord adds
    // the 1 back and pollChord subtracts it again.
    const int bass = (int)processor.value("bass") - 1;
    const auto setup = processor.guitarSetup();
    const int n = chords.playableCount(root, quality, bass, setup);
    const int voicing = (int)processor.value("voicing");

    // Rebuilding the list must not count as the player choosing an item, hence no notification.
    voicingBox.clear(juce::dontSendNotification);
    for (int i = 0; i < n; ++i)
    {
        const auto shape = key < 0 ? chords.playableShape(root, quality, i, bass, setup)
                                   : chords.midiShape(key, quality, i, bass, setup);
        voicingBox.addItem(juce::String(i + 1) + " / " + juce::String(n) + " - fret " + juce::String(shape.lowestFret),
                           i + 1);
    }
    // Shown when n is 0: the selection below is skipped then, as voicing % n would divide by zero.
    voicingBox.setTextWhenNothingSelected("No matching shape");
    // A stored voicing beyond the list wraps around, as the engine's does.
    if (n >= 1)
        voicingBox.setSelectedId(voicing % n + 1, juce::dontSendNotification);

    chordName.setText(processor.chordName(), juce::dontSendNotification);

    const auto shape = processor.selectedShape();
    const int sounding = shape.voices();
    // Each button takes its width plus one gap. Six voices give (356 - 36) / 6 = 53 and a step of
    // 59, so the last button spans 339 to 392, inside the row's end at 400. No voices give 0
    // rather than a division by zero.
    const int w = sounding > 0 ? (chordNoteRowWidth - chordNoteGap * sounding) / sounding : 0;
    const int step = w + chordNoteGap;
    // placed counts the buttons shown so far, not strings, so a muted string leaves no hole in the
    // row.
    int placed = 0, enabled = 0, mask = 0;
    for (size_t i = 0; i < 6; ++i)
    {
        auto& button = chordNotes[i];
        const int fret = shape.frets[i];
        const int note = fret + shape.tuning[i];
        if (fret < 0 || note < 0)
        {
            button.setVisible(false);
            continue;
        }
        const auto name = ChordLibrary::noteName(note);
        button.setButtonText(name);
        button.setBounds(chordNoteRowX + placed * step, 751, w, 35);
        // AcousticLook::drawButtonBackground reads this property to pick the accent. Note 52 with
        // root 4 is a root tone, since 52 % 12 = 4.
        button.getProperties().set("rootTone", note % 12 == root);
        // Index 0 reads as string 6 here, whereas the number keys in keyPressed count from 1 at
        // index 0.
        button.setTooltip(name + " / string " + juce::String(6 - (int)i)
                          + ". Click to include/exclude this string in strums, picking and MIDI chords.");
        button.setVisible(true);
        // A changed property does not redraw a button by itself.
        button.repaint();
        if (processor.stringEnabled((int)i))
        {
            ++enabled;
            mask |= 1 << i;
        }
        ++placed;
    }

    shapeInfo.setText(sounding < 1 ? juce::String("No playable shape. Try another bass or tuning.")
                                   : juce::String(n) + " shapes / " + juce::String(enabled) + "/"
                                         + juce::String(sounding) + " strings / capo " + juce::String(setup.capo),
                      juce::dontSendNotification);

    shown.root = root;
    shown.quality = quality;
    shown.bass = bass;
    // The raw parameter, not the wrapped item, because pollChord compares it with the raw
    // parameter.
    shown.voicing = voicing;
    shown.chordKey = key;
    shown.tuning = setup.tuning;
    shown.capo = setup.capo;
    shown.stringMask = mask;

    fretboard.repaint();
    // The header's string boxes, whose note names follow the tuning and the capo.
    repaint(24, 76, 332, 30);
}

void InstrumentView::refreshTunings()
{
    const auto& presets = processor.tuningLibrary().presets;
    tuningPresetBox.clear(juce::dontSendNotification);
    for (size_t i = 0; i < presets.size(); ++i)
        tuningPresetBox.addItem(presets[i].name, (int)i + 1);
    tuningPresetBox.setTextWhenNothingSelected("Custom tuning");

    const auto strings = processor.guitarSetup().tuning;
    // The first preset with the same six notes wins if several match; with none, the custom text
    // stays.
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].notes == strings)
        {
            tuningPresetBox.setSelectedId((int)i + 1, juce::dontSendNotification);
            break;
        }
}

void InstrumentView::saveTuning()
{
    dialog = std::make_unique<juce::AlertWindow>("Save tuning", "Give this six-string tuning a name.",
                                                 juce::MessageBoxIconType::NoIcon, this);
    dialog->addTextEditor("name", "My tuning", "Name", false);
    // The dialog's buttons come first in its focus order; the name is what the player types.
    if (auto* name = dialog->getTextEditor("name"))
        name->setExplicitFocusOrder(1);
    // The numbers 1 and 0 are the results that the callback below receives.
    dialog->addButton("Save", 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    dialog->enterModalState(
        true, juce::ModalCallbackFunction::create([view = juce::Component::SafePointer<InstrumentView>(this)](int result) {
            if (view == nullptr)
                return;
            // Taking the dialog out of the member keeps its text readable until the callback ends,
            // and leaves the member free for showWarning to fill.
            const auto closed = std::move(view->dialog);
            if (result != 1 || closed == nullptr)
                return;
            const auto name = closed->getTextEditorContents("name");
            // The tuning is read when the dialog closes, not when it opened.
            if (view->processor.tuningLibrary().save(name, view->processor.guitarSetup().tuning))
                view->refreshTunings();
            else
                view->showWarning("Could not save tuning", "Use a custom name and try again.");
        }),
        false);
}

// Text that cannot be read leaves the chord as it was and shows examples. Otherwise the voicing
// returns to 0, as the old index belonged to another list, and the live chord is cleared before
// refreshShapes, since shownRootNow would still prefer it.
void InstrumentView::findChord()
{
    const auto reading = readChordSymbol(chordSearch.getText(), processor.chordLibrary().qualities);
    if (!reading)
    {
        searchMessage.setText("Try C, Am7, Bbmaj9, F#m11 or D/F#", juce::dontSendNotification);
        return;
    }
    processor.setParameter("root", (float)reading->root);
    processor.setParameter("quality", (float)reading->quality);
    processor.setParameter("bass", (float)(reading->bass + 1));
    processor.setParameter("voicing", 0.0f);
    // The typed chord replaces whatever a chord key had chosen.
    processor.clearLiveChord();
    searchMessage.setText({}, juce::dontSendNotification);
    refreshShapes();
}
} // namespace acoustic
