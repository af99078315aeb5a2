#include "support/gui/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <set>
#include <utility>
#include <stdexcept>

struct XServer::Connection
{
    ::Display* display = nullptr;
};

namespace
{
// The position of a mask's lowest bit and its width, to read a channel out of a pixel.
std::uint32_t channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0)
        ++shift;
    const auto maximum = mask >> shift;
    return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255UL / maximum);
}

// Xlib's default error handler ends the process. JUCE installs a forgiving one only in its own
// standalone apps and otherwise leaves that to its host, as the test process is: JUCE sets
// window-manager hints whose atoms a bare X server without a window manager does not define, and
// the server refuses them. Like a host's, this handler reports and carries on.
// Each kind of error is reported once: JUCE asks after the missing atoms again and again.
int reportXError(::Display* display, XErrorEvent* error)
{
    static std::set<std::pair<int, int>> reported;
    if (! reported.insert({error->error_code, error->request_code}).second)
        return 0;
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error (ignored): %s, request %d.%d\n", text, error->request_code, error->minor_code);
    return 0;
}
} // namespace

XServer::XServer() : connection(std::make_unique<Connection>())
{
    XSetErrorHandler(reportXError);
    connection->display = XOpenDisplay(nullptr);
    if (connection->display == nullptr)
        throw std::runtime_error("cannot open the X display (DISPLAY is empty or unreachable)");
    int event = 0, error = 0, major = 0, minor = 0;
    if (! XTestQueryExtension(connection->display, &event, &error, &major, &minor))
    {
        XCloseDisplay(connection->display);
        throw std::runtime_error("the X server has no XTest extension");
    }
}

XServer::~XServer()
{
    XCloseDisplay(connection->display);
}

void XServer::movePointer(Point to)
{
    XTestFakeMotionEvent(connection->display, DefaultScreen(connection->display), to.x, to.y, CurrentTime);
    XSync(connection->display, False);
}

void XServer::button(int number, bool down)
{
    XTestFakeButtonEvent(connection->display, static_cast<unsigned>(number), down ? True : False, CurrentTime);
    XSync(connection->display, False);
}

void XServer::key(unsigned long keysym, bool down)
{
    const auto code = XKeysymToKeycode(connection->display, keysym);
    if (code == 0)
        throw std::runtime_error("the keyboard map has no key for keysym " + std::to_string(keysym));
    XTestFakeKeyEvent(connection->display, code, down ? True : False, CurrentTime);
    XSync(connection->display, False);
}

XServer::Point XServer::pointer() const
{
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(connection->display, DefaultRootWindow(connection->display), &root, &child, &rootX, &rootY,
                  &x, &y, &mask);
    return {rootX, rootY};
}

bool XServer::isViewable(unsigned long window) const
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes(connection->display, window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

XServer::Point XServer::rootPosition(unsigned long window) const
{
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(connection->display, window, DefaultRootWindow(connection->display), 0, 0, &x, &y,
                          &child);
    return {x, y};
}

XServer::Point XServer::size(unsigned long window) const
{
    XWindowAttributes attributes {};
    XGetWindowAttributes(connection->display, window, &attributes);
    return {attributes.width, attributes.height};
}

void XServer::focus(unsigned long window)
{
    XSetInputFocus(connection->display, window, RevertToParent, CurrentTime);
    XSync(connection->display, False);
}

std::vector<std::uint32_t> XServer::pixels(unsigned long window, Point size) const
{
    XSync(connection->display, False);
    XImage* image = XGetImage(connection->display, window, 0, 0, static_cast<unsigned>(size.x),
                              static_cast<unsigned>(size.y), AllPlanes, ZPixmap);
    if (image == nullptr)
        throw std::runtime_error("XGetImage failed (is the window mapped and on screen?)");
    std::vector<std::uint32_t> argb(static_cast<size_t>(size.x) * static_cast<size_t>(size.y));
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            const auto pixel = XGetPixel(image, x, y);
            argb[static_cast<size_t>(y) * static_cast<size_t>(size.x) + static_cast<size_t>(x)] =
                0xff000000u | channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8
                | channel(pixel, image->blue_mask);
        }
    XDestroyImage(image);
    return argb;
}
