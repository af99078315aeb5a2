// The instrument view's construction: every control at its place, with its texts, its items and
// its binding to a parameter.
#include "editor/InstrumentView.h"

#include "editor/DialText.h"
#include "plugin/Processor.h"

namespace acoustic
{
namespace
{
// JUCE measures rotary angles clockwise from the top, so 2 pi points straight up. These ends lie
// 0.78 pi (about 140 degrees) to either side of it, a sweep of 1.56 pi with the gap at the bottom.
constexpr double dialStart = 1.22 * juce::MathConstants<double>::pi;
constexpr double dialEnd = 2.78 * juce::MathConstants<double>::pi;

// IDs count up from 1 in list order, which is the "value + 1" that bindCombo expects: the first
// text stands for parameter value 0. Reordering the texts changes which value each one sets.
void addItems(juce::ComboBox& box, std::initializer_list<const char*> texts)
{
    int id = 1;
    for (const auto* text : texts)
        box.addItem(text, id++);
}

void useHand(std::initializer_list<juce::Component*> components)
{
    for (auto* c : components)
        c->setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

// Clicks pass through the label to whatever lies beneath it, so a label that overlaps a control
// does not block it.
void quietLabel(juce::Label& label, juce::Font f, juce::Colour colour)
{
    label.setFont(f);
    label.setColour(juce::Label::textColourId, colour);
    label.setInterceptsMouseClicks(false, false);
    label.setJustificationType(juce::Justification::centredLeft);
}
} // namespace

InstrumentView::InstrumentView(AcousticProcessor& owner)
    : processor(owner), fretboard(owner), effects(owner), about(gold, "Nylon & Steel String Acoustic Guitar"),
      presetBar(owner.presetStore(), [this](int index) { processor.loadPreset(index); })
{
    setLookAndFeel(&look);
    // Has to come before buildHeader, which sizes the about overlay from getLocalBounds(); without
    // a size yet the overlay would be empty.
    setSize(width, height);
    setWantsKeyboardFocus(true);
    fretboard.setWantsKeyboardFocus(true);

    buildHeader();
    buildTransport();
    buildChordPanel();
    buildPerformancePanel();
    buildTuningControls();
    buildFooter();

    // The voicing list follows the parameter, whoever sets it: the box selects by position.
    voicingBox.onChange = [this] {
        // ID 0 means that nothing is selected, and then nothing is written. Otherwise the
        // zero-based position is the value: the third entry writes 2.
        if (voicingBox.getSelectedId() >= 1)
        {
            processor.setParameter("voicing", (float)voicingBox.getSelectedItemIndex());
            refreshShapes();
        }
    };
    if (auto* voicing = processor.parameters().getParameter("voicing"))
    {
        // The callback ignores its value because refreshShapes reads the parameters itself.
        // Several triggers before the message loop runs collapse into one refresh, and the initial
        // update below asks for one more after construction.
        voicingAttachment = std::make_unique<juce::ParameterAttachment>(*voicing, [this](float) { triggerAsyncUpdate(); });
        voicingAttachment->sendInitialUpdate();
    }

    refreshTunings();
    setTooltips();
    // The Playing and Tuning controls share one area of the canvas, and place() has made several
    // of both visible, so a page must be chosen before the view is first seen. The processor
    // supplies the page it remembered.
    showPerformancePage(processor.instrumentPage());
    refreshShapes();
    // Started last, so that a tick cannot find the controls half built or unfilled.
    startTimerHz(24);
}

InstrumentView::~InstrumentView()
{
    // The timer and the pending update both call back into the view, so they end before any member
    // goes. The look-and-feel is a member too: the base Component outlives it and must let go of
    // it here, or JUCE would find it still in use when it is destroyed.
    stopTimer();
    cancelPendingUpdate();
    setLookAndFeel(nullptr);
}

void InstrumentView::handleAsyncUpdate()
{
    refreshShapes();
}

void InstrumentView::place(juce::Component& c, const juce::String& id, int x, int y, int w, int h)
{
    // An empty id leaves the component's own ID untouched, as for the preset bar and the effects
    // panel.
    if (id.isNotEmpty())
        c.setComponentID(id);
    c.setBounds(x, y, w, h);
    addAndMakeVisible(c);
}

void InstrumentView::buildHeader()
{
    place(about.launcher, {}, 230, 39, 92, 32);
    // Hidden, over the whole view; opening it brings it to the front.
    about.setBounds(getLocalBounds());
    addChildComponent(about);
    place(presetBar, {}, 917, 7, 214, 98);
    place(nylon, "nylon", 380, 33, 138, 43);
    place(steel, "steel", 526, 33, 178, 43);
    // The guitar buttons only write "mode" (0 nylon, 1 steel) and do not touch their own state, so
    // a click and a host change reach the display by the same way, the polling.
    nylon.onClick = [this] { processor.setParameter("mode", 0.0f); };
    steel.onClick = [this] { processor.setParameter("mode", 1.0f); };
    useHand({&nylon, &steel});
}

void InstrumentView::buildTransport()
{
    place(fretboard, "fretboard", 24, 158, 1272, 250);
    place(strumDown, "strum-down", 24, 427, 141, 40);
    place(strumUp, "strum-up", 174, 427, 130, 40);
    place(pickChord, "pick-chord", 313, 427, 130, 40);
    place(stop, "stop", 452, 427, 82, 40);
    place(autoPick, "auto-pick", 549, 428, 112, 38);
    place(patternBox, "pattern", 661, 431, 150, 33);
    place(divisionBox, "division", 820, 431, 112, 33);
    place(tempoLabel, "host-tempo", 944, 435, 145, 25);
    place(midiModeBox, "midi-mode", 1118, 431, 178, 33);
    place(effects, {}, 826, 486, 470, 326);
    useHand({&strumDown, &strumUp, &pickChord, &stop, &autoPick});
    quietLabel(tempoLabel, font(12.0f, false), ink);

    // The stroke buttons' toggle states mirror "stroke" and "arp" through the polling.
    strumDown.onClick = [this] {
        // "stroke" is 0 for down, 1 for up and 2 for picking. Both strum buttons also switch auto
        // pick off, then post the command that sounds the chord.
        processor.setParameter("stroke", 0.0f);
        processor.setParameter("arp", 0.0f);
        post(GuitarCommand::StrumDown);
    };
    strumUp.onClick = [this] {
        processor.setParameter("stroke", 1.0f);
        processor.setParameter("arp", 0.0f);
        post(GuitarCommand::StrumUp);
    };
    // Unlike the strum buttons this leaves "arp" alone, so picking a chord by hand does not end
    // auto pick.
    pickChord.onClick = [this] {
        processor.setParameter("stroke", 2.0f);
        post(GuitarCommand::PickChord);
    };
    // Ends auto pick along with the sound, but keeps "stroke", so the chosen playing manner
    // survives a stop.
    stop.onClick = [this] {
        processor.setParameter("arp", 0.0f);
        post(GuitarCommand::Stop);
    };

    // The items must exist before bindCombo, whose initial update selects by ID; in an empty box
    // that would show nothing.
    addItems(patternBox, {"Ascending", "Descending", "Up and down", "Random"});
    addItems(divisionBox, {"1/4", "1/8", "1/16", "1/8 triplet"});
    addItems(midiModeBox, {"Notes", "Chord keys"});
    bindCombo(patternBox, "pattern", false);
    bindCombo(divisionBox, "division", false);
    bindCombo(midiModeBox, "midiMode", false);

    // A button attachment would run the click handler for the host's changes of "arp" as well,
    // and automating auto pick would then also change the stroke.
    if (auto* arp = processor.parameters().getParameter("arp"))
    {
        autoPickAttachment = std::make_unique<juce::ParameterAttachment>(
            *arp, [this](float on) { autoPick.setToggleState(on >= 0.5f, juce::dontSendNotification); });
        autoPickAttachment->sendInitialUpdate();
    }
    // The button has already toggled when onClick runs, so this reads the new state. Switching on
    // also selects picking; switching off leaves the stroke as it is.
    autoPick.onClick = [this] {
        const bool on = autoPick.getToggleState();
        processor.setParameter("arp", on ? 1.0f : 0.0f);
        if (on)
            processor.setParameter("stroke", 2.0f);
    };
}

void InstrumentView::buildChordPanel()
{
    place(rootBox, "root", 44, 550, 87, 33);
    place(qualityBox, "quality", 141, 550, 253, 33);
    place(bassBox, "bass", 44, 616, 112, 33);
    place(voicingBox, "voicing", 166, 616, 166, 33);
    place(previousVoicing, "voicing-previous", 340, 616, 25, 33);
    place(nextVoicing, "voicing-next", 369, 616, 25, 33);
    place(chordSearch, "chord-search", 44, 666, 350, 34);
    place(searchMessage, "search-message", 44, 701, 350, 17);
    place(chordName, "chord-name", 45, 716, 328, 30);
    place(shapeInfo, "shape-info", 45, 790, 350, 19);
    useHand({&previousVoicing, &nextVoicing});

    quietLabel(searchMessage, font(12.0f, false), ink);
    quietLabel(chordName, font(26.0f, true), gold);
    quietLabel(shapeInfo, font(12.0f, false), muted);

    chordSearch.setFont(font(14.0f, false));
    chordSearch.setTextToShowWhenEmpty("Find a chord: F#m7 or D/F#", muted);
    chordSearch.onReturnKey = [this] { findChord(); };

    for (int pitch = 0; pitch < 12; ++pitch)
        rootBox.addItem(ChordLibrary::pitchName(pitch), pitch + 1);
    // Value 0 is "Any bass", so pitch p is value p + 1 and ID p + 2: pitch 7 has ID 9 and is
    // stored as 8. "Any bass" is listed last but keeps ID 1, since bindCombo goes by ID and not by
    // position.
    for (int pitch = 0; pitch < 12; ++pitch)
        bassBox.addItem(ChordLibrary::pitchName(pitch), pitch + 2);
    bassBox.addItem("Any bass", 1);

    // A heading wherever the group changes, so a group that comes back gets a second one.
    const auto& qualities = processor.chordLibrary().qualities;
    juce::String heading;
    // Lets the first quality pass the test below whatever its group is, even one equal to the
    // empty starting text.
    bool headed = false;
    for (size_t i = 0; i < qualities.size(); ++i)
    {
        if (!headed || qualities[i].group != heading)
        {
            heading = qualities[i].group;
            headed = true;
            qualityBox.addSectionHeading(heading);
        }
        // The ID follows the index in the library and headings take none, so "quality" holds a
        // plain index into qualities however many headings lie between.
        qualityBox.addItem(qualities[i].name, (int)i + 1);
    }

    bindCombo(rootBox, "root", true);
    bindCombo(qualityBox, "quality", true);
    bindCombo(bassBox, "bass", true);

    previousVoicing.onClick = [this] { stepVoicing(-1); };
    nextVoicing.onClick = [this] { stepVoicing(1); };

    // The chord-tone buttons find their places in refreshShapes, by the strings that sound.
    for (size_t i = 0; i < chordNotes.size(); ++i)
    {
        auto& button = chordNotes[i];
        button.setComponentID("chord-note-" + juce::String((int)i));
        // A TextButton does not toggle by itself, and the attachment writes the button's toggle
        // state on a click; without this a click would write the old state again.
        button.setClickingTogglesState(true);
        button.setMouseCursor(juce::MouseCursor::PointingHandCursor);
        addChildComponent(button);
        // The attachments are declared after the buttons in the class, so they are destroyed
        // first, while the buttons they listen to still exist.
        chordNoteAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
            processor.parameters(), stringIds[i], button);
    }
}

void InstrumentView::buildPerformancePanel()
{
    place(playingPage, "performance-playing", 448, 530, 167, 30);
    place(tuningPage, "performance-tuning", 624, 530, 167, 30);
    place(styleBox, "style", 578, 568, 209, 31);
    place(letRing, "let-ring", 446, 787, 155, 26);
    place(smoothChanges, "smooth-changes", 610, 787, 190, 26);
    useHand({&letRing, &smoothChanges});
    playingPage.onClick = [this] { showPerformancePage(0); };
    tuningPage.onClick = [this] { showPerformancePage(1); };

    addItems(styleBox, {"Auto dynamics", "Finger", "Pick"});
    bindCombo(styleBox, "style", false);

    // Three columns 117 apart and two rows 92 apart. The first argument is the parameter, the
    // component ID and the key by which dialText formats the value.
    addDial("velocity", "Pick strength", 445, 605, 104, 85);
    addDial("strum", "Strum time", 562, 605, 104, 85);
    addDial("human", "Humanize", 679, 605, 104, 85);
    addDial("palm", "Palm damping", 445, 697, 104, 85);
    addDial("release", "Note release", 562, 697, 104, 85);
    addDial("tempo", "Tempo", 679, 697, 104, 85);

    // Plain button attachments will do for these two: they have no click handler that a host
    // change could set off, as auto pick has.
    letRingAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(processor.parameters(), "ring", letRing);
    smoothChangesAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
        processor.parameters(), "legato", smoothChanges);
}

void InstrumentView::buildTuningControls()
{
    place(tuningPresetBox, "tuning-preset", 449, 575, 208, 31);
    place(saveTuningButton, "save-tuning", 666, 575, 123, 31);
    place(capoBox, "capo", 449, 773, 340, 31);
    saveTuningButton.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    saveTuningButton.onClick = [this] { saveTuning(); };

    // IDs are tuning index + 1, so ID 1 loads tuning 0; an ID below 1 loads nothing. Loading
    // changes the strings, hence the new shapes.
    tuningPresetBox.onChange = [this] {
        if (const int id = tuningPresetBox.getSelectedId(); id >= 1)
        {
            processor.loadTuning(id - 1);
            refreshShapes();
        }
    };

    // ID fret + 1 makes the stored value the fret itself: capo 3 has ID 4 and is stored as 3.
    capoBox.addItem("No capo", 1);
    for (int fret = 1; fret <= 12; ++fret)
        capoBox.addItem("Capo / fret " + juce::String(fret), fret + 1);
    bindCombo(capoBox, "capo", false);

    static constexpr std::array<const char*, 6> labels{"6 / Low E", "5 / A",  "4 / D",
                                                       "3 / G",     "2 / B", "1 / High E"};
    for (size_t i = 0; i < 6; ++i)
    {
        // Each box offers 25 notes, an octave either way, with IDs from 1 at the lowest. For a
        // standard pitch of 40 the lowest is 28; note 38 gets ID 11, position 10, and is written
        // back as 28 + 10 = 38.
        const int standard = tuning[i], lowest = standard - 12;
        // Strings 0 to 2 fill the upper row and 3 to 5 the lower: string 4 is in column 1, at x =
        // 449 + 116 = 565.
        const int x = 449 + 116 * ((int)i % 3);
        const bool upperRow = i < 3;

        auto& label = tuningLabels[i];
        label.setText(labels[i], juce::dontSendNotification);
        quietLabel(label, font(13.0f, true), ink);
        label.setBounds(x, upperRow ? 620 : 692, 106, 20);
        addChildComponent(label);

        auto& box = tuningBoxes[i];
        box.setComponentID(tuningIds[i]);
        box.setBounds(x, upperRow ? 643 : 715, 106, 31);
        for (int note = lowest; note <= standard + 12; ++note)
            box.addItem(ChordLibrary::noteName(note), note - lowest + 1);
        // Added hidden, like its label, because place() would show it at once, whichever page is
        // open.
        addChildComponent(box);

        if (auto* parameter = processor.parameters().getParameter(tuningIds[i]))
        {
            // Selects without a notification, or a host change would run onChange and be written
            // back as the user's own. The reference to box stays valid because it is an element of
            // a fixed array member.
            auto attachment = std::make_unique<juce::ParameterAttachment>(*parameter, [&box, lowest](float value) {
                box.setSelectedId((int)value - lowest + 1, juce::dontSendNotification);
            });
            box.onChange = [this, &box, lowest, id = tuningIds[i]] {
                if (box.getSelectedId() < 1)
                    return;
                processor.setParameter(id, (float)(lowest + box.getSelectedItemIndex()));
                // refreshShapes records the new strings as shown, so the polling would not list
                // the tunings again: the matching one ("Drop D") is selected here.
                refreshShapes();
                refreshTunings();
            };
            attachment->sendInitialUpdate();
            attachments.push_back(std::move(attachment));
        }
    }
}

void InstrumentView::buildFooter()
{
    place(statusLine, "status", 24, 821, 760, 22);
    place(locateSamplesButton, "locate-samples", 1146, 819, 150, 25);
    quietLabel(statusLine, font(12.0f, false), muted);
    locateSamplesButton.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    locateSamplesButton.onClick = [this] { locateSamples(); };
}

// Works both ways: value 2 selects ID 3, and choosing ID 3 writes 2. Fill the box first. The
// handler keeps the parameterId pointer, so pass a string literal or another string that outlives
// the box. An unknown parameter leaves the box unbound.
void InstrumentView::bindCombo(juce::ComboBox& box, const char* parameterId, bool resetsChord)
{
    auto* parameter = processor.parameters().getParameter(parameterId);
    if (parameter == nullptr)
        return;
    auto attachment = std::make_unique<juce::ParameterAttachment>(
        *parameter, [&box](float value) { box.setSelectedId((int)value + 1, juce::dontSendNotification); });
    attachment->sendInitialUpdate();
    box.onChange = [this, &box, parameterId, resetsChord] {
        const int id = box.getSelectedId();
        if (id < 1)
            return;
        processor.setParameter(parameterId, (float)(id - 1));
        if (resetsChord)
        {
            // The editor's choice wins over the last chord key and starts at the first voicing.
            processor.setParameter("voicing", 0.0f);
            // The chord key goes before the refresh, because refreshShapes shows the key in charge
            // ahead of the parameters and would otherwise still list the old chord.
            processor.clearLiveChord();
            refreshShapes();
        }
    };
    // The view owns the attachment from here on; destroying it ends the box's updates from the
    // parameter.
    attachments.push_back(std::move(attachment));
}

void InstrumentView::addDial(const char* parameterId, const char* title, int x, int y, int w, int h)
{
    // Held by pointer, so the slider and label keep their addresses when the dials vector grows.
    // The attachment is the last member of Dial and so is destroyed before the slider it refers
    // to.
    auto dial = std::make_unique<Dial>();
    auto& slider = dial->slider;
    auto& label = dial->label;
    addAndMakeVisible(slider);
    addAndMakeVisible(label);

    slider.setComponentID(parameterId);
    slider.setName(title);
    slider.setTitle(title);
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setRotaryParameters((float)dialStart, (float)dialEnd, true);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, w - 4, 20);
    // The title takes the top 16 pixels: with h = 85 the slider gets 69. The label is 19 high and
    // lies in front, overlapping it by 3, which is why it lets clicks through.
    slider.setBounds(x, y + 16, w, h - 16);

    label.setText(title, juce::dontSendNotification);
    label.setJustificationType(juce::Justification::centred);
    label.setFont(font(13.0f, false));
    label.setBounds(x - 3, y, w + 6, 19);
    label.setInterceptsMouseClicks(false, false);

    dial->attachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(processor.parameters(), parameterId, slider);
    // After the attachment, which installs the parameter's own texts.
    const juce::String id{parameterId};
    slider.textFromValueFunction = [id](double value) { return dialText(id, value); };
    slider.valueFromTextFunction = [](const juce::String& text) { return dialValue(text); };
    // The attachment has already written the text in its own format; this redoes it with dialText.
    slider.updateText();
    // getDefaultValue() is normalised to 0..1 while the slider works in the parameter's own units,
    // so the default is converted before it becomes the double-click value.
    if (auto* parameter = processor.parameters().getParameter(parameterId))
        slider.setDoubleClickReturnValue(true, parameter->convertFrom0to1(parameter->getDefaultValue()));

    dials.push_back(std::move(dial));
}

void InstrumentView::setTooltips()
{
    // Note names in these texts count C4 as 60, so C1 is 60 - 36 = 24, and D1, E1 and F1 are 26,
    // 28 and 29. The numbers are plain text and have to be kept in step by hand with the keys the
    // instrument answers to.
    strumDown.setTooltip("Choose down strum for MIDI Chord keys and audition the chord. Low E to high E. MIDI C1 (24) "
                         "always triggers a down strum.");
    strumUp.setTooltip("Choose up strum for MIDI Chord keys and audition the chord. High E to low E. Up arrow / "
                       "MIDI D1 (26).");
    pickChord.setTooltip("Choose picking for MIDI Chord keys and audition the selected pattern. Pattern, rate, tempo "
                         "and pick strength apply to MIDI too. Auto pick repeats while a chord key is held (or Let "
                         "ring / pedal holds it). MIDI E1 (28).");
    stop.setTooltip("Stop notes, queued picks, delay and reverb. Escape / MIDI F1 (29).");
    midiModeBox.setTooltip("Notes: direct MIDI pitches. Chord keys: keys select the root and octave for the current "
                           "quality. C3-B3 uses the lower selected voicing; octaves above move higher within the "
                           "physical fretboard. Channel and poly aftertouch add vibrato. C1/D1/E1/F1 remain "
                           "performance keys. C4 = MIDI 60.");
    styleBox.setTooltip("Nylon has one finger layer and two pick layers. Auto switches by velocity; Finger and Pick "
                        "keep the playing technique consistent. Steel uses three picked dynamic layers.");
    letRing.setTooltip("Let MIDI notes decay naturally after key release. Re-plucking the same string still damps "
                       "its previous note. CC64 sustain is supported.");
    smoothChanges.setTooltip("MIDI Chord keys: keep common notes on the same strings across different chords, damp "
                             "changed frets, and keep Auto pick on its existing rhythmic grid. Repeating the same "
                             "chord still rearticulates it. Short key-release gaps up to 40 ms can connect common "
                             "notes. Off: retrigger every chord.");
    bassBox.setTooltip("Filter chord shapes by the lowest sounding pitch. Some extended chords have no shape for a "
                       "particular bass; choose Any bass to see all shapes.");
}
} // namespace acoustic
