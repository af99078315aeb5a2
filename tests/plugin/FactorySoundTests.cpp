// The eleven factory sounds, the effect-preset and tuning loaders, and how their changes reach
// the host.
#include "support/PresetFixture.h"
#include "plugin/Processor.h"
#include "support/SoundingProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <variant>

using acoustic::AcousticProcessor;
using acoustic::FxPage;
using presetfixture::TempFolder;

namespace
{
// One step of a sound as the instrument's sound list gives it.
struct Set
{
    const char* id;
    // In the parameter's own units, not 0 to 1, so 65 for tone is written as the player sees it.
    float value;
};
struct Effect
{
    FxPage page;
    // Index into fxPresets(page). EachSoundSetsExactlyItsValues checks that the entry there
    // carries the name below, so a reordered preset table fails on the name before any values are
    // compared.
    int preset;
    const char* name;
};
using Step = std::variant<Set, Effect>;

struct Sound
{
    const char* name;
    int mode;
    int style;
    // Applied from first to last, so a later step overrides an earlier one. Dreamscape relies on
    // this: its reverb preset comes first and Set{"reverb", 53} then has the last word.
    std::vector<Step> steps;
};

// The expected list, kept apart from the processor's own so that the two can disagree. An entry's
// position is the index handed to loadPreset, so inserting or moving a sound shifts the literal
// indices used in the tests below.
const std::vector<Sound>& expectedSounds()
{
    static const std::vector<Sound> sounds = {
        {"Natural Nylon", 0, 1, {Set{"tone", 65}}},
        {"Studio Steel", 1, 0, {Set{"tone", 88}, Set{"compress", 28}, Set{"reverb", 12}}},
        {"Warm Parlour", 0, 1, {Set{"body", 3}, Set{"tone", 38}, Effect{FxPage::Reverb, 1, "Wooden room"}}},
        {"Wide & Airy",
         1,
         0,
         {Effect{FxPage::Mod, 1, "Wide chorus"}, Effect{FxPage::Delay, 2, "Dotted ping-pong"},
          Effect{FxPage::Reverb, 2, "Concert hall"}, Set{"compress", 100}, Set{"compThreshold", -18},
          Set{"compRatio", 1.65f}, Set{"compAttack", 20}, Set{"compRelease", 180}, Set{"compMakeup", 6},
          Set{"chorus", 34}, Set{"delay", 23}}},
        {"Muted Rhythm", 1, 0, {Set{"palm", 75}, Set{"compress", 38}, Set{"reverb", 5}, Set{"strum", 40}}},
        {"Concert Nylon",
         0,
         1,
         {Effect{FxPage::Reverb, 2, "Concert hall"}, Effect{FxPage::Comp, 1, "Gentle fingerstyle"}}},
        {"Folk Strummer",
         1,
         0,
         {Effect{FxPage::Tone, 2, "Bright steel"}, Effect{FxPage::Comp, 2, "Strum control"},
          Effect{FxPage::Delay, 0, "Slapback"}}},
        {"Wide Fingerstyle",
         0,
         1,
         {Effect{FxPage::Tone, 3, "Fingerstyle detail"}, Effect{FxPage::Mod, 0, "Gentle double"},
          Effect{FxPage::Reverb, 3, "Warm plate"}}},
        {"Dreamscape",
         1,
         0,
         {Effect{FxPage::Delay, 5, "Ambient repeats"}, Effect{FxPage::Reverb, 6, "Dream space"},
          Effect{FxPage::Mod, 1, "Wide chorus"}, Set{"compress", 100}, Set{"compThreshold", -18},
          Set{"compRatio", 1.65f}, Set{"compAttack", 20}, Set{"compRelease", 180}, Set{"compMakeup", 10},
          Set{"chorus", 36}, Set{"delay", 44}, Set{"reverb", 53}}},
        {"Acoustic Blues",
         1,
         0,
         {Effect{FxPage::Drive, 2, "Blues overdrive"}, Effect{FxPage::Delay, 1, "Tape echo"},
          Effect{FxPage::Reverb, 1, "Wooden room"}}},
        {"Nylon Lead",
         0,
         2,
         {Effect{FxPage::Drive, 0, "Clean warmth"}, Effect{FxPage::Comp, 3, "Parallel sustain"},
          Effect{FxPage::Reverb, 3, "Warm plate"}}},
    };
    return sounds;
}

// What an effect preset changes, in the order the effect model lists it.
void applyEffect(std::map<juce::String, float>& values, FxPage page, int preset)
{
    // The preset index is not checked here, so callers must pass one that exists on the page.
    const auto& p = acoustic::fxPresets(page)[static_cast<size_t>(preset)];
    // The page's own rows go back to their defaults first. A value the preset does not mention
    // therefore ends at its default, not at what an earlier step left there.
    for (int row = 0; row < acoustic::fxParameterCount; ++row)
        if (acoustic::fxParameters()[row].page == page)
            values[acoustic::fxParameters()[row].id] = acoustic::fxParameters()[row].defaultValue;
    values[acoustic::fxEnableId(page)] = 1.0f;
    // v.index counts rows of the whole fxParameters table, not rows within the page.
    for (const auto& v : p.values)
        values[acoustic::fxParameters()[v.index].id] = v.value;
    // Delay stores a sync setting where other pages store a style. A page whose style id is empty
    // gets neither, which is why a Comp preset leaves modType alone.
    if (page == FxPage::Delay)
        values["delaySync"] = static_cast<float>(p.sync);
    else if (*acoustic::fxStyleId(page) != '\0')
        values[acoustic::fxStyleId(page)] = static_cast<float>(p.style);
}

// Every parameter a factory sound sets, with the value it must end at.
std::map<juce::String, float> expectedValues(const Sound& sound)
{
    // Built in layers, each free to overwrite the one before: effect defaults, switches and types,
    // playing defaults, the sound's mode and style, then its steps. An id missing from the
    // finished map is one the sound must not touch.
    std::map<juce::String, float> values;
    for (int row = 0; row < acoustic::fxParameterCount; ++row)
        values[acoustic::fxParameters()[row].id] = acoustic::fxParameters()[row].defaultValue;
    for (int page = 0; page < acoustic::fxPageCount; ++page)
        values[acoustic::fxEnableId(static_cast<FxPage>(page))] = 1.0f;
    // These must be written before the steps run. Muted Rhythm, for example, raises palm from this
    // 0 to 75.
    for (const auto* id : {"driveType", "modType", "reverbType", "delaySync", "arp", "palm", "ring"})
        values[id] = 0.0f;
    values["human"] = 30.0f;
    // Muted Rhythm lowers this to 40 in its steps; a sound without a strum step ends at 70.
    values["strum"] = 70.0f;
    values["release"] = 180.0f;
    values["mode"] = static_cast<float>(sound.mode);
    values["style"] = static_cast<float>(sound.style);
    for (const auto& step : sound.steps)
    {
        if (const auto* set = std::get_if<Set>(&step))
            values[set->id] = set->value;
        else
        {
            const auto& effect = std::get<Effect>(step);
            applyEffect(values, effect.page, effect.preset);
        }
    }
    // Written after the steps, so output ends at 0 whatever an effect preset did to it.
    values["output"] = 0.0f;
    return values;
}

// Leaves out parameters that are not ranged, because the helpers below need an id and unit
// conversion. The pointers belong to the processor and must not outlive it.
std::vector<juce::RangedAudioParameter*> rangedParameters(AcousticProcessor& p)
{
    std::vector<juce::RangedAudioParameter*> list;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            list.push_back(ranged);
    return list;
}

// Every parameter away from its default, so that a value a sound leaves alone is recognisable.
void scramble(AcousticProcessor& p)
{
    int i = 0;
    for (auto* parameter : rangedParameters(p))
    {
        // Steps of 0.13 from 0.29, wrapped below 1: 0.29, 0.42 and so on to 0.94, then 1.07
        // becomes 0.07. Neighbouring parameters thus get different positions. setParameter takes
        // units, hence the conversion.
        const float normalised = std::fmod(0.29f + 0.13f * static_cast<float>(i++), 1.0f);
        p.setParameter(juce::StringRef(parameter->getParameterID()), parameter->convertFrom0to1(normalised));
    }
}

// A snapshot keyed by id, so two of them can be compared whole with == or looked up one parameter
// at a time.
std::map<juce::String, float> valuesOf(AcousticProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* parameter : rangedParameters(p))
        values[parameter->getParameterID()] = p.value(parameter->getParameterID());
    return values;
}

// The value a parameter reads back after being set to `value` (float steps are not exact).
float stored(AcousticProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters().getParameter(id);
    // The trip to 0 to 1 and back gives the expected value the same rounding and snapping as the
    // parameter's range, so a comparison does not fail on that alone. The id must name an existing
    // parameter.
    return parameter->convertFrom0to1(parameter->convertTo0to1(value));
}

// Records the host's view: every value change and whether a gesture was open for it.
struct HostListener : juce::AudioProcessorListener
{
    // Indices of parameters whose gesture has begun and not yet ended. A set holds an index once,
    // so a doubled begin shows up only in the begins and ends counts.
    std::set<int> open;
    int begins = 0, ends = 0, changes = 0, changesOutsideGestures = 0;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        ++changes;
        if (open.count(index) == 0)
            ++changesOutsideGestures;
    }
    // The listener base class requires this override; the tests have no use for the event.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        ++begins;
        open.insert(index);
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        ++ends;
        open.erase(index);
    }
};

struct FactoryTest : testing::Test
{
    // Declared before the processor so that the folder exists when the processor is built and is
    // removed only after the processor is gone.
    TempFolder temp;
    AcousticProcessor processor{temp.folder.getChildFile("Presets")};
};
} // namespace

TEST_F(FactoryTest, NamesInIndexOrder)
{
    juce::StringArray names;
    for (const auto& sound : expectedSounds())
        names.add(sound.name);
    // The processor and its preset store each give out the names, and both must follow the same
    // order.
    EXPECT_EQ(processor.presetNames(), names);
    EXPECT_EQ(processor.presetStore().factorySounds(), names);
}

TEST_F(FactoryTest, EachSoundSetsExactlyItsValues)
{
    for (int index = 0; index < 11; ++index)
    {
        const auto& sound = expectedSounds()[static_cast<size_t>(index)];
        SCOPED_TRACE(sound.name);
        // The effect presets named in the sound list are the ones the effect model has there.
        for (const auto& step : sound.steps)
        {
            if (const auto* effect = std::get_if<Effect>(&step))
            {
                // Stops the test at once on a mismatch, since the expected values would be
                // computed from the wrong preset.
                ASSERT_STREQ(acoustic::fxPresets(effect->page)[static_cast<size_t>(effect->preset)].name,
                             effect->name);
            }
        }

        // Done anew for each sound, so a value left by the previous sound cannot pass for one that
        // this sound set.
        scramble(processor);
        const auto before = valuesOf(processor);
        processor.loadPreset(index);
        const auto after = valuesOf(processor);
        const auto expected = expectedValues(sound);

        // Walks all ranged parameters, not just the expected ones, so a stray write is caught too.
        // Values the sound sets are compared after rounding; the others must be exactly what they
        // were.
        for (const auto& [id, value] : after)
        {
            if (expected.count(id) != 0)
                EXPECT_FLOAT_EQ(value, stored(processor, id, expected.at(id))) << id;
            else
                EXPECT_EQ(value, before.at(id)) << id << " belongs to the performance setup and stays";
        }
        EXPECT_EQ(processor.presetStore().selection().factory, index);
    }
}

TEST_F(FactoryTest, PerformanceSetupStays)
{
    // Spelled out for the settings a player notices: tempo, chord, tunings, capo.
    const std::map<juce::String, float> setup = {
        {"tempo", 133.0f}, {"root", 4.0f},     {"quality", 7.0f},   {"voicing", 3.0f},
        {"bass", 2.0f},    {"midiMode", 1.0f}, {"tuneLowE", 38.0f}, {"tuneHighE", 62.0f},
        {"capo", 3.0f},    {"stringA", 0.0f},  {"legato", 0.0f},    {"stroke", 2.0f}};
    for (const auto& [id, value] : setup)
        processor.setParameter(juce::StringRef(id), value);
    // Two loads in a row, so the setup has to survive a change from one sound to another as well
    // as a single load.
    processor.loadPreset(8);
    processor.loadPreset(1);
    for (const auto& [id, value] : setup)
        EXPECT_FLOAT_EQ(processor.value(id), value) << id;
}

TEST_F(FactoryTest, DreamscapeThenStudioSteelResetsTheEffects)
{
    processor.loadPreset(8);
    EXPECT_FLOAT_EQ(processor.value("reverb"), 53.0f) << "values after the presets win over Dream space's 65";
    EXPECT_FLOAT_EQ(processor.value("chorus"), 36.0f);
    EXPECT_FLOAT_EQ(processor.value("delay"), 44.0f);
    // No Set step of Dreamscape writes delayTime, so this comes from its delay page. The tolerance
    // covers the rounding of the parameter's range.
    EXPECT_NEAR(processor.value("delayTime"), 750.0f, 0.01f);
    EXPECT_EQ(processor.value("reverbType"), 1.0f);

    // Loaded straight on top of Dreamscape without a scramble, because its leftover effects are
    // what must disappear.
    processor.loadPreset(1);
    const auto expected = expectedValues(expectedSounds()[1]);
    for (int row = 0; row < acoustic::fxParameterCount; ++row)
    {
        const auto* id = acoustic::fxParameters()[row].id;
        EXPECT_FLOAT_EQ(processor.value(id), stored(processor, id, expected.at(id))) << id;
    }
    // Plain numbers beside the computed ones, so a mistake in expectedValues cannot hide a
    // leftover effect.
    EXPECT_FLOAT_EQ(processor.value("chorus"), 0.0f);
    EXPECT_FLOAT_EQ(processor.value("delay"), 0.0f);
    EXPECT_FLOAT_EQ(processor.value("tone"), 88.0f);
    EXPECT_EQ(processor.value("reverbType"), 0.0f);
    EXPECT_EQ(processor.value("mode"), 1.0f);
}

TEST_F(FactoryTest, IndicesOutsideTheListDoNothing)
{
    scramble(processor);
    // Marks a selection without loading the sound, so the last check can tell whether a rejected
    // index disturbed it.
    processor.presetStore().factorySelected(4);
    const auto before = valuesOf(processor);
    // Just below the list, just past its eleven entries, and far beyond it.
    for (const int index : {-1, 11, 1000})
    {
        processor.loadPreset(index);
        processor.loadEffectPreset(FxPage::Delay, index);
        // The tuning list has its own length and can grow with user tunings, so 11 might be valid
        // there; 9999 stands in for it.
        processor.loadTuning(index == 11 ? 9999 : index);
    }
    processor.loadEffectPreset(FxPage::Output, 4);
    EXPECT_EQ(valuesOf(processor), before);
    EXPECT_EQ(processor.presetStore().selection().factory, 4);
}

TEST_F(FactoryTest, EffectPresets)
{
    scramble(processor);
    processor.loadEffectPreset(FxPage::Delay, 2);
    EXPECT_EQ(processor.value("delaySync"), 3.0f);
    // The preset's own values, before any sound adjusts them: delay is 30 here, while Wide & Airy
    // loads the same preset and then sets delay to 23.
    EXPECT_FLOAT_EQ(processor.value("delayTime"), stored(processor, "delayTime", 350.0f));
    EXPECT_FLOAT_EQ(processor.value("delay"), 30.0f);
    EXPECT_EQ(processor.value("delayOn"), 1.0f);

    // Switched off first, so that finding it on afterwards shows the preset did it.
    processor.setParameter("limiterOn", 0.0f);
    processor.loadEffectPreset(FxPage::Output, 0);
    for (int row = 0; row < acoustic::fxParameterCount; ++row)
    {
        const auto& parameter = acoustic::fxParameters()[row];
        if (parameter.page == FxPage::Output)
        {
            EXPECT_FLOAT_EQ(processor.value(parameter.id),
                            stored(processor, parameter.id, parameter.defaultValue))
                << parameter.id;
        }
    }
    EXPECT_EQ(processor.value("limiterOn"), 1.0f);

    const float modTypeBefore = processor.value("modType");
    processor.loadEffectPreset(FxPage::Comp, 4);
    EXPECT_EQ(processor.value("modType"), modTypeBefore) << "a Comp preset sets no style";
    processor.loadEffectPreset(FxPage::Mod, 3);
    EXPECT_EQ(processor.value("modType"), 1.0f);
}

TEST_F(FactoryTest, Tunings)
{
    processor.setParameter("capo", 4.0f);
    // A user tuning after the built-ins, as the tunings file would add one.
    auto& list = processor.tuningLibrary().presets;
    // Index 8 is loaded below, so at least nine built-in tunings are needed. The list is a
    // reference to the library's own, which makes the added entry visible to loadTuning.
    ASSERT_GE(list.size(), 9u);
    list.push_back({"Open C test", {36, 43, 48, 55, 60, 64}});
    const int user = static_cast<int>(list.size()) - 1;
    // Ends on index 0 after the user tuning, so going back to a built-in is covered as well.
    for (int index : {3, 8, user, 0})
    {
        processor.loadTuning(index);
        for (size_t s = 0; s < 6; ++s)
            EXPECT_EQ(processor.value(acoustic::tuningIds[s]),
                      static_cast<float>(list[static_cast<size_t>(index)].notes[s]));
    }
    EXPECT_EQ(processor.value("capo"), 4.0f);
}

TEST_F(FactoryTest, EveryChangeIsOneHostGesture)
{
    scramble(processor);
    HostListener host;
    // Attached after the scramble, whose own changes would otherwise be counted.
    processor.addListener(&host);
    processor.loadPreset(3);
    processor.loadEffectPreset(FxPage::Reverb, 5);
    processor.loadTuning(2);
    // The processor belongs to the fixture and outlives this local listener, so it must not keep a
    // pointer to it.
    processor.removeListener(&host);

    // Guards the checks below, which would also hold if nothing had been reported at all.
    EXPECT_GT(host.changes, 40);
    EXPECT_EQ(host.changesOutsideGestures, 0);
    EXPECT_EQ(host.begins, host.ends);
    EXPECT_TRUE(host.open.empty());
}

// Renders a strummed C major chord with each factory sound on the generated samples: no sound may
// be silent or clip.
TEST(FactorySoundLevels, EverySoundIsAudibleAndDoesNotClip)
{
    const auto sounding = soundingprocessor::make();
    if (sounding == nullptr)
        GTEST_SKIP() << "no generated sample set in this run";
    ASSERT_TRUE(sounding->ready()) << sounding->processor.sampleLibrary().status();
    auto& processor = sounding->processor;
    constexpr auto seconds = 3.0;

    for (int index = 0; index < 11; ++index)
    {
        SCOPED_TRACE(expectedSounds()[static_cast<size_t>(index)].name);
        processor.loadPreset(index);
        // Start each sound from silence: stop everything, let a block clear the chain.
        processor.enqueue({acoustic::GuitarCommand::Stop, 0, 0, 0.8f});
        // The Stop has to be processed before the strum is queued, and this block's peak is
        // dropped because it may still hold the previous sound's tail.
        sounding->block();

        processor.enqueue({acoustic::GuitarCommand::StrumDown, 0, 0, 0.8f}); // the selected chord: C major
        float peak = 0.0f;
        // Whole blocks only. At a rate of 48000 and blocks of 512, 144000 samples would give 281
        // blocks, with the remainder left out.
        for (int block = 0; block < static_cast<int>(seconds * sounding->rate) / sounding->blockSize; ++block)
            peak = std::max(peak, sounding->block());
        // The floor turns a peak of zero into -200 dB, which then fails the audibility check as an
        // ordinary number.
        const float dbfs = juce::Decibels::gainToDecibels(peak, -200.0f);
        EXPECT_GT(dbfs, -30.0f);
        // About 0.94 of full scale, so a sound fails shortly before it would reach 1.0. The lower
        // bound of -30 dB is a peak of about 0.03.
        EXPECT_LT(dbfs, -0.5f);
    }
}
