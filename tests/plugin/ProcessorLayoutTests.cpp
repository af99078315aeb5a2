/*
 * Pins down the parameter layout a host sees from AcousticProcessor. One test walks the
 * processor's parameters in step with the expected rows of parametertable; the others compare them
 * with the sources they are built from, the effect table, the chord library and the style list, or
 * write values and read them back. GoogleTest builds a new fixture for each test, so values
 * written in one do not reach the next.
 */
#include "support/ParameterTable.h"
#include "plugin/Processor.h"
#include "kelmo/SwitchParameter.h"

#include <gtest/gtest.h>

#include <set>

using namespace acoustic;

namespace
{
using parametertable::Kind;

struct ProcessorLayout : testing::Test
{
    // Must stay above processor: members are constructed in declaration order and processor's
    // initializer calls getFile() on this one. Destruction runs in reverse, so the temporary file
    // outlives the processor.
    juce::TemporaryFile presetFolder;
    AcousticProcessor processor{presetFolder.getFile()};
};
} // namespace

TEST_F(ProcessorLayout, EveryParameterInOrderWithItsNameRangeAndDefault)
{
    const auto rows = parametertable::rows();
    const auto& params = processor.getParameters();
    // Both sizes are asserted because the loop below uses one index for both lists. A parameter
    // added to the processor needs its row at the same position and both counts raised.
    ASSERT_EQ(rows.size(), 89u);
    ASSERT_EQ(params.size(), 89);

    std::set<juce::String> ids;
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = rows[size_t(i)];
        SCOPED_TRACE(testing::Message() << "#" << (i + 1) << " " << row.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), juce::String(row.id));
        // insert() reports false in second when the id is already in the set, so a repeated id
        // fails at its second position.
        EXPECT_TRUE(ids.insert(p->getParameterID()).second);
        EXPECT_EQ(p->getName(100), juce::String(row.name));
        EXPECT_EQ(p->getVersionHint(), 1);
        EXPECT_EQ(p->getLabel(), "");
        EXPECT_TRUE(p->isAutomatable());
        // getDefaultValue() is normalised to 0..1, so it is converted back to the parameter's own
        // range before it is compared with the row.
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), row.defaultValue);
        // The tree state starts every parameter at its default.
        EXPECT_NEAR(processor.value(row.id), row.defaultValue,
                    1e-5f * std::max(1.0f, std::abs(row.defaultValue)));

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, row.minimum);
        EXPECT_FLOAT_EQ(range.end, row.maximum);
        switch (row.kind)
        {
        case Kind::Choice:
        {
            auto* c = dynamic_cast<juce::AudioParameterChoice*>(p);
            ASSERT_NE(c, nullptr);
            // For the long quality list the table gives only the count and the two end names. The
            // names between are compared with the chord library in ChoiceTextsFollowTheirSources.
            if (row.id == "quality")
            {
                ASSERT_EQ(c->choices.size(), parametertable::qualityCount);
                EXPECT_EQ(c->choices[0], parametertable::firstQuality);
                EXPECT_EQ(c->choices[parametertable::qualityCount - 1], parametertable::lastQuality);
                break;
            }
            ASSERT_EQ(c->choices.size(), int(row.choices.size()));
            for (size_t k = 0; k < row.choices.size(); ++k)
                EXPECT_EQ(c->choices[int(k)], juce::String(row.choices[k]));
            break;
        }
        case Kind::Integer:
            ASSERT_NE(dynamic_cast<juce::AudioParameterInt*>(p), nullptr);
            EXPECT_FLOAT_EQ(range.interval, 1.0f);
            // Hosts step it: a VST3 host gets one step per whole number.
            EXPECT_TRUE(p->isDiscrete());
            // Both ends count as steps: a range of 0 to 12 would have 13.
            EXPECT_EQ(p->getNumSteps(), int(row.maximum - row.minimum) + 1);
            break;
        case Kind::Float:
            ASSERT_NE(dynamic_cast<juce::AudioParameterFloat*>(p), nullptr);
            // An interval of 0 means the range does not snap to steps.
            EXPECT_EQ(range.interval, 0.0f);
            EXPECT_FLOAT_EQ(range.skew, row.skew);
            EXPECT_FALSE(range.symmetricSkew);
            break;
        case Kind::Switch:
            EXPECT_NE(dynamic_cast<kelmo::SwitchParameter*>(p), nullptr);
            break;
        }
    }
}

TEST_F(ProcessorLayout, LaterEffectParametersCarryTheEffectTable)
{
    // Parameters 31..66 are the effect table's rows that were not created earlier, with the page
    // name before the row's name.
    for (int i = 0; i < fxParameterCount; ++i)
    {
        const auto& row = fxParameters()[i];
        auto* p = processor.parameters().getParameter(row.id);
        ASSERT_NE(p, nullptr) << row.id;
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, row.minimum) << row.id;
        EXPECT_FLOAT_EQ(range.end, row.maximum) << row.id;
        EXPECT_FLOAT_EQ(range.skew, row.skew) << row.id;
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), row.defaultValue) << row.id;
        // The index counts from zero, so 30 is the 31st parameter. Effect parameters before it
        // have only their range, skew and default checked here; their names are covered by the row
        // table.
        if (p->getParameterIndex() >= 30)
        {
            EXPECT_EQ(p->getName(100), juce::String(fxPageName(row.page)) + " " + row.name);
        }
    }
}

TEST_F(ProcessorLayout, ChoiceTextsFollowTheirSources)
{
    auto* quality = dynamic_cast<juce::AudioParameterChoice*>(processor.parameters().getParameter("quality"));
    ASSERT_NE(quality, nullptr);
    // Asserted, not just expected, since the loop indexes the library's qualities by the choice's
    // position.
    ASSERT_EQ(quality->choices.size(), int(processor.chordLibrary().qualities.size()));
    for (int q = 0; q < quality->choices.size(); ++q)
        EXPECT_EQ(quality->choices[q], processor.chordLibrary().qualities[size_t(q)].name);

    auto* bass = dynamic_cast<juce::AudioParameterChoice*>(processor.parameters().getParameter("bass"));
    auto* root = dynamic_cast<juce::AudioParameterChoice*>(processor.parameters().getParameter("root"));
    for (int p = 0; p < 12; ++p)
    {
        EXPECT_EQ(root->choices[p], ChordLibrary::pitchName(p));
        // The bass list has one entry ahead of the pitch names, so pitch 0 is root choice 0 but
        // bass choice 1.
        EXPECT_EQ(bass->choices[p + 1], ChordLibrary::pitchName(p));
    }
    EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice*>(processor.parameters().getParameter("delaySync"))->choices,
              fxStyles(FxPage::Delay));
    EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice*>(processor.parameters().getParameter("division"))->choices,
              juce::StringArray({"1/4", "1/8", "1/16", "1/8 triplet"}));
}

TEST_F(ProcessorLayout, SwitchesReadBackCleanly)
{
    for (const char* id : {"toneOn", "limiterOn", "stringA", "arp", "legato"})
    {
        auto* p = processor.parameters().getParameter(id);
        ASSERT_NE(p, nullptr) << id;
        const struct
        {
            // Both are normalised values. The pairs 0.5 to 1 and 0.49 to 0 fix the threshold: half
            // counts as on.
            float written, read;
        } cases[] = {{0.7f, 1.0f}, {0.3f, 0.0f}, {0.5f, 1.0f}, {0.49f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
        for (const auto& c : cases)
        {
            p->setValueNotifyingHost(c.written);
            // Exact equality is intended: the written 0.7 must read back as 1, both from the
            // parameter itself and through the processor's value().
            EXPECT_EQ(p->getValue(), c.read) << id << " " << c.written;
            EXPECT_EQ(processor.value(id), c.read) << id << " " << c.written;
        }
        EXPECT_EQ(p->getNumSteps(), 2);
        EXPECT_EQ(p->getText(1.0f, 10), "On");
        EXPECT_EQ(p->getText(0.0f, 10), "Off");
    }
}

TEST_F(ProcessorLayout, EarlyEffectIdentifiersAppearOnce)
{
    // A multiset keeps duplicates, so an effect id created twice counts 2 and one never created
    // counts 0; a plain set would hide the first case.
    std::multiset<juce::String> ids;
    for (auto* p : processor.getParameters())
        ids.insert(dynamic_cast<juce::RangedAudioParameter*>(p)->getParameterID());
    for (int i = 0; i < fxParameterCount; ++i)
        EXPECT_EQ(ids.count(fxParameters()[i].id), 1u) << fxParameters()[i].id;
}
