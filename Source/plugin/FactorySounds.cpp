/*
 * Holds the built-in sounds as one constant table and serves it whole or as a list of names. The
 * table is built on the first request and shared from then on, and the name list is derived from
 * it, so a sound's position is its index in both. The processor passes the names to its preset
 * store while it is being constructed.
 */
#include "plugin/FactorySounds.h"

namespace acoustic
{
namespace
{
// Values of the "mode" parameter, which also picks the recordings: the processor uses it as the
// sample slot number.
constexpr int nylon = 0, steel = 1;
// Values of the "style" parameter. The steel sounds all stay at 0, since the style applies to
// nylon.
constexpr int autoDynamics = 0, finger = 1, pick = 2;

std::vector<FactorySound> buildSounds()
{
    using S = FactoryStep;
    // Steps run from left to right, so values that refine an effect preset must follow it: "Wide &
    // Airy" applies Mod preset 1 first and then sets "chorus" to 34. Presets are chosen by number
    // alone, so reordering a page's list would change these sounds. Inserting a row shifts the
    // index of every later one.
    return {
        {"Natural Nylon", nylon, finger, {S::set("tone", 65.0f)}},
        {"Studio Steel",
         steel,
         autoDynamics,
         {S::set("tone", 88.0f), S::set("compress", 28.0f), S::set("reverb", 12.0f)}},
        {"Warm Parlour",
         nylon,
         finger,
         {S::set("body", 3.0f), S::set("tone", 38.0f), S::effect(FxPage::Reverb, 1) /* Wooden room */}},
        {"Wide & Airy",
         steel,
         autoDynamics,
         {S::effect(FxPage::Mod, 1) /* Wide chorus */, S::effect(FxPage::Delay, 2) /* Dotted ping-pong */,
          S::effect(FxPage::Reverb, 2) /* Concert hall */, S::set("compress", 100.0f),
          S::set("compThreshold", -18.0f), S::set("compRatio", 1.65f), S::set("compAttack", 20.0f),
          S::set("compRelease", 180.0f), S::set("compMakeup", 6.0f), S::set("chorus", 34.0f),
          S::set("delay", 23.0f)}},
        {"Muted Rhythm",
         steel,
         autoDynamics,
         {S::set("palm", 75.0f), S::set("compress", 38.0f), S::set("reverb", 5.0f), S::set("strum", 40.0f)}},
        {"Concert Nylon",
         nylon,
         finger,
         {S::effect(FxPage::Reverb, 2) /* Concert hall */,
          S::effect(FxPage::Comp, 1) /* Gentle fingerstyle */}},
        {"Folk Strummer",
         steel,
         autoDynamics,
         {S::effect(FxPage::Tone, 2) /* Bright steel */, S::effect(FxPage::Comp, 2) /* Strum control */,
          S::effect(FxPage::Delay, 0) /* Slapback */}},
        {"Wide Fingerstyle",
         nylon,
         finger,
         {S::effect(FxPage::Tone, 3) /* Fingerstyle detail */, S::effect(FxPage::Mod, 0) /* Gentle double */,
          S::effect(FxPage::Reverb, 3) /* Warm plate */}},
        {"Dreamscape",
         steel,
         autoDynamics,
         {S::effect(FxPage::Delay, 5) /* Ambient repeats */, S::effect(FxPage::Reverb, 6) /* Dream space */,
          S::effect(FxPage::Mod, 1) /* Wide chorus */, S::set("compress", 100.0f),
          S::set("compThreshold", -18.0f), S::set("compRatio", 1.65f), S::set("compAttack", 20.0f),
          S::set("compRelease", 180.0f), S::set("compMakeup", 10.0f), S::set("chorus", 36.0f),
          S::set("delay", 44.0f), S::set("reverb", 53.0f)}},
        {"Acoustic Blues",
         steel,
         autoDynamics,
         {S::effect(FxPage::Drive, 2) /* Blues overdrive */, S::effect(FxPage::Delay, 1) /* Tape echo */,
          S::effect(FxPage::Reverb, 1) /* Wooden room */}},
        {"Nylon Lead",
         nylon,
         pick,
         {S::effect(FxPage::Drive, 0) /* Clean warmth */, S::effect(FxPage::Comp, 3) /* Parallel sustain */,
          S::effect(FxPage::Reverb, 3) /* Warm plate */}},
    };
}
} // namespace

const std::vector<FactorySound>& factorySounds()
{
    // A function-local static is initialised once, even if threads race to the first call, and the
    // returned reference stays valid until the process exits.
    static const auto sounds = buildSounds();
    return sounds;
}

juce::StringArray factorySoundNames()
{
    juce::StringArray names;
    // Keeps table order, so entry 0 is "Natural Nylon" and entry 10 "Nylon Lead".
    for (const auto& sound : factorySounds())
        names.add(sound.name);
    return names;
}
} // namespace acoustic
