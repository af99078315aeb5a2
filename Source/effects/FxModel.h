#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace acoustic
{
// The studio effects as the rest of the instrument sees them: seven pages, one constant table of
// effect parameters, the style lists, one per-block settings snapshot and the factory presets of
// each page. Everything here is immutable data or pure functions, safe on any thread.

// The effect pages, in the order of the page tabs, the page switches and the chain's stages.
enum class FxPage : std::int32_t
{
    Tone = 0,
    Comp = 1,
    Drive = 2,
    Mod = 3,
    Delay = 4,
    Reverb = 5,
    Output = 6
};

inline constexpr int fxPageCount = 7;
inline constexpr int fxParameterCount = 46;

// How a parameter value is shown as text (fxText).
enum class FxUnit : std::int32_t
{
    Percent = 0,
    Decibels = 1,
    Hertz = 2,
    Milliseconds = 3,
    Seconds = 4,
    Ratio = 5,
    // A 0..100 control standing for 1200 Hz .. 19200 Hz (four octaves).
    ToneFrequency = 6
};

// One row of the effect parameter table. Constant data.
struct FxParameter
{
    // Position in the table; also the index into FxSettings::values and the number presets use.
    std::int32_t index;
    FxPage page;
    // Identifier in the host parameter tree.
    const char* id;
    // Short name shown on the dial.
    const char* name;
    // In the parameter's own unit.
    float minimum;
    float maximum;
    float defaultValue;
    // Skew of the parameter's juce::NormalisableRange (1 is linear).
    float skew;
    FxUnit unit;
};

// One choice of the Delay page's "delaySync": its text and its note value in beats. "Free time"
// has none: its period is the "delayTime" dial.
struct FxDelayDivision
{
    const char* name;
    double beats;
};

// The "delaySync" choices in index order.
inline constexpr std::array<FxDelayDivision, 7> fxDelayDivisions{{{"Free time", 0.0},
                                                                  {"1/16", 0.25},
                                                                  {"1/8", 0.5},
                                                                  {"1/8 dotted", 0.75},
                                                                  {"1/4", 1.0},
                                                                  {"1/4 dotted", 1.5},
                                                                  {"1/2", 2.0}}};

// Seconds of one synced repeat: the division's beats (index clamped to the table) at the tempo,
// which counts only between 30 and 300 bpm. Any thread, real-time safe.
double fxSyncedDelaySeconds(int sync, double bpm) noexcept;

// The effects snapshot: built by the processor once per block, consumed by the effects chain.
// Plain value, copied whole; each thread keeps its own copy.
struct FxSettings
{
    // values[i] is table row i in the row's own unit.
    std::array<float, fxParameterCount> values{};
    // Page switches, indexed by FxPage ("toneOn" .. "limiterOn").
    std::array<bool, fxPageCount> enabled{};
    // 0 Warm saturation, 1 Overdrive, 2 Fuzz.
    std::int32_t driveType = 0;
    // 0 Chorus, 1 Flanger, 2 Phaser.
    std::int32_t modType = 0;
    // 0 Room, 1 Hall, 2 Plate.
    std::int32_t reverbType = 0;
    // Index into fxDelayDivisions: 0 Free time, 1 "1/16" .. 6 "1/2".
    std::int32_t delaySync = 0;
    // Tempo the synced delay follows, beats per minute.
    double bpm = 100.0;

    // Every value at its row's default, every page on. Any thread, real-time safe.
    FxSettings() noexcept;
};

// One value of a preset: table row and value in the row's unit.
struct FxPresetValue
{
    std::int32_t index;
    float value;
};

// One factory preset of one page; it lists only its differences from the page defaults.
struct FxPreset
{
    const char* name;
    std::vector<FxPresetValue> values;
    // Style index for the Drive, Mod and Reverb pages, 0 elsewhere.
    std::int32_t style = 0;
    // "delaySync" index for the Delay page, 0 elsewhere.
    std::int32_t sync = 0;
};

// The first of the 46 table rows; the table lives for the whole program. Any thread, real-time safe.
const FxParameter* fxParameters() noexcept;

// Page tab text ("Tone" .. "Output"). Any thread, real-time safe.
const char* fxPageName(FxPage page) noexcept;

// Page switch identifier ("toneOn" .. "limiterOn"). Any thread, real-time safe.
const char* fxEnableId(FxPage page) noexcept;

// Style parameter identifier ("driveType", "modType", "delaySync", "reverbType"), or an empty
// text (never null) for Tone, Comp and Output. Any thread, real-time safe.
const char* fxStyleId(FxPage page) noexcept;

// The style texts of the page, index 0 first; empty for Tone, Comp and Output.
// Any thread; allocates.
juce::StringArray fxStyles(FxPage page);

// The factory presets of the page; built for all pages on the first call. Any thread; the first
// call allocates, later calls are real-time safe.
const std::vector<FxPreset>& fxPresets(FxPage page);

// The symbol a row's values are written with: "%", "dB", "Hz", "ms", "s", ":1" for a ratio; empty
// for ToneFrequency, a 0..100 control without a unit of its own. Any thread, real-time safe.
const char* fxUnitSymbol(FxUnit unit) noexcept;

// Display text of a value in the row's unit. Any thread; allocates.
juce::String fxText(const FxParameter& parameter, double value);

// The value a typed text stands for ("8.83 kHz", "350 ms"); not clamped to the row's range.
// Any thread; allocates.
double fxValue(const FxParameter& parameter, const juce::String& text);

} // namespace acoustic
