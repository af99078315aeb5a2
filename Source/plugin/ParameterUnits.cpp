#include "plugin/ParameterUnits.h"

#include "effects/FxModel.h"

namespace acoustic
{
juce::String parameterUnit(const juce::String& id)
{
    for (int i = 0; i < fxParameterCount; ++i)
        if (id == fxParameters()[i].id)
            return fxUnitSymbol(fxParameters()[i].unit);

    // The performance parameters, in the units the engine reads them in (EngineSettings).
    static constexpr std::pair<const char*, const char*> performance[] = {
        {"strum", "ms"}, {"human", "%"}, {"palm", "%"}, {"release", "ms"}, {"tempo", "bpm"},
    };
    for (const auto& [name, unit] : performance)
        if (id == name)
            return unit;
    return {};
}
} // namespace acoustic
