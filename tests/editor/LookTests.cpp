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
