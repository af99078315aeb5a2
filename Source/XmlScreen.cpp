/*
 * Screens XML text by scanning its characters without parsing it: substring searches come first,
 * then a check of each ampersand, and the first failure refuses the text.
 */
#include "XmlScreen.h"

namespace acoustic
{
namespace
{
bool completeReferences(juce::String::CharPointerType p)
{
    for (; !p.isEmpty(); ++p)
    {
        if (*p != '&')
            continue;
        auto q = p + 1;
        int length = 0;
        while (juce::CharacterFunctions::isLetterOrDigit(*q) || *q == '#')
        {
            ++q;
            ++length;
        }
        // With "&#x" ending the text, q stops at the terminator with length 2, so the missing
        // semicolon refuses it.
        if (length == 0 || *q != ';')
            return false;
        p = q;
    }
    return true;
}
} // namespace

bool xmlSafeToParse(const juce::String& text)
{
    if (text.containsIgnoreCase("<!DOCTYPE") || text.containsIgnoreCase("<!ENTITY"))
        return false;

    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();
    if (p.compareUpTo(juce::CharPointer_ASCII("<?"), 2) == 0)
    {
        const int end = p.indexOf(juce::CharPointer_ASCII("?>"));
        if (end < 0)
            return false;
        // The index counts from p: for "<?xml?>" it is 5, so p moves 7 characters, just past the
        // declaration.
        p += end + 2;
    }
    return p.indexOf(juce::CharPointer_ASCII("<?")) < 0 && completeReferences(text.getCharPointer());
}
} // namespace acoustic
