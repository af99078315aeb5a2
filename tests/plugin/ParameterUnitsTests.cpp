/*
 * Checks parameterUnit from two sides: a fixed list of ids with the exact text expected, then the
 * float parameters of a real processor, so a float added without a unit is caught even if the list
 * was not extended.
 */
#include "plugin/ParameterUnits.h"
#include "plugin/Processor.h"

#include <gtest/gtest.h>

using namespace acoustic;

TEST(ParameterUnits, EveryParameterIsGivenInItsUnit)
{
    // An empty unit is an expected answer too: "nosuch" must give an empty string.
    const struct
    {
        const char* id;
        const char* unit;
    } cases[] = {
        {"strum", "ms"},      {"release", "ms"},      {"human", "%"},         {"palm", "%"},
        {"tempo", "bpm"},     {"velocity", ""},       {"capo", ""},           {"tuneLowE", ""},
        {"mode", ""},         {"ring", ""},           {"reverb", "%"},        {"output", "dB"},
        {"body", "dB"},       {"delayTime", "ms"},    {"lowCut", "Hz"},       {"reverbDecay", "s"},
        {"compRatio", ":1"},  {"tone", ""},           {"limitRelease", "ms"}, {"nosuch", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parameterUnit(c.id), juce::String(c.unit)) << c.id;
}

TEST(ParameterUnits, EveryFloatParameterHasOneButVelocityAndTheToneControl)
{
    // A new continuous parameter must say what its numbers mean.
    juce::TemporaryFile presets;
    AcousticProcessor processor(presets.getFile());
    for (auto* p : processor.getParameters())
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*>(p))
        {
            const auto id = f->getParameterID();
            // The comparison works both ways: a float with no unit fails, and so does a unit given
            // to velocity or tone.
            EXPECT_EQ(parameterUnit(id).isEmpty(), id == "velocity" || id == "tone") << id;
        }
}
