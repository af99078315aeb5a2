/*
 * Builds the plugin's full parameter list, in one function and in a fixed order. Small helpers
 * create each kind of parameter, and calls to them append first the hand-written entries, then the
 * remaining effect table rows, the effect switches and types, the strings and the capo. The order
 * carries meaning: GuitarPresets numbers the parameters as they come here, and an older preset
 * must hold the leading ones up to the count of its version. Identifiers used here are also the
 * ones the preset, effect and tuning loaders write to.
 */
#include "plugin/Processor.h"
#include "kelmo/StepParameter.h"
#include "kelmo/SwitchParameter.h"

#include <algorithm>
#include <cstring>

namespace acoustic
{
juce::AudioProcessorValueTreeState::ParameterLayout AcousticProcessor::layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout result;

    // Hosts store parameters by identifier and version hint in their projects: both stay fixed.
    const auto pid = [](const char* id) { return juce::ParameterID{id, 1}; };
    // A choice is stored as the index of its entry, so reordering a list or inserting into its
    // middle makes saved documents select something else.
    const auto choice = [&](const char* id, const char* name, const juce::StringArray& choices, int def)
    { result.add(std::make_unique<juce::AudioParameterChoice>(pid(id), name, choices, def)); };
    const auto integer = [&](const char* id, const juce::String& name, int minimum, int maximum, int def)
    { result.add(std::make_unique<kelmo::StepParameter>(pid(id), name, minimum, maximum, def)); };
    // The interval of 0 leaves the range continuous, so preset checking never refuses a value for
    // lying between steps. A skew below 1 gives the low end more of the control's travel:
    // "release" runs from 20 to 1600 with skew 0.5, so its midpoint is 20 + 1580 * 0.25 = 415.
    const auto number =
        [&](const char* id, const juce::String& name, float minimum, float maximum, float def, float skew)
    {
        result.add(std::make_unique<juce::AudioParameterFloat>(
            pid(id), name, juce::NormalisableRange<float>(minimum, maximum, 0.0f, skew, false), def));
    };
    const auto toggle = [&](const char* id, const juce::String& name, bool def)
    { result.add(std::make_unique<kelmo::SwitchParameter>(pid(id), name, def)); };

    juce::StringArray pitches;
    for (int p = 0; p < 12; ++p)
        pitches.add(ChordLibrary::pitchName(p));

    // The extra first entry shifts the pitches by one: index 0 is no fixed bass, and pitch p sits
    // at index p + 1.
    juce::StringArray bassChoices{"Any bass"};
    bassChoices.addArray(pitches);

    juce::StringArray qualities;
    for (const auto& q : ChordLibrary::embedded().qualities)
        qualities.add(q.name);

    // The first 28 parameters are what the oldest preset files hold, then "stroke" (second
    // schema) and "legato" (third); anything new is only ever appended after them.
    choice("mode", "Guitar", {"Nylon", "Steel Acoustic"}, 0);
    choice("style", "Nylon playing style", {"Auto dynamics", "Finger", "Pick"}, 0);
    choice("midiMode", "MIDI play mode", {"Notes", "Chord keys"}, 0);
    choice("root", "Chord root", pitches, 0);
    choice("quality", "Chord quality", qualities, 0);
    // A fixed ceiling, not a shape count: the chord library wraps the index.
    integer("voicing", "Chord voicing", 0, 2047, 0);
    choice("bass", "Bass note", bassChoices, 0);
    number("velocity", "Pick strength", 1.0f, 127.0f, 100.0f, 1.0f);
    number("strum", "Strum duration", 0.0f, 250.0f, 70.0f, 0.65f);
    number("human", "Humanize", 0.0f, 100.0f, 30.0f, 1.0f);
    number("palm", "Palm damping", 0.0f, 100.0f, 0.0f, 1.0f);
    number("release", "Note release", 20.0f, 1600.0f, 180.0f, 0.5f);
    number("tempo", "Internal tempo", 40.0f, 240.0f, 100.0f, 1.0f);
    toggle("ring", "Let notes ring", false);
    toggle("arp", "Arpeggiator", false);
    choice("pattern", "Picking pattern", {"Ascending", "Descending", "Up and down", "Random"}, 0);
    choice("division", "Picking rate", {"1/4", "1/8", "1/16", "1/8 triplet"}, 1);
    number("tone", "Tone", 0.0f, 100.0f, 72.0f, 1.0f);
    number("body", "Body EQ", -12.0f, 12.0f, 0.0f, 1.0f);
    number("chorus", "Chorus mix", 0.0f, 100.0f, 0.0f, 1.0f);
    number("compress", "Compression", 0.0f, 100.0f, 12.0f, 1.0f);
    number("delay", "Delay mix", 0.0f, 100.0f, 0.0f, 1.0f);
    number("delayTime", "Delay time", 40.0f, 1500.0f, 350.0f, 0.5f);
    number("feedback", "Delay feedback", 0.0f, 85.0f, 28.0f, 1.0f);
    choice("delaySync", "Delay sync", fxStyles(FxPage::Delay), 0);
    number("reverb", "Reverb mix", 0.0f, 100.0f, 16.0f, 1.0f);
    number("room", "Reverb size", 0.0f, 100.0f, 40.0f, 1.0f);
    number("output", "Output", -36.0f, 6.0f, 0.0f, 1.0f);
    choice("stroke", "Chord keys stroke", {"Strum down", "Strum up", "Pick chord"}, 0);
    // On for a new instance, but addMissingParameters writes 0 for documents that lack it, so this
    // default does not reach them.
    toggle("legato", "Smooth chord changes", true);

    // The rest of the effect table; these ten were created above under their older names.
    static constexpr const char* early[] = {"tone",      "body",     "chorus", "compress", "delay",
                                            "delayTime", "feedback", "reverb", "room",     "output"};
    for (int i = 0; i < fxParameterCount; ++i)
    {
        const auto& p = fxParameters()[i];
        // Compares the text, as the two tables hold separate pointers. A row that slipped through
        // would be added twice under one identifier.
        if (std::any_of(std::begin(early), std::end(early),
                        [&](const char* id) { return std::strcmp(id, p.id) == 0; }))
            continue;
        number(p.id, juce::String(fxPageName(p.page)) + " " + p.name, p.minimum, p.maximum, p.defaultValue,
               p.skew);
    }

    for (int page = 0; page < fxPageCount; ++page)
        toggle(fxEnableId(FxPage(page)), juce::String(fxPageName(FxPage(page))) + " enabled", true);

    // Delay has no selector here because its style list already feeds "delaySync" above.
    choice("driveType", "Drive character", fxStyles(FxPage::Drive), 0);
    choice("modType", "Modulation type", fxStyles(FxPage::Mod), 0);
    choice("reverbType", "Reverb space", fxStyles(FxPage::Reverb), 0);

    for (int s = 0; s < 6; ++s)
    {
        // Index 0 is string 6 and index 5 is string 1.
        const auto number6 = juce::String(6 - s);
        // The parameter holds the note itself, not an offset, which is why loadTuning can write
        // its notes straight in. A default of 40 would allow 28 to 52.
        integer(tuningIds[size_t(s)], "String " + number6 + " open tuning", tuning[size_t(s)] - 12,
                tuning[size_t(s)] + 12, tuning[size_t(s)]);
        toggle(stringIds[size_t(s)], "Chord string " + number6, true);
    }

    integer("capo", "Capo fret", 0, 12, 0);
    return result;
}
} // namespace acoustic
