#pragma once

#include "Fingerings.h"
#include "Qualities.h"

#include <array>
#include <string>
#include <vector>

namespace chordgen
{
/** One quality with its fingerings for the twelve roots, C first. */
struct QualityShapes
{
    const Quality* quality = nullptr;
    std::array<std::vector<Frets>, 12> roots;
};

/**
    The library document in its compact form: one line per root list, every shape an array of
    six integers. The layout is fixed so the same data always gives the same bytes.
*/
std::string chordDocument(const std::vector<QualityShapes>& library);

} // namespace chordgen
