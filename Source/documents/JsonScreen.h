#pragma once

#include <juce_core/juce_core.h>

namespace acoustic
{
// The instrument's documents nest six levels at most (the chord library: qualities, their roots,
// shapes and frets); the bound leaves room for any document of theirs and stays far below what
// a small thread stack survives.
constexpr int maximumJsonDepth = 64;

// True when the text may be given to JUCE 7's JSON parser without reaching its number faults.
// The parser gathers the integer digits of a number in a signed 64-bit value and the digits of
// an exponent in an int, without overflow checks, so a number such as 99999999999999999999 or
// 1e4294967296 is undefined behaviour and in practice reads as some unrelated value, which a
// reader could then take for a plausible one. Refused is text in which, outside strings, a
// number's integer part has more than 18 significant digits or its exponent more than 9, and a
// minus sign outside strings that no digit follows (after white space), which the parser would
// read as a digit. Refused too is text with a damaged multi-byte sequence, which the parser
// could step past the end of the text, and text nesting arrays and objects deeper than
// maximumJsonDepth: the parser, and whatever walks or frees the value it builds, descends by
// recursion, one level per array or object, and a deep document overflows the stack of the
// thread that reads it (a host may give that thread 512 KiB or less).
// Fractional digits are not limited (the parser keeps only the significant ones). No document
// this instrument reads holds such numbers. The screen itself takes one pass, without recursion. Any thread;
// not real-time safe.
bool jsonSafeToParse(const juce::String& text);

// The parsed document, or a void var when the text is refused by jsonSafeToParse or is not JSON.
// Escaped surrogate pairs in its string values are joined into the one character they encode.
juce::var parseScreenedJson(const juce::String& text);
} // namespace acoustic
