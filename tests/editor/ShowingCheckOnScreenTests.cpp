// The polling's check whether the window hides a component: visibility counts on every call,
// between the calls that ask the window system about minimising too. (A bare X server has no
// window manager to minimise a window, so that part is not driven here.)
#include "editor/ShowingCheck.h"
#include "support/gui/ScreenWindow.h"

#include <gtest/gtest.h>

using namespace acoustic;

TEST(ShowingCheckOnScreen, VisibilityCountsOnEveryCall)
{
    juce::Component outer, inner;
    outer.setSize(200, 100);
    inner.setBounds(10, 10, 50, 50);
    outer.addAndMakeVisible(inner);
    ShowingCheck check{inner, 4};
    EXPECT_FALSE(check.hidden()); // not in a window yet: its polling still follows

    ScreenWindow window(outer);
    for (int call = 0; call < 6; ++call)
        EXPECT_FALSE(check.hidden()) << "call " << call;

    window.window().setVisible(false);
    for (int call = 0; call < 6; ++call)
        EXPECT_TRUE(check.hidden()) << "call " << call;
    window.window().setVisible(true);
    EXPECT_FALSE(check.hidden());

    inner.setVisible(false);
    EXPECT_TRUE(check.hidden());
    inner.setVisible(true);
    EXPECT_FALSE(check.hidden());
}
