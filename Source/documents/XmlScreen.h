#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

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
//   "&#x" at the end of the text makes the parser read past the end of its buffer;
// - more than maximumXmlElements elements: the parser descends by recursion, one level per
//   nested element, and a deep document overflows the stack of the thread that reads it (a
//   thread with 256 KiB of stack fails below 1000 levels).
// Well-formed preset files and host state never contain any of these. Any thread; not
// real-time safe.
bool xmlSafeToParse(const juce::String& text);

// The instrument's documents hold about a hundred elements: its state and a preset wrapper with
// one element per parameter.
constexpr int maximumXmlElements = 512;

// True when no node of the tree has two properties of one name. JUCE keeps both of an attribute
// given twice (or "base64:" with the same name) in the tree: whoever reads the tree sees the
// first, while the document written back from it keeps the last. Such a document is no XML; a
// reader that accepted it would check one value and use another. Any thread; not real-time safe.
bool uniquePropertyNames(const juce::ValueTree& tree);
} // namespace acoustic
