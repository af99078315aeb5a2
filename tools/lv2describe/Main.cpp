// Writes manifest.ttl, dsp.ttl, ui.ttl and presets.ttl into an LV2 bundle folder, from the
// instrument's own processor: kelmo-lv2-describe <bundle folder>
#include "lv2/Lv2Description.h"

#include <iostream>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: kelmo-lv2-describe <bundle folder>\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    const auto bundle =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    const auto result = acoustic::lv2::writeBundle(acoustic::lv2::pluginIdentity(), *processor, bundle);
    if (result.failed())
    {
        std::cerr << "kelmo-lv2-describe: " << result.getErrorMessage() << "\n";
        return 1;
    }
    return 0;
}
