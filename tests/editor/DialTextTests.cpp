// The performance dials' value texts and the numbers read back from typed texts.
#include "editor/DialText.h"

#include <gtest/gtest.h>

using namespace acoustic;

namespace
{
TEST(DialText, UnitsFollowTheParameter)
{
    const struct
    {
        // Halves round away from zero, so 34.5 gives 35 and -0.5 gives -1. The dB texts keep one
        // decimal, even for a whole number, and velocity has no unit.
        const char* id;
        double value;
        const char* text;
    } cases[] = {
        {"strum", 34.5, "35 ms"},      {"release", 120.49, "120 ms"}, {"delayTime", 250.0, "250 ms"},
        {"tempo", 99.5, "100 bpm"},    {"velocity", 96.4, "96"},      {"human", 12.5, "13 %"},
        {"palm", -0.5, "-1 %"},        {"output", -3.24, "-3.2 dB"},  {"body", 4.0, "4.0 dB"},
        {"output", 0.26, "0.3 dB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dialText(c.id, c.value), c.text) << c.id << " " << c.value;
}

TEST(DialText, TypedTextsGiveTheirLeadingNumber)
{
    const struct
    {
        // Leading white space and whatever follows the number are ignored. A text with no number
        // reads as 0 and is no error.
        const char* text;
        double value;
    } cases[] = {{"120 bpm", 120.0}, {"35ms", 35.0}, {" -3.5 dB", -3.5}, {"72", 72.0}, {"fast", 0.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(dialValue(c.text), c.value) << c.text;
}
} // namespace
