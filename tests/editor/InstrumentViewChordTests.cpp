// The chord library panel of the instrument view, refreshed by its polling: the voicing list and
// its wrap-around, the chord-tone buttons' places, texts and root marks, the shape line, and the
// tuning list's selection. No window: the view polls the same without one.
#include "editor/InstrumentView.h"
#include "plugin/Processor.h"

#include <gtest/gtest.h>

using namespace acoustic;

namespace
{
// Every test gets a fresh processor and view. Declaration order matters: the processor is built
// from the folder and the view from the processor, and destruction runs the other way round. No
// message loop runs here, so the view changes only when a test calls timerCallback itself.
struct InstrumentViewChords : testing::Test
{
    juce::TemporaryFile presetFolder;
    AcousticProcessor processor{presetFolder.getFile()};
    InstrumentView view{processor};

    template <typename T = juce::Component>
    T& find(const juce::String& id)
    {
        // A missing id and a control of the wrong type both end as a null pointer. The function
        // returns a reference, so it throws, which fails the test with the id named.
        auto* c = dynamic_cast<T*>(view.findChildWithID(id));
        if (c == nullptr)
            throw std::runtime_error(("no control " + id).toStdString());
        return *c;
    }

    void set(const char* id, float value)
    {
        // One poll follows the change directly, so expectations can be checked on the next line
        // without waiting.
        processor.setParameter(id, value);
        view.timerCallback();
    }

    juce::String shapeLine() { return find<juce::Label>("shape-info").getText(); }

    // The first chord of the library (root, quality, bass) that has exactly n playable shapes.
    bool chordWith(int n, int& root, int& quality, int& bass)
    {
        const auto& chords = processor.chordLibrary();
        // The loops count in the caller's variables, so on true they hold the match. On false they
        // are left past their ends and must not be used. A bass of -1 stands for any bass.
        for (quality = 0; quality < (int)chords.qualities.size(); ++quality)
            for (bass = -1; bass < 12; ++bass)
                for (root = 0; root < 12; ++root)
                    if (chords.playableCount(root, quality, bass, processor.guitarSetup()) == n)
                        return true;
        return false;
    }

    void choose(int root, int quality, int bass, int voicing)
    {
        // The first three values are set without a poll; only the last one polls, so the view
        // never refreshes on a half-chosen chord. The bass parameter is shifted by one: -1 is
        // stored as 0 and B, 11, as 12.
        processor.setParameter("root", (float)root);
        processor.setParameter("quality", (float)quality);
        processor.setParameter("bass", (float)(bass + 1));
        set("voicing", (float)voicing);
    }
};

TEST_F(InstrumentViewChords, MutedStringsLeaveNoGapInTheToneRow)
{
    // C major's first shape mutes the low E.
    choose(0, 0, -1, 0);
    const auto shape = processor.selectedShape();
    ASSERT_LT(shape.frets[0], 0);
    ASSERT_EQ(shape.voices(), 5);
    EXPECT_FALSE(find("chord-note-0").isVisible());

    // Each sounding string takes one gap of 6 from the row of 356, so five give 326 / 5 = 65,
    // rounded down.
    const int w = (356 - 6 * 5) / 5;
    for (int i = 1; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        auto& button = find<juce::Button>("chord-note-" + juce::String(i));
        // Fret plus open string gives a MIDI note: fret 3 on an A string of 45 is 48, and 48 % 12
        // = 0 marks a C.
        const int note = shape.frets[(size_t)i] + shape.tuning[(size_t)i];
        EXPECT_TRUE(button.isVisible());
        // The slot is i - 1 because the muted string 0 takes no place: the buttons start at 44,
        // 115, 186 and so on.
        EXPECT_EQ(button.getBounds(), juce::Rectangle<int>(44 + (i - 1) * (w + 6), 751, w, 35));
        EXPECT_EQ(button.getButtonText(), ChordLibrary::noteName(note));
        EXPECT_EQ((bool)button.getProperties()["rootTone"], note % 12 == 0);
        EXPECT_EQ(button.getTooltip(), ChordLibrary::noteName(note) + " / string " + juce::String(6 - i)
                                           + ". Click to include/exclude this string in strums, picking and MIDI chords.");
    }
    const int n = processor.chordLibrary().playableCount(0, 0, -1, processor.guitarSetup());
    EXPECT_EQ(shapeLine(), juce::String(n) + " shapes / 5/5 strings / capo 0");

    // A string switched off counts as sounding but not enabled.
    set("stringG", 0.0f);
    EXPECT_EQ(shapeLine(), juce::String(n) + " shapes / 4/5 strings / capo 0");
    EXPECT_FALSE(find<juce::Button>("chord-note-3").getToggleState());
    // The button has to stay, or the string could not be switched on again from here.
    EXPECT_TRUE(find("chord-note-3").isVisible());
}

TEST_F(InstrumentViewChords, SixStringGMajorMarksItsRoots)
{
    const auto& chords = processor.chordLibrary();
    int voicing = 0;
    // If no shape has six voices, the loop stops at the count and the assertion on voices below
    // fails the test.
    while (voicing < chords.playableCount(7, 0, -1, processor.guitarSetup())
           && chords.playableShape(7, 0, voicing, -1, processor.guitarSetup()).voices() < 6)
        ++voicing;
    choose(7, 0, -1, voicing);
    const auto shape = processor.selectedShape();
    ASSERT_EQ(shape.voices(), 6);
    EXPECT_EQ(find<juce::Label>("chord-name").getText(), "G");
    int roots = 0;
    for (int i = 0; i < 6; ++i)
    {
        auto& button = find<juce::Button>("chord-note-" + juce::String(i));
        const int note = shape.frets[(size_t)i] + shape.tuning[(size_t)i];
        // With six voices the width is (356 - 36) / 6 = 53, so the step is 59.
        EXPECT_EQ(button.getBounds(), juce::Rectangle<int>(44 + i * 59, 751, 53, 35));
        EXPECT_EQ((bool)button.getProperties()["rootTone"], note % 12 == 7) << i;
        roots += note % 12 == 7 ? 1 : 0;
    }
    // These bounds prove that the loop met both root and other tones, so a mark stuck on or off
    // would have failed above.
    EXPECT_GE(roots, 2);
    EXPECT_LT(roots, 6);
}

TEST_F(InstrumentViewChords, AStoredVoicingBeyondTheListWrapsAround)
{
    int root = 0, quality = 0, bass = -1;
    ASSERT_TRUE(chordWith(5, root, quality, bass));
    choose(root, quality, bass, 7);
    auto& list = find<juce::ComboBox>("voicing");
    ASSERT_EQ(list.getNumItems(), 5);
    // 7 wraps to 7 % 5 = 2, and item ids start at 1, so the third item has id 3.
    EXPECT_EQ(list.getSelectedId(), 3);
    // playableShape takes the voicing before the bass, while playableCount takes the bass third.
    const auto third = processor.chordLibrary().playableShape(root, quality, 2, bass, processor.guitarSetup());
    EXPECT_EQ(list.getText(), "3 / 5 - fret " + juce::String(third.lowestFret));
}

TEST_F(InstrumentViewChords, NoPlayableShapeEmptiesThePanel)
{
    int root = 0, quality = 0, bass = -1;
    ASSERT_TRUE(chordWith(0, root, quality, bass));
    choose(root, quality, bass, 0);
    auto& list = find<juce::ComboBox>("voicing");
    EXPECT_EQ(list.getNumItems(), 0);
    // Id 0 is the combo box's "nothing selected", which makes it show the text checked next.
    EXPECT_EQ(list.getSelectedId(), 0);
    EXPECT_EQ(list.getTextWhenNothingSelected(), "No matching shape");
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(find("chord-note-" + juce::String(i)).isVisible()) << i;
    EXPECT_EQ(shapeLine(), "No playable shape. Try another bass or tuning.");
}

TEST_F(InstrumentViewChords, ShapeLineAndTuningListFollowTheStrings)
{
    set("capo", 2.0f);
    EXPECT_TRUE(shapeLine().endsWith(" strings / capo 2")) << shapeLine();
    EXPECT_EQ(find<juce::ComboBox>("capo").getText(), "Capo / fret 2");

    auto& presets = find<juce::ComboBox>("tuning-preset");
    EXPECT_EQ(presets.getText(), "Standard E");
    EXPECT_EQ(presets.getNumItems(), (int)processor.tuningLibrary().presets.size());
    // The host retunes the low E: the polling finds the tuning it makes.
    set("tuneLowE", 38.0f);
    // 38 is D2, two semitones below the standard E2 of 40; the other strings are unchanged.
    EXPECT_EQ(presets.getText(), "Drop D");
    EXPECT_EQ(find<juce::ComboBox>("tuneLowE").getText(), "D2");
    set("tuneHighE", 65.0f);
    // 65 raises the high E by a semitone, which fits no preset. "Custom tuning" is placeholder
    // text, not an item.
    EXPECT_EQ(presets.getSelectedId(), 0);
    EXPECT_EQ(presets.getTextWhenNothingSelected(), "Custom tuning");
}

TEST_F(InstrumentViewChords, StatusLineCountsTheShapes)
{
    // The sample library's part may change while its loader runs; the count stays.
    view.timerCallback();
    const auto line = find<juce::Label>("status").getText();
    const auto count = "  /  " + juce::String(processor.chordLibrary().shapeCount) + " chord shapes";
    EXPECT_TRUE(line.endsWith(count)) << line;
    // Some text must stand before the count, whatever the loader reports.
    EXPECT_GT(line.length(), count.length());
}
} // namespace
