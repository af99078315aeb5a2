// The fretboard in a real window, played through the X server as a user plays it: clicks pluck
// the string and fret under them, a strum drag plays each chord string once in the order it
// crosses them, and the server shows what the board paints. The screenshots in docs/ come from
// here (written into the build folder; see the README).
#include "support/SoundingFretboard.h"
#include "support/gui/ScreenWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

using namespace acoustic;

namespace
{
using Plucked = std::vector<std::pair<int, int>>;

struct FretboardOnScreen : fretboardtest::SoundingBoard
{
    juce::Point<int> at(float x, float y) const { return {juce::roundToInt(x), juce::roundToInt(y)}; }
    int space(int f) const { return juce::roundToInt((board->fretX(f - 1) + board->fretX(f)) * 0.5f); }

    void silence()
    {
        sounding->processor.enqueue({GuitarCommand::Stop, 0, 0, 0.8f});
        sounding->block();
    }
};

TEST_F(FretboardOnScreen, ClicksPluckTheStringAndFretUnderThem)
{
    auto& p = sounding->processor;
    p.setParameter("capo", 3.0f);
    ScreenWindow window(*board);
    const struct
    {
        juce::Point<int> at;
        Plucked expected;
    } clicks[] = {
        {{50, 54}, {{5, 3}}},                 // the open column plays the capo fret
        {{space(2), 83}, {}},                 // behind the capo nothing sounds
        {{space(4), 141}, {{2, 4}}},          // above the capo
        {{space(12), 199}, {{0, 12}}},        // the low E at the twelfth fret
        {{space(7), 38}, {}},                 // just above the play area
    };
    for (const auto& c : clicks)
    {
        silence();
        ASSERT_TRUE(window.click(c.at)) << c.at.toString();
        EXPECT_EQ(started(), c.expected) << "click at " << c.at.toString();
    }
}

TEST_F(FretboardOnScreen, DragsPluckEachNewPlaceOnceAndStrumsInCrossingOrder)
{
    auto& p = sounding->processor;
    ScreenWindow window(*board);

    // Along the G string across three spaces: each fret once, in order.
    silence();
    Plucked along;
    ASSERT_TRUE(window.press({space(5), 112}));
    for (auto& s : started())
        along.push_back(s);
    for (int f : {6, 7})
    {
        ASSERT_TRUE(window.moveTo({space(f), 112}));
        for (auto& s : started())
            along.push_back(s);
    }
    ASSERT_TRUE(window.release());
    EXPECT_EQ(along, (Plucked{{3, 5}, {3, 6}, {3, 7}}));

    // A strum from below the low E up past the high E in the STRUM zone: the C major chord's
    // strings (the low E is muted), each once, low to high.
    silence();
    const auto shape = p.selectedShape();
    ASSERT_EQ(shape.frets[0], -1);
    Plucked order;
    ASSERT_TRUE(window.press({1200, 214}));
    for (int y = 199; y >= 40; y -= 14)
    {
        ASSERT_TRUE(window.moveTo({1200, y}));
        for (auto& s : started())
            order.push_back(s);
    }
    ASSERT_TRUE(window.release());
    Plucked expected;
    for (int s = 1; s < 6; ++s)
        expected.emplace_back(s, shape.frets[(size_t)s]);
    EXPECT_EQ(order, expected);
}

TEST_F(FretboardOnScreen, TheServerShowsWhatTheBoardPaints)
{
    sounding->processor.setParameter("capo", 2.0f);
    ScreenWindow window(*board);
    const auto painted = window.snapshot();
    const auto shown = window.screen();
    ASSERT_TRUE(painted.image.isValid());
    ASSERT_TRUE(shown.image.isValid());
    // The nut, a middle wire, the last wire, the capo bar, the strum frame's corner and the
    // open column: the window shows each as the component paints it.
    for (const auto& point : {at(board->fretX(0), 120.0f), at(board->fretX(7), 150.0f),
                              at(board->fretX(board->fretCount()), 100.0f), at(float(space(2)), 127.0f),
                              at(1190.0f, 30.0f), at(50.0f, 83.0f)})
        EXPECT_LE(shown.distance(point, painted.at(point)), 12) << point.toString();
}

// The README's pictures: C major on the nylon guitar without capo, and the steel guitar with a
// capo on the second fret, with the real neck picture.
TEST_F(FretboardOnScreen, Screenshots)
{
    const auto folder = juce::File(KELMO_BINARY_DIR).getChildFile("screenshots");
    ASSERT_TRUE(folder.createDirectory());
    const struct
    {
        float mode, capo;
        const char* file;
    } shots[] = {{0.0f, 0.0f, "fretboard-nylon-c-major.png"}, {1.0f, 2.0f, "fretboard-steel-capo-2.png"}};
    for (const auto& shot : shots)
    {
        auto& p = sounding->processor;
        p.setParameter("mode", shot.mode);
        p.setParameter("capo", shot.capo);
        Fretboard real(p);
        real.setBounds(0, 0, 1272, 250);
        ScreenWindow window(real);
        const auto shown = window.snapshot();
        ASSERT_TRUE(shown.image.isValid());
        EXPECT_TRUE(shown.savePng(folder.getChildFile(shot.file))) << shot.file;
    }
}
} // namespace
