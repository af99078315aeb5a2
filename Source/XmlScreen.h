#pragma once

#include <juce_core/juce_core.h>

namespace acoustic
{
// True when the text may be given to JUCE 7's XML parser, which has faults that a hostile or
// damaged file can reach. Refused are:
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
