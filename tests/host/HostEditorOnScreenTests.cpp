// The instrument's own window as a DAW shows it: the built VST3 and LV2 bundles loaded through
// JUCE's hosting, their editor embedded in a real top-level window on the X display and played
// with real pointer input, which goes straight to the plug-in's own window.
#include "HostSupport.h"
#include "support/gui/ScreenWindow.h"
#include "support/gui/XServer.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr const char* formats[] = {"VST3", "LV2"};

// The instrument lays its view out once on this canvas and scales it to the window.
constexpr int canvasWidth = 1320, canvasHeight = 850;
// "Strum down" on that canvas.
const juce::Rectangle<int> strumDownOnCanvas{24, 427, 141, 40};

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
    QuickSamples samples; // first: the first instance's sample library reads the variable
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

// The host asks the editor for 2000 x 1000, as when its user drags the window that large. A VST3
// host hears the size the plug-in allows and takes it; JUCE's LV2 host keeps its own size, and the
// plug-in shows its window inside that area at the size it allows. Either way the instrument's
// picture, as the X server shows it, fills exactly a size inside the limits at the canvas's ratio.
TEST_P(HostEditorOnScreen, ASizeOutsideTheLimitsGivesAWindowInsideThemAtTheCanvasRatio)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor{plugin->createEditorIfNeeded()};
    ASSERT_NE(editor, nullptr);
    ScreenWindow window(*editor);
    ASSERT_TRUE(pluginPainted(window, {canvasWidth / 2, canvasHeight - 4}));

    editor->setSize(2000, 1000);
    const auto painted = [&](const ScreenCapture& shown, int x, int y) { return showsPlugin(shown, {x, y}); };
    // The picture's extent: the last painted column of a header row and row of the left column.
    int w = 0, h = 0;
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
    w = last.x;
    h = last.y;
    EXPECT_TRUE(settled) << "the picture did not settle at a new size";
    std::printf("%s: 2000 x 1000 asked, the host's editor %d x %d, the instrument's picture %d x %d\n", GetParam(),
                editor->getWidth(), editor->getHeight(), w, h);
    EXPECT_TRUE(w >= 1100 && w <= 1848 && h >= 708 && h <= 1190) << w << " x " << h;
    EXPECT_LE(std::abs(double(w) - double(h) * canvasWidth / canvasHeight), 1.5) << w << " x " << h;
    if (!format.isLv2())
    {
        EXPECT_EQ(juce::Point<int>(editor->getWidth(), editor->getHeight()), juce::Point<int>(w, h))
            << "a VST3 host takes the size the plug-in allows";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostEditorOnScreen, testing::ValuesIn(formats));
} // namespace
