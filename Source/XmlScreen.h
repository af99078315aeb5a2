#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace acoustic
{
// True when the bytes are standard UTF-8: shortest forms only, no surrogates, nothing above
// U+10FFFF, no sequence cut short. JUCE's strings step over a multi-byte sequence by its lead
// byte alone, so text that breaks these rules makes them, and the XML parser, read past the end
// of their buffer. Any thread; real-time safe.
bool validUtf8(const void* data, size_t size);

// True when text that is valid UTF-8 may be given to JUCE 7's XML parser, which has faults that
// a hostile or damaged file can reach. Refused are:
// - document type and entity declarations ("<!DOCTYPE", "<!ENTITY", any letter case), whose
//   entities can expand without bound;
// - processing instructions ("<?") other than the leading XML declaration: the parser loops
//   forever on one followed by text inside an element ("<a><?p?>b</a>");
// - an "&" that does not start a complete reference ("&name;" or "&#...;"): an unterminated
//   "&#x" at the end of the text makes the parser read past the end of its buffer.
// Well-formed preset files and host state never contain any of these. Any thread; not
// real-time safe.
bool xmlSafeToParse(const juce::String& text);
} // namespace acoustic
