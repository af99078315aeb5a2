/*
 * Holds the constant table of effect parameters and derives the rest of the effects model from it:
 * default settings, factory presets and the conversion between values and text. Presets name their
 * parameters by identifier and are resolved to row numbers while they are built, whereas fxText
 * and fxValue choose their format from a row's unit. Lookups by page go through a clamp before
 * they index an array. The preset lists are the one stored thing built at run time, made on the
 * first request and only read afterwards.
 */
#include "effects/FxModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace acoustic
{
namespace
{
// Each row's first number must equal its position, because FxSettings and the presets use it as an
// index into the values array. After index, page, identifier and name come minimum, maximum,
// default, skew and unit. A surplus row fails to compile, but a missing one does not: it would
// leave a zeroed row with a null identifier, which the strcmp in row() cannot take. Adding a
// parameter therefore means changing fxParameterCount as well.
constexpr FxParameter table[fxParameterCount] = {
    {0, FxPage::Tone, "tone", "High cut", 0.0f, 100.0f, 72.0f, 1.0f, FxUnit::ToneFrequency},
    {1, FxPage::Tone, "body", "Bass", -12.0f, 12.0f, 0.0f, 1.0f, FxUnit::Decibels},
    {2, FxPage::Tone, "air", "Air", -12.0f, 12.0f, 0.0f, 1.0f, FxUnit::Decibels},
    {3, FxPage::Tone, "lowCut", "Low cut", 20.0f, 500.0f, 35.0f, 0.4f, FxUnit::Hertz},
    {4, FxPage::Tone, "bodyFreq", "Bass frequency", 80.0f, 800.0f, 200.0f, 0.5f, FxUnit::Hertz},
    {5, FxPage::Tone, "toneMix", "Dry / Wet", 0.0f, 100.0f, 100.0f, 1.0f, FxUnit::Percent},
    {6, FxPage::Comp, "compress", "Dry / Wet", 0.0f, 100.0f, 12.0f, 1.0f, FxUnit::Percent},
    {7, FxPage::Comp, "compThreshold", "Threshold", -48.0f, 0.0f, -24.0f, 1.0f, FxUnit::Decibels},
    {8, FxPage::Comp, "compRatio", "Ratio", 1.0f, 12.0f, 6.0f, 0.6f, FxUnit::Ratio},
    {9, FxPage::Comp, "compAttack", "Attack", 0.1f, 100.0f, 12.0f, 0.4f, FxUnit::Milliseconds},
    {10, FxPage::Comp, "compRelease", "Release", 10.0f, 1000.0f, 140.0f, 0.5f, FxUnit::Milliseconds},
    {11, FxPage::Comp, "compMakeup", "Makeup", 0.0f, 24.0f, 4.0f, 1.0f, FxUnit::Decibels},
    {12, FxPage::Drive, "driveMix", "Dry / Wet", 0.0f, 100.0f, 0.0f, 1.0f, FxUnit::Percent},
    {13, FxPage::Drive, "driveGain", "Drive", 0.0f, 36.0f, 12.0f, 1.0f, FxUnit::Decibels},
    {14, FxPage::Drive, "driveTone", "Tone", 300.0f, 16000.0f, 6000.0f, 0.4f, FxUnit::Hertz},
    {15, FxPage::Drive, "driveBias", "Asymmetry", 0.0f, 100.0f, 10.0f, 1.0f, FxUnit::Percent},
    {16, FxPage::Drive, "cabinet", "Cabinet", 0.0f, 100.0f, 35.0f, 1.0f, FxUnit::Percent},
    {17, FxPage::Drive, "driveLevel", "Level", -24.0f, 6.0f, -6.0f, 1.0f, FxUnit::Decibels},
    {18, FxPage::Mod, "chorus", "Dry / Wet", 0.0f, 100.0f, 0.0f, 1.0f, FxUnit::Percent},
    {19, FxPage::Mod, "modRate", "Rate", 0.05f, 8.0f, 0.32f, 0.4f, FxUnit::Hertz},
    {20, FxPage::Mod, "modDepth", "Depth", 0.0f, 100.0f, 30.0f, 1.0f, FxUnit::Percent},
    {21, FxPage::Mod, "modCentre", "Centre", 0.0f, 100.0f, 40.0f, 1.0f, FxUnit::Percent},
    {22, FxPage::Mod, "modFeedback", "Feedback", -90.0f, 90.0f, 8.0f, 1.0f, FxUnit::Percent},
    {23, FxPage::Mod, "modWidth", "Stereo phase", 0.0f, 100.0f, 75.0f, 1.0f, FxUnit::Percent},
    {24, FxPage::Delay, "delay", "Dry / Wet", 0.0f, 100.0f, 0.0f, 1.0f, FxUnit::Percent},
    {25, FxPage::Delay, "delayTime", "Time", 40.0f, 1500.0f, 350.0f, 0.5f, FxUnit::Milliseconds},
    {26, FxPage::Delay, "feedback", "Feedback", 0.0f, 85.0f, 28.0f, 1.0f, FxUnit::Percent},
    {27, FxPage::Delay, "crossfeed", "Crossfeed", 0.0f, 100.0f, 100.0f, 1.0f, FxUnit::Percent},
    {28, FxPage::Delay, "delayLow", "Low cut", 20.0f, 1500.0f, 80.0f, 0.4f, FxUnit::Hertz},
    {29, FxPage::Delay, "delayHigh", "High cut", 500.0f, 20000.0f, 6500.0f, 0.4f, FxUnit::Hertz},
    {30, FxPage::Delay, "delayColour", "Tape colour", 0.0f, 100.0f, 0.0f, 1.0f, FxUnit::Percent},
    {31, FxPage::Delay, "delayWidth", "Stereo width", 0.0f, 100.0f, 100.0f, 1.0f, FxUnit::Percent},
    {32, FxPage::Reverb, "reverb", "Dry / Wet", 0.0f, 100.0f, 16.0f, 1.0f, FxUnit::Percent},
    {33, FxPage::Reverb, "reverbDecay", "Decay", 0.2f, 12.0f, 1.8f, 0.5f, FxUnit::Seconds},
    {34, FxPage::Reverb, "preDelay", "Pre-delay", 0.0f, 250.0f, 12.0f, 0.5f, FxUnit::Milliseconds},
    {35, FxPage::Reverb, "room", "Size", 0.0f, 100.0f, 40.0f, 1.0f, FxUnit::Percent},
    {36, FxPage::Reverb, "damping", "Damping", 0.0f, 100.0f, 45.0f, 1.0f, FxUnit::Percent},
    {37, FxPage::Reverb, "reverbWidth", "Stereo width", 0.0f, 100.0f, 100.0f, 1.0f, FxUnit::Percent},
    {38, FxPage::Reverb, "reverbLow", "Low cut", 20.0f, 1500.0f, 120.0f, 0.4f, FxUnit::Hertz},
    {39, FxPage::Reverb, "reverbHigh", "High cut", 500.0f, 20000.0f, 10000.0f, 0.4f, FxUnit::Hertz},
    {40, FxPage::Output, "output", "Output", -36.0f, 6.0f, 0.0f, 1.0f, FxUnit::Decibels},
    {41, FxPage::Output, "pan", "Balance", -100.0f, 100.0f, 0.0f, 1.0f, FxUnit::Percent},
    {42, FxPage::Output, "width", "Stereo width", 0.0f, 200.0f, 100.0f, 1.0f, FxUnit::Percent},
    {43, FxPage::Output, "fxMix", "FX Dry / Wet", 0.0f, 100.0f, 100.0f, 1.0f, FxUnit::Percent},
    {44, FxPage::Output, "ceiling", "Limiter ceiling", -12.0f, 0.0f, -0.7f, 1.0f, FxUnit::Decibels},
    {45, FxPage::Output, "limitRelease", "Limiter release", 5.0f, 500.0f, 90.0f, 0.5f, FxUnit::Milliseconds},
};

// Clamps instead of trusting the enum, since a page may have been cast from any integer: -1
// becomes 0 (Tone) and 9 becomes 6 (Output). The name, identifier and preset lookups rely on this
// to stay inside their arrays.
int pageIndex(FxPage page) noexcept
{
    return juce::jlimit(0, fxPageCount - 1, static_cast<int>(page));
}

// The table row with the given identifier; presets are written by name so they read like the
// settings they stand for.
std::int32_t row(const char* id)
{
    // Whole identifiers are compared, case included, so "delay" and "delayTime" stay distinct. If
    // two rows shared an identifier, the first would win.
    for (const auto& parameter : table)
        if (std::strcmp(parameter.id, id) == 0)
            return parameter.index;
    // An unknown identifier stops a debug build here. In a release build it falls through to row
    // 0, so a misspelt name in a preset would set "tone" instead.
    jassertfalse;
    return 0;
}

// Resolves the identifiers at once, so the finished preset keeps only row numbers and values. The
// preset's name is kept as a bare pointer and must outlive the preset, which string literals do.
// Values are stored as given, without a check against the row's minimum and maximum.
FxPreset preset(const char* name, std::initializer_list<std::pair<const char*, float>> values, int style = 0,
                int sync = 0)
{
    FxPreset result{name, {}, style, sync};
    for (const auto& [id, value] : values)
        result.values.push_back({row(id), value});
    return result;
}

// Fills one list per page, indexed by FxPage. Each preset names only rows of its own page, and a
// row it leaves out stands for that row's default, so changing a default in the table also changes
// the presets that omit it.
std::array<std::vector<FxPreset>, fxPageCount> buildPresets()
{
    std::array<std::vector<FxPreset>, fxPageCount> pages;

    // The empty list makes "Balanced" the page's defaults. "tone" is the 0 to 100 control, not a
    // frequency: 48 stands for about 4.54 kHz and 12 for about 1.67 kHz.
    pages[int(FxPage::Tone)] = {
        preset("Balanced", {}),
        preset("Warm nylon", {{"tone", 48.0f}, {"body", 2.0f}, {"air", -2.0f}, {"lowCut", 45.0f}}),
        preset("Bright steel", {{"tone", 95.0f}, {"air", 3.0f}, {"lowCut", 70.0f}}),
        preset("Fingerstyle detail", {{"body", -2.0f}, {"bodyFreq", 160.0f}, {"air", 2.0f}, {"tone", 82.0f}}),
        preset("Radio guitar", {{"lowCut", 450.0f}, {"tone", 12.0f}, {"body", -5.0f}}),
    };

    // "Strum control" and "Parallel sustain" give no release and so rely on the table's 140 ms.
    pages[int(FxPage::Comp)] = {
        preset("Natural touch", {}),
        preset("Gentle fingerstyle", {{"compress", 65.0f},
                                      {"compThreshold", -22.0f},
                                      {"compRatio", 2.0f},
                                      {"compAttack", 28.0f},
                                      {"compRelease", 180.0f},
                                      {"compMakeup", 2.0f}}),
        preset("Strum control", {{"compress", 80.0f},
                                 {"compThreshold", -25.0f},
                                 {"compRatio", 4.0f},
                                 {"compAttack", 16.0f},
                                 {"compMakeup", 4.0f}}),
        preset("Parallel sustain", {{"compress", 50.0f},
                                    {"compThreshold", -36.0f},
                                    {"compRatio", 8.0f},
                                    {"compAttack", 8.0f},
                                    {"compMakeup", 10.0f}}),
        preset("Fast pick", {{"compress", 100.0f},
                             {"compThreshold", -18.0f},
                             {"compRatio", 3.0f},
                             {"compAttack", 2.0f},
                             {"compRelease", 65.0f},
                             {"compMakeup", 2.0f}}),
    };

    // The last argument is the index into the Drive texts of fxStyles, so reordering those texts
    // would change what these presets select. "driveMix" defaults to 0, which is why each preset
    // sets it; without it the preset would be fully dry. The level goes down as the gain goes up,
    // from -2 dB at 7 dB of drive to -14 dB at 30 dB.
    pages[int(FxPage::Drive)] = {
        preset("Clean warmth",
               {{"driveMix", 18.0f}, {"driveGain", 7.0f}, {"driveLevel", -2.0f}, {"cabinet", 10.0f}}, 0),
        preset("Acoustic edge",
               {{"driveMix", 42.0f}, {"driveGain", 15.0f}, {"driveTone", 5200.0f}, {"driveLevel", -6.0f}}, 1),
        preset("Blues overdrive",
               {{"driveMix", 70.0f},
                {"driveGain", 23.0f},
                {"driveTone", 3800.0f},
                {"driveBias", 25.0f},
                {"cabinet", 65.0f},
                {"driveLevel", -10.0f}},
               1),
        preset("Vintage fuzz",
               {{"driveMix", 100.0f},
                {"driveGain", 30.0f},
                {"driveTone", 2600.0f},
                {"driveBias", 45.0f},
                {"cabinet", 80.0f},
                {"driveLevel", -14.0f}},
               2),
        preset("Lo-fi nylon",
               {{"driveMix", 55.0f},
                {"driveGain", 17.0f},
                {"driveTone", 1200.0f},
                {"cabinet", 90.0f},
                {"driveLevel", -8.0f}},
               0),
    };

    // The last argument is the style: 0 Chorus, 1 Flanger, 2 Phaser. As on the Drive page the mix
    // defaults to 0, so each preset sets "chorus", whichever style it uses. Presets without
    // "modFeedback" keep the default of 8 %, and "Jet flange" uses a negative amount, which the
    // row's range of -90 to 90 allows.
    pages[int(FxPage::Mod)] = {
        preset("Gentle double",
               {{"chorus", 22.0f}, {"modRate", 0.28f}, {"modDepth", 24.0f}, {"modCentre", 46.0f}}, 0),
        preset("Wide chorus",
               {{"chorus", 48.0f}, {"modRate", 0.55f}, {"modDepth", 55.0f}, {"modWidth", 100.0f}}, 0),
        preset("Slow flange",
               {{"chorus", 55.0f},
                {"modRate", 0.16f},
                {"modDepth", 65.0f},
                {"modCentre", 32.0f},
                {"modFeedback", 55.0f}},
               1),
        preset("Jet flange",
               {{"chorus", 65.0f}, {"modRate", 0.45f}, {"modDepth", 82.0f}, {"modFeedback", -65.0f}}, 1),
        preset("Acoustic phaser",
               {{"chorus", 45.0f}, {"modRate", 0.35f}, {"modDepth", 65.0f}, {"modFeedback", 25.0f}}, 2),
        preset("Rotating phase",
               {{"chorus", 75.0f}, {"modRate", 2.2f}, {"modDepth", 80.0f}, {"modWidth", 100.0f}}, 2),
    };

    // Here the style stays 0 and the last argument is the index into fxDelayDivisions. Presets
    // with sync 0 give a "delayTime"; those with a division leave it out, because their period
    // comes from the tempo. "Dotted ping-pong" uses 3, a dotted eighth of 0.75 beats, and takes
    // its full crossfeed from the table's default of 100.
    pages[int(FxPage::Delay)] = {
        preset("Slapback",
               {{"delay", 22.0f},
                {"delayTime", 95.0f},
                {"feedback", 10.0f},
                {"crossfeed", 0.0f},
                {"delayHigh", 6000.0f}},
               0, 0),
        preset("Tape echo",
               {{"delay", 30.0f},
                {"delayTime", 310.0f},
                {"feedback", 38.0f},
                {"delayColour", 65.0f},
                {"delayHigh", 3200.0f},
                {"crossfeed", 35.0f}},
               0, 0),
        preset("Dotted ping-pong", {{"delay", 30.0f}, {"feedback", 40.0f}, {"delayHigh", 6500.0f}}, 0, 3),
        preset("Eighth notes", {{"delay", 24.0f}, {"feedback", 28.0f}, {"crossfeed", 20.0f}}, 0, 2),
        preset("Wide quarter", {{"delay", 35.0f}, {"feedback", 45.0f}, {"delayWidth", 100.0f}}, 0, 4),
        preset("Ambient repeats",
               {{"delay", 55.0f},
                {"delayTime", 750.0f},
                {"feedback", 70.0f},
                {"delayColour", 30.0f},
                {"delayHigh", 4200.0f}},
               0, 0),
        preset("Dark echo",
               {{"delay", 38.0f},
                {"delayTime", 440.0f},
                {"feedback", 55.0f},
                {"delayLow", 250.0f},
                {"delayHigh", 1800.0f},
                {"delayColour", 70.0f}},
               0, 0),
    };

    // The last argument is 0 Room, 1 Hall or 2 Plate. The "room" value is the Size dial and is
    // independent of that choice, so a plate has a size too.
    pages[int(FxPage::Reverb)] = {
        preset("Small studio",
               {{"reverb", 16.0f}, {"reverbDecay", 0.65f}, {"room", 20.0f}, {"preDelay", 5.0f}}, 0),
        preset("Wooden room",
               {{"reverb", 24.0f},
                {"reverbDecay", 1.3f},
                {"room", 45.0f},
                {"damping", 65.0f},
                {"reverbHigh", 6500.0f}},
               0),
        preset("Concert hall",
               {{"reverb", 28.0f}, {"reverbDecay", 3.4f}, {"room", 75.0f}, {"preDelay", 28.0f}}, 1),
        preset("Warm plate",
               {{"reverb", 26.0f},
                {"reverbDecay", 2.2f},
                {"room", 52.0f},
                {"preDelay", 18.0f},
                {"damping", 55.0f}},
               2),
        preset("Bright plate",
               {{"reverb", 32.0f},
                {"reverbDecay", 2.8f},
                {"room", 65.0f},
                {"damping", 20.0f},
                {"reverbHigh", 16000.0f}},
               2),
        preset("Cathedral",
               {{"reverb", 48.0f},
                {"reverbDecay", 7.5f},
                {"room", 100.0f},
                {"preDelay", 55.0f},
                {"damping", 35.0f}},
               1),
        preset("Dream space",
               {{"reverb", 65.0f},
                {"reverbDecay", 11.0f},
                {"room", 95.0f},
                {"preDelay", 85.0f},
                {"reverbLow", 300.0f},
                {"damping", 70.0f}},
               1),
    };

    // This page has no style. None of its presets touches "pan" or "fxMix", which therefore stand
    // for their defaults, centred and fully wet.
    pages[int(FxPage::Output)] = {
        preset("Unity", {}),
        preset("Narrow centre", {{"width", 35.0f}}),
        preset("Wide acoustic", {{"width", 145.0f}, {"ceiling", -1.0f}}),
        preset("Soft output", {{"output", -6.0f}, {"ceiling", -2.0f}, {"limitRelease", 180.0f}}),
    };

    return pages;
}

// Chooses the precision by size: 8834 gives "8.83 kHz" and 0.32 gives "0.32 Hz", so slow
// modulation rates stay readable. The choice is made before rounding, so a value just under 1000
// is still written in Hz.
juce::String hertzText(double hz)
{
    if (hz >= 1000.0)
        return juce::String(hz / 1000.0, 2) + " kHz";
    if (hz < 10.0)
        return juce::String(hz, 2) + " Hz";
    return juce::String(hz, 0) + " Hz";
}
} // namespace

// Replaces the zeros and false flags of the member initialisers. The style indices, the delay sync
// and the tempo are not in the table and keep the defaults declared in the struct.
FxSettings::FxSettings() noexcept
{
    for (const auto& parameter : table)
        values[size_t(parameter.index)] = parameter.defaultValue;
    enabled.fill(true);
}

// The pointer carries no length; callers must stop after fxParameterCount rows. They do not own
// it.
const FxParameter* fxParameters() noexcept
{
    return table;
}

const char* fxPageName(FxPage page) noexcept
{
    // Listed in FxPage order, as are the two identifier arrays below; a new or moved page has to
    // be changed in all three.
    static constexpr const char* names[fxPageCount] = {"Tone",  "Comp",   "Drive", "Mod",
                                                       "Delay", "Reverb", "Output"};
    return names[pageIndex(page)];
}

const char* fxEnableId(FxPage page) noexcept
{
    // The last page's switch is "limiterOn", although the page itself is called Output.
    static constexpr const char* ids[fxPageCount] = {"toneOn",  "compOn",   "driveOn",  "modOn",
                                                     "delayOn", "reverbOn", "limiterOn"};
    return ids[pageIndex(page)];
}

const char* fxStyleId(FxPage page) noexcept
{
    // The Delay page has no type of its own, so its entry is the sync choice, matching the
    // division names that fxStyles returns for it.
    static constexpr const char* ids[fxPageCount] = {"",          "",           "driveType", "modType",
                                                     "delaySync", "reverbType", ""};
    return ids[pageIndex(page)];
}

// Beats times 60 / bpm: a dotted eighth at 100 bpm is 0.75 * 60 / 100 = 0.45 s. The tempo limit
// also rules out a division by zero and bounds the result, the longest being 2 beats at 30 bpm, 4
// s. Index 0, "Free time", has no beats and yields 0, so callers must take the dial's time in that
// case.
double fxSyncedDelaySeconds(int sync, double bpm) noexcept
{
    const auto& division = fxDelayDivisions[(size_t)juce::jlimit(0, (int)fxDelayDivisions.size() - 1, sync)];
    return division.beats * 60.0 / juce::jlimit(30.0, 300.0, bpm);
}

// The position of each text is the number that FxSettings and the presets store, so new choices
// belong at the end. Unlike the lookups above, this does not clamp: a value outside the enum gives
// an empty list.
juce::StringArray fxStyles(FxPage page)
{
    switch (page)
    {
    case FxPage::Drive:
        return {"Warm saturation", "Overdrive", "Fuzz"};
    case FxPage::Mod:
        return {"Chorus", "Flanger", "Phaser"};
    case FxPage::Delay:
    {
        // Built from the same table that supplies the beats, so text and note value cannot drift
        // apart.
        juce::StringArray names;
        for (const auto& division : fxDelayDivisions)
            names.add(division.name);
        return names;
    }
    case FxPage::Reverb:
        return {"Room", "Hall", "Plate"};
    case FxPage::Tone:
    case FxPage::Comp:
    case FxPage::Output:
        break;
    }
    return {};
}

const std::vector<FxPreset>& fxPresets(FxPage page)
{
    // Initialised once, on the first call for whichever page; the language makes threads that
    // arrive meanwhile wait until it is finished. The returned reference points into this static,
    // so callers may keep it while the program runs.
    static const auto presets = buildPresets();
    return presets[size_t(pageIndex(page))];
}

const char* fxUnitSymbol(FxUnit unit) noexcept
{
    switch (unit)
    {
    case FxUnit::Decibels:
        return "dB";
    case FxUnit::Hertz:
        return "Hz";
    case FxUnit::Milliseconds:
        return "ms";
    case FxUnit::Seconds:
        return "s";
    case FxUnit::Ratio:
        return ":1";
    case FxUnit::ToneFrequency:
        return "";
    // Percent shares the final return with values outside the enum, so the result is never null.
    // Without a default label, a compiler can warn when a new unit is not handled.
    case FxUnit::Percent:
        break;
    }
    return "%";
}

juce::String fxText(const FxParameter& parameter, double value)
{
    // The space belongs to the ordinary units. A ratio leaves it out and reads "6.0:1", while both
    // frequency cases get their unit from hertzText, which may switch to kHz.
    const juce::String unit = juce::String(" ") + fxUnitSymbol(parameter.unit);
    switch (parameter.unit)
    {
    case FxUnit::Decibels:
        return juce::String(value, 1) + unit;
    case FxUnit::Hertz:
        return hertzText(value);
    case FxUnit::Milliseconds:
        // Times under 10 ms keep one decimal, so that short attacks such as 0.1 ms do not lose
        // their value. The test sees the unrounded number: 9.96 is shown as "10.0 ms".
        return juce::String(value, value < 10.0 ? 1 : 0) + unit;
    case FxUnit::Seconds:
        return juce::String(value, 2) + unit;
    case FxUnit::Ratio:
        return juce::String(value, 1) + fxUnitSymbol(parameter.unit);
    case FxUnit::ToneFrequency:
        // The dial spans four octaves upwards from 1200 Hz. The default of 72 is 2.88 octaves,
        // 1200 * 2^2.88, about 8834 Hz, shown as "8.83 kHz"; 0 gives "1.20 kHz" and 100 gives
        // "19.20 kHz". fxValue holds the inverse, so the two formulas have to change together.
        return hertzText(1200.0 * std::pow(2.0, value / 100.0 * 4.0));
    // Going through an integer drops the sign of a negative zero: -0.4 rounds to -0.0 and is shown
    // as "0 %".
    case FxUnit::Percent:
        break;
    }
    // std::round rounds halves away from zero, so -0.5 shows as -1 %.
    return juce::String(static_cast<juce::int64>(std::round(value))) + unit;
}

// Reads the number at the start of the text; text without one counts as 0. Only "kHz", in any
// case, scales the number. Other unit texts are ignored, and the number is taken in the row's own
// unit.
double fxValue(const FxParameter& parameter, const juce::String& text)
{
    auto v = text.getDoubleValue();
    if (text.containsIgnoreCase("khz"))
        v *= 1000.0;

    if (parameter.unit != FxUnit::ToneFrequency)
        return v;
    // For the tone control the typed number is a frequency, not a dial position, so a plain "72"
    // means 72 Hz and lands at 0. This also keeps zero and negative numbers away from the
    // logarithm.
    if (v < 1200.0)
        return 0.0;
    // Four octaves are a factor of 16, hence the division by log(16). "8.83 kHz" becomes 8830, and
    // log(8830 / 1200) / log(16) * 100 is about 71.98, close to the 72 it was shown for; the small
    // loss comes from the two decimals in the text. The upper limit of 19200 maps to 100, so this
    // unit's result stays within the dial's range.
    return std::log(std::min(v, 19200.0) / 1200.0) * 100.0 / std::log(16.0);
}

} // namespace acoustic
