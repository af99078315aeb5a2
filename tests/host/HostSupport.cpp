#include "HostSupport.h"
#include "support/ParameterTable.h"

#include <cmath>
#include <limits>

namespace host
{
juce::File vst3Bundle()
{
    // The module lives in "<bundle>.vst3/Contents/x86_64-linux"; hosts load the bundle folder.
    return juce::File(KELMO_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

juce::File lv2Bundle()
{
    return juce::File(KELMO_LV2_BUNDLE_DIR);
}

LoadedFormat::LoadedFormat(const juce::String& formatName) : lv2(formatName == "LV2")
{
    juce::OwnedArray<juce::PluginDescription> types;
    if (lv2)
    {
        // An LV2 host reads every bundle of its folders when it starts, ~/.lv2 first, and then
        // asks for a plug-in by its URI. The built bundle is put where a user's copy would be
        // (the host runs with a home folder of its own). Scanning a second folder afterwards
        // would make JUCE's LV2 host lose what it read the first time.
        const auto installed = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                   .getChildFile(".lv2")
                                   .getChildFile(lv2Bundle().getFileName());
        if (!installed.exists())
        {
            installed.getParentDirectory().createDirectory();
            lv2Bundle().createSymbolicLink(installed, false);
        }
        format = std::make_unique<juce::LV2PluginFormat>();
        format->findAllTypesForFile(types, KELMO_LV2_URI);
    }
    else
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        format->findAllTypesForFile(types, vst3Bundle().getFullPathName());
    }
    if (types.size() == 1)
        found = *types[0];
}

std::unique_ptr<juce::AudioPluginInstance> LoadedFormat::instantiate(double sampleRate, int blockSize,
                                                                     juce::String& error)
{
    auto instance = format->createInstanceFromDescription(found, sampleRate, blockSize, error);
    if (instance != nullptr)
    {
        instance->enableAllBuses();
        instance->setRateAndBufferSizeDetails(sampleRate, blockSize);
        instance->prepareToPlay(sampleRate, blockSize);
        settle();
    }
    return instance;
}

// JUCE's LV2 host names a control port's parameter by "sym:" and the port's symbol, which is the
// parameter's identifier.
static juce::String lv2ParameterId(const std::string& id)
{
    return "sym:" + juce::String(id);
}

// Where a parameter stands in the instrument's list, or -1.
static int tablePosition(const std::string& id)
{
    static const auto table = parametertable::rows();
    for (size_t k = 0; k < table.size(); ++k)
        if (table[k].id == id)
            return int(k);
    return -1;
}

std::vector<juce::AudioProcessorParameter*> instrumentParameters(juce::AudioPluginInstance& plugin, bool lv2,
                                                                 const std::vector<std::string>& ids)
{
    std::vector<juce::AudioProcessorParameter*> result;
    const auto& params = plugin.getParameters();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        juce::AudioProcessorParameter* match = nullptr;
        if (!lv2)
        {
            const int position = tablePosition(ids[i]);
            match = position >= 0 && position < params.size() ? params[position] : nullptr;
        }
        else
            for (auto* p : params)
                if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*>(p))
                    if (withId->getParameterID() == lv2ParameterId(ids[i]))
                        match = p;
        if (match == nullptr)
            return {};
        result.push_back(match);
    }
    return result;
}

void settle(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

void render(juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int length,
            juce::MidiBuffer& midi, float garbage)
{
    const int channels = juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    buffer.setSize(channels, length, false, false, true);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), garbage, length);
    // Hosts render under the processor's callback lock, which restores may take.
    const juce::ScopedLock rendering(plugin.getCallbackLock());
    plugin.processBlock(buffer, midi);
}

std::map<juce::String, double> savedValues(const juce::MemoryBlock& hostState, bool lv2)
{
    juce::MemoryBlock data;
    if (lv2)
    {
        const auto text = hostState.toString();
        data.fromBase64Encoding(text.fromFirstOccurrenceOf(":StateString> \"", false, false)
                                    .upToFirstOccurrenceOf("\"", false, false));
    }
    else if (const auto wrapper =
                 juce::AudioProcessor::getXmlFromBinary(hostState.getData(), int(hostState.getSize())))
    {
        if (const auto* component = wrapper->getChildByName("IComponent"))
            data.fromBase64Encoding(component->getAllSubText());
    }
    std::map<juce::String, double> values;
    if (const auto document = juce::AudioProcessor::getXmlFromBinary(data.getData(), int(data.getSize())))
        for (const auto* param : document->getChildWithTagNameIterator("PARAM"))
            values[param->getStringAttribute("id")] = param->getDoubleAttribute("value");
    return values;
}

float peakOrInfinity(const juce::AudioBuffer<float>& buffer, int length)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < length; ++i)
        {
            const float x = buffer.getSample(ch, i);
            if (!std::isfinite(x))
                return std::numeric_limits<float>::infinity();
            peak = std::max(peak, std::abs(x));
        }
    return peak;
}
} // namespace host
