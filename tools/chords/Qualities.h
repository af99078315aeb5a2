#pragma once

#include <string>
#include <vector>

namespace chordgen
{
/** One chord quality of the library, as the document lists it. */
struct Quality
{
    std::string name;
    std::string suffix;
    std::vector<int> intervals;
    std::string group;
};

/** The 48 qualities in document order (the order the instrument's menus use). */
const std::vector<Quality>& qualities();

} // namespace chordgen
