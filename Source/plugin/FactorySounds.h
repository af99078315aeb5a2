#pragma once

#include "effects/FxModel.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace acoustic
{
// One step of a factory sound: set a parameter to a value in its own range, or apply a factory
// preset of an effect page.
struct FactoryStep
{
    enum class Kind
    {
        Value,
        EffectPreset
    };

    Kind kind;
    // Value steps: the parameter identifier and its value.
    const char* id;
    float value;
    // Effect-preset steps: the page and the preset number on it.
    FxPage page;
    int preset;

    static FactoryStep set(const char* id, float value) { return {Kind::Value, id, value, FxPage::Tone, 0}; }
    static FactoryStep effect(FxPage page, int preset)
    {
        return {Kind::EffectPreset, "", 0.0f, page, preset};
    }
};

// One of the eleven built-in sounds: the guitar ("mode" 0 nylon, 1 steel), the nylon playing
// style ("style"), then its own settings in the order they are applied.
struct FactorySound
{
    const char* name;
    int mode;
    int style;
    std::vector<FactoryStep> steps;
};

// The eleven factory sounds in index order. Built once; any thread after the first call.
const std::vector<FactorySound>& factorySounds();

// Their names in index order. Any thread; allocates.
juce::StringArray factorySoundNames();
} // namespace acoustic
