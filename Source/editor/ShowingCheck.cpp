/*
 * Tells a polling component whether it is hidden, from its parents' visibility on each call and
 * from a minimised state remembered between queries.
 */
#include "editor/ShowingCheck.h"

namespace acoustic
{
ShowingCheck::ShowingCheck(const juce::Component& c, int between) : component(c), callsBetweenQueries(between) {}

bool ShowingCheck::hidden()
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return true;
    // The count starts at 0, so the first call to get here asks; with 3, the next to ask is the
    // fourth.
    if (calls++ % callsBetweenQueries == 0)
        minimised = peer->isMinimised();
    return minimised;
}
} // namespace acoustic
