// Where the fretboard's clicks land and what its gestures pluck: the commands reaching the
// processor's queue and, with the quick sample set, the strings the engine then sounds.
#include "support/FretboardFixture.h"
#include "support/SoundingFretboard.h"

#include <gtest/gtest.h>

using namespace acoustic;
using fretboardtest::mouseAt;

namespace
{
struct FretboardTest : testing::Test
{
    juce::TemporaryFile presetFolder;
    AcousticProcessor processor{presetFolder.getFile()};
    std::unique_ptr<Fretboard> board;

    void SetUp() override { fretboardtest::makeBoard(processor, board); }

    // Fret f's space, halfway between its wires.
    float space(int f) const { return (board->fretX(f - 1) + board->fretX(f)) * 0.5f; }
};

TEST_F(FretboardTest, NutAndLastWireSitAtTheSamePlaceOnBothGuitars)
{
    for (float mode : {0.0f, 1.0f})
    {
        processor.setParameter("mode", mode);
        const int frets = mode > 0.5f ? 20 : 19;
        EXPECT_EQ(board->fretCount(), frets);
        EXPECT_FLOAT_EQ(board->fretX(0), 146.0f);
        EXPECT_NEAR(board->fretX(frets), 1161.0f, 1e-3f);
        EXPECT_FLOAT_EQ(board->stringY(5), 54.0f);
        EXPECT_FLOAT_EQ(board->stringY(0), 199.0f);
    }
    // Equal temperament: the twelfth wire halves the distance from the nut to the bridge.
    processor.setParameter("mode", 0.0f);
    const double k = 1.0 - std::exp2(-19.0 / 12.0);
    EXPECT_NEAR(board->fretX(12), 146.0 + 1015.0 * 0.5 / k, 1e-3);
}

struct PositionCase
{
    const char* name;
    int capo;
    // x: a fixed coordinate, or the middle of fret space `space` when x < 0.
    float x;
    int space;
    float y;
    int string, fret;
};

class PositionTest : public FretboardTest, public testing::WithParamInterface<PositionCase>
{
};

TEST_P(PositionTest, ClickPlaysWhatLiesUnderIt)
{
    const auto& c = GetParam();
    processor.setParameter("capo", (float)c.capo);
    const juce::Point<float> p{c.x >= 0.0f ? c.x : space(c.space), c.y};
    const auto q = board->positionAt(p);
    EXPECT_EQ(q.string, c.string);
    EXPECT_EQ(q.fret, c.fret);

    board->mouseDown(mouseAt(*board, p));
    board->mouseUp(mouseAt(*board, p));
    EXPECT_EQ(processor.pendingCommands(), c.string >= 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, PositionTest,
    testing::Values(PositionCase{"TopOfPlayAreaIsHighE", 0, -1, 5, 40, 5, 5},
                    PositionCase{"BottomOfPlayAreaIsLowE", 0, -1, 5, 214, 0, 5},
                    PositionCase{"AbovePlayArea", 0, -1, 5, 38, -1, -1},
                    PositionCase{"BelowPlayArea", 0, -1, 5, 215, -1, -1},
                    PositionCase{"RowsRoundHalfAwayFromZero", 0, -1, 1, 54 + 29 * 2.5f, 2, 1},
                    PositionCase{"OpenColumnWithoutCapo", 0, 50, 0, 112, 3, 0},
                    PositionCase{"OpenColumnPlaysTheCapoFret", 3, 2, 0, 54, 5, 3},
                    PositionCase{"OpenColumnRightEdge", 3, 112, 0, 199, 0, 3},
                    PositionCase{"LeftOfOpenColumn", 0, 1.5f, 0, 199, -1, -1},
                    PositionCase{"GapBeforeTheNut", 0, 120, 0, 141, -1, -1},
                    PositionCase{"StripBeforeTheNutIsOpen", 0, 140, 0, 141, 2, 0},
                    PositionCase{"StripBeforeTheNutBehindCapo", 3, 140, 0, 141, -1, -1},
                    PositionCase{"SecondSpaceBehindCapo", 3, -1, 2, 83, -1, -1},
                    PositionCase{"ThirdSpaceUnderCapoBar", 3, -1, 3, 83, -1, -1},
                    PositionCase{"FourthSpaceAboveCapo", 3, -1, 4, 83, 4, 4},
                    PositionCase{"LastSpace", 0, -1, 19, 170, 1, 19},
                    PositionCase{"JustRightOfLastWire", 0, 1171, 0, 170, 1, 19},
                    PositionCase{"PastTheNeck", 0, 1171.5f, 0, 170, -1, -1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FretboardTest, StrumZoneBeginsTwentySixPastTheLastWire)
{
    // The default chord, C major, frets the A string at 3; the normal gesture plays nothing there.
    ASSERT_EQ(processor.selectedShape().frets[1], 3);
    for (const auto& [x, plucks] : {std::pair{1187.0f, 0}, std::pair{1188.0f, 1}})
    {
        board->mouseDown(mouseAt(*board, {x, 170.0f}));
        board->mouseUp(mouseAt(*board, {x, 170.0f}));
        EXPECT_EQ(processor.pendingCommands(), plucks) << x;
    }
}

TEST_F(FretboardTest, DragAlongAStringPlucksEachNewFretOnce)
{
    board->mouseDown(mouseAt(*board, {space(1), 83.0f}));
    EXPECT_EQ(processor.pendingCommands(), 1);
    board->mouseDrag(mouseAt(*board, {space(1) + 3.0f, 85.0f})); // the same fret space
    EXPECT_EQ(processor.pendingCommands(), 1);
    board->mouseDrag(mouseAt(*board, {space(2), 83.0f}));
    board->mouseDrag(mouseAt(*board, {space(3), 83.0f}));
    EXPECT_EQ(processor.pendingCommands(), 3);
    board->mouseDrag(mouseAt(*board, {space(3), 112.0f})); // across to the next string
    EXPECT_EQ(processor.pendingCommands(), 4);
    board->mouseDrag(mouseAt(*board, {1175.0f, 112.0f})); // off the neck plays nothing
    EXPECT_EQ(processor.pendingCommands(), 4);
    board->mouseUp(mouseAt(*board, {1175.0f, 112.0f}));
}

TEST_F(FretboardTest, StrumDragSkippingRowsPlaysTheStringsBetweenOnceEach)
{
    processor.setParameter("stringD", 0.0f);
    // C major: low E muted, D switched off: A, G, B and high E remain.
    board->mouseDown(mouseAt(*board, {1200.0f, 199.0f}));
    board->mouseDrag(mouseAt(*board, {1200.0f, 54.0f}));
    EXPECT_EQ(processor.pendingCommands(), 4);
    board->mouseDrag(mouseAt(*board, {1200.0f, 199.0f})); // back within the same gesture
    board->mouseDrag(mouseAt(*board, {1200.0f, 250.0f})); // below the play area
    EXPECT_EQ(processor.pendingCommands(), 4);
    board->mouseUp(mouseAt(*board, {1200.0f, 199.0f}));
}

// With recordings, the engine shows what each command asked for.
using SoundingFretboardTest = fretboardtest::SoundingBoard;

TEST_F(SoundingFretboardTest, ClicksPluckTheStringAndFretUnderThem)
{
    auto& p = sounding->processor;
    p.setParameter("capo", 3.0f);
    using Plucked = std::vector<std::pair<int, int>>;
    const struct
    {
        juce::Point<float> at;
        Plucked expected;
    } clicks[] = {{{50.0f, 54.0f}, Plucked{{5, 3}}},
                  {{(board->fretX(3) + board->fretX(4)) * 0.5f, 141.0f}, Plucked{{2, 4}}},
                  {{(board->fretX(11) + board->fretX(12)) * 0.5f, 199.0f}, Plucked{{0, 12}}}};
    for (const auto& c : clicks)
    {
        p.enqueue({GuitarCommand::Stop, 0, 0, 0.8f});
        sounding->block();
        board->mouseDown(mouseAt(*board, c.at));
        board->mouseUp(mouseAt(*board, c.at));
        EXPECT_EQ(started(), c.expected) << c.at.toString();
    }
}

TEST_F(SoundingFretboardTest, StrumDragPlaysTheChordStringsInTheOrderCrossed)
{
    auto& p = sounding->processor;
    p.setParameter("stringD", 0.0f);
    const auto shape = p.selectedShape(); // C major, low E muted
    ASSERT_EQ(shape.frets[0], -1);

    std::vector<std::pair<int, int>> order;
    board->mouseDown(mouseAt(*board, {1200.0f, 205.0f}));
    for (float y = 199.0f; y >= 40.0f; y -= 14.5f)
    {
        board->mouseDrag(mouseAt(*board, {1200.0f, y}));
        for (const auto& s : started())
            order.push_back(s);
    }
    board->mouseUp(mouseAt(*board, {1200.0f, 40.0f}));
    const std::vector<std::pair<int, int>> expected{
        {1, shape.frets[1]}, {3, shape.frets[3]}, {4, shape.frets[4]}, {5, shape.frets[5]}};
    EXPECT_EQ(order, expected);
}
} // namespace
