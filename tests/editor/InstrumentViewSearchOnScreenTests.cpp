// The chord search field in a real window: symbols typed key by key and read on Return, refusals
// that leave the chord alone and show the hint, and keys in the field that never play.
#include "support/InstrumentViewFixture.h"

using namespace acoustic;
using instrumentviewtest::ViewOnScreen;

namespace
{
struct InstrumentViewSearchOnScreen : ViewOnScreen
{
    float value(const char* id) { return processor().value(id); }

    // Looking the index up by suffix keeps the cases valid if the library's qualities are
    // reordered. An unknown suffix records a failure and returns -1, but does not end the test.
    int qualityIndex(const char* suffix)
    {
        const auto& qualities = processor().chordLibrary().qualities;
        for (size_t i = 0; i < qualities.size(); ++i)
            if (qualities[i].suffix == suffix)
                return (int)i;
        ADD_FAILURE() << "no quality has the suffix " << suffix;
        return -1;
    }

    juce::String hint() { return find<juce::Label>("search-message").getText(); }
};

const juce::String hintText = "Try C, Am7, Bbmaj9, F#m11 or D/F#";

TEST_F(InstrumentViewSearchOnScreen, TypedSymbolsSelectTheirChord)
{
    auto& p = processor();
    ScreenWindow window(*view);
    // An accidental goes to the root before the suffix is read: Cb5 is root 11 with suffix 5, not
    // a C with a lowered fifth. In Cm6/9/G only the last slash starts the bass, stored as 7 + 1 =
    // 8, while the slash of C6/9 belongs to the suffix. A bass that is missing or no note, as in
    // Cmaj7/ and Cmaj7/X, leaves 0 and the chord is still taken.
    const struct
    {
        const char* typed;
        // Pitch class counted from C = 0, so Bb is 10 and E# is 5, the same as F.
        int root;
        const char* suffix;
        int bass; // the parameter: 0 any, else pitch class + 1
    } cases[] = {
        {"C", 0, "", 0},          {"Am7", 9, "m7", 0},    {"Bbmaj9", 10, "maj9", 0}, {"F#m11", 6, "m11", 0},
        {"D/F#", 2, "", 7},       {"C6/9", 0, "6/9", 0},  {"Cm6/9/G", 0, "m6/9", 8}, {"cmaj7", 0, "maj7", 0},
        {"Db", 1, "", 0},         {"Cb5", 11, "5", 0},    {"Cmaj7/", 0, "maj7", 0},  {"E#", 5, "", 0},
        {"Cmaj7/X", 0, "maj7", 0}, {"F# m7", 6, "m7", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Moves the voicing off 0 before each symbol, so that the 0 expected below proves the
        // reading reset it.
        p.setParameter("voicing", 3.0f);
        ASSERT_TRUE(typeIntoSearch(window, c.typed));
        EXPECT_EQ(find<juce::TextEditor>("chord-search").getText(), c.typed);
        ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::returnKey)));
        EXPECT_EQ(value("root"), (float)c.root);
        EXPECT_EQ(value("quality"), (float)qualityIndex(c.suffix));
        EXPECT_EQ(value("bass"), (float)c.bass);
        EXPECT_EQ(value("voicing"), 0.0f);
        EXPECT_EQ(hint(), "");
        EXPECT_EQ(find<juce::Label>("chord-name").getText(), p.chordName());
    }
    // D/F# lists only the shapes with F# lowest, or says there is none.
    ASSERT_TRUE(typeIntoSearch(window, "D/F#"));
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::returnKey)));
    auto& voicings = find<juce::ComboBox>("voicing");
    // The library takes the bass as a plain pitch class, 6 for F#, where the parameter holds 6 + 1
    // = 7.
    const int n = p.chordLibrary().playableCount(2, 0, 6, p.guitarSetup());
    EXPECT_EQ(voicings.getNumItems(), n);
    if (n == 0)
    {
        EXPECT_EQ(voicings.getTextWhenNothingSelected(), "No matching shape");
    }
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(p.chordLibrary().playableShape(2, 0, i, 6, p.guitarSetup()).bass, 6);
}

TEST_F(InstrumentViewSearchOnScreen, UnreadableSymbolsKeepTheChordAndShowTheHint)
{
    auto& p = processor();
    p.setParameter("root", 7.0f);
    p.setParameter("quality", (float)qualityIndex("7"));
    // Root, quality and voicing all differ from what a reading of C would store, so a partly
    // applied symbol shows.
    p.setParameter("voicing", 1.0f);
    ScreenWindow window(*view);
    auto& field = find<juce::TextEditor>("chord-search");
    // Cmaj8/E has a readable root and bass around an unknown quality; the root staying 7 and the
    // bass 0 show that nothing is applied piecemeal.
    for (const char* typed : {"", "Hm", "CM7", "Cmaj8", "Cmaj8/E", "AB"})
    {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(typeIntoSearch(window, typed));
        ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::returnKey)));
        EXPECT_EQ(hint(), hintText);
        EXPECT_EQ(field.getText(), typed);
        EXPECT_EQ(value("root"), 7.0f);
        EXPECT_EQ(value("quality"), (float)qualityIndex("7"));
        EXPECT_EQ(value("bass"), 0.0f);
        EXPECT_EQ(value("voicing"), 1.0f);
    }

    // A reading clears the hint, and replaces a chord that a chord key had chosen.
    p.setParameter("midiMode", 1.0f);
    juce::MidiBuffer midi;
    // Note 62 has pitch class 62 % 12 = 2, the live root expected after the block.
    midi.addEvent(juce::MidiMessage::noteOn(1, 62, (juce::uint8)100), 0);
    p.processBlock(sounding->buffer, midi);
    ASSERT_EQ(p.liveChordRoot(), 2);
    EXPECT_TRUE(within([&] { return find<juce::Label>("chord-name").getText() == p.chordName(); }));
    ASSERT_TRUE(typeIntoSearch(window, "Am7"));
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(hint(), "");
    // Root and note both go back to -1, meaning no live chord, so the name shown comes from the
    // typed symbol again.
    EXPECT_EQ(p.liveChordRoot(), -1);
    EXPECT_EQ(p.liveChordNote(), -1);
    EXPECT_EQ(find<juce::Label>("chord-name").getText(), "Am7");
}

TEST_F(InstrumentViewSearchOnScreen, KeysInTheFieldAreTextNotShortcuts)
{
    auto& p = processor();
    ScreenWindow window(*view);
    sounding->block();
    ASSERT_TRUE(typeIntoSearch(window, "1 3"));
    ASSERT_TRUE(window.pressKey(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(find<juce::TextEditor>("chord-search").getText(), "1 3");
    // The test runs no block between the typing and this check, so a command queued by one of the
    // keys would still be counted.
    EXPECT_EQ(p.pendingCommands(), 0);
    EXPECT_EQ(p.value("stroke"), 0.0f);

    // Outside the field the same key plucks.
    ASSERT_TRUE(window.click({700, 132}));
    // The argument false asks for focus on the view itself. With true, a focused child such as the
    // search field would also satisfy the wait, and the next key could still land there as text.
    ASSERT_TRUE(ScreenWindow::runUntil([&] { return view->hasKeyboardFocus(false); }));
    ASSERT_TRUE(window.pressKey(juce::KeyPress('2', 0, '2')));
    EXPECT_EQ(p.pendingCommands(), 1);
}
} // namespace
