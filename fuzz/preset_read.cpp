// Fuzzes GuitarPresets::read: any bytes, as a file in the preset folder, must come back as a
// checked preset or as one of the store's messages, without a crash, a hang or a leak. A
// successful read must also have produced a complete state the store's strict rules accept.
#include "FuzzSupport.h"

#include <map>

namespace
{
juce::File inputFile()
{
    return fuzzsupport::instrument().folder.getChildFile("Fuzz Input.kacoustic");
}

std::map<juce::String, juce::MemoryBlock> seeds(acoustic::AcousticProcessor& p)
{
    std::map<juce::String, juce::MemoryBlock> out;
    fuzzsupport::moveAwayFromDefaults(p);
    const auto saved = p.presetStore().save("Seed Preset", p.presetStore().snapshot(), true);
    if (saved.failed())
        std::abort();
    juce::MemoryBlock file;
    p.presetStore().presetFolder().getChildFile("Seed Preset.kacoustic").loadFileAsData(file);
    out["wrapped.kacoustic"] = file;
    out["capture.bin"] = fuzzsupport::capture(*juce::parseXML(file.toString()));

    // An old bare document: the first 28 parameters, one without a value, no schema.
    juce::XmlElement bare("KelmoAcousticState");
    int index = 0;
    for (auto* parameter : p.getParameters())
    {
        if (index++ == 28)
            break;
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        auto* child = bare.createNewChildElement("PARAM");
        child->setAttribute("id", ranged->getParameterID());
        if (index != 9)
            child->setAttribute("value", ranged->convertFrom0to1(ranged->getValue()));
    }
    out["bare-version1.kacoustic"] = fuzzsupport::text(bare.toString());
    return out;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::writeSeedsIfAsked(seeds);
    fuzzsupport::instrument();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    auto& presets = fuzzsupport::instrument().processor->presetStore();
    const auto file = inputFile();

    // Written plainly (no temporary file, no sync): only the bytes matter here.
    std::FILE* out = std::fopen(file.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
        std::abort();

    acoustic::GuitarPresets::Entry entry;
    juce::ValueTree tree;
    const auto result = presets.read(file, entry, tree);
    if (result.failed())
    {
        if (result.getErrorMessage().isEmpty())
            std::abort();
        return 0;
    }

    // What read accepted is complete: validating it again, strictly, must succeed.
    if (!acoustic::GuitarPresets::validName(entry.name) ||
        tree.getNumChildren() < fuzzsupport::instrument().processor->getParameters().size())
        std::abort();
    auto copy = tree.createCopy();
    if (!copy.hasProperty("schema"))
        copy.setProperty("schema", 1, nullptr);
    if (presets.validate(copy, false).failed())
        std::abort();
    return 0;
}
