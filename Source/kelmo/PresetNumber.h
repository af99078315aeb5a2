#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace kelmo
{
// Reads one number from a preset file or a stored baseline, strictly and independent of the
// user's locale: after trimming white space the text must be a complete C-locale decimal
// floating-point number of the characters "0123456789-+.eE", must not start with "+", must be
// finite and must not have underflowed to zero. "1.5", "-0.25", "3e-2", "1e+5" are numbers;
// "+1", "1,5", "0x10", "inf", "nan", "1e" and "-" are not. Returns no value when rejected.
// Any thread; not real-time safe (the text is converted to UTF-8).
std::optional<float> readPresetNumber(const juce::String& text);
} // namespace kelmo
