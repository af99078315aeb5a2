// The window harness against a component that paints known colours in known places and writes
// down every mouse event and key it receives, at the display's scale and at one and a half
// times it (the desktop's scale), so a point mapped with a wrong scale or a pixel off misses.
#include "support/gui/ScreenWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const juce::Colour background(0xff203040);
constexpr int width = 240, height = 160;

struct Patch
{
    juce::Rectangle<int> area;
    juce::Colour colour;
};

// Edges on even units, so that at 1.5 they fall on whole screen pixels; the first and the third
// take the component's corners, the last is one unit wide, so a probe one unit off misses it.
const std::vector<Patch> patches {
    {{0, 0, 24, 16}, juce::Colour(0xffd01010)},
    {{40, 30, 60, 40}, juce::Colour(0xff10c020)},
    {{180, 100, 60, 60}, juce::Colour(0xff1030e0)},
    {{120, 20, 1, 50}, juce::Colour(0xfff0f000)},
};

struct Received
{
    enum Kind { down, drag, up, move };
    Kind kind;
    juce::Point<int> at;
    juce::ModifierKeys mods;
};

class Recorder : public juce::Component
{
public:
    Recorder()
    {
        setSize(width, height);
        setWantsKeyboardFocus(true);
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(background);
        for (const auto& patch : patches)
        {
            g.setColour(patch.colour);
            g.fillRect(patch.area);
        }
    }

    void mouseDown(const juce::MouseEvent& e) override { record(Received::down, e); }
    void mouseDrag(const juce::MouseEvent& e) override { record(Received::drag, e); }
    void mouseUp(const juce::MouseEvent& e) override { record(Received::up, e); }
    void mouseMove(const juce::MouseEvent& e) override { record(Received::move, e); }
    bool keyPressed(const juce::KeyPress& key) override
    {
        keys.push_back(key);
        return true;
    }

    // Presses and releases only, in order, for tests that do not care how the pointer got there.
    std::vector<Received> buttons() const
    {
        std::vector<Received> out;
        for (const auto& event : events)
            if (event.kind == Received::down || event.kind == Received::up)
                out.push_back(event);
        return out;
    }

    std::vector<Received> events;
    std::vector<juce::KeyPress> keys;

private:
    void record(Received::Kind kind, const juce::MouseEvent& e)
    {
        events.push_back({kind, e.getPosition(), e.mods});
    }
};

class HarnessOnScreen : public testing::TestWithParam<float>
{
protected:
    void SetUp() override { juce::Desktop::getInstance().setGlobalScaleFactor(GetParam()); }
    void TearDown() override { juce::Desktop::getInstance().setGlobalScaleFactor(1.0f); }
};

// Inside each patch at its first and last unit, and just outside it on the left and the right
// where the component goes on.
std::vector<std::pair<juce::Point<int>, juce::Colour>> probes()
{
    std::vector<std::pair<juce::Point<int>, juce::Colour>> out;
    for (const auto& patch : patches)
    {
        const auto& r = patch.area;
        out.push_back({r.getTopLeft(), patch.colour});
        out.push_back({r.getBottomRight() - juce::Point<int>(1, 1), patch.colour});
        if (r.getX() > 0)
            out.push_back({{r.getX() - 1, r.getY()}, background});
        if (r.getRight() < width)
            out.push_back({{r.getRight(), r.getBottom() - 1}, background});
    }
    return out;
}

constexpr int colourTolerance = 2;

void expectProbes(const ScreenCapture& capture, const char* what)
{
    for (const auto& [point, colour] : probes())
        EXPECT_LE(capture.distance(point, colour), colourTolerance)
            << what << " at " << point.toString() << ": " << capture.at(point).toDisplayString(true)
            << " instead of " << colour.toDisplayString(true);
}

bool showsProbes(const ScreenCapture& capture)
{
    for (const auto& [point, colour] : probes())
        if (capture.distance(point, colour) > colourTolerance)
            return false;
    return true;
}
} // namespace

TEST_P(HarnessOnScreen, ClickArrivesAtItsPoint)
{
    Recorder recorder;
    ScreenWindow window(recorder);
    // The corners, so a point off by one falls outside; one right-button click.
    const struct
    {
        juce::Point<int> at;
        int button;
    } clicks[] {{{0, 0}, 1}, {{width - 2, height - 2}, 1}, {{122, 46}, 1}, {{64, 100}, 3}};
    for (const auto& click : clicks)
    {
        recorder.events.clear();
        ASSERT_TRUE(window.click(click.at, click.button)) << "click at " << click.at.toString();
        const auto buttons = recorder.buttons();
        ASSERT_EQ(buttons.size(), 2u) << "click at " << click.at.toString();
        EXPECT_EQ(buttons[0].kind, Received::down);
        EXPECT_EQ(buttons[1].kind, Received::up);
        for (const auto& event : buttons)
        {
            EXPECT_EQ(event.at, click.at);
            EXPECT_EQ(event.mods.isLeftButtonDown(), click.button == 1);
            EXPECT_EQ(event.mods.isRightButtonDown(), click.button == 3);
        }
    }
}

TEST_P(HarnessOnScreen, DragArrivesAsDownDragsUp)
{
    Recorder recorder;
    ScreenWindow window(recorder);
    const std::vector<juce::Point<int>> path {{20, 20}, {22, 20}, {40, 26}, {80, 60}, {80, 62}, {200, 150}};
    ASSERT_TRUE(window.drag(path));

    std::vector<Received> fromDown;
    for (const auto& event : recorder.events)
        if (! fromDown.empty() || event.kind == Received::down)
            fromDown.push_back(event);
    ASSERT_EQ(fromDown.size(), path.size() + 1);
    for (size_t i = 0; i < fromDown.size(); ++i)
    {
        const auto expected = i == 0 ? Received::down : i == path.size() ? Received::up : Received::drag;
        EXPECT_EQ(fromDown[i].kind, expected) << "event " << i;
        EXPECT_EQ(fromDown[i].at, path[std::min(i, path.size() - 1)]) << "event " << i;
        EXPECT_TRUE(fromDown[i].mods.isLeftButtonDown()) << "event " << i;
    }
}

TEST_P(HarnessOnScreen, MoveArrivesAtItsPoint)
{
    Recorder recorder;
    ScreenWindow window(recorder);
    for (const auto point : {juce::Point<int>(10, 12), juce::Point<int>(236, 4), juce::Point<int>(120, 80)})
    {
        ASSERT_TRUE(window.moveTo(point));
        ASSERT_FALSE(recorder.events.empty());
        EXPECT_EQ(recorder.events.back().kind, Received::move);
        EXPECT_EQ(recorder.events.back().at, point);
    }
}

TEST_P(HarnessOnScreen, KeyArrivesAsThatKey)
{
    Recorder recorder;
    ScreenWindow window(recorder);
    ASSERT_TRUE(recorder.hasKeyboardFocus(false));
    // What JUCE reports on Linux: a character key by the character it types (so a letter with
    // shift by its capital), other keys by JUCE's own codes; text only where the key types some.
    const struct
    {
        juce::KeyPress sent;
        int code;
        juce::juce_wchar text;
    } keys[] {
        {juce::KeyPress('a'), 'a', 'a'},
        {juce::KeyPress('7'), '7', '7'},
        {juce::KeyPress('z', juce::ModifierKeys::shiftModifier, 0), 'Z', 'Z'},
        {juce::KeyPress('s', juce::ModifierKeys::ctrlModifier, 0), 's', 0},
        {juce::KeyPress('q', juce::ModifierKeys::altModifier, 0), 'q', 'q'},
        {juce::KeyPress(juce::KeyPress::leftKey), juce::KeyPress::leftKey, 0},
        {juce::KeyPress(juce::KeyPress::F5Key), juce::KeyPress::F5Key, 0},
        {juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress::returnKey, 0},
        {juce::KeyPress(juce::KeyPress::escapeKey), juce::KeyPress::escapeKey, 0},
    };
    const auto modifierKeys = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                              | juce::ModifierKeys::altModifier;
    for (const auto& key : keys)
    {
        const auto name = key.sent.getTextDescription();
        recorder.keys.clear();
        ASSERT_TRUE(window.pressKey(key.sent)) << name;
        ASSERT_EQ(recorder.keys.size(), 1u) << name;
        const auto& got = recorder.keys.front();
        EXPECT_EQ(got.getKeyCode(), key.code) << name << " arrived as " << got.getTextDescription();
        EXPECT_EQ(got.getModifiers().getRawFlags() & modifierKeys, key.sent.getModifiers().getRawFlags())
            << name << " arrived as " << got.getTextDescription();
        if (key.text != 0)
        {
            EXPECT_EQ(got.getTextCharacter(), key.text) << name;
        }
    }
}

TEST_P(HarnessOnScreen, SnapshotShowsThePaintedColours)
{
    Recorder recorder;
    ScreenWindow window(recorder);
    const auto capture = window.snapshot();
    EXPECT_EQ(capture.image.getWidth(), juce::roundToInt(width * GetParam()));
    expectProbes(capture, "snapshot");
}

TEST_P(HarnessOnScreen, ScreenShowsThePaintedColours)
{
    Recorder recorder;
    ScreenWindow window(recorder);
    ScreenCapture capture;
    // What the server shows follows JUCE's drawing after a while, not at once.
    ScreenWindow::runUntil([&] {
        capture = window.screen();
        return showsProbes(capture);
    });
    expectProbes(capture, "screen");
    // The capture is the whole window: its title bar sits above the content.
    EXPECT_GT(capture.origin.y, 0.0f);
    EXPECT_EQ(capture.image.getWidth(), juce::roundToInt(float(window.window().getWidth()) * GetParam()));
}

TEST_P(HarnessOnScreen, CaptureSavesAsPng)
{
    Recorder recorder;
    ScreenWindow window(recorder);
    const auto capture = window.snapshot();
    const juce::TemporaryFile file(".png");
    ASSERT_TRUE(capture.savePng(file.getFile()));
    const auto loaded = juce::ImageFileFormat::loadFrom(file.getFile());
    ASSERT_TRUE(loaded.isValid());
    ASSERT_EQ(loaded.getBounds(), capture.image.getBounds());
    expectProbes({loaded, capture.origin, capture.scale}, "saved PNG");
}

INSTANTIATE_TEST_SUITE_P(Scales, HarnessOnScreen, testing::Values(1.0f, 1.5f),
                         [](const testing::TestParamInfo<float>& scale) {
                             return scale.param == 1.0f ? std::string("DisplayScale") : std::string("OneAndAHalf");
                         });
