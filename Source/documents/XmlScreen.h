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

// The instrument's documents nest three levels (a preset wrapper, the state, its parameters);
// the bound leaves room for any document of theirs and stays far below what a small thread
// stack survives.
constexpr int maximumXmlDepth = 64;

// The instrument's documents hold about a hundred elements: its state and a preset wrapper with
// one element per parameter.
constexpr int maximumXmlElements = 512;

// What screenXml found wrong with a document, if anything.
enum class XmlFault
{
    none,
    unsafe,           // a construct the parser cannot take safely (below)
    mismatchedEndTag, // an end tag that names another element than the one it closes, or none open
    textAfterRoot,    // text other than white space, or a CDATA section, after the root element
    secondRoot,       // an element after the root element
};

// Screens text that is valid UTF-8 before JUCE 7's XML parser reads it. The parser has faults
// that a hostile or damaged file can reach; unsafe are:
// - document type and entity declarations ("<!DOCTYPE", "<!ENTITY", any letter case), whose
//   entities can expand without bound;
// - a processing instruction ("<?") anywhere from the root on, in a comment or a value too
//   (before the root they pass, the XML declaration only as the first thing): the parser loops
//   forever on one followed by text inside an element ("<a><?p?>b</a>");
// - an "&" that does not start a complete reference ("&name;" or "&#...;"): an unterminated
//   "&#x" at the end of the text makes the parser read past the end of its buffer;
// - elements nested deeper than maximumXmlDepth: the parser, and whatever builds a value tree
//   from its result or frees it, descends by recursion, one level per nested element, and a deep
//   document overflows the stack of the thread that reads it (a thread with 256 KiB of stack
//   fails below 1000 levels);
// - more than maximumXmlElements elements, counted by each "<" not followed by "/", "!" or "?"
//   wherever it stands (in a comment or a quoted value too);
// - a "<" that starts no name and no markup the reader knows, and a start tag the parser would
//   not read without fault (a name of ASCII letters, digits and "_-:.", each attribute a name,
//   "=" and a quoted value): after such a fault the parser reads on as if the tag had ended,
//   and the rest of the text would be read otherwise than it was screened.
// The parser takes any end tag for the one it waits for and stops reading after the root, so a
// mismatched end tag, text after the root and a second root would pass unnoticed: they are
// faults of their own. A document cut short is left to the parser, which refuses it. Well-formed preset files and host state have none of these faults. One
// pass, without recursion. Any thread; not real-time safe.
XmlFault screenXml(const juce::String& text);

// True when screenXml finds no fault.
bool xmlSafeToParse(const juce::String& text);

// True when no node of the tree has two properties of one name. JUCE keeps both of an attribute
// given twice (or "base64:" with the same name) in the tree: whoever reads the tree sees the
// first, while the document written back from it keeps the last. Such a document is no XML; a
// reader that accepted it would check one value and use another. Any thread; not real-time safe.
bool uniquePropertyNames(const juce::ValueTree& tree);
} // namespace acoustic
