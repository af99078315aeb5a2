// The instrument view painted into an image: the header's gradient and rule, the output meter's
// segments at known peaks and the string indicators of sounding and silent strings. The meter's
// and the voice count's texts are checked as the texts the view draws.
#include "editor/InstrumentView.h"
#include "editor/LevelMeter.h"
#include "plugin/Processor.h"

#include <gtest/gtest.h>

using namespace acoustic;

namespace
{
// Written out, so that a change of the palette shows here.
const juce::Colour goldValue{0xFFDFB67D}, tealValue{0xFF9CBFB5}, redValue{0xFFFF856F}, inkValue{0xFFF0EADE},
    backgroundValue{0xFF16191B}, headerStart{0xFF37312B}, headerEnd{0xFF1A2026};

int distance(juce::Colour a, juce::Colour b)
{
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue())});
}

#define EXPECT_COLOUR_NEAR(image, x, y, expected, tolerance)                                                 \
    EXPECT_LE(distance((image).getPixelAt((x), (y)), (expected)), (tolerance))                               \
        << "at " << (x) << ", " << (y) << ": " << (image).getPixelAt((x), (y)).toDisplayString(false)         \
        << " instead of " << (expected).toDisplayString(false)

struct InstrumentViewPaint : testing::Test
{
    juce::TemporaryFile presetFolder;
    AcousticProcessor processor{presetFolder.getFile()};
    std::unique_ptr<InstrumentView> view = std::make_unique<InstrumentView>(processor);

    juce::Image paint() const { return view->createComponentSnapshot(view->getLocalBounds(), true, 1.0f); }
};

TEST_F(InstrumentViewPaint, HeaderGradientRunsToItsEndColourAndCarriesTheGoldRule)
{
    const auto image = paint();
    EXPECT_COLOUR_NEAR(image, 2, 2, headerStart, 2);
    // Halfway along the gradient's axis from (0, 0) to (880, 114), above every text and button.
    EXPECT_COLOUR_NEAR(image, 447, 5, headerStart.interpolatedWith(headerEnd, 0.5f), 2);
    // Beyond the axis' end the end colour holds, to the right edge.
    EXPECT_COLOUR_NEAR(image, 1318, 100, headerEnd, 1);
    // The rule is the header's last row; below it the window's background starts.
    EXPECT_COLOUR_NEAR(image, 1318, 111, headerEnd.interpolatedWith(goldValue, 0.42f), 2);
    EXPECT_COLOUR_NEAR(image, 1318, 113, backgroundValue, 0);
    EXPECT_COLOUR_NEAR(image, 2, 112, backgroundValue, 0);
}

struct MeterCase
{
    float peak;
    int litSegments;
    const char* text;
};

TEST_F(InstrumentViewPaint, MeterLightsTheSegmentsOfThePeak)
{
    const MeterCase cases[] = {{0.0f, 0, "-inf dBFS"}, {0.5f, 20, "-6.0 dBFS"}, {1.0f, 23, "0.0 dBFS"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.peak);
        processor.outputPeakForTests().store(c.peak);
        const auto image = paint();
        for (int i = 0; i < levelmeter::segments; ++i)
        {
            SCOPED_TRACE(i);
            const int x = 1162 + 6 * i, y = 45;
            if (i < c.litSegments)
            {
                const auto lit = i < 18 ? tealValue : i < 21 ? goldValue : redValue;
                EXPECT_COLOUR_NEAR(image, x, y, lit, 0);
            }
            else
            {
                // Dark: ink at 12 % over the header, as in the gap beside the segment.
                const auto gap = image.getPixelAt(x + 3, y);
                EXPECT_COLOUR_NEAR(image, x, y, gap.interpolatedWith(inkValue, 0.12f), 2);
            }
        }
        EXPECT_EQ(levelmeter::levelText(c.peak), c.text);
    }
}

TEST(LevelMeter, TextsAndThresholds)
{
    EXPECT_EQ(levelmeter::voicesText(0), "0 voices");
    EXPECT_EQ(levelmeter::voicesText(1), "1 voice");
    EXPECT_EQ(levelmeter::voicesText(12), "12 voices");
    // -6.02 dB stays below segment 20's -6 dB; -100 is the floor, and shows as silence.
    EXPECT_FALSE(levelmeter::lit(levelmeter::decibels(0.5f), 20));
    EXPECT_TRUE(levelmeter::lit(-6.0f, 20));
    EXPECT_TRUE(levelmeter::lit(-46.0f, 0));
    EXPECT_FALSE(levelmeter::lit(-46.1f, 0));
    EXPECT_FLOAT_EQ(levelmeter::decibels(1.0e-9f), -100.0f);
    EXPECT_EQ(levelmeter::levelText(1.0e-9f), "-inf dBFS");
    EXPECT_EQ(levelmeter::levelText(2.0f), "6.0 dBFS");
}

// The brightest pixel of an area, by its brightness.
juce::Colour brightest(const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour best = juce::Colours::black;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                best = image.getPixelAt(x, y);
    return best;
}

TEST_F(InstrumentViewPaint, StringIndicatorsShowSoundingStringsInGold)
{
    processor.engineForTests().frets[3].store(4); // the G string sounds B3
    processor.setParameter("stringHighE", 0.0f);
    const auto image = paint();

    // Box i spans x 26 + 50 i .. + 45, y 79 .. 102; its left edge holds no text.
    const auto box = [](int i) { return juce::Rectangle<int>{26 + 50 * i, 79, 45, 23}; };
    EXPECT_COLOUR_NEAR(image, box(3).getX() + 3, 90, goldValue, 0);
    // Its note is written in the background colour.
    bool darkText = false;
    for (int x = box(3).getX() + 8; x < box(3).getRight() - 8; ++x)
        darkText = darkText || distance(image.getPixelAt(x, 90), backgroundValue) < 40;
    EXPECT_TRUE(darkText);

    // A silent enabled string: a faint box with its open note in ink; a switched-off one in a
    // dimmed grey, never as bright.
    const auto faint = image.getPixelAt(box(0).getX() + 3, 90);
    EXPECT_LT(faint.getPerceivedBrightness(), 0.25f);
    EXPECT_NE(faint, goldValue);
    EXPECT_LE(distance(brightest(image, box(0).reduced(6, 4)), inkValue), 40);
    EXPECT_GT(distance(brightest(image, box(5).reduced(6, 4)), inkValue), 80);
}
} // namespace
