// The instrument view in a real window, used through the X server as a player uses it: buttons
// clicked, combo box lists opened and picked from with the keyboard, keys pressed on the view.
// The chord search has its own file; the tuning controls are in InstrumentViewTuningOnScreenTests.
#include "editor/AcousticEditor.h"
#include "support/InstrumentViewFixture.h"

#include <type_traits>

using namespace acoustic;
using instrumentviewtest::ViewOnScreen;

namespace
{
struct InstrumentViewOnScreen : ViewOnScreen
{
    // Plays one block with a "Chord keys" key pressed, which makes it the chord in charge.
    void pressChordKey(int note)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0);
        processor().processBlock(sounding->buffer, midi);
    }

    float value(const char* id) { return processor().value(id); }
};

TEST_F(InstrumentViewOnScreen, ButtonsSetTheStrokeAndAutoPick)
{
    ScreenWindow window(*view);
    auto& p = processor();
    const struct
    {
        const char* button;
        float arpBefore;
        float stroke, arp;
        const char* toggledOn; // the stroke button the polling lights afterwards
    } cases[] = {
        {"pick-chord", 1.0f, 2.0f, 1.0f, "pick-chord"}, // auto pick stays on
        {"strum-down", 1.0f, 0.0f, 0.0f, "strum-down"}, // auto pick goes off
        {"strum-up", 1.0f, 1.0f, 0.0f, "strum-up"},
        {"stop", 1.0f, 1.0f, 0.0f, "strum-up"},          // keeps the stroke
        {"auto-pick", 0.0f, 2.0f, 1.0f, "pick-chord"},  // switching auto pick on picks
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.button);
        p.setParameter("arp", c.arpBefore);
        sounding->block(); // empties the queue
        auto& button = find<juce::Button>(c.button);
        ASSERT_TRUE(window.click(centre(button)));
        EXPECT_EQ(value("stroke"), c.stroke);
        EXPECT_EQ(value("arp"), c.arp);
        EXPECT_EQ(p.pendingCommands(), std::string(c.button) == "auto-pick" ? 0 : 1);
        EXPECT_TRUE(within([&] { return find<juce::Button>(c.toggledOn).getToggleState(); }));
        for (const char* other : {"strum-down", "strum-up", "pick-chord"})
        {
            if (std::string(other) != c.toggledOn)
            {
                EXPECT_FALSE(find<juce::Button>(other).getToggleState()) << other;
            }
        }
    }
}

TEST_F(InstrumentViewOnScreen, StrumDownClickedSoundsInTheNextBlocks)
{
    ScreenWindow window(*view);
    ASSERT_TRUE(window.click(centre(find("strum-down"))));
    float peak = 0.0f;
    for (int i = 0; i < 40; ++i)
        peak = std::max(peak, sounding->block());
    EXPECT_GT(peak, 0.01f);
}

TEST_F(InstrumentViewOnScreen, BassChoiceResetsTheChordWhileAPickPatternDoesNot)
{
    auto& p = processor();
    p.setParameter("midiMode", 1.0f);
    p.setParameter("voicing", 2.0f);
    pressChordKey(62);
    ASSERT_EQ(p.liveChordRoot(), 2);
    ScreenWindow window(*view);

    ASSERT_TRUE(choose(window, find<juce::ComboBox>("pattern"), 1));
    EXPECT_EQ(value("pattern"), 1.0f);
    EXPECT_EQ(value("voicing"), 2.0f);
    EXPECT_EQ(p.liveChordRoot(), 2);
    EXPECT_EQ(p.liveChordNote(), 62);

    // "Any bass" is listed last: one up is B.
    ASSERT_TRUE(choose(window, find<juce::ComboBox>("bass"), -1));
    EXPECT_EQ(value("bass"), 12.0f);
    EXPECT_EQ(value("voicing"), 0.0f);
    EXPECT_EQ(p.liveChordRoot(), -1);
    EXPECT_EQ(p.liveChordNote(), -1);
}

TEST_F(InstrumentViewOnScreen, VoicingArrowsWrapAroundTheList)
{
    auto& p = processor();
    p.setParameter("quality", 0.0f); // C major
    ScreenWindow window(*view);
    auto& list = find<juce::ComboBox>("voicing");
    const int n = list.getNumItems();
    ASSERT_EQ(n, p.chordLibrary().playableCount(0, 0, -1, p.guitarSetup()));
    ASSERT_GE(n, 3);
    const struct
    {
        int from;
        const char* button;
        int to;
    } cases[] = {{0, "voicing-previous", n - 1}, {n - 1, "voicing-next", 0}, {1, "voicing-next", 2}, {1, "voicing-previous", 0}};
    for (const auto& c : cases)
    {
        p.setParameter("voicing", (float)c.from);
        ASSERT_TRUE(within([&] { return list.getSelectedItemIndex() == c.from; }));
        ASSERT_TRUE(window.click(centre(find(c.button))));
        EXPECT_EQ(value("voicing"), (float)c.to) << c.from << " " << c.button;
        EXPECT_EQ(list.getSelectedItemIndex(), c.to);
        EXPECT_EQ(list.getText(), juce::String(c.to + 1) + " / " + juce::String(n) + " - fret "
                                      + juce::String(p.chordLibrary().playableShape(0, 0, c.to, -1, p.guitarSetup()).lowestFret));
    }
}

TEST_F(InstrumentViewOnScreen, NumberKeysPluckTheShapesStringsButNotMutedOnes)
{
    auto& p = processor();
    // A shape that mutes the D string.
    const auto& chords = p.chordLibrary();
    int root = -1, quality = -1, voicing = -1;
    for (int q = 0; q < (int)chords.qualities.size() && root < 0; ++q)
        for (int r = 0; r < 12 && root < 0; ++r)
            for (int v = 0; v < chords.playableCount(r, q, -1, p.guitarSetup()) && root < 0; ++v)
            {
                const auto s = chords.playableShape(r, q, v, -1, p.guitarSetup());
                if (s.frets[2] < 0 && s.voices() > 0)
                    root = r, quality = q, voicing = v;
            }
    ASSERT_GE(root, 0) << "no shape mutes the D string";
    p.setParameter("root", (float)root);
    p.setParameter("quality", (float)quality);
    p.setParameter("voicing", (float)voicing);
    const auto shape = p.selectedShape();
    ASSERT_LT(shape.frets[2], 0);
    ScreenWindow window(*view);
    sounding->block();

    ASSERT_TRUE(window.pressKey(juce::KeyPress('3', 0, '3')));
    EXPECT_EQ(p.pendingCommands(), 0);

    // The key of a string that sounds plucks it at the shape's fret ("1" is the low E).
    int string = 0;
    while (shape.frets[(size_t)string] < 0)
        ++string;
    const auto key = (juce::juce_wchar)('1' + string);
    ASSERT_TRUE(window.pressKey(juce::KeyPress((int)key, 0, key)));
    EXPECT_EQ(p.pendingCommands(), 1);
    sounding->block();
    EXPECT_EQ(p.soundingFret(string), shape.frets[(size_t)string]);

    // A sounding string switched off stays quiet too.
    p.setParameter(stringIds[(size_t)string], 0.0f);
    ASSERT_TRUE(window.pressKey(juce::KeyPress((int)key, 0, key)));
    EXPECT_EQ(p.pendingCommands(), 0);
}

TEST_F(InstrumentViewOnScreen, SpaceUpAndEscapePlayTheStroke)
{
    auto& p = processor();
    ScreenWindow window(*view);
    // Space keeps the parameters; Up chooses the up strum; Escape stops auto pick.
    p.setParameter("stroke", 2.0f);
    p.setParameter("arp", 1.0f);
    sounding->block();
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_EQ(p.pendingCommands(), 1);
    EXPECT_EQ(value("stroke"), 2.0f);
    EXPECT_EQ(value("arp"), 1.0f);

    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(p.pendingCommands(), 2);
    EXPECT_EQ(value("stroke"), 1.0f);
    EXPECT_EQ(value("arp"), 0.0f);

    p.setParameter("arp", 1.0f);
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(p.pendingCommands(), 3);
    EXPECT_EQ(value("arp"), 0.0f);
    sounding->block();
    EXPECT_EQ(p.activeVoices(), 0);
}

TEST_F(InstrumentViewOnScreen, TuningPageHidesTheDialsAndComesBackWithTheProject)
{
    auto& p = processor();
    ScreenWindow window(*view);
    auto& dial = find<juce::Slider>("velocity");
    ASSERT_TRUE(dial.isVisible());

    ASSERT_TRUE(window.click(centre(find("performance-tuning"))));
    EXPECT_EQ(p.instrumentPage(), 1);
    for (const char* id : {"velocity", "strum", "human", "palm", "release", "tempo", "style", "let-ring"})
        EXPECT_FALSE(find(id).isVisible()) << id;
    int titlesShown = 0;
    for (auto* child : view->getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->getText() == "Pick strength")
            titlesShown += label->isVisible() ? 1 : 0;
    EXPECT_EQ(titlesShown, 0);
    for (const char* id : {"tuning-preset", "save-tuning", "capo", "tuneLowE", "tuneHighE"})
        EXPECT_TRUE(find(id).isVisible()) << id;

    juce::MemoryBlock project;
    p.getStateInformation(project);
    ASSERT_TRUE(window.click(centre(find("performance-playing"))));
    EXPECT_EQ(p.instrumentPage(), 0);
    ASSERT_TRUE(dial.isVisible());

    // The host restores the project: the next tick shows its page.
    p.setStateInformation(project.getData(), (int)project.getSize());
    EXPECT_TRUE(within([&] { return !dial.isVisible() && find("tuneLowE").isVisible(); }));

    // A reopened editor opens on it too.
    view.reset();
    InstrumentView reopened(p);
    EXPECT_FALSE(reopened.findChildWithID("velocity")->isVisible());
    EXPECT_TRUE(reopened.findChildWithID("capo")->isVisible());
}

TEST_F(InstrumentViewOnScreen, SteelGuitarGreysTheNylonStyle)
{
    ScreenWindow window(*view);
    auto& style = find("style");
    ASSERT_TRUE(style.isEnabled());
    ASSERT_TRUE(window.click(centre(find("steel"))));
    EXPECT_EQ(value("mode"), 1.0f);
    EXPECT_TRUE(within([&] { return !style.isEnabled() && find<juce::Button>("steel").getToggleState(); }));
    EXPECT_TRUE(style.isVisible());
    EXPECT_FALSE(find<juce::Button>("nylon").getToggleState());

    ASSERT_TRUE(window.click(centre(find("nylon"))));
    EXPECT_EQ(value("mode"), 0.0f);
    EXPECT_TRUE(within([&] { return style.isEnabled() && find<juce::Button>("nylon").getToggleState(); }));
}

TEST_F(InstrumentViewOnScreen, FollowsTheProcessorWithinATick)
{
    auto& p = processor();
    ScreenWindow window(*view);
    auto& root = find<juce::ComboBox>("root");
    auto& name = find<juce::Label>("chord-name");

    // Host automation.
    p.setParameter("root", 7.0f);
    EXPECT_EQ(root.getSelectedId(), 8);
    EXPECT_TRUE(within([&] { return name.getText() == p.chordName(); }));
    EXPECT_EQ(name.getText(), "G");

    // A chord key of another octave with the same root refreshes the list by the key.
    p.setParameter("midiMode", 1.0f);
    pressChordKey(55);
    EXPECT_TRUE(within([&] { return find<juce::ComboBox>("voicing").getText().isNotEmpty(); }));
    const auto low = find<juce::ComboBox>("voicing").getText();
    const auto high = p.chordLibrary().midiShape(67, 0, 0, -1, p.guitarSetup());
    ASSERT_NE(high.lowestFret, p.chordLibrary().midiShape(55, 0, 0, -1, p.guitarSetup()).lowestFret);
    pressChordKey(67);
    EXPECT_TRUE(within([&] {
        return find<juce::ComboBox>("voicing").getText().endsWith(" - fret " + juce::String(high.lowestFret));
    })) << low;

    // The tempo the audio thread last used.
    p.tempoForTests().store(133.27);
    EXPECT_TRUE(within([&] { return find<juce::Label>("host-tempo").getText() == "133.3 bpm"; }));
}

// The picture in docs/: the nylon guitar, C major chosen and strummed, its strings still sounding.
TEST_F(InstrumentViewOnScreen, Screenshot)
{
    auto& p = processor();
    ScreenWindow window(*view);
    ASSERT_TRUE(window.click(centre(find("strum-down"))));
    for (int i = 0; i < 20; ++i)
        sounding->block();
    ASSERT_GT(p.activeVoices(), 0);
    EXPECT_TRUE(within([&] { return find<juce::Label>("chord-name").getText() == "C"; }));
    // The polling has shown the sounding strings once the header lights them.
    EXPECT_TRUE(within([&] { return view->isTimerRunning() && p.soundingFret(1) >= 0; }));
    ScreenWindow::runUntil([] { return false; }, 200);
    const auto shown = window.snapshot();
    ASSERT_TRUE(shown.image.isValid());
    const auto folder = juce::File(KELMO_BINARY_DIR).getChildFile("screenshots");
    ASSERT_TRUE(folder.createDirectory());
    EXPECT_TRUE(shown.savePng(folder.getChildFile("instrument-view.png")));
}

TEST_F(InstrumentViewOnScreen, OpenAboutOverlayKeepsTheKeysButTab)
{
    auto& p = processor();
    ScreenWindow window(*view);
    sounding->block();
    auto& about = find("instrument-about");
    auto& launcher = find("open-about");
    ASSERT_TRUE(window.click(centre(launcher)));
    ASSERT_TRUE(about.isVisible());

    // Space, Up and a string key reach nothing behind the overlay.
    for (const auto& key : {juce::KeyPress(juce::KeyPress::spaceKey), juce::KeyPress(juce::KeyPress::upKey),
                            juce::KeyPress('1', 0, '1')})
        ASSERT_TRUE(window.pressKey(key));
    EXPECT_EQ(p.pendingCommands(), 0);
    EXPECT_EQ(value("stroke"), 0.0f);
    EXPECT_TRUE(about.isVisible());

    // Tab moves the focus inside the overlay.
    auto* before = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::tabKey)));
    auto* after = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_NE(after, before);
    EXPECT_TRUE(after != nullptr && about.isParentOf(after));

    // Escape closes it, the focus goes back to ABOUT, and keys play again.
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(launcher.hasKeyboardFocus(false));
    EXPECT_EQ(p.pendingCommands(), 0);
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::spaceKey)));
    EXPECT_EQ(p.pendingCommands(), 1);
}

template <typename T>
T* findIn(juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
    {
        auto* found = dynamic_cast<T*>(child);
        if (found != nullptr)
        {
            if constexpr (std::is_base_of_v<juce::Button, T>)
            {
                if (text.isEmpty() || found->getButtonText() == text)
                    return found;
            }
            else
            {
                return found;
            }
        }
        if (auto* inner = findIn<T>(*child, text))
            return inner;
    }
    return nullptr;
}

template <typename T>
T* findIn(juce::Component& root)
{
    return findIn<T>(root, {});
}

// The sound navigator opens over the editor that encloses the view, from the view's keyboard.
TEST_F(InstrumentViewOnScreen, CtrlFOpensTheSoundNavigator)
{
    view.reset();
    AcousticEditor editor(processor());
    ScreenWindow window(editor);
    InstrumentView* shown = findIn<InstrumentView>(editor);
    ASSERT_NE(shown, nullptr);
    // A click on the view's background gives it the keyboard.
    ASSERT_TRUE(window.click(editor.getLocalPoint(shown, juce::Point<int>{700, 132})));
    ASSERT_TRUE(ScreenWindow::runUntil([&] { return shown->hasKeyboardFocus(false); }));
    ASSERT_EQ(findIn<juce::CallOutBox>(editor), nullptr);
    ASSERT_TRUE(window.pressKey(juce::KeyPress('f', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE(ScreenWindow::runUntil([&] { return findIn<juce::CallOutBox>(editor) != nullptr; }));
    EXPECT_EQ(processor().pendingCommands(), 0);
}

TEST_F(InstrumentViewOnScreen, ChordToneButtonsSwitchTheirString)
{
    auto& p = processor();
    ScreenWindow window(*view);
    auto& tone = find<juce::Button>("chord-note-1"); // C major's A string
    ASSERT_TRUE(tone.isVisible());
    ASSERT_TRUE(tone.getToggleState());
    ASSERT_TRUE(window.click(centre(tone)));
    EXPECT_EQ(p.value("stringA"), 0.0f);
    EXPECT_FALSE(tone.getToggleState());
    EXPECT_TRUE(within([&] { return find<juce::Label>("shape-info").getText().contains(" / 4/5 strings / "); }));
    ASSERT_TRUE(window.click(centre(tone)));
    EXPECT_EQ(p.value("stringA"), 1.0f);
    EXPECT_TRUE(within([&] { return find<juce::Label>("shape-info").getText().contains(" / 5/5 strings / "); }));
}

juce::Component* openChooser()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*>(desktop.getComponent(i)))
            return box;
    return nullptr;
}

// The folder typed into the chooser and opened becomes the remembered sample folder.
TEST_F(InstrumentViewOnScreen, LocateSamplesRemembersTheChosenFolder)
{
    const auto folder = sample_test::generatedQuickSet();
    const auto remembered = SampleLibrary::pathFile();
    remembered.deleteFile();
    ScreenWindow window(*view);
    ASSERT_TRUE(within([&] { return find("locate-samples").isEnabled(); }));
    ASSERT_TRUE(window.click(centre(find("locate-samples"))));
    ASSERT_TRUE(ScreenWindow::runUntil([] { return openChooser() != nullptr; }));
    auto& dialog = *openChooser();
    auto* browser = findIn<juce::FileBrowserComponent>(dialog, {});
    ASSERT_NE(browser, nullptr);
    auto* filename = findIn<juce::TextEditor>(*browser, {});
    ASSERT_NE(filename, nullptr);

    // Typed and entered, the folder becomes the one the chooser shows; "Open" takes it.
    ASSERT_TRUE(window.clickIn(*filename, filename->getLocalBounds().getCentre()));
    ASSERT_TRUE(window.pressKey(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0)));
    ASSERT_TRUE(window.type(folder.getFullPathName()));
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::returnKey)));
    ASSERT_TRUE(ScreenWindow::runUntil([&] { return browser->getRoot() == folder; }));
    auto* open = findIn<juce::TextButton>(dialog, "Open");
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(window.clickIn(*open, open->getLocalBounds().getCentre()));
    ASSERT_TRUE(ScreenWindow::runUntil([] { return openChooser() == nullptr; }));
    EXPECT_TRUE(ScreenWindow::runUntil([&] { return remembered.loadFileAsString().trim() == folder.getFullPathName(); }))
        << remembered.loadFileAsString();
    EXPECT_EQ(processor().sampleLibrary().root(), folder);
}

TEST_F(InstrumentViewOnScreen, LocateSamplesOpensAChooserThatClosesWithTheView)
{
    ScreenWindow window(*view);
    auto& locate = find<juce::Button>("locate-samples");
    EXPECT_TRUE(within([&] { return locate.isEnabled(); })); // the loader is done
    ASSERT_TRUE(window.click(centre(locate)));
    ASSERT_TRUE(ScreenWindow::runUntil([] { return openChooser() != nullptr; }));
    EXPECT_EQ(openChooser()->getName(), "Choose the Samples folder");
    view.reset();
    EXPECT_TRUE(ScreenWindow::runUntil([] { return openChooser() == nullptr && !instrumentviewtest::modalOpen(); }));
}

// A hidden window's view skips its ticks; shown again, it catches up at once.
TEST_F(InstrumentViewOnScreen, AHiddenWindowPollsNothing)
{
    auto& p = processor();
    ScreenWindow window(*view);
    auto& steel = find<juce::Button>("steel");
    window.window().setVisible(false);
    ASSERT_NE(view->getPeer(), nullptr);
    ASSERT_FALSE(view->isShowing());
    p.setParameter("mode", 1.0f);
    view->timerCallback();
    EXPECT_FALSE(steel.getToggleState());
    EXPECT_TRUE(find("style").isEnabled());

    window.window().setVisible(true);
    EXPECT_TRUE(within([&] { return steel.getToggleState() && !find("style").isEnabled(); }));
}
// Switching off a string the chord does not sound changes no chord, yet the header's box for it
// dims on screen: the polling repaints the indicators for the string switch alone.
TEST_F(InstrumentViewOnScreen, SwitchingOffASilentStringDimsItsIndicator)
{
    auto& p = processor();
    ASSERT_LT(p.selectedShape().frets[0], 0); // C major leaves the low E out
    ScreenWindow window(*view);
    const auto brightestOfLowE = [&] {
        const auto shown = window.screen();
        float best = 0.0f;
        for (int y = 83; y < 99; ++y)
            for (int x = 32; x < 66; ++x)
                best = std::max(best, shown.at({x, y}).getPerceivedBrightness());
        return best;
    };
    ASSERT_GT(brightestOfLowE(), 0.8f); // "E2" in ink
    p.setParameter("stringLowE", 0.0f);
    EXPECT_TRUE(within([&] { return brightestOfLowE() < 0.6f; }));
}
// The editor may close with a list open: the list closes with the view and chooses nothing.
TEST_F(InstrumentViewOnScreen, ClosingTheViewWithAListOpenLeavesNothing)
{
    ScreenWindow window(*view);
    ASSERT_TRUE(window.click(centre(find("bass"))));
    ASSERT_TRUE(ScreenWindow::runUntil([] { return instrumentviewtest::modalOpen(); }));
    view.reset();
    EXPECT_TRUE(ScreenWindow::runUntil([] { return !instrumentviewtest::modalOpen(); }));
    ScreenWindow::runUntil([] { return false; }, 100); // any late callback of the list runs now
    EXPECT_EQ(processor().value("bass"), 0.0f);
}
} // namespace
