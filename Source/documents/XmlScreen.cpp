#include "documents/XmlScreen.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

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
        if (length == 0 || *q != ';')
            return false;
        p = q;
    }
    return true;
}

// At most `limit` element starts: each "<" not followed by "/", "!" or "?" counts, wherever it
// stands (in a comment or a quoted value too), so no document can nest deeper than the count,
// however the parser reads it.
bool elementsWithin(const juce::String& text, int limit)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();
    int starts = 0;
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] == '<' && (i + 1 == size || std::strchr("/!?", bytes[i + 1]) == nullptr) &&
            ++starts > limit)
            return false;
    return true;
}
} // namespace

bool validUtf8(const void* data, size_t size)
{
    const auto* text = static_cast<const std::uint8_t*>(data);
    size_t i = 0;
    while (i < size)
    {
        const std::uint32_t lead = text[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        if (lead < 0xC0 || lead > 0xF4)
            return false;

        const size_t continuations = lead < 0xE0 ? 1 : (lead < 0xF0 ? 2 : 3);
        if (continuations >= size - i)
            return false;

        std::uint32_t sequence = lead;
        for (size_t k = 1; k <= continuations; ++k)
        {
            const std::uint32_t byte = text[i + k];
            if (byte < 0x80 || byte > 0xBF)
                return false;
            sequence = (sequence << 8) | byte;
        }

        const bool inRange = continuations == 1   ? (sequence >= 0xC280 && sequence <= 0xDFBF)
                             : continuations == 2 ? ((sequence >= 0xE0A080 && sequence <= 0xED9FBF) ||
                                                     (sequence >= 0xEE8080 && sequence <= 0xEFBFBF))
                                                  : (sequence >= 0xF0908080 && sequence <= 0xF48FBFBF);
        if (!inRange)
            return false;
        i += continuations + 1;
    }
    return true;
}

bool uniquePropertyNames(const juce::ValueTree& tree)
{
    std::vector<juce::ValueTree> pending{tree};
    std::vector<const void*> names;
    while (!pending.empty())
    {
        const auto node = pending.back();
        pending.pop_back();
        names.clear();
        // Identifiers are pooled: one name, one address.
        for (int i = 0; i < node.getNumProperties(); ++i)
            names.push_back(node.getPropertyName(i).getCharPointer().getAddress());
        std::sort(names.begin(), names.end(), std::less<const void*>());
        if (std::adjacent_find(names.begin(), names.end()) != names.end())
            return false;
        for (const auto& child : node)
            pending.push_back(child);
    }
    return true;
}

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
        p += end + 2;
    }
    return p.indexOf(juce::CharPointer_ASCII("<?")) < 0 && completeReferences(text.getCharPointer()) &&
           elementsWithin(text, maximumXmlElements);
}
} // namespace acoustic
