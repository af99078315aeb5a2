#include "documents/XmlScreen.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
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
// stands (in a comment or a quoted value too), so the bound holds however the parser reads it.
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

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ASCII name characters only: the parser takes some other characters for part of a name and not
// others, and reads on after one it does not take as if the tag had ended there.
bool isNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':' || c == '.';
}

size_t endOfName(std::string_view s, size_t i)
{
    while (i < s.size() && isNameByte(s[i]))
        ++i;
    return i;
}

bool startsAt(std::string_view s, size_t i, std::string_view token)
{
    return s.compare(i, token.size(), token) == 0;
}

// Past the white space and comments at i, as the parser skips them inside a tag; npos when a
// comment runs to the end.
size_t skipSpace(std::string_view s, size_t i)
{
    for (;;)
    {
        while (i < s.size() && isSpace(s[i]))
            ++i;
        if (!startsAt(s, i, "<!--"))
            return i;
        i = s.find("-->", i + 4);
        if (i == std::string_view::npos)
            return i;
        i += 3;
    }
}

// One pass over the markup, keeping the names of the open elements. Where the parser meets a
// fault it reports it only at the end and reads on meanwhile, as if a tag had ended early, so
// its view of the rest could differ from this one: a start tag it could not read without fault
// is refused. A comment, a quoted value or a tag cut short by the end of the text ends the scan:
// the parser reads no markup after them. Text before the root is passed over: the parser stops
// at it, or takes it for white space and reads on as this scan does. A root left open is left to
// the parser, which refuses it.
XmlFault scanStructure(std::string_view s)
{
    constexpr auto npos = std::string_view::npos;
    std::vector<std::string_view> open;
    bool rootSeen = false;
    size_t i = 0;
    while (i < s.size())
    {
        const bool afterRoot = rootSeen && open.empty();
        if (s[i] != '<')
        {
            if (afterRoot && !isSpace(s[i]))
                return XmlFault::textAfterRoot;
            ++i;
            continue;
        }
        if (startsAt(s, i, "<!--"))
        {
            i = s.find("-->", i + 4);
            if (i == npos)
                return XmlFault::none;
            i += 3;
            continue;
        }
        if (startsAt(s, i, "<?"))
        {
            // Only before the root (checked there); the XML declaration comes first or not at all.
            const auto end = s.find("?>", i + 2);
            const auto target = s.substr(i + 2, endOfName(s, i + 2) - (i + 2));
            const bool declaration =
                target.size() == 3 && juce::String(target.data(), 3).equalsIgnoreCase("xml");
            if (end == npos || (declaration && s.find_first_not_of(" \t\n\r") != i))
                return XmlFault::unsafe;
            i = end + 2;
            continue;
        }
        if (startsAt(s, i, "<![CDATA[") && rootSeen && !afterRoot)
        {
            i = s.find("]]>", i + 9);
            if (i == npos)
                return XmlFault::none;
            i += 3;
            continue;
        }
        if (startsAt(s, i, "<!"))
            return afterRoot ? XmlFault::textAfterRoot : XmlFault::unsafe;
        if (startsAt(s, i, "</"))
        {
            // The parser takes any end tag for the one it waits for, whatever it names.
            const auto nameEnd = endOfName(s, i + 2);
            auto close = nameEnd;
            while (close < s.size() && isSpace(s[close]))
                ++close;
            if (open.empty() || open.back() != s.substr(i + 2, nameEnd - (i + 2)) || close == s.size() ||
                s[close] != '>')
                return XmlFault::mismatchedEndTag;
            open.pop_back();
            i = close + 1;
            continue;
        }

        // A start tag; the parser allows white space after its "<".
        if (afterRoot)
            return XmlFault::secondRoot;
        // Inside an element the parser loops forever on a processing instruction followed by
        // text. Refused wherever it stands from the root on, in a comment or a value too, so no
        // reading of the rest can reach one.
        if (!rootSeen && s.find("<?", i) != npos)
            return XmlFault::unsafe;
        auto nameStart = i + 1;
        while (nameStart < s.size() && isSpace(s[nameStart]))
            ++nameStart;
        const auto nameEnd = endOfName(s, nameStart);
        if (nameEnd == nameStart)
            return XmlFault::unsafe;
        bool empty = false;
        auto k = nameEnd;
        for (;;)
        {
            k = skipSpace(s, k);
            if (k >= s.size())
                return XmlFault::none;
            if (s[k] == '>' || startsAt(s, k, "/>"))
            {
                empty = s[k] == '/';
                k += empty ? 2 : 1;
                break;
            }
            // An attribute: name, "=", quoted value.
            const auto attributeEnd = endOfName(s, k);
            if (attributeEnd == k)
                return XmlFault::unsafe;
            k = skipSpace(s, attributeEnd);
            if (k >= s.size())
                return XmlFault::none;
            if (s[k] != '=')
                return XmlFault::unsafe;
            k = skipSpace(s, k + 1);
            if (k >= s.size())
                return XmlFault::none;
            if (s[k] != '"' && s[k] != '\'')
                return XmlFault::unsafe;
            k = s.find(s[k], k + 1);
            if (k == npos)
                return XmlFault::none;
            ++k;
        }
        rootSeen = true;
        if (!empty)
        {
            if (static_cast<int>(open.size()) == maximumXmlDepth)
                return XmlFault::unsafe;
            open.push_back(s.substr(nameStart, nameEnd - nameStart));
        }
        i = k;
    }
    return XmlFault::none;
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

XmlFault screenXml(const juce::String& text)
{
    if (text.containsIgnoreCase("<!DOCTYPE") || text.containsIgnoreCase("<!ENTITY") ||
        !completeReferences(text.getCharPointer()) || !elementsWithin(text, maximumXmlElements))
        return XmlFault::unsafe;
    return scanStructure(std::string_view(text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

bool xmlSafeToParse(const juce::String& text)
{
    return screenXml(text) == XmlFault::none;
}
} // namespace acoustic
