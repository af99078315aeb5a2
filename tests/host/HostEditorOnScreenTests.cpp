// The instrument's own window as a DAW shows it: the built VST3 and LV2 bundles loaded through
// JUCE's hosting, their editor embedded in a real top-level window on the X display and played
// with real pointer input, which goes straight to the plug-in's own window.
#include "HostSupport.h"
#include "support/gui/ScreenWindow.h"
#include "support/gui/XServer.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr const char* formats[] = {"VST3", "LV2"};

// The instrument lays its view out once on this canvas and scales it to the window.
constexpr int canvasWidth = 1320, canvasHeight = 850;
// "Strum down" on that canvas, where the instrument view places it.
const juce::Rectangle<int> strumDownOnCanvas{24, 427, 141, 40};

// A sanitizer's allocator keeps freed memory back for a while to catch late uses of it, so the
// resident memory of such a build says nothing about leaks; its leak checker does instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizedAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitizedAllocator = true;
#else
constexpr bool sanitizedAllocator = false;
#endif
#else
constexpr bool sanitizedAllocator = false;
#endif

// The process's resident memory in bytes, after giving freed heap pages back to the system so
// that only memory still in use counts.
long residentBytes()
{
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Points the instances at the generated quick sample set, as a user's environment would.
struct QuickSamples
{
    const juce::File folder{KELMO_TEST_SAMPLES_DIR};
    QuickSamples() { setenv("KELMO_ACOUSTIC_SAMPLES", folder.getFullPathName().toRawUTF8(), 1); }
    ~QuickSamples() { unsetenv("KELMO_ACOUSTIC_SAMPLES"); }
};

struct HostEditorOnScreen : testing::TestWithParam<const char*>
{
    // Its connection sets the process's X error handler to one that reports and carries on, as a
    // DAW's does, before any window exists: JUCE's LV2 host makes one as it creates the editor, with
    // hints whose atoms a bare X server lacks, and Xlib's own handler would end the process.
    XServer display;
    QuickSamples samples; // before any instance: the first one's sample library reads the variable
    host::LoadedFormat format{GetParam()};
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> buffer;
    static constexpr int block = 512;

    void SetUp() override
    {
        ASSERT_TRUE(samples.folder.getChildFile("meta-nylon-guitar").isDirectory())
            << "no generated sample set in " << samples.folder.getFullPathName();
        juce::String error;
        plugin = format.instantiate(48000.0, block, error);
        ASSERT_NE(plugin, nullptr) << error;
        ASSERT_TRUE(waitForTheRecordings());
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
        host::settle();
    }

    float renderBlock(juce::MidiBuffer midi = {})
    {
        host::render(*plugin, buffer, block, midi, 0.0f);
        return host::peakOrInfinity(buffer, block);
    }

    // Plays a note each block until the instrument sounds (its recordings load in the
    // background), then silences it; false when it never sounds.
    bool waitForTheRecordings()
    {
        bool sounded = false;
        const auto end = juce::Time::getMillisecondCounter() + 120000;
        while (!sounded && juce::Time::getMillisecondCounter() < end)
        {
            juce::MidiBuffer note;
            note.addEvent(juce::MidiMessage::noteOn(1, 64, 0.8f), 0);
            sounded = renderBlock(note) > 0.001f;
            host::settle(5);
        }
        juce::MidiBuffer off;
        off.addEvent(juce::MidiMessage::allSoundOff(1), 0);
        renderBlock(off);
        return sounded && silentFor(4);
    }

    bool silentFor(int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            if (renderBlock() != 0.0f)
                return false;
        return true;
    }

    // A point of the canvas in the hosted editor's coordinates, at the editor's current size.
    static juce::Point<int> onEditor(const juce::Component& editor, juce::Point<int> canvas)
    {
        return {juce::roundToInt(float(canvas.x) * float(editor.getWidth()) / float(canvasWidth)),
                juce::roundToInt(float(canvas.y) * float(editor.getHeight()) / float(canvasHeight))};
    }

    // Whether the X server shows the plug-in's picture at a point, rather than the black that the
    // host's editor paints around it or the host window's own background.
    static bool showsPlugin(const ScreenCapture& shown, juce::Point<int> at)
    {
        return shown.distance(at, juce::Colours::black) > 16 && shown.distance(at, ScreenWindow::background) > 16;
    }

    // Waits until the plug-in's window is mapped and has painted itself at a point.
    static bool pluginPainted(ScreenWindow& window, juce::Point<int> at)
    {
        return ScreenWindow::runUntil([&] {
            const auto shown = window.screen();
            return shown.image.isValid() && showsPlugin(shown, at);
        });
    }
};

TEST_P(HostEditorOnScreen, TheEditorOpensAndStrumDownClickedWithTheMouseSounds)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor{plugin->createEditorIfNeeded()};
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(juce::Point<int>(editor->getWidth(), editor->getHeight()), juce::Point<int>(canvasWidth, canvasHeight));
    ScreenWindow window(*editor);
    const auto strumDown = onEditor(*editor, strumDownOnCanvas.getCentre());
    ASSERT_TRUE(pluginPainted(window, strumDown)) << "the plug-in's window never showed";

    ASSERT_TRUE(silentFor(4));
    ASSERT_TRUE(window.dragThrough({strumDown}));
    float peak = 0.0f;
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (peak < 0.01f && juce::Time::getMillisecondCounter() < end)
    {
        peak = std::max(peak, renderBlock());
        host::settle(10);
    }
    EXPECT_GE(peak, 0.01f) << "the click on Strum down did not strum";
}

// Through VST3 only. JUCE's LV2 host keeps the size it asked for, and the plug-in's window follows
// it only now and then (seen: still 1320 x 850 in most runs, 1553 x 1000 in a few); and it hears
// of no gesture from the plug-in's window (seen: no begin or end, only the last value once blocks
// ran).
using HostVst3EditorOnScreen = HostEditorOnScreen;

// The host asks the editor for 2000 x 1000, as when its user drags the window that large, and
// takes the size the plug-in answers; the instrument's picture, as the X server shows it, fills
// exactly that size, inside the limits at the canvas's ratio.
TEST_P(HostVst3EditorOnScreen, ASizeOutsideTheLimitsGivesAWindowInsideThemAtTheCanvasRatio)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor{plugin->createEditorIfNeeded()};
    ASSERT_NE(editor, nullptr);
    ScreenWindow window(*editor);
    ASSERT_TRUE(pluginPainted(window, {canvasWidth / 2, canvasHeight - 4}));

    editor->setSize(2000, 1000);
    const auto painted = [&](const ScreenCapture& shown, int x, int y) { return showsPlugin(shown, {x, y}); };
    // The picture's extent: the last painted column of a header row and row of the left column.
    const auto measure = [&] {
        const auto shown = window.screen();
        if (!shown.image.isValid())
            return juce::Point<int>();
        int x = editor->getWidth(), y = editor->getHeight();
        while (x > 0 && !painted(shown, x - 1, 40))
            --x;
        while (y > 0 && !painted(shown, 40, y - 1))
            --y;
        return juce::Point<int>(x, y);
    };
    // Until the picture has grown and stays at one size for a second (the plug-in's window follows
    // its host's in steps of its own).
    juce::Point<int> last;
    int same = 0;
    const auto settled = ScreenWindow::runUntil([&] {
        host::settle(100);
        const auto now = measure();
        same = now == last && now.x > canvasWidth ? same + 1 : 0;
        last = now;
        return same == 10;
    });
    const int w = last.x, h = last.y;
    EXPECT_TRUE(settled) << "the picture did not settle at a new size";
    std::printf("%s: 2000 x 1000 asked, the host's editor %d x %d, the instrument's picture %d x %d\n", GetParam(),
                editor->getWidth(), editor->getHeight(), w, h);
    EXPECT_TRUE(w >= 1100 && w <= 1848 && h >= 708 && h <= 1190) << w << " x " << h;
    EXPECT_LE(std::abs(double(w) - double(h) * canvasWidth / canvasHeight), 1.5) << w << " x " << h;
    EXPECT_TRUE(w <= 2000 && h <= 1000) << "the whole picture inside the area asked for";
    EXPECT_EQ(juce::Point<int>(editor->getWidth(), editor->getHeight()), juce::Point<int>(w, h))
        << "the host takes the size the plug-in allows";
}

// A DAW closes the plug-in's window whenever its user does, even with one of the window's menus
// open: the host goes on, and so does the instrument.
TEST_P(HostEditorOnScreen, ClosingTheWindowWithAMenuOpenLeavesTheInstrumentPlaying)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor{plugin->createEditorIfNeeded()};
    ASSERT_NE(editor, nullptr);
    {
        ScreenWindow window(*editor);
        // The preset bar's "Files..." button: the bar at (917, 7) on the canvas, the button at
        // (119, 67, 95, 25) inside it.
        const juce::Point<int> files{917 + 119 + 47, 7 + 67 + 12};
        ASSERT_TRUE(pluginPainted(window, onEditor(*editor, files)));
        ASSERT_TRUE(window.dragThrough({onEditor(*editor, files)}));
        host::settle(300); // the menu opens in a window of the plug-in's own
        editor.reset();
        host::settle(300);
    }
    juce::MidiBuffer note;
    note.addEvent(juce::MidiMessage::noteOn(1, 64, 0.8f), 0);
    float peak = renderBlock(note);
    for (int i = 0; i < 8; ++i)
        peak = std::max(peak, renderBlock());
    EXPECT_GT(peak, 0.001f) << "the instrument plays on after its window closed";
}

// A DAW opens and closes the window of an instrument that has its recordings loaded again and
// again; what the process holds must not grow with it.
TEST_P(HostEditorOnScreen, FiftyOpenAndCloseCyclesKeepTheMemoryFlat)
{
    constexpr int cycles = 50;
    long afterFirst = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle)
    {
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor{plugin->createEditorIfNeeded()};
            ASSERT_NE(editor, nullptr) << "cycle " << cycle;
            ScreenWindow window(*editor);
            ASSERT_TRUE(pluginPainted(window, {canvasWidth / 2, canvasHeight - 4})) << "cycle " << cycle;
            renderBlock(); // the audio goes on while the window is open
        }
        host::settle(20);
        if (cycle == 1)
            afterFirst = residentBytes();
    }
    if (sanitizedAllocator)
        GTEST_SKIP() << "a sanitizer's allocator holds freed memory back: resident memory tells nothing here";
    const long afterLast = residentBytes();
    std::printf("%s: resident after the first cycle %.1f MB, after %d cycles %.1f MB (%+.2f MB)\n", GetParam(),
                double(afterFirst) / 1048576.0, cycles, double(afterLast) / 1048576.0,
                double(afterLast - afterFirst) / 1048576.0);
    EXPECT_LT(afterLast - afterFirst, 2L * 1024 * 1024);
}

// What a DAW records from one drag of an effects dial: one gesture, begun and ended once, with a
// run of values inside it, so the whole drag is one step of its undo and automation.
TEST_P(HostVst3EditorOnScreen, OneDragOfAnEffectsDialIsOneGestureWithARunOfValues)
{
    const auto parameters = host::instrumentParameters(*plugin, false, {"tone"});
    ASSERT_EQ(parameters.size(), 1u);
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        std::vector<std::string> events;
        std::vector<float> values;
        void parameterValueChanged(int, float value) override
        {
            events.push_back("value");
            values.push_back(value);
        }
        void parameterGestureChanged(int, bool starting) override { events.push_back(starting ? "begin" : "end"); }
    } recorder;
    parameters[0]->addListener(&recorder);

    std::unique_ptr<juce::AudioProcessorEditor> editor{plugin->createEditorIfNeeded()};
    ASSERT_NE(editor, nullptr);
    ScreenWindow window(*editor);
    // The effects panel (at 826, 486 on the canvas) opens on its Tone page, whose first dial is
    // "High cut" ("tone") at (16, 139, 140, 80) inside it.
    const juce::Point<int> dial{826 + 86, 486 + 179};
    ASSERT_TRUE(pluginPainted(window, onEditor(*editor, dial)));
    std::vector<juce::Point<int>> path;
    for (int step = 0; step <= 8; ++step)
        path.push_back(onEditor(*editor, dial - juce::Point<int>(0, 10 * step)));
    ASSERT_TRUE(window.dragThrough(path));
    ScreenWindow::runUntil([&] { return !recorder.events.empty() && recorder.events.back() == "end"; }, 5000);
    parameters[0]->removeListener(&recorder);
    std::printf("%s: one drag, %d gesture begin(s), %d end(s), %d values\n", GetParam(),
                int(std::count(recorder.events.begin(), recorder.events.end(), "begin")),
                int(std::count(recorder.events.begin(), recorder.events.end(), "end")), int(recorder.values.size()));

    ASSERT_GE(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events.front(), "begin");
    EXPECT_EQ(recorder.events.back(), "end");
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "begin"), 1);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "end"), 1);
    EXPECT_GE(recorder.values.size(), 3u) << "a run of values";
    EXPECT_TRUE(std::is_sorted(recorder.values.begin(), recorder.values.end())) << "an upward drag only raises it";
    if (!recorder.values.empty())
    {
        EXPECT_GT(recorder.values.back(), recorder.values.front());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostEditorOnScreen, testing::ValuesIn(formats));
INSTANTIATE_TEST_SUITE_P(Formats, HostVst3EditorOnScreen, testing::Values("VST3"));
} // namespace
