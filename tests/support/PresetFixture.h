/*
 * Provides a silent processor that owns a 32-parameter tree and a preset store constructed on that
 * same tree, plus a temporary directory for the store to work in. Saving copies the live tree,
 * adds a schema number, a page and the store's metadata, and packs the result as binary XML.
 * Restoring checks the root tag, swaps the tree in and then hands it to the store. Declare a
 * TempFolder before the Processor that uses its folder, so that the directory is deleted last.
 */
#pragma once

// A small processor with a parameter tree shaped like the instrument's where the preset store
// cares: 28 parameters up to "output", then "stroke" (29), "legato" (30, default on) and later
// ones, with every kind of parameter (choice, integer, skewed float, switch). Its host state is
// the plain document form, so the store's snapshot and load can be exercised without the whole
// instrument.

#include "presets/GuitarPresets.h"
#include "presets/StateTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace presetfixture
{
// The order of the add calls is the parameters' index order, so one inserted in the middle shifts
// those after it. Counted from zero, "output" has index 27, "stroke" 28 and "legato" 29, one less
// than their positions.
inline juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout l;
    auto id = [](const juce::String& name) { return juce::ParameterID(name, 1); };
    l.add(std::make_unique<juce::AudioParameterChoice>(id("mode"), "Guitar",
                                                       juce::StringArray{"Nylon", "Steel Acoustic"}, 0));
    l.add(std::make_unique<juce::AudioParameterInt>(id("voicing"), "Chord voicing", 0, 2047, 0));
    // The interval of 0 leaves the range continuous. The skew of 0.65 bends it, so a normalised
    // 0.5 gives about 86, where a straight range would give 125.
    l.add(std::make_unique<juce::AudioParameterFloat>(
        id("strum"), "Strum duration", juce::NormalisableRange<float>(0.0f, 250.0f, 0.0f, 0.65f), 70.0f));
    l.add(std::make_unique<juce::AudioParameterBool>(id("ring"), "Let notes ring", false));
    // Positions 5 to 27.
    for (int i = 5; i <= 27; ++i)
        l.add(std::make_unique<juce::AudioParameterFloat>(id("p" + juce::String(i)), "P" + juce::String(i),
                                                          juce::NormalisableRange<float>(0.0f, 100.0f),
                                                          10.0f));
    l.add(std::make_unique<juce::AudioParameterFloat>(id("output"), "Output",
                                                      juce::NormalisableRange<float>(-36.0f, 6.0f), 0.0f));
    l.add(std::make_unique<juce::AudioParameterChoice>(
        id("stroke"), "Chord keys stroke", juce::StringArray{"Strum down", "Strum up", "Pick chord"}, 0));
    l.add(std::make_unique<juce::AudioParameterBool>(id("legato"), "Smooth chord changes", true));
    l.add(std::make_unique<juce::AudioParameterFloat>(id("air"), "Tone Air",
                                                      juce::NormalisableRange<float>(-12.0f, 12.0f), 2.0f));
    l.add(std::make_unique<juce::AudioParameterInt>(id("capo"), "Capo fret", 0, 12, 0));
    return l;
}

// Has to follow layout(): four parameters before the loop, 23 from the loop and five after it make
// 32.
constexpr int parameterCount = 32;

inline juce::StringArray factoryNames()
{
    return {"Natural Nylon", "Studio Steel",   "Warm Parlour",  "Wide & Airy",
            "Muted Rhythm",  "Concert Nylon",  "Folk Strummer", "Wide Fingerstyle",
            "Dreamscape",    "Acoustic Blues", "Nylon Lead"};
}

class Processor : public juce::AudioProcessor
{
public:
    // Members are initialised in declaration order, so state must stay declared above presets,
    // whose constructor is given the tree.
    explicit Processor(const juce::File& folder)
        : AudioProcessor(BusesProperties().withOutput("Stereo", juce::AudioChannelSet::stereo(), true)),
          state(*this, nullptr, "KelmoAcousticState", layout()),
          presets(state, ".kacoustic", factoryNames(), {28, 29, 30}, folder)
    {
    }

    const juce::String getName() const override { return "Kelmo Acoustic"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock; // the double-precision one stays JUCE's
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    // copyState() first writes the current parameter values into the tree and then returns a deep
    // copy, so the properties added here go into the saved document and leave the live tree alone.
    void getStateInformation(juce::MemoryBlock& destination) override
    {
        auto tree = state.copyState();
        tree.setProperty(acoustic::stateTree::schemaProperty, 4, nullptr);
        tree.setProperty("fxPage", 2, nullptr);
        presets.writeMetadata(tree);
        if (auto xml = tree.createXml())
            copyXmlToBinary(*xml, destination);
    }

    void setStateInformation(const void* data, int size) override
    {
        // Counted before the data is checked, so a document that is rejected below, leaving the
        // parameters as they were, still raises the count.
        ++restores;
        auto xml = getXmlFromBinary(data, size);
        if (xml == nullptr || xml->getTagName() != "KelmoAcousticState")
            return;
        auto tree = juce::ValueTree::fromXml(*xml);
        state.replaceState(tree);
        presets.restoreMetadata(tree);
    }

    float value(const juce::String& id) const { return state.getRawParameterValue(id)->load(); }

    // Takes a value in the parameter's own units and normalises it, since setValueNotifyingHost()
    // expects 0 to 1. For "output", which runs from -36 to 6, a plain 0 becomes 36/42, about
    // 0.857. The id must be one that layout() adds.
    void set(const juce::String& id, float plainValue)
    {
        auto* parameter = state.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
    }

    juce::AudioProcessorValueTreeState state;
    acoustic::GuitarPresets presets;
    int restores = 0;
};

// A fresh temporary folder, deleted with the object. The name is random because tests run in
// parallel processes that would otherwise pick the same "next free" name.
struct TempFolder
{
    TempFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kelmo-presets-" + juce::String::toHexString(juce::Random().nextInt64())))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace presetfixture
