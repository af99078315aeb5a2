#include "support/gui/ScreenWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// X keysyms of the keys JUCE names by their own codes on Linux: there, a key outside Latin-1
// is its keysym's low byte with this flag, and Tab, Return, Escape and Backspace are the low
// byte alone.
constexpr int juceExtendedKey = 0x10000000;
constexpr unsigned long shiftKeysym = 0xffe1, controlKeysym = 0xffe3, altKeysym = 0xffe9;

unsigned long keysymFor(int code)
{
    if ((code & juceExtendedKey) != 0)
        return 0xff00UL | static_cast<unsigned long>(code & 0xff);
    if (code == 0x08 || code == 0x09 || code == 0x0d || code == 0x1b)
        return 0xff00UL | static_cast<unsigned long>(code);
    if (code >= 'A' && code <= 'Z')
        return static_cast<unsigned long>(code - 'A' + 'a'); // the key, not the shifted letter
    return static_cast<unsigned long>(code);
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

ScreenWindow::ScreenWindow(juce::Component& content)
    : shown(content), frame("Kelmo test window", background, 0, true)
{
    if (const auto* test = testing::UnitTest::GetInstance()->current_test_info())
    {
        EXPECT_TRUE(endsWith(test->test_suite_name(), "OnScreen"))
            << test->test_suite_name() << " opens a window: end its suite's name in OnScreen, so ctest runs it "
            << "on the test display and alone";
    }

    frame.setUsingNativeTitleBar(false);
    frame.setContentNonOwned(&shown, true);
    frame.setTopLeftPosition(120, 90);
    frame.setVisible(true);
    frame.addMouseListener(&seen, true);

    const auto onScreen = runUntil([this] {
        return frame.getPeer() != nullptr && x.isViewable(nativeWindow()) && shown.isShowing();
    });
    EXPECT_TRUE(onScreen) << "the window did not appear on the X display";
    if (! onScreen)
        return; // onDisplay stays false: input and captures then fail instead of reaching a missing window
    // No window manager gives a window the focus on a bare X server, so the test does, as one
    // would, and moves the pointer onto the title bar. The server delivers in order: once the
    // window has seen the pointer arrive, JUCE has also taken the focus event, which would
    // otherwise come later and take the focus back from the content.
    x.focus(nativeWindow());
    x.movePointer({0, 0}); // off the window, so the move onto it is a move
    const auto before = seen.moves;
    x.movePointer(toScreen(frame, {frame.getWidth() / 2, 2}));
    EXPECT_TRUE(runUntil([this, before] {
        return seen.moves > before && peer().isFocused() && frame.hasKeyboardFocus(true);
    })) << "the window did not get the keyboard focus";
    if (shown.getWantsKeyboardFocus())
    {
        shown.grabKeyboardFocus();
        EXPECT_TRUE(runUntil([this] { return shown.hasKeyboardFocus(true); }))
            << "the content did not get the keyboard focus";
    }
    peer().performAnyPendingRepaintsNow();
    onDisplay = true;
}

ScreenWindow::~ScreenWindow()
{
    if (buttonDown)
        release();
    frame.removeMouseListener(&seen);
    frame.clearContentComponent();
}

bool ScreenWindow::runUntil(const std::function<bool()>& done, int timeout)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeout);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

juce::ComponentPeer& ScreenWindow::peer() const
{
    auto* windowPeer = frame.getPeer();
    jassert(windowPeer != nullptr);
    return *windowPeer;
}

unsigned long ScreenWindow::nativeWindow() const
{
    return reinterpret_cast<unsigned long>(peer().getNativeHandle());
}

float ScreenWindow::scale() const
{
    // JUCE turns an X position into a component's by dividing by the display's scale, then by
    // the desktop's (Desktop::setGlobalScaleFactor); here it goes the other way.
    return static_cast<float>(peer().getPlatformScaleFactor()) * frame.getDesktopScaleFactor();
}

XServer::Point ScreenWindow::toScreen(juce::Point<int> point) const
{
    return toScreen(shown, point);
}

XServer::Point ScreenWindow::toScreen(const juce::Component& component, juce::Point<int> point) const
{
    const auto inWindow = frame.getLocalPoint(&component, point.toFloat()) * scale();
    const auto origin = x.rootPosition(nativeWindow());
    return {origin.x + juce::roundToInt(inWindow.x), origin.y + juce::roundToInt(inWindow.y)};
}

bool ScreenWindow::moveTo(juce::Point<int> point)
{
    if (! onDisplay)
        return false;
    const auto target = toScreen(point);
    const auto now = x.pointer();
    if (now.x == target.x && now.y == target.y)
        return true; // the server sends no motion for a move to where the pointer is
    const auto before = seen.moves;
    x.movePointer(target);
    return runUntil([this, before] { return seen.moves > before; });
}

bool ScreenWindow::press(juce::Point<int> point, int button)
{
    if (! onDisplay)
        return false;
    if (! moveTo(point))
        return false;
    const auto before = seen.downs;
    x.button(button, true);
    buttonDown = true;
    return runUntil([this, before] { return seen.downs > before; });
}

bool ScreenWindow::release(int button)
{
    if (! onDisplay)
        return false;
    const auto before = seen.ups;
    x.button(button, false);
    buttonDown = false;
    // A press may close what it pressed (a list row that ends its pop-up): JUCE then delivers the
    // release to no component, but its button state still shows the release arrived.
    return runUntil([this, before] {
        return seen.ups > before || ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    });
}

bool ScreenWindow::click(juce::Point<int> point, int button)
{
    return press(point, button) && release(button);
}

bool ScreenWindow::drag(const std::vector<juce::Point<int>>& path, int button)
{
    if (path.empty() || ! press(path.front(), button))
        return false;
    for (size_t i = 1; i < path.size(); ++i)
        if (! moveTo(path[i]))
            return false;
    return release(button);
}

bool ScreenWindow::clickHolding(juce::Point<int> point, const juce::ModifierKeys& held)
{
    if (! onDisplay || ! moveTo(point))
        return false;
    holdModifiers(held, true);
    const auto clicked = click(point);
    holdModifiers(held, false);
    return clicked;
}

bool ScreenWindow::clickOn(juce::Component& other, juce::Point<int> point)
{
    if (! onDisplay)
        return false;
    // A popup menu shows the pointer's arrival as an enter only, and its window takes its items'
    // events itself: the whole window listens, and an enter counts as arriving.
    struct Arrival : Seen
    {
        void mouseEnter(const juce::MouseEvent&) override { ++moves; }
    } there;
    juce::Component::SafePointer<juce::Component> target(other.getTopLevelComponent());
    target->addMouseListener(&there, true);
    const auto seenOrGone = [&](const int& count) {
        return runUntil([&] { return target == nullptr || count > 0; });
    };
    const auto screenPoint = toScreen(other, point);
    const auto now = x.pointer();
    bool delivered = true;
    if (now.x != screenPoint.x || now.y != screenPoint.y)
    {
        x.movePointer(screenPoint);
        delivered = seenOrGone(there.moves);
    }
    x.button(1, true);
    delivered = delivered && seenOrGone(there.downs);
    x.button(1, false);
    delivered = delivered && seenOrGone(there.ups);
    if (target != nullptr)
        target->removeMouseListener(&there);
    return delivered;
}

void ScreenWindow::holdModifiers(const juce::ModifierKeys& mods, bool down)
{
    std::vector<unsigned long> keys;
    if (mods.isShiftDown())
        keys.push_back(shiftKeysym);
    if (mods.isCtrlDown())
        keys.push_back(controlKeysym);
    if (mods.isAltDown())
        keys.push_back(altKeysym);
    if (! down)
        std::reverse(keys.begin(), keys.end());
    for (const auto key : keys)
        x.key(key, down);
}

bool ScreenWindow::dragThrough(const std::vector<juce::Point<int>>& path, int button)
{
    if (! onDisplay || path.empty())
        return false;
    const auto step = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); };
    x.movePointer(toScreen(path.front()));
    step();
    x.button(button, true);
    buttonDown = true;
    step();
    for (size_t i = 1; i < path.size(); ++i)
    {
        x.movePointer(toScreen(path[i]));
        step();
    }
    x.button(button, false);
    buttonDown = false;
    step();
    return true;
}

bool ScreenWindow::sendKey(unsigned long keysym, int juceKeyCode, bool down)
{
    x.key(keysym, down);
    return runUntil([juceKeyCode, down] { return juce::KeyPress::isKeyCurrentlyDown(juceKeyCode) == down; });
}

bool ScreenWindow::pressKey(const juce::KeyPress& key)
{
    if (! onDisplay)
        return false;
    // The server delivers in order, so the key's events carry the modifiers pressed before it.
    holdModifiers(key.getModifiers(), true);
    const auto code = key.getKeyCode();
    const auto keysym = keysymFor(code);
    const auto delivered = sendKey(keysym, code, true) && sendKey(keysym, code, false);
    holdModifiers(key.getModifiers(), false);
    return delivered;
}

bool ScreenWindow::type(const juce::String& text)
{
    for (const auto character : text)
    {
        const bool capital = character >= 'A' && character <= 'Z';
        const juce::ModifierKeys mods(capital ? juce::ModifierKeys::shiftModifier : 0);
        if (! pressKey(juce::KeyPress(static_cast<int>(character), mods, 0)))
            return false;
    }
    return true;
}

bool ScreenWindow::clickIn(juce::Component& component, juce::Point<int> point)
{
    auto* top = component.getTopLevelComponent();
    auto* other = top->getPeer();
    if (! onDisplay || other == nullptr)
        return false;
    const auto otherScale = static_cast<float>(other->getPlatformScaleFactor()) * top->getDesktopScaleFactor();
    const auto inWindow = top->getLocalPoint(&component, point.toFloat()) * otherScale;
    const auto origin = x.rootPosition(reinterpret_cast<unsigned long>(other->getNativeHandle()));
    const XServer::Point target{origin.x + juce::roundToInt(inWindow.x), origin.y + juce::roundToInt(inWindow.y)};

    // Events for other windows pass no listener of this one: JUCE's mouse state tells when they
    // have arrived.
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto expected = component.localPointToGlobal(point.toFloat());
    const auto now = x.pointer();
    if (now.x != target.x || now.y != target.y)
    {
        x.movePointer(target);
        if (! runUntil([&] { return mouse.getScreenPosition().getDistanceFrom(expected) < 1.5f; }))
            return false;
    }
    x.button(1, true);
    if (! runUntil([] { return juce::ModifierKeys::currentModifiers.isLeftButtonDown(); }))
        return false;
    x.button(1, false);
    return runUntil([] { return ! juce::ModifierKeys::currentModifiers.isLeftButtonDown(); });
}

ScreenCapture ScreenWindow::snapshot()
{
    if (! onDisplay)
        return {};
    return {shown.createComponentSnapshot(shown.getLocalBounds(), true, scale()), {}, scale()};
}

ScreenCapture ScreenWindow::screen()
{
    if (! onDisplay)
        return {};
    peer().performAnyPendingRepaintsNow();
    // Let JUCE's own connection hand its drawing to the server before the test's reads it back.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    const auto size = x.size(nativeWindow());
    const auto argb = x.pixels(nativeWindow(), size);
    juce::Image image(juce::Image::ARGB, size.x, size.y, false);
    {
        const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < size.y; ++row)
            for (int column = 0; column < size.x; ++column)
                data.setPixelColour(column, row,
                                    juce::Colour(argb[static_cast<size_t>(row) * static_cast<size_t>(size.x)
                                                      + static_cast<size_t>(column)]));
    }
    return {std::move(image), frame.getLocalPoint(&shown, juce::Point<float>()), scale()};
}
