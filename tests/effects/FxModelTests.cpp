/*
 * Pins down the tables behind the effect pages: the parameter rows, the page names and styles, the
 * factory presets, the default settings, and the conversion between values and shown text. Many
 * expected values are written out by hand, so an intended change to a table needs the same change
 * here. Other tests walk the whole table and check rules that a new row or preset has to keep as
 * well. Rows are mostly looked up by id, while presets and styles are addressed by their place in
 * a list, so their order matters.
 */
#include "effects/FxModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <utility>

using namespace acoustic;

namespace
{
// Searches the table by the text of the id. An unknown id records a failure but still returns row
// 0, so the caller has a valid reference and carries on with the wrong row.
const FxParameter& parameter(const char* id)
{
    for (int i = 0; i < fxParameterCount; ++i)
        if (std::string(fxParameters()[i].id) == id)
            return fxParameters()[i];
    ADD_FAILURE() << "no effect parameter " << id;
    return fxParameters()[0];
}

constexpr FxPage allPages[] = {FxPage::Tone,  FxPage::Comp,   FxPage::Drive, FxPage::Mod,
                               FxPage::Delay, FxPage::Reverb, FxPage::Output};
} // namespace

TEST(FxModelTable, RowsAreIndexedContiguousAndInsideTheirRanges)
{
    std::set<std::string> ids;
    int previousPage = 0;
    for (int i = 0; i < fxParameterCount; ++i)
    {
        const auto& p = fxParameters()[i];
        // A row's index must equal its place in the table, because settings and presets address
        // rows by this number.
        EXPECT_EQ(p.index, i);
        // insert reports false for an id that is already in the set, so a duplicate fails here.
        EXPECT_TRUE(ids.insert(p.id).second) << p.id;
        // Pages appear in FxPage order, each as one run of rows.
        EXPECT_GE(int(p.page), previousPage) << p.id;
        // A step of at most one page forward rules out gaps. Together with the final check for
        // Output, no page after the first can be left without rows.
        EXPECT_LE(int(p.page), previousPage + 1) << p.id;
        previousPage = int(p.page);
        EXPECT_LT(p.minimum, p.maximum) << p.id;
        EXPECT_GE(p.defaultValue, p.minimum) << p.id;
        EXPECT_LE(p.defaultValue, p.maximum) << p.id;
        EXPECT_GT(p.skew, 0.0f) << p.id;
    }
    EXPECT_EQ(previousPage, int(FxPage::Output));
    EXPECT_EQ(std::string(fxParameters()[0].id), "tone");
    EXPECT_EQ(std::string(fxParameters()[fxParameterCount - 1].id), "limitRelease");
}

TEST(FxModelTable, SelectedRowsCarryTheirDocumentedValues)
{
    const struct
    {
        const char* id;
        FxPage page;
        const char* name;
        float minimum, maximum, defaultValue, skew;
        FxUnit unit;
    } rows[] = {
        {"tone", FxPage::Tone, "High cut", 0, 100, 72, 1, FxUnit::ToneFrequency},
        {"lowCut", FxPage::Tone, "Low cut", 20, 500, 35, 0.4f, FxUnit::Hertz},
        {"compRatio", FxPage::Comp, "Ratio", 1, 12, 6, 0.6f, FxUnit::Ratio},
        {"compAttack", FxPage::Comp, "Attack", 0.1f, 100, 12, 0.4f, FxUnit::Milliseconds},
        {"driveTone", FxPage::Drive, "Tone", 300, 16000, 6000, 0.4f, FxUnit::Hertz},
        {"modFeedback", FxPage::Mod, "Feedback", -90, 90, 8, 1, FxUnit::Percent},
        {"modWidth", FxPage::Mod, "Stereo phase", 0, 100, 75, 1, FxUnit::Percent},
        {"feedback", FxPage::Delay, "Feedback", 0, 85, 28, 1, FxUnit::Percent},
        {"reverbDecay", FxPage::Reverb, "Decay", 0.2f, 12, 1.8f, 0.5f, FxUnit::Seconds},
        {"reverbHigh", FxPage::Reverb, "High cut", 500, 20000, 10000, 0.4f, FxUnit::Hertz},
        {"width", FxPage::Output, "Stereo width", 0, 200, 100, 1, FxUnit::Percent},
        {"ceiling", FxPage::Output, "Limiter ceiling", -12, 0, -0.7f, 1, FxUnit::Decibels},
        {"limitRelease", FxPage::Output, "Limiter release", 5, 500, 90, 0.5f, FxUnit::Milliseconds},
    };
    for (const auto& r : rows)
    {
        // Looking rows up by id lets the table grow or change its order without touching this
        // list.
        const auto& p = parameter(r.id);
        EXPECT_EQ(p.page, r.page) << r.id;
        EXPECT_STREQ(p.name, r.name) << r.id;
        EXPECT_FLOAT_EQ(p.minimum, r.minimum) << r.id;
        EXPECT_FLOAT_EQ(p.maximum, r.maximum) << r.id;
        EXPECT_FLOAT_EQ(p.defaultValue, r.defaultValue) << r.id;
        EXPECT_FLOAT_EQ(p.skew, r.skew) << r.id;
        EXPECT_EQ(p.unit, r.unit) << r.id;
    }
}

TEST(FxModelPages, NamesSwitchesAndStyles)
{
    // Pages without a style selector carry an empty id and no styles. The Output page's switch is
    // the limiter's, and the Delay page's styles are its note values, stored under "delaySync".
    const struct
    {
        FxPage page;
        const char* name;
        const char* enable;
        const char* style;
        int styles;
        const char* firstStyle;
    } pages[] = {
        {FxPage::Tone, "Tone", "toneOn", "", 0, ""},
        {FxPage::Comp, "Comp", "compOn", "", 0, ""},
        {FxPage::Drive, "Drive", "driveOn", "driveType", 3, "Warm saturation"},
        {FxPage::Mod, "Mod", "modOn", "modType", 3, "Chorus"},
        {FxPage::Delay, "Delay", "delayOn", "delaySync", 7, "Free time"},
        {FxPage::Reverb, "Reverb", "reverbOn", "reverbType", 3, "Room"},
        {FxPage::Output, "Output", "limiterOn", "", 0, ""},
    };
    for (const auto& c : pages)
    {
        EXPECT_STREQ(fxPageName(c.page), c.name);
        EXPECT_STREQ(fxEnableId(c.page), c.enable);
        // A page without a selector has to give empty text, not a null pointer.
        ASSERT_NE(fxStyleId(c.page), nullptr);
        EXPECT_STREQ(fxStyleId(c.page), c.style);
        const auto styles = fxStyles(c.page);
        EXPECT_EQ(styles.size(), c.styles) << c.name;
        if (c.styles > 0)
        {
            EXPECT_EQ(styles[0], c.firstStyle);
        }
    }
    EXPECT_EQ(fxStyles(FxPage::Delay).joinIntoString(","),
              "Free time,1/16,1/8,1/8 dotted,1/4,1/4 dotted,1/2");
}

// Each "delaySync" text stands for its note value: at 120 bpm a beat lasts half a second.
TEST(FxModelDelaySync, EachChoiceLastsItsNoteValue)
{
    const std::pair<const char*, double> cases[] = {{"Free time", 0.0},   {"1/16", 0.125},      {"1/8", 0.25},
                                                    {"1/8 dotted", 0.375}, {"1/4", 0.5}, {"1/4 dotted", 0.75},
                                                    {"1/2", 1.0}};
    const auto names = fxStyles(FxPage::Delay);
    // The size check makes a choice added to the page fail here until it has a case with its
    // length.
    ASSERT_EQ(names.size(), (int)std::size(cases));
    for (const auto& [name, seconds] : cases)
    {
        // The index is found by name, so each shown text is tied to its length and swapping two
        // texts in the list would fail.
        const int index = names.indexOf(name);
        ASSERT_GE(index, 0) << name;
        EXPECT_DOUBLE_EQ(fxSyncedDelaySeconds(index, 120.0), seconds) << name;
    }
    // The tempo counts between 30 and 300 bpm; an index outside the list takes its nearer end.
    EXPECT_DOUBLE_EQ(fxSyncedDelaySeconds(4, 10.0), 2.0);
    // 1000 bpm counts as 300, and index 4 is a quarter note, so the time is 60 / 300 = 0.2 s.
    EXPECT_DOUBLE_EQ(fxSyncedDelaySeconds(4, 1000.0), 0.2);
    // Index −3 is held to 0, "Free time", which has no note value and gives 0 seconds.
    EXPECT_DOUBLE_EQ(fxSyncedDelaySeconds(-3, 120.0), 0.0);
    // Index 99 is held to 6, the half note: two beats of 0.5 s.
    EXPECT_DOUBLE_EQ(fxSyncedDelaySeconds(99, 120.0), 1.0);
}

TEST(FxModelSettings, DefaultsAreTheTableDefaultsWithEveryPageOn)
{
    // Default construction alone has to give these values; nothing is filled in afterwards.
    const FxSettings s;
    for (int i = 0; i < fxParameterCount; ++i)
        EXPECT_EQ(s.values[size_t(i)], fxParameters()[i].defaultValue) << fxParameters()[i].id;
    for (const bool on : s.enabled)
        EXPECT_TRUE(on);
    EXPECT_EQ(s.driveType, 0);
    EXPECT_EQ(s.modType, 0);
    EXPECT_EQ(s.reverbType, 0);
    EXPECT_EQ(s.delaySync, 0);
    EXPECT_DOUBLE_EQ(s.bpm, 100.0);
    // With the defaults the compressor and the reverb are the only stages mixed in.
    EXPECT_GT(s.values[size_t(parameter("compress").index)], 0.0f);
    EXPECT_GT(s.values[size_t(parameter("reverb").index)], 0.0f);
    EXPECT_EQ(s.values[size_t(parameter("driveMix").index)], 0.0f);
    EXPECT_EQ(s.values[size_t(parameter("chorus").index)], 0.0f);
    EXPECT_EQ(s.values[size_t(parameter("delay").index)], 0.0f);
}

TEST(FxModelPresets, EveryPageHasItsFactoryList)
{
    const struct
    {
        FxPage page;
        std::vector<const char*> names;
    } lists[] = {
        {FxPage::Tone, {"Balanced", "Warm nylon", "Bright steel", "Fingerstyle detail", "Radio guitar"}},
        {FxPage::Comp,
         {"Natural touch", "Gentle fingerstyle", "Strum control", "Parallel sustain", "Fast pick"}},
        {FxPage::Drive, {"Clean warmth", "Acoustic edge", "Blues overdrive", "Vintage fuzz", "Lo-fi nylon"}},
        {FxPage::Mod,
         {"Gentle double", "Wide chorus", "Slow flange", "Jet flange", "Acoustic phaser", "Rotating phase"}},
        {FxPage::Delay,
         {"Slapback", "Tape echo", "Dotted ping-pong", "Eighth notes", "Wide quarter", "Ambient repeats",
          "Dark echo"}},
        {FxPage::Reverb,
         {"Small studio", "Wooden room", "Concert hall", "Warm plate", "Bright plate", "Cathedral",
          "Dream space"}},
        {FxPage::Output, {"Unity", "Narrow centre", "Wide acoustic", "Soft output"}},
    };
    for (const auto& list : lists)
    {
        const auto& presets = fxPresets(list.page);
        // The sizes must agree before the loop uses k for both lists, so a mismatch ends the test
        // here.
        ASSERT_EQ(presets.size(), list.names.size()) << fxPageName(list.page);
        for (size_t k = 0; k < presets.size(); ++k)
        {
            EXPECT_STREQ(presets[k].name, list.names[k]);
            std::set<int> rows;
            for (const auto& v : presets[k].values)
            {
                // The range is asserted, not just expected, because the index is about to reach
                // into the table.
                ASSERT_GE(v.index, 0);
                ASSERT_LT(v.index, fxParameterCount);
                const auto& p = fxParameters()[v.index];
                // A preset only touches rows of its own page, once each, inside their range.
                EXPECT_EQ(p.page, list.page) << presets[k].name << " " << p.id;
                // A second entry for the same row would make the result depend on the order in
                // which the values are applied.
                EXPECT_TRUE(rows.insert(v.index).second) << presets[k].name << " " << p.id;
                EXPECT_GE(v.value, p.minimum) << presets[k].name << " " << p.id;
                EXPECT_LE(v.value, p.maximum) << presets[k].name << " " << p.id;
            }
            const auto styleCount = fxStyles(list.page).size();
            // With no style list there is nothing to select, so both selectors must stay at 0.
            if (styleCount == 0)
            {
                EXPECT_EQ(presets[k].style, 0);
                EXPECT_EQ(presets[k].sync, 0);
            }
            else
            {
                // Either selector is held to the page's own list: sync 3 on the Delay page is
                // below its 7 entries, style 2 on the Drive page below its 3.
                EXPECT_LT(presets[k].style, styleCount);
                EXPECT_LT(presets[k].sync, styleCount);
            }
        }
    }
    // The same vectors are handed out every time.
    EXPECT_EQ(&fxPresets(FxPage::Mod), &fxPresets(FxPage::Mod));
}

TEST(FxModelPresets, SpotValues)
{
    // NaN stands for a row the preset does not set. It equals nothing, itself included, so a value
    // check on an absent row fails, and the absence itself can be tested with isnan.
    const auto valueOf = [](const FxPreset& p, const char* id)
    {
        for (const auto& v : p.values)
            if (std::string(fxParameters()[v.index].id) == id)
                return v.value;
        return std::nanf("");
    };
    const auto& dotted = fxPresets(FxPage::Delay)[2];
    // sync is an index into the Delay styles, so 3 is "1/8 dotted", which fits the preset's name.
    // The next two presets, "Eighth notes" and "Wide quarter", take 2 for "1/8" and 4 for "1/4".
    EXPECT_EQ(dotted.sync, 3);
    EXPECT_TRUE(std::isnan(valueOf(dotted, "delayTime"))); // stays at the page default of 350
    EXPECT_FLOAT_EQ(valueOf(dotted, "feedback"), 40.0f);
    EXPECT_EQ(fxPresets(FxPage::Delay)[3].sync, 2);
    EXPECT_EQ(fxPresets(FxPage::Delay)[4].sync, 4);

    const auto& dream = fxPresets(FxPage::Reverb)[6];
    EXPECT_EQ(dream.style, 1);
    EXPECT_FLOAT_EQ(valueOf(dream, "reverb"), 65.0f);
    EXPECT_FLOAT_EQ(valueOf(dream, "reverbLow"), 300.0f);
    EXPECT_FLOAT_EQ(valueOf(fxPresets(FxPage::Mod)[3], "modFeedback"), -65.0f);
    EXPECT_EQ(fxPresets(FxPage::Mod)[5].style, 2);
    EXPECT_FLOAT_EQ(valueOf(fxPresets(FxPage::Mod)[5], "modRate"), 2.2f);
    EXPECT_EQ(fxPresets(FxPage::Drive)[3].style, 2);
    EXPECT_FLOAT_EQ(valueOf(fxPresets(FxPage::Output)[2], "width"), 145.0f);
    for (const auto page : allPages)
        if (page == FxPage::Tone || page == FxPage::Comp || page == FxPage::Output)
        {
            // The first preset of these pages, "Balanced", "Natural touch" and "Unity", sets no
            // row at all.
            EXPECT_TRUE(fxPresets(page)[0].values.empty()) << fxPageName(page);
        }
}

TEST(FxModelText, ValuesShowInTheirUnits)
{
    // Halves round away from zero: 72.5 gives 73 and −0.5 gives −1. Frequencies change to kHz at
    // 1000 and keep two decimals below 10. The "tone" row runs from 0 to 100 over 1.2 to 19.2 kHz
    // on a logarithmic scale, 1200 · 16^(v / 100) Hz: for 72 that is 1200 · 7.36, about 8834 Hz,
    // shown as 8.83 kHz.
    const struct
    {
        const char* id;
        double value;
        const char* text;
    } cases[] = {
        {"toneMix", 72.4, "72 %"},
        {"toneMix", 72.5, "73 %"},
        {"pan", -0.5, "-1 %"},
        {"pan", -100.0, "-100 %"},
        {"compThreshold", -24.0, "-24.0 dB"},
        {"ceiling", -0.7, "-0.7 dB"},
        {"driveTone", 6000.0, "6.00 kHz"},
        {"lowCut", 1000.0, "1.00 kHz"},
        {"modRate", 9.5, "9.50 Hz"},
        {"modRate", 0.32, "0.32 Hz"},
        {"lowCut", 35.0, "35 Hz"},
        {"bodyFreq", 200.0, "200 Hz"},
        {"compAttack", 2.5, "2.5 ms"},
        {"compAttack", 10.0, "10 ms"},
        {"delayTime", 350.0, "350 ms"},
        {"preDelay", 12.5, "12.5 ms"},
        {"reverbDecay", 1.8, "1.80 s"},
        {"compRatio", 6.0, "6.0:1"},
        {"compRatio", 12.0, "12.0:1"},
        {"tone", 0.0, "1.20 kHz"},
        {"tone", 72.0, "8.83 kHz"},
        {"tone", 100.0, "19.20 kHz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fxText(parameter(c.id), c.value), c.text) << c.id << " " << c.value;
}

TEST(FxModelText, TypedTextsGiveValues)
{
    // The "tone" texts invert the logarithmic scale: 2400 / 1200 = 2 = 16^0.25 gives 25, and a
    // bare number counts as hertz. 900 Hz and 25 kHz lie outside the scale and are held to exactly
    // 0 and 100. A text without a number reads as 0, and the case of the unit's letters does not
    // matter.
    const struct
    {
        const char* id;
        const char* text;
        double value;
        double tolerance;
    } cases[] = {
        {"tone", "900 Hz", 0.0, 0.0},
        {"tone", "1200 Hz", 0.0, 1e-9},
        {"tone", "19.2 kHz", 100.0, 1e-9},
        {"tone", "19.2khz", 100.0, 1e-9},
        {"tone", "25 kHz", 100.0, 0.0},
        {"tone", "2400", 25.0, 1e-9},
        {"tone", "8.83 kHz", 72.0, 0.05},
        {"driveTone", "2.5 kHz", 2500.0, 1e-9},
        {"driveTone", "2.5 KHZ", 2500.0, 1e-9},
        {"driveTone", "Hz", 0.0, 0.0},
        {"delayTime", "350 ms", 350.0, 0.0},
        // No clamping here: the slider that receives the value clamps.
        {"delayTime", "9000", 9000.0, 0.0},
        {"pan", "-40 %", -40.0, 0.0},
        {"compRatio", "4:1", 4.0, 0.0},
    };
    // A tolerance of 0 demands the exact double, which is possible where the text holds a whole
    // number or the result sits on a clamp.
    for (const auto& c : cases)
        EXPECT_NEAR(fxValue(parameter(c.id), c.text), c.value, c.tolerance) << c.id << " '" << c.text << "'";
}

TEST(FxModelText, ShownTextsReadBackAsTheirValues)
{
    // Every row's text for its minimum, default and maximum reads back close to the value, with the
    // precision the text carries.
    for (int i = 0; i < fxParameterCount; ++i)
    {
        const auto& p = fxParameters()[i];
        for (const double x : {double(p.minimum), double(p.defaultValue), double(p.maximum)})
        {
            const auto text = fxText(p, x);
            const auto back = fxValue(p, text);
            double tolerance = 0.051; // two decimals, or one for dB, ms and ratio
            // The tolerances follow the last digit shown: whole percents can be off by 0.5, two
            // decimals of a kHz by 5 Hz, and one decimal by 0.05 plus a little for binary
            // rounding. A tone text reads back as a position, not a frequency: 72 shows as 8.83
            // kHz, which gives about 71.98, well within 0.1.
            if (p.unit == FxUnit::Percent)
                tolerance = 0.5;
            else if (p.unit == FxUnit::Hertz && x >= 1000.0)
                tolerance = 5.0;
            else if (p.unit == FxUnit::Hertz || p.unit == FxUnit::Milliseconds)
                tolerance = x < 10.0 ? 0.051 : 0.5;
            else if (p.unit == FxUnit::ToneFrequency)
                tolerance = 0.1;
            EXPECT_NEAR(back, x, tolerance) << p.id << " " << x << " -> " << text;
        }
    }
}
