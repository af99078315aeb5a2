#pragma once

#include "effects/FxModel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace acoustic
{
class AcousticProcessor;

// The "STUDIO EFFECTS" section: one effect page at a time, with its tab, factory-preset box,
// style box, on/off switch and dials. Every control is bound to a host parameter, so host
// automation moves it and a change is one host gesture; the panel never reaches the effects
// chain itself. It remembers, per page, the preset last chosen and shows "Custom settings" once
// anything on that page has moved away from it. The page shown follows the processor's stored
// effects page both ways. Message thread.
class EffectsPanel : public juce::Component, public juce::Timer
{
public:
    static constexpr int width = 470, height = 326;
    static constexpr int timerHz = 20;

    // One rotary dial per row of the effect parameter table.
    struct Dial
    {
        const FxParameter* parameter = nullptr;
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    explicit EffectsPanel(AcousticProcessor& processor);
    ~EffectsPanel() override;

    // Shows a page and stores it in the processor, so it is saved with the project.
    void showPage(FxPage page);
    // Takes the values of the shown page's rows, switch and style right after a preset was
    // applied, to tell later whether the page still matches it.
    void rememberPreset();
    // Follows the processor's page, greys out the delay time while the delay is synced and turns
    // the preset box to "Custom settings" once the page differs from the chosen preset.
    void timerCallback() override;

    void paint(juce::Graphics&) override;

    // The page shown.
    FxPage shownPage() const noexcept { return static_cast<FxPage>(page); }

private:
    AcousticProcessor& processor;
    int page = 0;
    std::array<juce::TextButton, fxPageCount> tabs;
    std::vector<std::unique_ptr<Dial>> dials;
    juce::ComboBox presetBox;
    juce::ComboBox styleBox;
    juce::ToggleButton enableButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> enableAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> styleAttachment;
    // Per page: the preset number last chosen, -1 for none; the values taken right after it.
    std::array<int, fxPageCount> chosenPreset{};
    std::array<std::vector<float>, fxPageCount> presetSnapshot;
    // The dial of "delayTime", greyed out while the delay follows the host's tempo.
    Dial* delayTime = nullptr;

    void addDial(const FxParameter& row);
    void layOutDials();
    void bindSwitchAndStyle();
    void fillPresetBox();
    void choosePreset();
    // Whether every value of the shown page lies within 0.001 of its snapshot.
    bool pageMatchesSnapshot() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EffectsPanel)
};
} // namespace acoustic
