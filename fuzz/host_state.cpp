// Fuzzes AcousticProcessor::setStateInformation with any bytes as the host's saved state. Beyond
// no crash, hang or leak: every parameter stays a finite value inside its range, the pages stay
// in theirs, and the state the instrument then reports restores to the same parameter values.
#include "FuzzSupport.h"

#include <cmath>
#include <map>

namespace
{
// Works on the shared instrument, so the order matters: the default state has to be captured
// before the settings are moved.
std::map<juce::String, juce::MemoryBlock> seeds(acoustic::AcousticProcessor& p)
{
    std::map<juce::String, juce::MemoryBlock> out;
    out["default.bin"] = fuzzsupport::stateCapture(p);

    fuzzsupport::moveAwayFromDefaults(p);
    p.presetStore().remember({"My Song", "My Song.kacoustic", -1, false}, p.presetStore().values(p.presetStore().snapshot()));
    out["edited.bin"] = fuzzsupport::stateCapture(p);

    // A document from before "legato" existed: the first 29 parameters only, no pages.
    auto xml = juce::AudioProcessor::getXmlFromBinary(out["edited.bin"].getData(),
                                                      static_cast<int>(out["edited.bin"].getSize()));
    // Each removal shifts the later children down, so taking index 29 again and again trims the
    // tail: with 32 children it runs three times and leaves 0 to 28.
    while (xml->getNumChildElements() > 29)
        xml->removeChildElement(xml->getChildElement(29), true);
    for (const auto* attribute : {"fxPage", "performancePage", "soundPreset", "userPresetName", "userPresetFile",
                                  "userPresetBaseline"})
        xml->removeAttribute(attribute);
    xml->setAttribute("schema", 2);
    out["schema2.bin"] = fuzzsupport::capture(*xml);
    return out;
}

// Both calls walk the parameters in the same order, so equal indexes in two results belong to the
// same parameter.
std::vector<float> rawValues(acoustic::AcousticProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            values.push_back(p.value(ranged->getParameterID()));
    return values;
}

// Tests the host's normalised value and the raw value separately, since either could go wrong
// alone. The finite tests are needed because a NaN compares false with both bounds and would pass.
void checkRanges(acoustic::AcousticProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;
        const float normalised = ranged->getValue();
        const float raw = p.value(ranged->getParameterID());
        const auto& range = ranged->getNormalisableRange();
        if (!std::isfinite(normalised) || normalised < 0.0f || normalised > 1.0f || !std::isfinite(raw) ||
            raw < range.start || raw > range.end)
            std::abort();
    }
    if (p.effectsPage() < 0 || p.effectsPage() > 6 || p.instrumentPage() < 0 || p.instrumentPage() > 1)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Does not return when seeds are asked for: it writes them and exits the process.
    fuzzsupport::writeSeedsIfAsked(seeds);
    // Built here so that the first input doesn't carry the cost of creating the processor.
    fuzzsupport::instrument();
    return 0;
}

// The processor lives on between inputs, so each one is applied over whatever state the last one
// left.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    auto& p = *fuzzsupport::instrument().processor;
    p.setStateInformation(data, static_cast<int>(size));
    checkRanges(p);

    // Read after the input was applied: the input's own values may be changed on loading, but what
    // the instrument then holds has to survive a save and restore.
    const auto before = rawValues(p);
    const int page = p.effectsPage(), performance = p.instrumentPage();
    const auto selection = p.presetStore().selection();
    const auto saved = fuzzsupport::stateCapture(p);
    p.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    checkRanges(p);

    const auto after = rawValues(p);
    // The tolerance is absolute up to a magnitude of 1 and relative above it: 0.0001 for a value
    // of 0.5, 0.009 for 90.
    for (size_t i = 0; i < before.size(); ++i)
        if (std::abs(after[i] - before[i]) > 1.0e-4f * std::max(1.0f, std::abs(before[i])))
            std::abort();
    const auto restored = p.presetStore().selection();
    if (p.effectsPage() != page || p.instrumentPage() != performance || restored.name != selection.name ||
        restored.file != selection.file || restored.factory != selection.factory)
        std::abort();
    return 0;
}
