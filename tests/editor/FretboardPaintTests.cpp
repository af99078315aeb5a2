// The fretboard painted into an image: wires, chips, dots, capo and strum zone where they belong,
// over a flat grey neck picture.
#include "support/FretboardFixture.h"

#include <gtest/gtest.h>

using namespace acoustic;

namespace
{
struct FretboardPaintTest : testing::Test
{
    juce::TemporaryFile presetFolder;
    AcousticProcessor processor{presetFolder.getFile()};
    std::unique_ptr<Fretboard> board;

    void SetUp() override { fretboardtest::makeBoard(processor, board); }

    juce::Image paint() const { return board->createComponentSnapshot(board->getLocalBounds(), true, 1.0f); }
    float space(int f) const { return (board->fretX(f - 1) + board->fretX(f)) * 0.5f; }
};

// The fretboard's accents, written out: a change of the palette shows here.
const juce::Colour amber{0xFFE2B579}, sage{0xFFA5C6BD};

// The largest difference of one channel, 0..255.
int distance(juce::Colour a, juce::Colour b)
{
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue())});
}

// c over `under` at alpha.
juce::Colour over(juce::Colour under, juce::Colour c, float alpha)
{
    return under.interpolatedWith(c, alpha);
}

#define EXPECT_COLOUR_NEAR(image, x, y, expected, tolerance)                                                 \
    EXPECT_LE(distance((image).getPixelAt((x), (y)), (expected)), (tolerance))                               \
        << "at " << (x) << ", " << (y) << ": " << (image).getPixelAt((x), (y)).toDisplayString(false)         \
        << " instead of " << (expected).toDisplayString(false)

bool anyBright(const juce::Image& image, juce::Rectangle<int> area, float brightness = 0.8f)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > brightness)
                return true;
    return false;
}

TEST_F(FretboardPaintTest, WiresStandAtEveryFretOfTheGuitarAndStringsStartAtTheNut)
{
    for (float mode : {0.0f, 1.0f})
    {
        SCOPED_TRACE(mode);
        processor.setParameter("mode", mode);
        const int frets = board->fretCount();
        ASSERT_EQ(frets, mode > 0.5f ? 20 : 19);
        const auto image = paint();
        for (int f = 1; f <= frets; ++f)
        {
            EXPECT_GT(image.getPixelAt((int)board->fretX(f), 45).getBrightness(), 0.65f) << "wire " << f;
            EXPECT_COLOUR_NEAR(image, (int)space(f), 45, fretboardtest::neckGrey, 1);
        }
        EXPECT_EQ((int)board->fretX(frets), 1161);
        EXPECT_COLOUR_NEAR(image, 1167, 45, fretboardtest::neckGrey, 1); // nothing past the last wire
        // The high E string from the nut to the right edge.
        EXPECT_COLOUR_NEAR(image, 144, 54, fretboardtest::neckGrey, 1);
        EXPECT_GT(distance(image.getPixelAt(147, 54), fretboardtest::neckGrey), 15);
        EXPECT_GT(distance(image.getPixelAt(1271, 54), fretboardtest::neckGrey), 10);
        // A number under every fret space and none further right.
        for (int f = 1; f <= frets; ++f)
            EXPECT_TRUE(anyBright(image, {(int)space(f) - 14, 229, 28, 20}, 0.5f)) << "number " << f;
        EXPECT_FALSE(anyBright(image, {(int)space(frets) + 14, 229, 1272 - (int)space(frets) - 14, 20}, 0.5f));
    }
}

TEST_F(FretboardPaintTest, ChipsAndDotsTellRootsOtherTonesAndSwitchedOffStrings)
{
    processor.setParameter("root", 4.0f); // E major
    const auto shape = processor.selectedShape();
    ASSERT_EQ(shape.frets, (std::array<int, 6>{0, 2, 2, 1, 0, 0}));
    processor.setParameter("stringHighE", 0.0f);
    processor.setParameter("stringG", 0.0f);
    const auto image = paint();
    const auto chip = [&](int s) { return image.getPixelAt(70, (int)board->stringY(s)); };

    EXPECT_EQ(chip(0), amber);                   // open low E: the root
    EXPECT_EQ(chip(4), sage);                    // open B: another chord tone
    EXPECT_EQ(chip(5), juce::Colour{0xFF242A2E}); // open high E, switched off
    EXPECT_EQ(chip(2), juce::Colour{0xFF242A2E}); // fretted on the neck, not open

    // Dots over the shadow over the grey neck: E on the D string is the root, B on the A string
    // is not; G# on the switched-off G string is faint.
    const auto under = over(fretboardtest::neckGrey, juce::Colours::black, 0.4f);
    const auto top = [&](int s, int f)
    {
        const auto p = board->notePoint(s, f);
        return juce::Point<int>{(int)p.x, (int)p.y - 8};
    };
    EXPECT_COLOUR_NEAR(image, top(2, 2).x, top(2, 2).y, over(under, amber, 0.94f), 3);
    EXPECT_COLOUR_NEAR(image, top(1, 2).x, top(1, 2).y, over(under, sage, 0.94f), 3);
    EXPECT_COLOUR_NEAR(image, top(3, 1).x, top(3, 1).y, over(under, sage, 0.22f), 3);
}

TEST_F(FretboardPaintTest, SoundingStringIsRinged)
{
    const auto p = board->notePoint(2, 5);
    const int ringX = (int)(p.x - 15.0f), ringY = (int)p.y + 6;
    EXPECT_LT(paint().getPixelAt(ringX, ringY).getBrightness(), 0.6f);
    processor.engineForTests().frets[2].store(5);
    EXPECT_GT(paint().getPixelAt(ringX, ringY).getBrightness(), 0.6f);
}

// The view repaints only soundingArea when a string starts or stops sounding: repainting the
// board's image there alone must give what a full paint gives, and nothing outside may change.
TEST_F(FretboardPaintTest, ASoundingNoteChangesOnlyItsArea)
{
    struct Case
    {
        int capo, string, fret;
    };
    for (const auto c : {Case{0, 0, 0}, Case{0, 0, 1}, Case{0, 2, 5}, Case{0, 5, 19}, Case{3, 1, 3}, Case{3, 4, 4},
                         Case{7, 3, 12}})
    {
        SCOPED_TRACE(testing::Message() << "capo " << c.capo << ", string " << c.string << ", fret " << c.fret);
        processor.setParameter("capo", (float)c.capo);
        auto& sounding = processor.engineForTests().frets[(size_t)c.string];
        sounding.store(-1);
        const auto before = paint();
        auto partial = before.createCopy();
        sounding.store(c.fret);
        const auto full = paint();
        const auto area = board->soundingArea(c.string, c.fret);
        ASSERT_FALSE(area.isEmpty());

        partial.clear(area);
        {
            juce::Graphics g(partial);
            g.reduceClipRegion(area);
            board->paintEntireComponent(g, false);
        }
        // Clipping may round an edge pixel at the area's border by a step or two, as any repaint does.
        int changed = 0;
        for (int y = 0; y < full.getHeight(); ++y)
            for (int x = 0; x < full.getWidth(); ++x)
            {
                const auto got = partial.getPixelAt(x, y), wanted = full.getPixelAt(x, y);
                if (distance(got, wanted) > 2 || std::abs(got.getAlpha() - wanted.getAlpha()) > 2)
                {
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << got.toDisplayString(true) << " instead of "
                                  << wanted.toDisplayString(true) << "; the area is " << area.toString();
                    return;
                }
                if (before.getPixelAt(x, y) != wanted)
                    ++changed;
            }
        EXPECT_GT(changed, 0);
        sounding.store(-1);
    }
    // Behind the capo and past the last fret no ring is drawn, so nothing is to be repainted.
    processor.setParameter("capo", 3.0f);
    EXPECT_TRUE(board->soundingArea(2, 2).isEmpty());
    EXPECT_TRUE(board->soundingArea(2, board->fretCount() + 1).isEmpty());
    EXPECT_TRUE(board->soundingArea(2, -1).isEmpty());
}

TEST_F(FretboardPaintTest, CapoShadesTheNeckBehindItsBar)
{
    const juce::Rectangle<int> label{(int)board->fretX(3) - 35, 4, 80, 21};
    EXPECT_FALSE(anyBright(paint(), label));

    processor.setParameter("capo", 3.0f);
    const auto image = paint();
    const float xc = board->fretX(3);
    const int x = (int)xc - 3;
    // The bar's horizontal gradient, sampled at the pixel's centre.
    const float t = ((float)x + 0.5f - (xc - 9.0f)) / 12.0f;
    EXPECT_COLOUR_NEAR(image, x, 45, juce::Colour{0xFFB2B9B8}.interpolatedWith(juce::Colour{0xFF323D40}, t), 4);
    EXPECT_COLOUR_NEAR(image, (int)space(1), 45, over(fretboardtest::neckGrey, juce::Colours::black, 0.42f), 2);
    EXPECT_COLOUR_NEAR(image, (int)space(4), 45, fretboardtest::neckGrey, 1);
    EXPECT_TRUE(anyBright(image, label));
}

TEST_F(FretboardPaintTest, StrumZoneIsFramedPastTheLastWire)
{
    const auto image = paint();
    const auto inside = over(fretboardtest::neckGrey, juce::Colour{0xFF111719}, 0.5f);
    EXPECT_COLOUR_NEAR(image, 1215, 120, inside, 2);
    EXPECT_COLOUR_NEAR(image, 1186, 120, fretboardtest::neckGrey, 1);
    // The amber frame on its left (x = 1189) and right (x = 1246) edges.
    for (int x : {1189, 1246})
        EXPECT_GT(image.getPixelAt(x, 120).getRed() - inside.getRed(), 8) << x;
    EXPECT_TRUE(anyBright(image, {1187, 6, 62, 20})); // "STRUM"
}
} // namespace
