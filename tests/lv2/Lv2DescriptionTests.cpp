// The LV2 bundle's description as written from the processor's parameter list.
#include "lv2/Lv2Description.h"
#include "lv2/Lv2Ports.h"
#include "plugin/Processor.h"
#include "support/ParameterTable.h"

#include <gtest/gtest.h>

using namespace acoustic;

namespace
{
struct Lv2Description : testing::Test
{
    juce::TemporaryFile presetFolder;
    AcousticProcessor processor{presetFolder.getFile()};
};
} // namespace

TEST(Lv2PortSymbol, LettersDigitsAndUnderscoresNotStartingWithADigit)
{
    const std::pair<const char*, bool> cases[] = {
        {"mode", true}, {"delayTime", true},   {"_x2", true},     {"tuneHighE", true},   {"", false},
        {"2nd", false}, {"delay time", false}, {"fx-mix", false}, {"caf\xc3\xa9", false}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(lv2::isPortSymbol(juce::String::fromUTF8(text)), expected) << text;
}

TEST_F(Lv2Description, EveryPortPublishesTheParametersOwnDefaultExactly)
{
    // A host leaves a port at its published default; the plug-in takes a port over only when it
    // differs from that, so the two must agree to the bit, skewed ranges included.
    const auto rows = parametertable::rows();
    const auto& params = processor.getParameters();
    ASSERT_EQ(params.size(), int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[int(i)]);
        ASSERT_NE(p, nullptr);
        // Ports carry floats: the host reads the published decimal into the parameter's own float.
        EXPECT_EQ(float(lv2::defaultInUnits(*p)), rows[i].defaultValue) << rows[i].id;
    }
}

TEST_F(Lv2Description, PortsFollowTheFixedOnesInParameterOrder)
{
    const auto ttl = lv2::dspTtl(lv2::pluginIdentity(), processor);
    const auto rows = parametertable::rows();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto block =
            ttl.fromFirstOccurrenceOf("lv2:index " + juce::String(lv2::parameterPort(int(i))) + " ;", false,
                                      false)
                .upToFirstOccurrenceOf("]", false, false);
        EXPECT_TRUE(block.contains("lv2:symbol \"" + juce::String(rows[i].id) + "\"")) << rows[i].id;
    }
    // Nothing of the earlier client's parameter properties, which hosts ignored.
    EXPECT_FALSE(ttl.contains("patch:writable"));
    EXPECT_FALSE(ttl.contains("a lv2:Parameter"));
}

TEST_F(Lv2Description, TheDefaultPresetSetsEveryParameterToItsDefault)
{
    const auto ttl = lv2::presetsTtl(lv2::pluginIdentity(), processor);
    EXPECT_TRUE(ttl.contains("rdfs:label \"Default\""));
    for (const auto& row : parametertable::rows())
    {
        const auto entry =
            ttl.fromFirstOccurrenceOf("lv2:symbol \"" + juce::String(row.id) + "\" ;", false, false)
                .upToFirstOccurrenceOf("]", false, false);
        ASSERT_TRUE(entry.contains("pset:value")) << row.id;
        EXPECT_EQ(entry.fromFirstOccurrenceOf("pset:value", false, false).trim().getFloatValue(),
                  row.defaultValue)
            << row.id;
    }
}
