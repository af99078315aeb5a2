#include "Processor.h"

namespace acoustic
{
void AcousticProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    if (const auto xml = state.copyState().createXml())
        copyXmlToBinary(*xml, destination);
}

void AcousticProcessor::setStateInformation(const void* data, int size)
{
    const auto xml = getXmlFromBinary(data, size);
    if (xml == nullptr || !xml->hasTagName(state.state.getType()))
        return;
    const auto tree = juce::ValueTree::fromXml(*xml);
    // No block may run while the whole state changes; the next one starts from silence.
    const juce::ScopedLock lock(getCallbackLock());
    state.replaceState(tree);
    resetRequested.store(true);
}
} // namespace acoustic
