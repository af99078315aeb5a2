#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace acoustic
{
// Whether a polling component's window hides it, for its timer to skip the tick. Its own and its
// parents' visibility are read on every call; whether the window is minimised is asked of the
// window system only every few calls, because on X11 each such question (Component::isShowing)
// is a round trip to the server that wakes the message thread, 29 times a second for the view's
// and the preset bar's polling. A paint means the window is on screen again and ends a minimised
// spell at once. A component not yet in a window is never hidden, so its polling still follows.
// Message thread.
class ShowingCheck
{
public:
    ShowingCheck(const juce::Component& component, int callsBetweenQueries);

    bool hidden();
    void painted() noexcept { minimised = false; }

private:
    const juce::Component& component;
    const int callsBetweenQueries;
    int calls = 0;
    bool minimised = false;
};
} // namespace acoustic
