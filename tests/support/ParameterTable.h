/*
 * Builds the expected parameter list as plain data, one Row for each parameter, in a fixed order.
 * Four small helpers, one for each Kind, fill in the fields that follow from the kind, so that
 * rows() states only what differs. Nothing is cached or shared: each call to rows() builds a new
 * vector that the caller owns. A change to a parameter's place, identifier, range or default has
 * to be made here as well, or the tests comparing against this list will disagree with the
 * instrument.
 */
#pragma once

// The instrument's published parameter list as hosts must see it: order, identifiers, display
// names, kinds, ranges, skews, defaults and choice texts. Shared by the in-process layout test
// and the plug-in host tests, which check the same list through VST3 and LV2; it depends on
// nothing but the standard library so both can include it.

#include <string>
#include <vector>

namespace parametertable
{
// Tells how to read a Row's numbers, which are floats whatever the kind.
enum class Kind
{
    // The value is a position in the list of texts, counted from 0.
    Choice,
    Integer,
    Float,
    Switch
};

// The helpers below fill this by position, so the order of the fields matters. The three range
// values and the skew are all floats: swapping two of them here would still compile and quietly
// mix up the rows.
struct Row
{
    std::string id;
    std::string name;
    Kind kind;
    // In the parameter's own units; for choices the index range, for switches 0..1.
    float minimum, maximum, defaultValue;
    // Skew of a float's range; 1 elsewhere.
    float skew;
    // Every choice text; for "quality" empty (its texts are the chord library's qualities).
    std::vector<std::string> choices;
};

// Derives the range from the texts: two texts give 0 to 1, seven give 0 to 6. def is an index into
// texts and is not checked against them. An empty list gives a maximum of -1, which the caller
// must replace.
inline Row choice(const char* id, const char* name, std::vector<std::string> texts, int def)
{
    const auto count = float(texts.size());
    return {id, name, Kind::Choice, 0.0f, count - 1.0f, float(def), 1.0f, std::move(texts)};
}
// Whole-number limits are stored as floats, which hold values of this size exactly, so they can be
// compared without a tolerance.
inline Row integer(const char* id, const char* name, int minimum, int maximum, int def)
{
    return {id, name, Kind::Integer, float(minimum), float(maximum), float(def), 1.0f, {}};
}
// The one helper that takes a skew, as the other kinds have it fixed at 1. Limits and default are
// in the parameter's own units, not scaled to 0..1.
inline Row number(const char* id, const char* name, float minimum, float maximum, float def, float skew)
{
    return {id, name, Kind::Float, minimum, maximum, def, skew, {}};
}
// The default becomes 1 for on and 0 for off, the same two values that bound the range.
inline Row toggle(const char* id, const char* name, bool def)
{
    return {id, name, Kind::Switch, 0.0f, 1.0f, def ? 1.0f : 0.0f, 1.0f, {}};
}

// Has to be stated by hand because the quality row carries no texts to count. It sets that row's
// maximum, so it must change together with the number of qualities the instrument offers.
inline constexpr int qualityCount = 48;
// This text and the next are not put into the quality row, whose choices stay empty; rows() reads
// only the count.
inline constexpr const char* firstQuality = "Major";
inline constexpr const char* lastQuality = "Major seventh add thirteenth";

inline std::vector<Row> rows()
{
    // Used as it stands for the root, so a root's index is its number of semitones above C: Eb is
    // 3, A is 9.
    const std::vector<std::string> pitches{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    // The extra first entry moves each pitch up by one, so the bass list has 13 texts and a range
    // of 0 to 12. C is root 0 but bass 1, and B is root 11 but bass 12.
    std::vector<std::string> bass{"Any bass"};
    bass.insert(bass.end(), pitches.begin(), pitches.end());

    // With no texts the helper leaves the maximum at -1; the next line puts in the real one, 48 -
    // 1 = 47. Both must happen before the row is copied into the list below.
    Row quality = choice("quality", "Chord quality", {}, 0);
    quality.maximum = float(qualityCount - 1);

    // The order here is part of what is checked, so a new row belongs where the instrument has it,
    // not beside related ones. Defaults of choices are indices: the 1 of "division" means "1/8".
    // The string rows run from string 6 to string 1, a tuning followed by its switch, and each
    // tuning may move 12 semitones either way from its default, as 40 does within 28 to 52.
    return {
        choice("mode", "Guitar", {"Nylon", "Steel Acoustic"}, 0),
        choice("style", "Nylon playing style", {"Auto dynamics", "Finger", "Pick"}, 0),
        choice("midiMode", "MIDI play mode", {"Notes", "Chord keys"}, 0),
        choice("root", "Chord root", pitches, 0),
        quality,
        integer("voicing", "Chord voicing", 0, 2047, 0),
        choice("bass", "Bass note", bass, 0),
        number("velocity", "Pick strength", 1, 127, 100, 1),
        number("strum", "Strum duration", 0, 250, 70, 0.65f),
        number("human", "Humanize", 0, 100, 30, 1),
        number("palm", "Palm damping", 0, 100, 0, 1),
        number("release", "Note release", 20, 1600, 180, 0.5f),
        number("tempo", "Internal tempo", 40, 240, 100, 1),
        toggle("ring", "Let notes ring", false),
        toggle("arp", "Arpeggiator", false),
        choice("pattern", "Picking pattern", {"Ascending", "Descending", "Up and down", "Random"}, 0),
        choice("division", "Picking rate", {"1/4", "1/8", "1/16", "1/8 triplet"}, 1),
        number("tone", "Tone", 0, 100, 72, 1),
        number("body", "Body EQ", -12, 12, 0, 1),
        number("chorus", "Chorus mix", 0, 100, 0, 1),
        number("compress", "Compression", 0, 100, 12, 1),
        number("delay", "Delay mix", 0, 100, 0, 1),
        number("delayTime", "Delay time", 40, 1500, 350, 0.5f),
        number("feedback", "Delay feedback", 0, 85, 28, 1),
        choice("delaySync", "Delay sync",
               {"Free time", "1/16", "1/8", "1/8 dotted", "1/4", "1/4 dotted", "1/2"}, 0),
        number("reverb", "Reverb mix", 0, 100, 16, 1),
        number("room", "Reverb size", 0, 100, 40, 1),
        number("output", "Output", -36, 6, 0, 1),
        choice("stroke", "Chord keys stroke", {"Strum down", "Strum up", "Pick chord"}, 0),
        toggle("legato", "Smooth chord changes", true),
        number("air", "Tone Air", -12, 12, 0, 1),
        number("lowCut", "Tone Low cut", 20, 500, 35, 0.4f),
        number("bodyFreq", "Tone Bass frequency", 80, 800, 200, 0.5f),
        number("toneMix", "Tone Dry / Wet", 0, 100, 100, 1),
        number("compThreshold", "Comp Threshold", -48, 0, -24, 1),
        number("compRatio", "Comp Ratio", 1, 12, 6, 0.6f),
        number("compAttack", "Comp Attack", 0.1f, 100, 12, 0.4f),
        number("compRelease", "Comp Release", 10, 1000, 140, 0.5f),
        number("compMakeup", "Comp Makeup", 0, 24, 4, 1),
        number("driveMix", "Drive Dry / Wet", 0, 100, 0, 1),
        number("driveGain", "Drive Drive", 0, 36, 12, 1),
        number("driveTone", "Drive Tone", 300, 16000, 6000, 0.4f),
        number("driveBias", "Drive Asymmetry", 0, 100, 10, 1),
        number("cabinet", "Drive Cabinet", 0, 100, 35, 1),
        number("driveLevel", "Drive Level", -24, 6, -6, 1),
        number("modRate", "Mod Rate", 0.05f, 8, 0.32f, 0.4f),
        number("modDepth", "Mod Depth", 0, 100, 30, 1),
        number("modCentre", "Mod Centre", 0, 100, 40, 1),
        number("modFeedback", "Mod Feedback", -90, 90, 8, 1),
        number("modWidth", "Mod Stereo phase", 0, 100, 75, 1),
        number("crossfeed", "Delay Crossfeed", 0, 100, 100, 1),
        number("delayLow", "Delay Low cut", 20, 1500, 80, 0.4f),
        number("delayHigh", "Delay High cut", 500, 20000, 6500, 0.4f),
        number("delayColour", "Delay Tape colour", 0, 100, 0, 1),
        number("delayWidth", "Delay Stereo width", 0, 100, 100, 1),
        number("reverbDecay", "Reverb Decay", 0.2f, 12, 1.8f, 0.5f),
        number("preDelay", "Reverb Pre-delay", 0, 250, 12, 0.5f),
        number("damping", "Reverb Damping", 0, 100, 45, 1),
        number("reverbWidth", "Reverb Stereo width", 0, 100, 100, 1),
        number("reverbLow", "Reverb Low cut", 20, 1500, 120, 0.4f),
        number("reverbHigh", "Reverb High cut", 500, 20000, 10000, 0.4f),
        number("pan", "Output Balance", -100, 100, 0, 1),
        number("width", "Output Stereo width", 0, 200, 100, 1),
        number("fxMix", "Output FX Dry / Wet", 0, 100, 100, 1),
        number("ceiling", "Output Limiter ceiling", -12, 0, -0.7f, 1),
        number("limitRelease", "Output Limiter release", 5, 500, 90, 0.5f),
        toggle("toneOn", "Tone enabled", true),
        toggle("compOn", "Comp enabled", true),
        toggle("driveOn", "Drive enabled", true),
        toggle("modOn", "Mod enabled", true),
        toggle("delayOn", "Delay enabled", true),
        toggle("reverbOn", "Reverb enabled", true),
        toggle("limiterOn", "Output enabled", true),
        choice("driveType", "Drive character", {"Warm saturation", "Overdrive", "Fuzz"}, 0),
        choice("modType", "Modulation type", {"Chorus", "Flanger", "Phaser"}, 0),
        choice("reverbType", "Reverb space", {"Room", "Hall", "Plate"}, 0),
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
} // namespace parametertable
