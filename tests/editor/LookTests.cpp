// The editor's look: its font, and text button bodies drawn into an image.
#include "editor/Look.h"

#include <gtest/gtest.h>

using namespace acoustic;

namespace
{
TEST(EditorFont, UsesThePreferredFaceOrTheEmbeddedOne)
{
    const bool preferred = juce::Font::findAllTypefaceNames().contains("Segoe UI");
    for (bool bold : {false, true})
    {
        const auto f = font(14.0f, bold);
        const auto face = f.getTypefacePtr();
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->getName(), preferred ? "Segoe UI" : "Open Sans");
        EXPECT_EQ(face->getStyle(), bold ? "Bold" : "Regular");
        EXPECT_NEAR(f.getHeightInPoints(), 14.0f, 0.01f);
    }
}

struct ButtonCase
{
    const char* name;
    const char* id;
    juce::var rootTone;
    bool on, highlighted, down;
    juce::uint32 fill, outline;
};

class ButtonBodyTest : public testing::TestWithParam<ButtonCase>
{
};

TEST_P(ButtonBodyTest, FillAndOutlineFollowToggleStateAndTone)
{
    const auto& c = GetParam();
    AcousticLook look;
    juce::TextButton button;
    button.setComponentID(c.id);
    button.getProperties().set("rootTone", c.rootTone);
    button.setToggleState(c.on, juce::dontSendNotification);
    button.setSize(60, 30);

    juce::Image image(juce::Image::ARGB, 60, 30, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    look.drawButtonBackground(g, button, juce::Colours::red, c.highlighted, c.down);

    EXPECT_EQ(image.getPixelAt(30, 15), juce::Colour{c.fill});
    EXPECT_EQ(image.getPixelAt(30, 0), juce::Colour{c.outline}); // the top edge, at y 0.5 wide 1
    EXPECT_EQ(button.findColour(juce::TextButton::textColourOnId), juce::Colour{0xFF16191B});
    EXPECT_EQ(button.findColour(juce::TextButton::textColourOffId), juce::Colour{0xFFF0EADE});
}

const juce::uint32 goldValue = 0xFFDFB67D, tealValue = 0xFF9CBFB5, offFill = 0xFF2D3B31, offOutline = 0xFF51604F;

INSTANTIATE_TEST_SUITE_P(
    Bodies, ButtonBodyTest,
    testing::Values(ButtonCase{"PlainOn", "strum-down", {}, true, false, false, goldValue, goldValue},
                    ButtonCase{"PlainOff", "strum-down", {}, false, false, false, offFill, offOutline},
                    ButtonCase{"RootToneOn", "chord-note-6", true, true, false, false, goldValue, goldValue},
                    ButtonCase{"OtherToneOn", "chord-note-5", false, true, false, false, tealValue, goldValue},
                    ButtonCase{"ToneWithoutPropertyOn", "chord-note-4", {}, true, false, false, tealValue, goldValue},
                    ButtonCase{"RootToneOff", "chord-note-6", true, false, false, false, offFill, offOutline},
                    ButtonCase{"OtherToneOff", "chord-note-5", false, false, false, false, offFill, offOutline},
                    ButtonCase{"Highlighted", "strum-down", {}, true, true, false,
                               juce::Colour{goldValue}.brighter(0.08f).getARGB(), goldValue},
                    ButtonCase{"DownBeatsHighlighted", "strum-down", {}, true, true, true,
                               juce::Colour{goldValue}.brighter(0.15f).getARGB(), goldValue}),
    [](const auto& p) { return std::string(p.param.name); });
} // namespace

namespace
{
// A rotary slider's drawing in a square image, with the dials' angles.
juce::Image dial(int size, float position)
{
    AcousticLook look;
    juce::Slider slider;
    juce::Image image(juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const float pi = juce::MathConstants<float>::pi;
    look.drawRotarySlider(g, 0, 0, size, size, position, 1.22f * pi, 2.78f * pi, slider);
    return image;
}

const juce::Colour trackColour{0xFF465147};

TEST(RotarySlider, MarginIsSevenPercentOfTheHeightWithinThreeAndSeven)
{
    // The top of the track arc (12 o'clock, halfway between start and end) lies a margin plus
    // half the 3-wide stroke below the top edge: the margin clamps to 3 at 20 high, to 7 at 200.
    EXPECT_EQ(dial(20, 0.0f).getPixelAt(10, 3), trackColour);
    EXPECT_EQ(dial(200, 0.0f).getPixelAt(100, 7), trackColour);
    EXPECT_EQ(dial(200, 0.0f).getPixelAt(100, 13).getAlpha(), 0); // unclamped: 14
}

TEST(RotarySlider, ValueArcAndPointerFollowThePosition)
{
    const juce::Colour goldColour{0xFFDFB67D};
    // Halfway, the value arc ends at 12 o'clock (x = 100) with a flat end.
    EXPECT_EQ(dial(200, 0.5f).getPixelAt(98, 7), goldColour);
    EXPECT_EQ(dial(200, 0.5f).getPixelAt(102, 7), trackColour);
    EXPECT_EQ(dial(200, 0.0f).getPixelAt(98, 7), trackColour); // a zero-length value arc
    // At position 0 the pointer points to the start angle, 1.22 pi: down and to the left.
    const float a = 1.22f * juce::MathConstants<float>::pi, r = 93.0f;
    const juce::Point<float> centre{100.0f, 100.0f}, end{100.0f + 0.54f * r * std::sin(a), 100.0f - 0.54f * r * std::cos(a)};
    const auto middle = centre + (end - centre) * 0.825f;
    EXPECT_GT(dial(200, 0.0f).getPixelAt((int)middle.x, (int)middle.y).getBrightness(), 0.6f);
    EXPECT_LT(dial(200, 1.0f).getPixelAt((int)middle.x, (int)middle.y).getBrightness(), 0.5f);
}
} // namespace
