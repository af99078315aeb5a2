#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The test's own connection to the X server, apart from JUCE's: input goes in through the XTest
// extension, as a user's would, and pictures come back as the server shows them. Kept free of
// JUCE because Xlib's macros (None, KeyPress, Status...) collide with JUCE's names.
class XServer
{
public:
    XServer(); // opens $DISPLAY; throws std::runtime_error without a display or XTest
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    struct Point
    {
        int x = 0;
        int y = 0;
    };

    // Input, in root-window pixels; each waits until the server has taken it.
    void movePointer(Point);
    void button(int number, bool down); // 1 left, 2 middle, 3 right
    void key(unsigned long keysym, bool down);
    Point pointer() const;

    // Window state, for a window created by any client.
    bool isViewable(unsigned long window) const;
    Point rootPosition(unsigned long window) const; // the window's top left on the root window
    Point size(unsigned long window) const;
    // Gives the window keyboard focus, as a window manager does when a user picks a window.
    void focus(unsigned long window);

    // The window's pixels as the server shows them, row by row, 0xAARRGGBB with alpha 0xff.
    std::vector<std::uint32_t> pixels(unsigned long window, Point size) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
