/*
 * Compares the processor's live parameters, by position, with a hand-written table, so that a
 * moved, renamed or re-ranged parameter fails. Rows built by name from the effect table take their
 * range, skew and default from there, which leaves just identifier, name and position fixed by
 * hand for them. The other tests compare choice texts with the chord library and effect styles,
 * write values to switches and read them back, and count the effect identifiers. GoogleTest builds
 * a new fixture for each test, so a value changed in one can't reach another.
 */
#include "Processor.h"
#include "SwitchParameter.h"

#include <gtest/gtest.h>

#include <set>

using namespace acoustic;

namespace
{
// Selects the parameter class a row must have and which of its fields are compared. A switch row
// carries a range, but no check reads it.
enum class Kind
{
    Choice,
    Integer,
    Float,
    Switch
};

// One row of the published parameter list. For choices `minimum`/`maximum` are unused and
// `choices` holds the count and the first and last texts ("" where the test reads them from
// the chord library).
struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    // The default is in the parameter's own units, not 0 to 1: an index for a choice, 0 or 1 for a
    // switch. The skew is compared for floats alone.
    float minimum, maximum, defaultValue, skew;
    int choiceCount;
    const char* firstChoice;
    const char* lastChoice;
};

constexpr float na = 0.0f;

// The default is an index into the texts: the "division" row's 1 means "1/8", the second of its
// four.
Row choice(const char* id, const char* name, int count, const char* first, const char* last, int def)
{
    return {id, name, Kind::Choice, na, na, float(def), 1.0f, count, first, last};
}
// Both bounds can be reached, so the voicing row's 0 to 2047 stands for 2048 values.
Row integer(const char* id, const char* name, int minimum, int maximum, int def)
{
    return {id, name, Kind::Integer, float(minimum), float(maximum), float(def), 1.0f, 0, "", ""};
}
// A skew of 1 is linear; below 1 the low values get more of the travel. For "release", 20 to 1600
// with skew 0.5, the halfway position gives 20 + 1580 * 0.25 = 415.
Row number(const char* id, const char* name, float minimum, float maximum, float def, float skew)
{
    return {id, name, Kind::Float, minimum, maximum, def, skew, 0, "", ""};
}
Row toggle(const char* id, const char* name, bool def)
{
    return {id, name, Kind::Switch, 0.0f, 1.0f, def ? 1.0f : 0.0f, 1.0f, 0, "", ""};
}
// A float whose range, skew and default are the effect table's.
Row effect(const char* id, const char* name)
{
    // One side is made a std::string so that the characters are compared and not the two pointers.
    for (int i = 0; i < fxParameterCount; ++i)
        if (std::string(fxParameters()[i].id) == id)
        {
            const auto& p = fxParameters()[i];
            return number(id, name, p.minimum, p.maximum, p.defaultValue, p.skew);
        }
    // Records the failure without stopping, since a fatal assertion can't be used in a function
    // that returns a value. The row returned below keeps the later rows at their positions.
    ADD_FAILURE() << "not in the effect table: " << id;
    return number(id, name, 0, 1, 0, 1);
}

// Row i is checked against parameter i, so a new parameter needs its row at the same position, and
// the count in the test raised. The open tunings reach 12 either side of their default: 40 gives
// 28 to 52.
std::vector<Row> expectedLayout()
{
    return {
        choice("mode", "Guitar", 2, "Nylon", "Steel Acoustic", 0),
        choice("style", "Nylon playing style", 3, "Auto dynamics", "Pick", 0),
        choice("midiMode", "MIDI play mode", 2, "Notes", "Chord keys", 0),
        choice("root", "Chord root", 12, "C", "B", 0),
        choice("quality", "Chord quality", 48, "Major", "Major seventh add thirteenth", 0),
        integer("voicing", "Chord voicing", 0, 2047, 0),
        choice("bass", "Bass note", 13, "Any bass", "B", 0),
        number("velocity", "Pick strength", 1, 127, 100, 1),
        number("strum", "Strum duration", 0, 250, 70, 0.65f),
        number("human", "Humanize", 0, 100, 30, 1),
        number("palm", "Palm damping", 0, 100, 0, 1),
        number("release", "Note release", 20, 1600, 180, 0.5f),
        number("tempo", "Internal tempo", 40, 240, 100, 1),
        toggle("ring", "Let notes ring", false),
        toggle("arp", "Arpeggiator", false),
        choice("pattern", "Picking pattern", 4, "Ascending", "Random", 0),
        choice("division", "Picking rate", 4, "1/4", "1/8 triplet", 1),
        number("tone", "Tone", 0, 100, 72, 1),
        number("body", "Body EQ", -12, 12, 0, 1),
        number("chorus", "Chorus mix", 0, 100, 0, 1),
        number("compress", "Compression", 0, 100, 12, 1),
        number("delay", "Delay mix", 0, 100, 0, 1),
        number("delayTime", "Delay time", 40, 1500, 350, 0.5f),
        number("feedback", "Delay feedback", 0, 85, 28, 1),
        choice("delaySync", "Delay sync", 7, "Free time", "1/2", 0),
        number("reverb", "Reverb mix", 0, 100, 16, 1),
        number("room", "Reverb size", 0, 100, 40, 1),
        number("output", "Output", -36, 6, 0, 1),
        choice("stroke", "Chord keys stroke", 3, "Strum down", "Pick chord", 0),
        toggle("legato", "Smooth chord changes", true),
        effect("air", "Tone Air"),
        effect("lowCut", "Tone Low cut"),
        effect("bodyFreq", "Tone Bass frequency"),
        effect("toneMix", "Tone Dry / Wet"),
        effect("compThreshold", "Comp Threshold"),
        effect("compRatio", "Comp Ratio"),
        effect("compAttack", "Comp Attack"),
        effect("compRelease", "Comp Release"),
        effect("compMakeup", "Comp Makeup"),
        effect("driveMix", "Drive Dry / Wet"),
        effect("driveGain", "Drive Drive"),
        effect("driveTone", "Drive Tone"),
        effect("driveBias", "Drive Asymmetry"),
        effect("cabinet", "Drive Cabinet"),
        effect("driveLevel", "Drive Level"),
        effect("modRate", "Mod Rate"),
        effect("modDepth", "Mod Depth"),
        effect("modCentre", "Mod Centre"),
        effect("modFeedback", "Mod Feedback"),
        effect("modWidth", "Mod Stereo phase"),
        effect("crossfeed", "Delay Crossfeed"),
        effect("delayLow", "Delay Low cut"),
        effect("delayHigh", "Delay High cut"),
        effect("delayColour", "Delay Tape colour"),
        effect("delayWidth", "Delay Stereo width"),
        effect("reverbDecay", "Reverb Decay"),
        effect("preDelay", "Reverb Pre-delay"),
        effect("damping", "Reverb Damping"),
        effect("reverbWidth", "Reverb Stereo width"),
        effect("reverbLow", "Reverb Low cut"),
        effect("reverbHigh", "Reverb High cut"),
        effect("pan", "Output Balance"),
        effect("width", "Output Stereo width"),
        effect("fxMix", "Output FX Dry / Wet"),
        effect("ceiling", "Output Limiter ceiling"),
        effect("limitRelease", "Output Limiter release"),
        toggle("toneOn", "Tone enabled", true),
        toggle("compOn", "Comp enabled", true),
        toggle("driveOn", "Drive enabled", true),
        toggle("modOn", "Mod enabled", true),
        toggle("delayOn", "Delay enabled", true),
        toggle("reverbOn", "Reverb enabled", true),
        toggle("limiterOn", "Output enabled", true),
        choice("driveType", "Drive character", 3, "Warm saturation", "Fuzz", 0),
        choice("modType", "Modulation type", 3, "Chorus", "Phaser", 0),
        choice("reverbType", "Reverb space", 3, "Room", "Plate", 0),
        integer("tuneLowE", "String 6 open tuning", 28, 52, 40),
        toggle("stringLowE", "Chord string 6", true),
        integer("tuneA", "String 5 open tuning", 33, 57, 45),
        toggle("stringA", "Chord string 5", true),
        integer("tuneD", "String 4 open tuning", 38, 62, 50),
        toggle("stringD", "Chord string 4", true),
        integer("tuneG", "String 3 open tuning", 43, 67, 55),
        toggle("stringG", "Chord string 3", true),
        integer("tuneB", "String 2 open tuning", 47, 71, 59),
        toggle("stringB", "Chord string 2", true),
        integer("tuneHighE", "String 1 open tuning", 52, 76, 64),
        toggle("stringHighE", "Chord string 1", true),
        integer("capo", "Capo fret", 0, 12, 0),
    };
}

// The folder is declared before the processor because its path is passed to the processor's
// constructor; it is also destroyed after it.
struct ProcessorLayout : testing::Test
{
    juce::TemporaryFile presetFolder;
    AcousticProcessor processor{presetFolder.getFile()};
};
} // namespace

TEST_F(ProcessorLayout, EveryParameterInOrderWithItsNameRangeAndDefault)
{
    const auto rows = expectedLayout();
    const auto& params = processor.getParameters();
    // Both counts are fatal checks because the loop below indexes the rows by the number of
    // parameters.
    ASSERT_EQ(rows.size(), 89u);
    ASSERT_EQ(params.size(), 89);

    std::set<juce::String> ids;
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = rows[size_t(i)];
        SCOPED_TRACE(testing::Message() << "#" << (i + 1) << " " << row.id);
        // Gives null for a parameter without a range; the fatal check then stops the test before
        // the pointer is used.
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), row.id);
        // The insertion reports false when the identifier is already in the set, which is how a
        // duplicate is found.
        EXPECT_TRUE(ids.insert(p->getParameterID()).second);
        // The argument is a length limit, well above the longest name, so names are compared
        // uncut.
        EXPECT_EQ(p->getName(100), row.name);
        EXPECT_EQ(p->getVersionHint(), 1);
        EXPECT_EQ(p->getLabel(), "");
        EXPECT_TRUE(p->isAutomatable());
        // The default is stored as 0 to 1 and is converted back first: 180 for "release" is held
        // as about 0.318. The comparison allows for the rounding this brings.
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), row.defaultValue);
        // The tree state starts every parameter at its default.
        EXPECT_FLOAT_EQ(processor.value(row.id), row.defaultValue);

        const auto& range = p->getNormalisableRange();
        switch (row.kind)
        {
        case Kind::Choice:
        {
            auto* c = dynamic_cast<juce::AudioParameterChoice*>(p);
            ASSERT_NE(c, nullptr);
            // Must stay fatal: the last text is looked up by the expected count, which has to
            // match the real list.
            ASSERT_EQ(c->choices.size(), row.choiceCount);
            EXPECT_EQ(c->choices[0], row.firstChoice);
            EXPECT_EQ(c->choices[row.choiceCount - 1], row.lastChoice);
            break;
        }
        case Kind::Integer:
            ASSERT_NE(dynamic_cast<juce::AudioParameterInt*>(p), nullptr);
            EXPECT_FLOAT_EQ(range.start, row.minimum);
            EXPECT_FLOAT_EQ(range.end, row.maximum);
            EXPECT_FLOAT_EQ(range.interval, 1.0f);
            break;
        case Kind::Float:
            ASSERT_NE(dynamic_cast<juce::AudioParameterFloat*>(p), nullptr);
            EXPECT_FLOAT_EQ(range.start, row.minimum);
            EXPECT_FLOAT_EQ(range.end, row.maximum);
            // An interval of zero means that the value doesn't snap to steps.
            EXPECT_EQ(range.interval, 0.0f);
            EXPECT_FLOAT_EQ(range.skew, row.skew);
            EXPECT_FALSE(range.symmetricSkew);
            break;
        case Kind::Switch:
            // The cast result isn't used further, so a failure here needn't end the test.
            EXPECT_NE(dynamic_cast<kelmo::SwitchParameter*>(p), nullptr);
            break;
        }
    }
}

TEST_F(ProcessorLayout, ChoiceTextsFollowTheirSources)
{
    auto* quality = dynamic_cast<juce::AudioParameterChoice*>(processor.state.getParameter("quality"));
    ASSERT_NE(quality, nullptr);
    // Stops on a different count, because the loop uses one index for both lists.
    ASSERT_EQ(quality->choices.size(), int(processor.chords.qualities.size()));
    for (int q = 0; q < quality->choices.size(); ++q)
        EXPECT_EQ(quality->choices[q], processor.chords.qualities[size_t(q)].name);

    auto* bass = dynamic_cast<juce::AudioParameterChoice*>(processor.state.getParameter("bass"));
    auto* root = dynamic_cast<juce::AudioParameterChoice*>(processor.state.getParameter("root"));
    // The bass list has "Any bass" at index 0, so its notes sit one place later than the roots:
    // "C" is root 0 and bass 1, "B" root 11 and bass 12.
    for (int p = 0; p < 12; ++p)
    {
        EXPECT_EQ(root->choices[p], ChordLibrary::pitchName(p));
        EXPECT_EQ(bass->choices[p + 1], ChordLibrary::pitchName(p));
    }
    // Whole lists are compared from here on, so their length and order are checked too.
    EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice*>(processor.state.getParameter("delaySync"))->choices,
              fxStyles(FxPage::Delay));
    EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice*>(processor.state.getParameter("division"))->choices,
              juce::StringArray({"1/4", "1/8", "1/16", "1/8 triplet"}));
}

TEST_F(ProcessorLayout, SwitchesReadBackCleanly)
{
    for (const char* id : {"toneOn", "limiterOn", "stringA", "arp", "legato"})
    {
        auto* p = processor.state.getParameter(id);
        ASSERT_NE(p, nullptr) << id;
        const struct
        {
            // Values from 0.5 up must read back as exactly 1, lower ones as 0; 0.5 and 0.49 test
            // the two sides of that limit.
            float written, read;
        } cases[] = {{0.7f, 1.0f}, {0.3f, 0.0f}, {0.5f, 1.0f}, {0.49f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
        // The expected result alternates between 1 and 0, so from the second case on a write that
        // had no effect would show. Both the parameter and the processor's own lookup must agree.
        for (const auto& c : cases)
        {
            p->setValueNotifyingHost(c.written);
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
    // A multiset keeps duplicates, so a count of one rules out both a missing identifier and a
    // repeated one.
    std::multiset<juce::String> ids;
    for (auto* p : processor.getParameters())
        ids.insert(dynamic_cast<juce::RangedAudioParameter*>(p)->getParameterID());
    for (int i = 0; i < fxParameterCount; ++i)
        EXPECT_EQ(ids.count(fxParameters()[i].id), 1u) << fxParameters()[i].id;
}
