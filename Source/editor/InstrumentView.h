#pragma once

#include "editor/EffectsPanel.h"
#include "editor/Fretboard.h"
#include "editor/GuitarPresetBar.h"
#include "editor/Look.h"
#include "editor/ShowingCheck.h"
#include "kelmo/InstrumentAbout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace acoustic
{
class AcousticProcessor;

// The editor's one page on a fixed 1320 x 850 canvas (the editor window scales it): the header
// with the guitar choice, the preset bar and the meter, the fretboard, the strum and pick
// buttons, the chord library panel with its search field, the performance panel with its Playing
// and Tuning pages, the effects panel, the status line and the about overlay. Every position is set once, here; nothing lays out again.
//
// It writes to the instrument only through parameters (as host gestures), commands posted to the
// processor's queue and the processor's message-thread operations, and it learns what the audio
// thread does by polling 24 times a second, repainting only what changed. Message thread.
class InstrumentView : public juce::Component, public juce::Timer, private juce::AsyncUpdater
{
public:
    static constexpr int width = 1320, height = 850;

    explicit InstrumentView(AcousticProcessor& processor);
    ~InstrumentView() override;

    // Switches the performance panel to page 0 (Playing) or 1 (Tuning) and stores the page in
    // the processor, so that the project remembers it.
    void showPerformancePage(int page);

    // Rebuilds the voicing list, the chord name, the chord-tone buttons and the shape line from
    // the parameters (and the chord key in charge), and records what it showed for the polling.
    void refreshShapes();
    // Lists the tunings and selects the one that matches the six strings ("Custom tuning" else).
    void refreshTunings();
    // Asks for a name and saves the current six pitches as a user tuning.
    void saveTuning();
    // Selects the chord typed into the search field, or shows a hint under it.
    void findChord();

    void paint(juce::Graphics&) override;
    bool keyPressed(const juce::KeyPress&) override;
    // One polling tick: mirrors the processor into the controls and repaints what changed.
    void timerCallback() override;

private:
    // A labelled rotary dial bound to one parameter.
    struct Dial
    {
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    // What the view shows now, compared by the polling with what the processor holds. Each group
    // starts with a value the processor cannot hold, so the first tick refreshes everything.
    struct Shown
    {
        // Written by refreshShapes.
        int root = -10, quality = -10, bass = -10, voicing = -10, chordKey = -10, stringMask = -1;
        std::array<int, 6> tuning{40, 45, 50, 55, 59, 64};
        int capo = 0;
        // Written by the polling.
        int mode = -1;
        std::array<int, 6> frets{-2, -2, -2, -2, -2, -2};
        int enabledMask = -1;
        int levelTenths = -1;
        int litSegments = -1;
        int voices = -1;
        double tempo = -1.0;
        int page = -1;
    };

    // Construction, one group of controls each.
    void buildHeader();
    void buildTransport();
    void buildChordPanel();
    void buildPerformancePanel();
    void buildTuningControls();
    void buildFooter();
    void setTooltips();

    // Binds a choice or integer parameter to a combo box whose item IDs are value + 1; a box
    // with resetsChord set also starts the new chord at its first voicing, over any chord key.
    void bindCombo(juce::ComboBox& box, const char* parameterId, bool resetsChord);
    void addDial(const char* parameterId, const char* title, int x, int y, int w, int h);
    // Adds a control to the view at its place on the canvas.
    void place(juce::Component& c, const juce::String& id, int x, int y, int w, int h);

    // A voicing set elsewhere: listed once the parameter has told all its listeners, because
    // until then the tree's values, which the chord queries read, still hold the old voicing.
    void handleAsyncUpdate() override;

    void post(int kind);
    void stepVoicing(int step);
    void locateSamples();
    void showWarning(const juce::String& title, const juce::String& message);

    // The root and key the chord controls follow: the chord key in charge, else the parameters.
    int shownRootNow() const;
    int chordKeyNow() const;
    // Bit i: string i sounds in the selected shape and is switched on.
    int chordStringMask() const;

    // Painting, one area each (InstrumentViewPaint.cpp).
    void paintHeader(juce::Graphics&) const;
    void paintStringIndicators(juce::Graphics&) const;
    void paintMeter(juce::Graphics&) const;
    void paintCaptions(juce::Graphics&) const;

    // Polling, one group each.
    void pollGuitar();
    void pollChord();
    void pollFooter();
    void pollStrings();
    void pollMeter();

    AcousticProcessor& processor;
    AcousticLook look;
    Fretboard fretboard;
    EffectsPanel effects;
    kelmo::InstrumentAbout about;
    GuitarPresetBar presetBar;

    juce::TextButton nylon{"NYLON"}, steel{"STEEL ACOUSTIC"}, strumDown{"Strum down"}, strumUp{"Strum up"},
        pickChord{"Pick chord"}, stop{"Stop"}, previousVoicing{"<"}, nextVoicing{">"},
        locateSamplesButton{"Locate samples"};
    juce::ToggleButton autoPick{"Auto pick"}, letRing{"Let ring"}, smoothChanges{"Smooth changes"};
    juce::ComboBox rootBox, qualityBox, bassBox, voicingBox, midiModeBox, styleBox, patternBox, divisionBox,
        tuningPresetBox, capoBox;
    juce::TextButton playingPage{"Playing"}, tuningPage{"Tuning"}, saveTuningButton{"Save tuning..."};
    std::array<juce::ComboBox, 6> tuningBoxes;
    std::array<juce::Label, 6> tuningLabels;
    std::array<juce::TextButton, 6> chordNotes;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 6> chordNoteAttachments;
    juce::TextEditor chordSearch;
    juce::Label chordName, shapeInfo, statusLine, tempoLabel, searchMessage;

    std::vector<std::unique_ptr<Dial>> dials;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;
    std::unique_ptr<juce::ParameterAttachment> voicingAttachment;
    // Auto pick's toggle follows "arp" without a click, so that only the player's click picks.
    std::unique_ptr<juce::ParameterAttachment> autoPickAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> letRingAttachment, smoothChangesAttachment;

    // Open dialogs belong to the view, so closing the editor closes them and no callback outlives it.
    std::unique_ptr<juce::FileChooser> folderChooser;
    std::unique_ptr<juce::AlertWindow> dialog;

    Shown shown;
    bool playingShown = true;
    // Asks whether the window is minimised twice a second, not on every tick.
    ShowingCheck showing{*this, 12};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InstrumentView)
};
} // namespace acoustic
