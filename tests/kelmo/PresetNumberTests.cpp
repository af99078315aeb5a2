#include "support/PresetFixture.h"
#include "kelmo/PresetNumber.h"
#include "support/SampleTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <optional>

namespace
{
struct NumberCase
{
    const char* text;
    std::optional<float> expected;
};

const NumberCase numberCases[] = {
    {"1.5", 1.5f},
    {"-0.25", -0.25f},
    {"3e-2", 0.03f},
    {"1e+5", 100000.0f},
    {"1E5", 100000.0f},
    {"0", 0.0f},
    {"-0", 0.0f},
    {".5", 0.5f},
    {"7.", 7.0f},
    {"  42  ", 42.0f},
    {"\t-3\n", -3.0f},
    {"100.000000000", 100.0f},
    {"1e-40", 1e-40f}, // a denormal is not zero, so it is kept
    {"+1", std::nullopt},
    {" +1", std::nullopt},
    {"1,5", std::nullopt},
    {"0x10", std::nullopt},
    {"inf", std::nullopt},
    {"-inf", std::nullopt},
    {"nan", std::nullopt},
    {"1e", std::nullopt},
    {"-", std::nullopt},
    {".", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"1.5.2", std::nullopt},
    {"--1", std::nullopt},
    {"1-", std::nullopt},
    {"1e5e", std::nullopt},
    {"1 2", std::nullopt},
    {"1e39", std::nullopt},  // overflows to infinity
    {"1e-50", std::nullopt}, // underflows to zero
    {"12abc", std::nullopt},
};

TEST(PresetNumber, Grammar)
{
    for (const auto& c : numberCases)
    {
        SCOPED_TRACE(c.text);
        const auto value = kelmo::readPresetNumber(juce::String(c.text));
        ASSERT_EQ(value.has_value(), c.expected.has_value());
        if (c.expected)
        {
            EXPECT_FLOAT_EQ(*value, *c.expected);
        }
    }
}

TEST(PresetNumber, NonAsciiDigitsAreRejected)
{
    // Arabic-Indic digit one, and a full-width 1.
    EXPECT_FALSE(kelmo::readPresetNumber(juce::String(juce::CharPointer_UTF8("\xd9\xa1"))));
    EXPECT_FALSE(kelmo::readPresetNumber(juce::String(juce::CharPointer_UTF8("\xef\xbc\x91"))));
}

// A locale with a decimal comma: an installed one, else one compiled from the system's locale
// sources into `scratch` (found through LOCPATH while `path` lives). Empty when neither exists.
std::string commaLocale(const juce::File& scratch, std::unique_ptr<sample_test::ScopedEnvironment>& path)
{
    auto usable = [](const char* name)
    { return std::setlocale(LC_NUMERIC, name) != nullptr && std::localeconv()->decimal_point[0] == ','; };
    for (const auto* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (usable(name))
            return name;

    juce::ChildProcess compiler;
    if (!juce::File("/usr/share/i18n/locales/de_DE").existsAsFile() ||
        !compiler.start(juce::StringArray{"localedef", "-i", "de_DE", "-f", "UTF-8",
                                          scratch.getChildFile("de_DE.UTF-8").getFullPathName()}))
        return {};
    compiler.readAllProcessOutput();
    if (!compiler.waitForProcessToFinish(60000) || compiler.getExitCode() != 0)
        return {};
    path = std::make_unique<sample_test::ScopedEnvironment>("LOCPATH", scratch.getFullPathName());
    return usable("de_DE.UTF-8") ? "de_DE.UTF-8" : "";
}

TEST(PresetNumber, IgnoresTheProcessLocale)
{
    // Hosts may switch the process to a locale with a decimal comma, under which the standard
    // conversion stops at the point of "1.5" and reads "1,5" whole.
    presetfixture::TempFolder scratch;
    std::unique_ptr<sample_test::ScopedEnvironment> path;
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const auto locale = commaLocale(scratch.folder, path);
    if (locale.empty())
    {
        std::setlocale(LC_NUMERIC, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma can be had here";
    }

    char* end = nullptr;
    const float standard = std::strtof("1,5", &end);
    const auto point = kelmo::readPresetNumber("1.5");
    const auto comma = kelmo::readPresetNumber("1,5");
    const auto exponent = kelmo::readPresetNumber("-2.5e-1");
    std::setlocale(LC_NUMERIC, previous.c_str());

    ASSERT_EQ(standard, 1.5f) << "the locale really reads a decimal comma";
    ASSERT_TRUE(point.has_value());
    EXPECT_FLOAT_EQ(*point, 1.5f);
    EXPECT_FALSE(comma.has_value());
    ASSERT_TRUE(exponent.has_value());
    EXPECT_FLOAT_EQ(*exponent, -0.25f);
}
} // namespace
