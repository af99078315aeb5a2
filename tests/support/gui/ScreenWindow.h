#pragma once

#include "support/gui/ScreenCapture.h"
#include "support/gui/XServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Shows a component (later the whole editor) in a top-level window on the X display and drives
// it as a user does: pointer and keys go in through the X server, never through the component's
// handlers, and the JUCE message loop runs until the component has seen them. Points are in the
// component's own coordinates; the window maps them to the screen's pixels with the display's
// and the desktop's scale.
//
// Tests that make one run on the ctest fixture's display, one at a time: their suite's name must
// end in "OnScreen" (tests/CMakeLists.txt picks them by it), which the constructor checks.
//
//     TEST(ButtonOnScreen, ClickRunsItsAction)
//     {
//         juce::TextButton button("Go");
//         button.setSize(80, 30);
//         int clicks = 0;
//         button.onClick = [&] { ++clicks; };
//         ScreenWindow window(button);
//         ASSERT_TRUE(window.click({40, 15}));
//         EXPECT_TRUE(ScreenWindow::runUntil([&] { return clicks == 1; }));
//         window.screen().savePng(juce::File(KELMO_SOURCE_DIR "/docs/button.png"));
//     }
class ScreenWindow
{
public:
    // Generous: a sanitized build on a loaded two-core machine is slow to map and paint.
    static constexpr int timeoutMs = 30000;
    // The window's own colour, where the content does not cover it.
    static inline const juce::Colour background{juce::Colours::darkslategrey};

    // Shows content at its current size, waits until the window is on screen, painted and has
    // the keyboard focus (the content too when it wants keyboard focus).
    explicit ScreenWindow(juce::Component& content);
    ~ScreenWindow();
    ScreenWindow(const ScreenWindow&) = delete;
    ScreenWindow& operator=(const ScreenWindow&) = delete;

    juce::Component& content() { return shown; }
    juce::DocumentWindow& window() { return frame; }

    // Runs the message loop until done() holds; false when the timeout passes first.
    static bool runUntil(const std::function<bool()>& done, int timeout = timeoutMs);

    // The screen pixel (root window) under a point of the content.
    XServer::Point toScreen(juce::Point<int> point) const;

    // Each returns once JUCE has delivered what it sent (false on a timeout): a move or drag
    // step (onto the content) once the window saw it move, a button once it saw the button, a key once
    // JUCE's keyboard state shows it.
    bool moveTo(juce::Point<int> point);
    bool press(juce::Point<int> point, int button = 1);
    bool release(int button = 1);
    bool click(juce::Point<int> point, int button = 1);
    bool drag(const std::vector<juce::Point<int>>& path, int button = 1);
    // A left click with modifier keys (shift, ctrl, alt) held down around it.
    bool clickHolding(juce::Point<int> point, const juce::ModifierKeys& held);
    // A left click on a point of a component in a window of its own, such as an item of an open
    // popup menu; it returns once that window saw the button go down and up (or closed on it).
    bool clickOn(juce::Component& other, juce::Point<int> point);
    // The key with the modifiers it carries (shift, ctrl, alt), pressed and released.
    bool pressKey(const juce::KeyPress& key);
    // Each key of the text (letters, capitals with shift, digits, space and the punctuation of paths).
    bool type(const juce::String& text);

    // Other top-level windows the content opens (pop-up menus, dialogs): a click on a point of a
    // component in one, returned once JUCE has seen the button go down and up. A click is also
    // how such a window gets the keyboard: JUCE gives its window the focus on a click.
    bool clickIn(juce::Component& component, juce::Point<int> point);

    // For content that embeds another client's window (a hosted plug-in's editor), whose input
    // this process's JUCE never sees, so nothing can wait for it to arrive: presses at the
    // path's first point, moves along it and releases at its last (a click is a one-point path),
    // letting the message loop run after each step, where the embedded window's owner reads
    // its events. False when the window is not on the display.
    bool dragThrough(const std::vector<juce::Point<int>>& path, int button = 1);

    // The content as it paints itself, at the window's scale (empty when the window never showed).
    ScreenCapture snapshot();
    // The whole window (title bar included) as the X server shows it, after pending repaints.
    ScreenCapture screen();

private:
    struct Seen : juce::MouseListener
    {
        int moves = 0, downs = 0, ups = 0;
        void mouseMove(const juce::MouseEvent&) override { ++moves; }
        void mouseDrag(const juce::MouseEvent&) override { ++moves; }
        void mouseDown(const juce::MouseEvent&) override { ++downs; }
        void mouseUp(const juce::MouseEvent&) override { ++ups; }
    };

    juce::ComponentPeer& peer() const;
    unsigned long nativeWindow() const;
    float scale() const; // screen pixels per unit of the content
    XServer::Point toScreen(const juce::Component& inWindow, juce::Point<int> point) const;
    bool sendKey(unsigned long keysym, int juceKeyCode, bool down);
    // The modifier keys' keysyms, pressed (down) or released in reverse order.
    void holdModifiers(const juce::ModifierKeys& mods, bool down);

    juce::Component& shown;
    XServer x; // first: without a display nothing else is made
    Seen seen;
    juce::DocumentWindow frame;
    bool buttonDown = false;
    bool onDisplay = false; // mapped and focused; until then nothing is sent
};
