/*
 * Runs the effects section of the window, one effect page at a time. The dials of all pages are
 * made once and stay attached to their parameters, while the single switch and style box are bound
 * anew at each page change. A chosen preset is loaded into the processor and the resulting values
 * are kept as a snapshot; a timer compares the live values with it and drops the preset's name
 * once one has moved. The same timer follows the page number kept in the processor.
 */
#include "editor/EffectsPanel.h"

#include "editor/EditorFont.h"
#include "editor/Palette.h"
#include "plugin/Processor.h"

#include <cmath>

namespace acoustic
{
namespace
{
// The dials' sweep: from about seven to about five o'clock, stopping at the ends.
constexpr float arcStart = 1.22f * juce::MathConstants<float>::pi;
constexpr float arcEnd = 2.78f * juce::MathConstants<float>::pi;

// A snapshot value counts as moved beyond this, so float round trips through the host's
// normalised range never read as a user's change.
constexpr float presetTolerance = 0.001f;

const char* const presetTooltip =
    "Factory presets for this effect only. Other effects, guitar tuning and chord choices stay as you set them.";
const char* const wetTooltip =
    "0%: dry input. 100%: processed signal only. Intermediate values blend the two with smoothed, "
    "latency-aligned levels.";

bool isWetDial(const FxParameter& row)
{
    // Goes by the displayed name, case-sensitive, so renaming a row can change its dial's label
    // colour and tooltip.
    return juce::String(row.name).contains("Wet");
}

bool hasStyle(FxPage page)
{
    // The id may be empty, for a page without a style, but not null.
    return *fxStyleId(page) != '\0';
}

// Whether typed text starts with a number (after blanks and a sign), as "6.5 kHz" or "-3 dB"
// do. Text without one keeps the dial where it is instead of reading as 0.
bool startsWithNumber(const juce::String& text)
{
    auto t = text.trimStart();
    if (t.startsWithChar('+') || t.startsWithChar('-'))
        t = t.substring(1);
    // A digit must follow the sign and point: "-.5" passes, while "-", "." and empty text fail.
    if (t.startsWithChar('.'))
        t = t.substring(1);
    return juce::CharacterFunctions::isDigit(t[0]);
}

juce::String dialTooltip(const FxParameter& row)
{
    if (isWetDial(row))
        return wetTooltip;
    return juce::String(fxPageName(row.page)) + " / " + row.name + ". " + fxText(row, row.minimum) + " to "
           + fxText(row, row.maximum) + ". Double-click restores " + fxText(row, row.defaultValue) + ".";
}

juce::String styleTooltip(FxPage page)
{
    if (page == FxPage::Delay)
        return "Delay timing: free milliseconds or host-synced beat division.";
    return "Select the effect character. The preset sets its controls; every control remains editable.";
}
} // namespace

EffectsPanel::EffectsPanel(AcousticProcessor& owner) : processor(owner)
{
    chosenPreset.fill(-1);
    setComponentID("effects");
    setSize(width, height);

    for (int i = 0; i < fxPageCount; ++i)
    {
        auto& tab = tabs[(size_t)i];
        addAndMakeVisible(tab);
        tab.setButtonText(fxPageName(static_cast<FxPage>(i)));
        tab.setComponentID("fx-tab-" + juce::String(i));
        tab.setBounds(16 + 63 * i, 47, 60, 30);
        tab.onClick = [this, i] { showPage(static_cast<FxPage>(i)); };
        tab.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    }

    addAndMakeVisible(presetBox);
    presetBox.setComponentID("fx-preset");
    presetBox.setTooltip(presetTooltip);
    presetBox.onChange = [this] { choosePreset(); };

    addAndMakeVisible(styleBox);

    addAndMakeVisible(enableButton);
    enableButton.setBounds(352, 13, 103, 25);
    enableButton.setComponentID("fx-enabled");

    dials.reserve(fxParameterCount);
    for (int row = 0; row < fxParameterCount; ++row)
        addDial(fxParameters()[row]);

    // Needs the dials made above, which it lays out. A stored page number out of range becomes the
    // nearest valid one.
    showPage(static_cast<FxPage>(juce::jlimit(0, fxPageCount - 1, processor.effectsPage())));
    startTimerHz(timerHz);
}

EffectsPanel::~EffectsPanel()
{
    stopTimer();
}

void EffectsPanel::addDial(const FxParameter& row)
{
    auto dial = std::make_unique<Dial>();
    // The row is kept by address, here and in the slider's functions, so the parameter table must
    // outlive the panel.
    dial->parameter = &row;
    auto& slider = dial->slider;
    auto& label = dial->label;
    addChildComponent(slider);
    addChildComponent(label);

    slider.setComponentID(row.id);
    slider.setName(juce::String(fxPageName(row.page)) + " " + row.name);
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setRotaryParameters(arcStart, arcEnd, true);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 100, 20);

    label.setText(row.name, juce::dontSendNotification);
    label.setJustificationType(juce::Justification::centred);
    label.setFont(font(13.0f, false));
    label.setInterceptsMouseClicks(false, false);
    label.setColour(juce::Label::textColourId, isWetDial(row) ? gold : ink);

    slider.setColour(juce::Slider::textBoxTextColourId, gold);
    slider.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);

    dial->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
        processor.parameters(), row.id, slider);

    // After the attachment, which installs the parameter's own texts and default.
    slider.textFromValueFunction = [&row](double v) { return fxText(row, v); };
    // Text with no number returns the current value, so the dial stays put. The slider reference
    // stays valid because moving the pointer into the vector does not move the Dial itself.
    slider.valueFromTextFunction = [&row, &slider](const juce::String& text) {
        return startsWithNumber(text) ? fxValue(row, text) : slider.getValue();
    };
    // An Alt-click restores the default too.
    slider.setDoubleClickReturnValue(true, row.defaultValue, juce::ModifierKeys::altModifier);
    // The attachment has already set the value, so the box still holds text made before these
    // functions were in place.
    slider.updateText();
    slider.setTooltip(dialTooltip(row));

    if (juce::String(row.id) == "delayTime")
        delayTime = dial.get();
    dials.push_back(std::move(dial));
}

// Sets page first, since the steps after it work from that number, and stores it in the processor
// so that the next tick finds both equal and does not rebuild the page.
void EffectsPanel::showPage(FxPage shown)
{
    page = static_cast<int>(shown);
    processor.setEffectsPage(page);

    for (int i = 0; i < fxPageCount; ++i)
        tabs[(size_t)i].setToggleState(i == page, juce::dontSendNotification);

    layOutDials();
    bindSwitchAndStyle();
    fillPresetBox();
    repaint();
}

void EffectsPanel::layOutDials()
{
    int n = 0;
    for (const auto& d : dials)
        n += d->parameter->page == shownPage() ? 1 : 0;

    // Two rows of dials: six in three columns of 140, eight in four of 103.
    const int columns = (n + 1) / 2;
    // An odd count rounds up, so the first row takes the extra dial: seven give four and three. A
    // page without dials has no columns, and the division is skipped.
    const int c = columns > 0 ? (446 - 8 * columns) / columns : 0;
    int k = 0;
    for (auto& d : dials)
    {
        const bool onPage = d->parameter->page == shownPage();
        d->slider.setVisible(onPage);
        d->label.setVisible(onPage);
        if (! onPage)
            continue;
        const int r = k / columns, q = k % columns, x = (c + 8) * q;
        d->label.setBounds(x + 14, 122 + 98 * r, c + 4, 18);
        d->slider.setBounds(x + 16, 139 + 98 * r, c, 80);
        d->slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, c - 4, 20);
        ++k;
    }
}

void EffectsPanel::bindSwitchAndStyle()
{
    auto& tree = processor.parameters();
    const auto shown = shownPage();

    // The old binding must go first: setting the button to the new page's value would otherwise
    // reach the old attachment, which would write it to the old page's parameter.
    enableAttachment.reset();
    enableButton.setButtonText(shown == FxPage::Output ? "Limiter" : "Enabled");
    enableAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(tree, fxEnableId(shown), enableButton);

    styleAttachment.reset();
    styleBox.clear(juce::dontSendNotification);
    const auto styles = fxStyles(shown);
    styleBox.setVisible(! styles.isEmpty());
    if (styles.isEmpty())
    {
        presetBox.setBounds(16, 86, 438, 30);
        return;
    }
    presetBox.setBounds(16, 86, 266, 30);
    styleBox.setBounds(292, 86, 162, 30);
    // The items go in before the attachment is made, because it turns the parameter's value into
    // an index using the length of the list.
    styleBox.addItemList(styles, 1);
    styleBox.setComponentID(fxStyleId(shown));
    styleAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(tree, fxStyleId(shown), styleBox);
    styleBox.setTooltip(styleTooltip(shown));
}

void EffectsPanel::fillPresetBox()
{
    presetBox.clear(juce::dontSendNotification);
    int id = 1;
    for (const auto& preset : fxPresets(shownPage()))
        presetBox.addItem(preset.name, id++);
    presetBox.setTextWhenNothingSelected("Choose " + juce::String(fxPageName(shownPage())) + " preset");
    // Item ids run from 1 because JUCE keeps 0 for no selection: a chosen index of 2 selects id 3,
    // while -1 (no preset chosen) selects nothing and shows the prompt above.
    presetBox.setSelectedId(chosenPreset[(size_t)page] + 1, juce::dontSendNotification);
}

void EffectsPanel::choosePreset()
{
    const int id = presetBox.getSelectedId();
    if (id <= 0)
        return;
    // Loading comes before rememberPreset, which reads the values back from the processor.
    processor.loadEffectPreset(shownPage(), id - 1);
    chosenPreset[(size_t)page] = id - 1;
    rememberPreset();
}

// Stores the page's dial values in the order of dials, then the switch, then the style if there is
// one. pageMatchesSnapshot compares by position, so both must walk the same order.
void EffectsPanel::rememberPreset()
{
    const auto shown = shownPage();
    auto& snapshot = presetSnapshot[(size_t)page];
    snapshot.clear();
    for (const auto& d : dials)
        if (d->parameter->page == shown)
            snapshot.push_back(processor.value(d->parameter->id));
    snapshot.push_back(processor.value(fxEnableId(shown)));
    if (hasStyle(shown))
        snapshot.push_back(processor.value(fxStyleId(shown)));
}

bool EffectsPanel::pageMatchesSnapshot() const
{
    const auto shown = shownPage();
    const auto& snapshot = presetSnapshot[(size_t)page];
    size_t i = 0;
    // A value without a snapshot entry counts as moved.
    const auto same = [&](const char* id) {
        const bool kept = i < snapshot.size() && std::abs(processor.value(id) - snapshot[i]) <= presetTolerance;
        ++i;
        return kept;
    };
    for (const auto& d : dials)
        if (d->parameter->page == shown && ! same(d->parameter->id))
            return false;
    if (! same(fxEnableId(shown)))
        return false;
    return ! hasStyle(shown) || same(fxStyleId(shown));
}

void EffectsPanel::timerCallback()
{
    const int stored = juce::jlimit(0, fxPageCount - 1, processor.effectsPage());
    // The page number was changed from outside showPage; showing it rebinds the controls, and the
    // other checks wait for the next tick.
    if (stored != page)
    {
        showPage(static_cast<FxPage>(stored));
        return;
    }

    // The time dial can be used only while delaySync reads below 0.5.
    if (shownPage() == FxPage::Delay && delayTime != nullptr)
        delayTime->slider.setEnabled(processor.value("delaySync") < 0.5f);

    if (chosenPreset[(size_t)page] < 0 || pageMatchesSnapshot())
        return;
    // Once forgotten, the preset's name does not return when the dial is moved back. Showing the
    // page again replaces the custom text with the prompt to choose a preset.
    chosenPreset[(size_t)page] = -1;
    presetBox.setSelectedId(0, juce::dontSendNotification);
    presetBox.setTextWhenNothingSelected("Custom settings");
}

void EffectsPanel::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour(panel);
    g.fillRoundedRectangle(area, 12.0f);
    g.setColour(sectionOutline);
    // Half a pixel in, so the one-pixel outline falls wholly inside the panel.
    g.drawRoundedRectangle(area.reduced(0.5f), 12.0f, 1.0f);

    g.setColour(gold);
    g.setFont(font(12.0f, true));
    g.drawText("03", juce::Rectangle<int>{18, 14, 30, 24}, juce::Justification::centredLeft, true);
    g.setColour(ink);
    g.setFont(font(17.0f, true));
    g.drawText("STUDIO EFFECTS", juce::Rectangle<int>{52, 12, 280, 28}, juce::Justification::centredLeft, true);
}
} // namespace acoustic
