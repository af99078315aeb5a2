#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace kelmo
{
// A parsed JSON value as an int, the way a plain (int) conversion reads it (numbers truncated
// toward zero, text read as a number), except that numbers beyond the int range saturate at its
// ends instead of wrapping or, for doubles, being undefined. A document of any content can reach
// this, so every number a reader takes from one goes through it. Any thread; real-time safe for
// values that are not text.
inline int saturatedInt(const juce::var& value) noexcept
{
    if (value.isInt())
        return static_cast<int>(value);
    const double d = static_cast<double>(value);
    if (std::isnan(d))
        return 0;
    if (d <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (d >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(d);
}
} // namespace kelmo
