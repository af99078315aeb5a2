// The effects panel in a real window, driven through the X server as a user drives it: tab clicks,
// the preset and style boxes' popup menus, dial drags, double- and Alt-clicks, values typed into
// the dials' text boxes. What the host sees is recorded as parameter gestures. The screenshots in
// docs/ come from here (written into the build folder; see the README).
#include "editor/EffectsPanel.h"
#include "editor/Look.h"
#include "plugin/Processor.h"
#include "support/PresetFixture.h"
#include "support/gui/ScreenWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace acoustic;

namespace
{
// What one parameter tells the host, in order: b a gesture begins, v a value, e it ends.
struct Gestures : juce::AudioProcessorParameter::Listener
{
    // Held by reference, so the parameter must outlive this recorder. The tests make recorders as
    // locals, which go before the fixture's processor does.
    juce::AudioProcessorParameter& parameter;
    std::string events;

    explicit Gestures(juce::AudioProcessorParameter& p) : parameter(p) { parameter.addListener(this); }
    // Without this the parameter would keep a pointer to a destroyed listener and call it at its
    // next change.
    ~Gestures() override { parameter.removeListener(this); }
    void parameterValueChanged(int, float) override { events += 'v'; }
    void parameterGestureChanged(int, bool starting) override { events += starting ? 'b' : 'e'; }

    // Whether every value came inside a gesture and exactly one gesture carried values.
    bool oneGestureCarriesTheValues() const
    {
        // One pass over the events with two flags for the gesture now open. "bebve" passes, since
        // the empty first gesture is not counted. "bvebve" fails with two carrying gestures, and
        // "bv" fails because it never ends.
        bool open = false, carries = false;
        int carrying = 0;
        for (const char c : events)
        {
            if (c == 'v' && ! open)
                return false;
            // Gestures may not nest: a second begin before the end is as wrong as a value or an
            // end outside a gesture.
            if (c == 'b' && open)
                return false;
            if (c == 'e' && ! open)
                return false;
            if (c == 'b')
                open = true;
            else if (c == 'v')
                carries = true;
            else
            {
                // Counted at the end of the gesture, so several values inside one gesture, as a
                // drag sends, still count once.
                carrying += carries ? 1 : 0;
                open = carries = false;
            }
        }
        return ! open && carrying == 1;
    }
};

std::vector<const FxParameter*> rowsOf(FxPage page)
{
    // Rows keep the table's order, which the layout test turns into grid positions. The pointers
    // refer to the table itself, so nothing is copied.
    std::vector<const FxParameter*> rows;
    for (int i = 0; i < fxParameterCount; ++i)
        if (fxParameters()[i].page == page)
            rows.push_back(&fxParameters()[i]);
    return rows;
}

struct EffectsPanelOnScreen : testing::Test
{
    // The order of these members matters. They are destroyed in reverse, so the panel goes before
    // the processor it was built on, and the processor before the temporary folder that holds its
    // presets.
    presetfixture::TempFolder home;
    AcousticProcessor processor{home.folder.getChildFile("Presets")};
    AcousticLook look;
    EffectsPanel panel{processor};

    EffectsPanelOnScreen() { panel.setLookAndFeel(&look); }
    // A component must not be left pointing at a look that is being destroyed, so the panel lets
    // go of it before the members are taken down.
    ~EffectsPanelOnScreen() override { panel.setLookAndFeel(nullptr); }

    template <typename T>
    T& child(const juce::String& id)
    {
        // A missing id and a child of another type both end as null here. The exception then fails
        // the running test with the id in its message, where a null reference would crash the
        // whole run. Only direct children of the panel are searched.
        auto* c = dynamic_cast<T*>(panel.findChildWithID(id));
        if (c == nullptr)
            throw std::runtime_error(("no child " + id).toStdString());
        return *c;
    }
    juce::Slider& slider(const juce::String& id) { return child<juce::Slider>(id); }
    juce::ComboBox& presetBox() { return child<juce::ComboBox>("fx-preset"); }
    // What the preset box reads: the chosen preset, or its text for no selection.
    juce::String presetText()
    {
        // Id 0 is JUCE's "nothing selected". The prompts "Choose Delay preset" and "Custom
        // settings" are shown that way, so reading getText alone would miss them.
        auto& box = presetBox();
        return box.getSelectedId() == 0 ? box.getTextWhenNothingSelected() : box.getText();
    }
    juce::ComboBox& styleBox(FxPage page) { return child<juce::ComboBox>(fxStyleId(page)); }

    // The knob's centre: the slider's area above its 20-unit text box.
    juce::Point<int> knob(const juce::String& id)
    {
        // For a dial at y 139 that is 80 high, the knob's centre is at 139 + (80 - 20) / 2 = 169.
        // Aiming at the middle of the whole slider would be 10 units lower.
        const auto b = slider(id).getBounds();
        return {b.getCentreX(), b.getY() + (b.getHeight() - 20) / 2};
    }
    juce::Point<int> textBox(const juce::String& id)
    {
        // The middle of the 20-unit text box at the foot: for the same dial, 219 - 10 = 209.
        const auto b = slider(id).getBounds();
        return {b.getCentreX(), b.getBottom() - 10};
    }

    juce::AudioProcessorParameter& parameter(const juce::String& id)
    {
        // The id must name an existing parameter, because the result is dereferenced at once.
        return *processor.parameters().getParameter(id);
    }

    bool showTab(ScreenWindow& window, FxPage page)
    {
        // Tab ids end in the page's enum value. The click only delivers input, so the helper also
        // waits for the panel to report the page, and callers can look at its dials straight
        // after.
        const auto& tab = child<juce::TextButton>("fx-tab-" + juce::String(static_cast<int>(page)));
        return window.click(tab.getBounds().getCentre())
               && ScreenWindow::runUntil([&] { return panel.shownPage() == page; });
    }

    // Opens the box's popup menu with a click and clicks the item at index.
    bool choose(ScreenWindow& window, juce::ComboBox& box, int index)
    {
        // False means the input could not be delivered or no menu opened. True says only that the
        // item was clicked: the box's answer comes later through the message loop, so callers wait
        // for its effect themselves.
        if (! window.click(box.getBounds().getCentre()))
            return false;
        juce::Component* menu = nullptr;
        const auto open = ScreenWindow::runUntil([&] {
            auto& desktop = juce::Desktop::getInstance();
            // The popup is a desktop window of its own, not a child of the panel. It is recognised
            // as a showing component other than the test's window with exactly as many children as
            // the box has items.
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent(i); c != &window.window() && c->isShowing()
                                                         && c->getNumChildComponents() == box.getNumItems())
                    menu = c;
            return menu != nullptr;
        });
        if (! open)
            return false;
        // A menu ignores a release in its first quarter second, as the end of the opening click.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
        // The count matched above, so the menu's children stand for the box's items one to one,
        // and index counts from zero: 1 is the second item.
        auto* item = menu->getChildComponent(index);
        return window.clickOn(*item, item->getLocalBounds().getCentre());
    }

    bool choosePreset(ScreenWindow& window, int index, const juce::String& name)
    {
        // The name is checked as well as the click, so a menu whose order has changed fails here
        // and not in a later comparison of values.
        return choose(window, presetBox(), index)
               && ScreenWindow::runUntil([&] { return presetText() == name; });
    }

    // Clicks the dial's text box, types text and Return.
    bool type(ScreenWindow& window, const juce::String& id, const juce::String& text)
    {
        juce::Label* box = nullptr;
        // The slider's text box is the Label among its children. It is needed to tell when editing
        // starts and ends, as keys sent before the editor is open would go elsewhere.
        for (auto* c : slider(id).getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(c))
                box = label;
        if (box == nullptr || ! window.click(textBox(id))
            || ! ScreenWindow::runUntil([&] { return box->isBeingEdited(); }))
            return false;
        for (const auto c : text)
        {
            // A key press names the unshifted key and its modifier apart, so the H of "kHz" is
            // sent as h with Shift held.
            const bool upper = juce::CharacterFunctions::isUpperCase(c);
            const juce::KeyPress key(static_cast<int>(juce::CharacterFunctions::toLowerCase(c)),
                                     upper ? juce::ModifierKeys::shiftModifier : 0, 0);
            if (! window.pressKey(key))
                return false;
        }
        // Return commits the text. Waiting for the editor to close lets the caller read the new
        // value directly.
        return window.pressKey(juce::KeyPress(juce::KeyPress::returnKey))
               && ScreenWindow::runUntil([&] { return ! box->isBeingEdited(); });
    }

    std::vector<float> allParameters() const
    {
        std::vector<float> values;
        // Normalised values, as the host sees them, in the processor's parameter order. Two
        // snapshots can be compared element by element.
        for (auto* p : processor.getParameters())
            values.push_back(p->getValue());
        return values;
    }
};

TEST_F(EffectsPanelOnScreen, EachPageShowsExactlyItsDialsInTwoRows)
{
    ScreenWindow window(panel);
    // Taken before the first tab click, so that the comparison at the end covers every page switch
    // in the loop.
    const auto before = allParameters();
    const struct
    {
        FxPage page;
        // Both layouts fill the same width with gaps of 8: 4 x 103 + 3 x 8 = 436 and 3 x 140 + 2 x
        // 8 = 436.
        int columns, width;
        const char* switchText;
    } pages[] = {{FxPage::Delay, 4, 103, "Enabled"},  {FxPage::Tone, 3, 140, "Enabled"},
                 {FxPage::Output, 3, 140, "Limiter"}, {FxPage::Reverb, 4, 103, "Enabled"},
                 {FxPage::Comp, 3, 140, "Enabled"},   {FxPage::Drive, 3, 140, "Enabled"},
                 {FxPage::Mod, 3, 140, "Enabled"}};
    for (const auto& p : pages)
    {
        const juce::String name = fxPageName(p.page);
        ASSERT_TRUE(showTab(window, p.page)) << name;
        EXPECT_EQ(processor.effectsPage(), static_cast<int>(p.page)) << name;
        for (int i = 0; i < fxPageCount; ++i)
            EXPECT_EQ(child<juce::TextButton>("fx-tab-" + juce::String(i)).getToggleState(),
                      i == static_cast<int>(p.page))
                << name << " tab " << i;

        std::vector<juce::String> shown, expected;
        // All pages' dials are looked through, not just this page's, so a dial left visible from
        // the page before also makes the lists differ.
        for (int i = 0; i < fxParameterCount; ++i)
            if (slider(fxParameters()[i].id).isVisible())
                shown.push_back(fxParameters()[i].id);
        const auto rows = rowsOf(p.page);
        for (size_t k = 0; k < rows.size(); ++k)
        {
            expected.push_back(rows[k]->id);
            // Row and column of the k-th dial. With 4 columns of 103, k = 5 gives r = 1, q = 1 and
            // x = 111, so the dial stands at (127, 237). Rows are 98 apart, 18 more than a dial's
            // height.
            const int r = (int)k / p.columns, q = (int)k % p.columns, x = (p.width + 8) * q;
            EXPECT_EQ(slider(rows[k]->id).getBounds(), juce::Rectangle<int>(x + 16, 139 + 98 * r, p.width, 80))
                << rows[k]->id;
        }
        EXPECT_EQ(shown, expected) << name;

        // A page with styles gives up 438 - 266 = 172 units of the preset box's width for the
        // second box.
        const bool styled = ! fxStyles(p.page).isEmpty();
        EXPECT_EQ(child<juce::ToggleButton>("fx-enabled").getButtonText(), p.switchText) << name;
        EXPECT_EQ(presetBox().getWidth(), styled ? 266 : 438) << name;
        EXPECT_EQ(presetText(), "Choose " + name + " preset");
        EXPECT_EQ(presetBox().getNumItems(), (int)fxPresets(p.page).size()) << name;
        int boxes = 0;
        for (auto* c : panel.getChildren())
            boxes += dynamic_cast<juce::ComboBox*>(c) != nullptr && c->isVisible() ? 1 : 0;
        EXPECT_EQ(boxes, styled ? 2 : 1) << name << ": the style box shows only where the page has styles";
        if (styled)
        {
            EXPECT_EQ(styleBox(p.page).getNumItems(), fxStyles(p.page).size()) << name;
        }
    }
    EXPECT_EQ(allParameters(), before) << "switching tabs changed a parameter";
}

TEST_F(EffectsPanelOnScreen, TapeEchoTurnsToCustomSettingsWhenADelayControlMoves)
{
    ScreenWindow window(panel);
    ASSERT_TRUE(showTab(window, FxPage::Delay));
    const auto others = [&] {
        std::vector<float> v;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            {
                // Keeps everything but the Delay page. The switch and the sync choice are named by
                // hand because they have no dial row in the table that rowsOf reads.
                const auto id = ranged->getParameterID();
                bool delay = id == "delayOn" || id == "delaySync";
                for (const auto* r : rowsOf(FxPage::Delay))
                    delay = delay || id == r->id;
                if (! delay)
                    v.push_back(p->getValue());
            }
        return v;
    };
    processor.setParameter("reverb", 40.0f);
    const auto otherPages = others();

    ASSERT_TRUE(choosePreset(window, 1, "Tape echo"));
    // The preset over the page defaults; only the Delay page changed.
    const struct
    {
        // Values are in the parameters' own units, not normalised. The list is checked again after
        // each re-applied preset below, so it has to name every control that the moves touch.
        const char* id;
        float value;
    } tape[] = {{"delay", 30},       {"delayTime", 310}, {"feedback", 38}, {"crossfeed", 35}, {"delayLow", 80},
                {"delayHigh", 3200}, {"delayColour", 65}, {"delayWidth", 100}, {"delaySync", 0}, {"delayOn", 1}};
    for (const auto& v : tape)
        EXPECT_NEAR(processor.value(v.id), v.value, 1e-3) << v.id;
    EXPECT_EQ(others(), otherPages);

    const auto tick = [&] {
        // The timer callback is called directly, so one call is exactly one tick and the test does
        // not depend on when the real timer fires.
        panel.timerCallback();
        return presetText();
    };
    EXPECT_EQ(tick(), "Tape echo");

    // Changes that keep the preset: within 0.001, or on another page (by the host and by hand).
    processor.setParameter("delayTime", 310.0005f);
    EXPECT_EQ(tick(), "Tape echo");
    processor.setParameter("reverb", 70.0f);
    EXPECT_EQ(tick(), "Tape echo");
    ASSERT_TRUE(showTab(window, FxPage::Reverb));
    const auto room = processor.value("room");
    const auto k = knob("room");
    ASSERT_TRUE(window.drag({k, k - juce::Point<int>(0, 15), k - juce::Point<int>(0, 30)}));
    // Proves that the drag did move the dial. Otherwise the unchanged preset name afterwards would
    // show nothing.
    ASSERT_GT(processor.value("room"), room);
    ASSERT_TRUE(showTab(window, FxPage::Delay));
    EXPECT_EQ(tick(), "Tape echo") << "back on Delay with the values still matching";
    // From here on only Delay controls move.
    const auto afterOtherPages = others();

    // Each Delay control moved by more than 0.001 turns the box within one tick; choosing the
    // same preset again from there re-applies it.
    const struct
    {
        const char* what;
        // Each move returns whether its input was delivered, so a click that failed is told apart
        // from a panel that did not react. The first goes 0.01 away from 310, ten times the
        // tolerance that 310.0005 stayed within.
        std::function<bool()> move;
    } moves[] = {
        {"the host moves Time by 0.01", [&] { processor.setParameter("delayTime", 310.01f); return true; }},
        {"a drag of the Feedback dial",
         [&] {
             const auto f = knob("feedback");
             return window.drag({f, f - juce::Point<int>(0, 10), f - juce::Point<int>(0, 20)});
         }},
        {"a click on the Delay switch",
         [&] { return window.click(child<juce::ToggleButton>("fx-enabled").getBounds().getCentre()); }},
        {"1/8 in the sync box",
         [&] {
             return choose(window, styleBox(FxPage::Delay), 2)
                    && ScreenWindow::runUntil([&] { return processor.value("delaySync") == 2.0f; });
         }},
    };
    for (const auto& m : moves)
    {
        ASSERT_TRUE(m.move()) << m.what;
        EXPECT_EQ(tick(), "Custom settings") << m.what;
        // The text alone could also come from an item of that name; id 0 shows that no preset is
        // selected any more.
        EXPECT_EQ(presetBox().getSelectedId(), 0) << m.what;
        // This also resets the page for the next move, so each move starts from a matching preset
        // and is judged alone.
        ASSERT_TRUE(choosePreset(window, 1, "Tape echo")) << m.what;
        for (const auto& v : tape)
            EXPECT_NEAR(processor.value(v.id), v.value, 1e-3) << m.what << ": " << v.id;
        EXPECT_EQ(tick(), "Tape echo") << m.what;
    }

    // Away and back after a custom change: the prompt, not the preset.
    processor.setParameter("feedback", 60.0f);
    // The tick comes before the tab change so that the panel has already noticed the custom value.
    // Returning to the page must then not bring the preset's name back.
    EXPECT_EQ(tick(), "Custom settings");
    ASSERT_TRUE(showTab(window, FxPage::Tone));
    ASSERT_TRUE(showTab(window, FxPage::Delay));
    EXPECT_EQ(presetText(), "Choose Delay preset");
    EXPECT_EQ(others(), afterOtherPages);
}

TEST_F(EffectsPanelOnScreen, ARestoredProjectSwitchesThePageWithinOneTick)
{
    ScreenWindow window(panel);
    ASSERT_TRUE(showTab(window, FxPage::Comp));
    presetfixture::TempFolder otherHome;
    // A second processor with a preset folder of its own produces the state, so nothing but the
    // state block passes between the two.
    AcousticProcessor saved{otherHome.folder.getChildFile("Presets")};
    saved.setEffectsPage(static_cast<int>(FxPage::Reverb));
    juce::MemoryBlock state;
    saved.getStateInformation(state);

    processor.setStateInformation(state.getData(), (int)state.getSize());
    // Restoring the state changes the processor only. The panel picks the page up from there at
    // its next tick.
    panel.timerCallback();
    EXPECT_EQ(panel.shownPage(), FxPage::Reverb);
    EXPECT_TRUE(child<juce::TextButton>("fx-tab-5").getToggleState());
    EXPECT_TRUE(slider("reverbDecay").isVisible());
    EXPECT_FALSE(slider("compRatio").isVisible());
}

TEST_F(EffectsPanelOnScreen, ASyncedDelayGreysOutItsTimeDial)
{
    ScreenWindow window(panel);
    ASSERT_TRUE(showTab(window, FxPage::Delay));
    // Whether the dial is enabled is brought up to date by the tick, so each change of the sync
    // value here is followed by one before the dial is looked at.
    panel.timerCallback();
    EXPECT_TRUE(slider("delayTime").isEnabled());
    ASSERT_TRUE(choose(window, styleBox(FxPage::Delay), 2));
    ASSERT_TRUE(ScreenWindow::runUntil([&] { return processor.value("delaySync") == 2.0f; }));
    panel.timerCallback();
    EXPECT_FALSE(slider("delayTime").isEnabled()) << "1/8";
    // A greyed dial takes no drag.
    const auto k = knob("delayTime");
    const auto time = processor.value("delayTime");
    // The drag must be delivered and still change nothing. Exact equality is right, since no value
    // should have been written at all.
    ASSERT_TRUE(window.drag({k, k - juce::Point<int>(0, 20)}));
    EXPECT_EQ(processor.value("delayTime"), time);
    processor.setParameter("delaySync", 0.0f);
    panel.timerCallback();
    EXPECT_TRUE(slider("delayTime").isEnabled()) << "Free time";
}

TEST_F(EffectsPanelOnScreen, DoubleClickAndAltClickRestoreTheDefaultInOneGesture)
{
    ScreenWindow window(panel);
    for (int page = 0; page < fxPageCount; ++page)
    {
        ASSERT_TRUE(showTab(window, static_cast<FxPage>(page)));
        const auto rows = rowsOf(static_cast<FxPage>(page));
        for (size_t k = 0; k < rows.size(); ++k)
        {
            const auto& r = *rows[k];
            // The value reaches the tree through the host's normalised range, whose float round
            // trips of a skewed row may end an ulp or two away from the table's number.
            const auto isDefault = [&] {
                // The tolerance grows with the default: about 0.00014 for 350, and never less than
                // 4e-7, so a default of 0 does not demand an exact match.
                return std::abs(processor.value(r.id) - r.defaultValue) <= 4e-7f * std::max(1.0f, std::abs(r.defaultValue));
            };
            // A point 37 % up the row's range. The assertion after it guards against a default
            // that lies there, which would let the test pass without a click doing anything.
            processor.setParameter(r.id, r.minimum + 0.37f * (r.maximum - r.minimum));
            ASSERT_FALSE(isDefault()) << r.id;
            // Made after the value above is set, so that only what the clicks cause is recorded.
            Gestures seen(parameter(r.id));
            // Alt-click on every other dial, double-click on the rest. Two clicks too far apart
            // for a double-click on a loaded machine change nothing, so they are tried again.
            const bool alt = k % 2 == 1;
            for (int attempt = 0; attempt < 4 && ! isDefault(); ++attempt)
            {
                if (alt)
                    ASSERT_TRUE(window.clickHolding(knob(r.id), juce::ModifierKeys::altModifier)) << r.id;
                else
                    ASSERT_TRUE(window.click(knob(r.id)) && window.click(knob(r.id))) << r.id;
                // The result is ignored on purpose: after 500 ms without the default, the loop
                // simply tries again, up to four times in all.
                ScreenWindow::runUntil(isDefault, 500);
            }
            EXPECT_TRUE(isDefault()) << r.id << (alt ? " Alt-click" : " double-click");
            EXPECT_FLOAT_EQ(processor.value(r.id), r.defaultValue) << r.id;
            // Empty gestures from the clicks themselves are allowed for a double-click. An
            // Alt-click is held to the stricter "bve", one gesture with a single value and nothing
            // around it.
            EXPECT_TRUE(seen.oneGestureCarriesTheValues()) << r.id << ": " << seen.events;
            if (alt)
            {
                EXPECT_EQ(seen.events, "bve") << r.id;
            }
            EXPECT_EQ(slider(r.id).getTextFromValue(slider(r.id).getValue()), fxText(r, r.defaultValue)) << r.id;
        }
    }
}

TEST_F(EffectsPanelOnScreen, TypedValuesGoThroughTheEffectTexts)
{
    ScreenWindow window(panel);
    const struct
    {
        // The cases cover a unit that multiplies (6.5 kHz is 6500), a dial whose stored scale is
        // not its shown one (8 kHz is kept as 68.42), a text without a number, a value cut to the
        // maximum of 1500, and a number with no leading digit.
        FxPage page;
        const char* id;
        const char* text;
        float expected;
        const char* shown;
    } cases[] = {
        {FxPage::Delay, "delayHigh", "6.5 kHz", 6500.0f, "6.50 kHz"},
        {FxPage::Tone, "tone", "8 kHz", 68.42f, "8.00 kHz"},
        {FxPage::Delay, "delayTime", "hello", 350.0f, "350 ms"},
        {FxPage::Delay, "delayTime", "5000 ms", 1500.0f, "1500 ms"},
        {FxPage::Comp, "compThreshold", "-30 dB", -30.0f, "-30.0 dB"},
        {FxPage::Mod, "modRate", ".5", 0.5f, "0.50 Hz"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(showTab(window, c.page)) << c.text;
        // Worked out before typing, as it decides which events are right: a text that gives the
        // value already set must send the host no value at all.
        const bool changes = std::abs(processor.value(c.id) - c.expected) > 0.01f;
        Gestures seen(parameter(c.id));
        ASSERT_TRUE(type(window, c.id, c.text)) << c.text;
        EXPECT_NEAR(processor.value(c.id), c.expected, 0.01) << c.text;
        // The click into the box is an empty gesture of the slider's; the value comes in one of its own.
        if (changes)
        {
            EXPECT_TRUE(seen.oneGestureCarriesTheValues()) << c.text << ": " << seen.events;
        }
        else
        {
            EXPECT_EQ(seen.events.find('v'), std::string::npos) << c.text << ": " << seen.events;
        }
        EXPECT_EQ(slider(c.id).getTextFromValue(slider(c.id).getValue()), c.shown) << c.text;
    }
}

TEST_F(EffectsPanelOnScreen, ADialDragIsOneHostGestureAndTheHostMovesTheDial)
{
    ScreenWindow window(panel);
    ASSERT_TRUE(showTab(window, FxPage::Delay));
    Gestures seen(parameter("feedback"));
    const auto k = knob("feedback");
    std::vector<juce::Point<int>> path;
    // Nine points going up in steps of 5, so the dial gets intermediate moves and not one jump.
    for (int dy = 0; dy <= 40; dy += 5)
        path.push_back(k - juce::Point<int>(0, dy));
    ASSERT_TRUE(window.drag(path));
    EXPECT_GT(processor.value("feedback"), 28.0f);
    // At least a begin, two values and an end, which shows that the host hears of the drag while
    // it is going on.
    ASSERT_GE(seen.events.size(), 4u) << seen.events;
    EXPECT_EQ(seen.events.front(), 'b');
    EXPECT_EQ(seen.events.back(), 'e');
    // From the second event on, the first that is not a value must be the last one. In "bvvve"
    // that is index 4 of 5 events; "bvebve" would stop at 2 and fail.
    EXPECT_EQ(seen.events.find_first_not_of('v', 1), seen.events.size() - 1) << seen.events;

    processor.setParameter("feedback", 60.0f);
    // Read with no message loop run in between, so the dial must follow the host's change at once
    // and not at the panel's next tick.
    EXPECT_EQ(slider("feedback").getValue(), 60.0);
    EXPECT_EQ(slider("feedback").getTextFromValue(60.0), "60 %");
}

// The README's pictures: the Delay page on "Tape echo" and the Reverb page on "Concert hall".
TEST_F(EffectsPanelOnScreen, Screenshots)
{
    const auto folder = juce::File(KELMO_BINARY_DIR).getChildFile("screenshots");
    // Succeeds as well when the folder is already there, so repeated runs overwrite the pictures.
    ASSERT_TRUE(folder.createDirectory());
    ScreenWindow window(panel);
    const struct
    {
        FxPage page;
        int preset;
        const char* name;
        const char* file;
    } shots[] = {{FxPage::Delay, 1, "Tape echo", "effects-delay.png"},
                 {FxPage::Reverb, 2, "Concert hall", "effects-reverb.png"}};
    for (const auto& shot : shots)
    {
        ASSERT_TRUE(showTab(window, shot.page));
        ASSERT_TRUE(choosePreset(window, shot.preset, shot.name));
        // The pointer is left at one fixed point after the menu click, so that both pictures are
        // taken with it in the same place.
        window.moveTo({460, 320});
        const auto shown = window.snapshot();
        ASSERT_TRUE(shown.image.isValid());
        EXPECT_TRUE(shown.savePng(folder.getChildFile(shot.file))) << shot.file;
    }
}
} // namespace
