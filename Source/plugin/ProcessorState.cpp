// Host state, factory sounds and the effect-preset and tuning loaders of AcousticProcessor.
#include "plugin/FactorySounds.h"
#include "kelmo/PresetNumber.h"
#include "plugin/Processor.h"
#include "documents/XmlScreen.h"
#include "presets/StateTree.h"

#include <cstring>

namespace acoustic
{
namespace
{
using stateTree::idProperty;
using stateTree::schemaProperty;
using stateTree::valueProperty;
const juce::Identifier fxPageProperty("fxPage");
const juce::Identifier performancePageProperty("performancePage");

// The host-state version this instrument writes; versions 1..3 held the shorter parameter sets.
constexpr int stateSchema = 4;

// False for a capture whose text the XML parser cannot take safely. The text is exactly what
// getXmlFromBinary gives the parser: it ends at the declared length, the data's end or its first
// zero byte. Data that is no capture at all is left to getXmlFromBinary, which refuses it.
bool safeToParse(const void* data, int size)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt(data) != magic)
        return true;
    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (length <= 0)
        return true;
    const auto* text = static_cast<const char*>(data) + 8;
    auto bytes = static_cast<size_t>(juce::jmin(size - 8, length));
    if (const auto* zero = static_cast<const char*>(std::memchr(text, 0, bytes)))
        bytes = static_cast<size_t>(zero - text);
    return validUtf8(text, bytes) && xmlSafeToParse(juce::String::fromUTF8(text, static_cast<int>(bytes)));
}

// Removes every child whose id an earlier child already has, so the one every lookup finds is
// the only one left.
void keepFirstChildPerId(juce::ValueTree& tree)
{
    juce::StringArray ids;
    for (int i = 0; i < tree.getNumChildren();)
    {
        const auto child = tree.getChild(i);
        const auto id = child.getProperty(idProperty).toString();
        if (child.hasProperty(idProperty) && ids.contains(id))
        {
            tree.removeChild(i, nullptr);
            continue;
        }
        ids.add(id);
        ++i;
    }
}
} // namespace

void AcousticProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    auto tree = state.copyState();
    tree.setProperty(schemaProperty, stateSchema, nullptr);
    tree.setProperty(fxPageProperty, fxPage.load(), nullptr);
    tree.setProperty(performancePageProperty, performancePage.load(), nullptr);
    presets.writeMetadata(tree);
    if (const auto xml = tree.createXml())
        copyXmlToBinary(*xml, destination);
}

void AcousticProcessor::setStateInformation(const void* data, int size)
{
    // A project file may come from anywhere: documents the parser cannot take safely are ignored
    // like any other capture that is not this instrument's state.
    if (!safeToParse(data, size))
        return;
    const auto xml = getXmlFromBinary(data, size);
    if (xml == nullptr || xml->getTagName() != state.state.getType().toString())
        return;
    auto tree = juce::ValueTree::fromXml(*xml);
    if (!uniquePropertyNames(tree))
        return;

    // The checks below look only at the first child with a parameter's id, yet the value tree's
    // listeners could still read a second one: a damaged value there reached a parameter as NaN.
    keepFirstChildPerId(tree);

    // A value that is not a finite number would reach the engine as NaN or infinity: it takes the
    // parameter's default. Then the document is completed as a preset file is.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;
        auto child = tree.getChildWithProperty(idProperty, ranged->getParameterID());
        if (child.hasProperty(valueProperty) &&
            !kelmo::readPresetNumber(child.getProperty(valueProperty).toString()).has_value())
            child.setProperty(valueProperty, ranged->convertFrom0to1(ranged->getDefaultValue()), nullptr);
    }
    presets.addMissingParameters(tree);

    fxPage.store(juce::jlimit(0, fxPageCount - 1, GuitarPresets::integerProperty(tree, fxPageProperty, 0)));
    performancePage.store(GuitarPresets::integerProperty(tree, performancePageProperty, 0) > 0 ? 1 : 0);

    // Replacing the state tells the host of every parameter it changes, so it runs without the
    // callback lock: the host may take its own locks meanwhile, and its audio thread must not wait
    // for it. Blocks rendered meanwhile keep the settings they had; the first block after the
    // restore reads the whole new state and starts from silence.
    restoreCount.fetch_add(1);
    state.replaceState(tree);
    restoreCount.fetch_add(1);
    resetRequested.store(true);
    presets.restoreMetadata(tree);
}

juce::StringArray AcousticProcessor::presetNames() const
{
    return factorySoundNames();
}

void AcousticProcessor::loadPreset(int index)
{
    const auto& sounds = factorySounds();
    if (index < 0 || index >= static_cast<int>(sounds.size()))
        return;
    const auto& sound = sounds[static_cast<size_t>(index)];

    presets.factorySelected(index);

    // A factory sound sets the whole sound of the guitar but not the performance setup: the
    // effects start from their defaults, then the sound's own settings are applied.
    for (int row = 0; row < fxParameterCount; ++row)
        setParameter(fxParameters()[row].id, fxParameters()[row].defaultValue);
    for (int page = 0; page < fxPageCount; ++page)
        setParameter(fxEnableId(static_cast<FxPage>(page)), 1.0f);
    for (const auto* id : {"driveType", "modType", "reverbType", "delaySync", "arp", "palm"})
        setParameter(id, 0.0f);
    setParameter("human", 30.0f);
    setParameter("strum", 70.0f);
    setParameter("release", 180.0f);
    setParameter("style", 0.0f);
    setParameter("ring", 0.0f);

    setParameter("mode", static_cast<float>(sound.mode));
    setParameter("style", static_cast<float>(sound.style));
    for (const auto& step : sound.steps)
    {
        if (step.kind == FactoryStep::Kind::Value)
            setParameter(step.id, step.value);
        else
            loadEffectPreset(step.page, step.preset);
    }
    setParameter("output", 0.0f);
}

void AcousticProcessor::loadEffectPreset(FxPage page, int index)
{
    const auto& list = fxPresets(page);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return;
    const auto& preset = list[static_cast<size_t>(index)];

    for (int row = 0; row < fxParameterCount; ++row)
        if (fxParameters()[row].page == page)
            setParameter(fxParameters()[row].id, fxParameters()[row].defaultValue);
    setParameter(fxEnableId(page), 1.0f);
    for (const auto& value : preset.values)
        if (value.index >= 0 && value.index < fxParameterCount)
            setParameter(fxParameters()[value.index].id, value.value);

    if (page == FxPage::Delay)
        setParameter("delaySync", static_cast<float>(preset.sync));
    else if (*fxStyleId(page) != '\0')
        setParameter(fxStyleId(page), static_cast<float>(preset.style));
}

void AcousticProcessor::loadTuning(int index)
{
    if (index < 0 || index >= static_cast<int>(tunings.presets.size()))
        return;
    const auto& notes = tunings.presets[static_cast<size_t>(index)].notes;
    for (size_t s = 0; s < tuningIds.size(); ++s)
        setParameter(tuningIds[s], static_cast<float>(notes[s]));
}
} // namespace acoustic
