#pragma once

#include <juce_core/juce_core.h>

namespace acoustic::render
{
// The text with its control characters written as visible escapes ("\n", "\t", "\x1b", "\u009b"),
// for printing text that comes from a file (a tuning's or preset's name, a file name, the sample
// library's status) to a terminal, where an escape sequence in it could clear the screen, set
// the title or break a one-line message. Every other character, a backslash included, is kept.
// Any thread.
juce::String printable(const juce::String& text);
} // namespace acoustic::render
