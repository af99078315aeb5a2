#include "documents/JsonScreen.h"

namespace acoustic
{
namespace
{
constexpr int maxIntegerDigits = 18; // 10^18 - 1 fits a signed 64-bit value with room for one more step
constexpr int maxExponentDigits = 9; // 10^9 - 1 fits an int likewise

bool isHighSurrogate(juce::juce_wchar c) { return c >= 0xd800 && c <= 0xdbff; }
bool isLowSurrogate(juce::juce_wchar c) { return c >= 0xdc00 && c <= 0xdfff; }

// JUCE 7's writer escapes a character beyond U+FFFF as a surrogate pair, but its parser turns
// each escape into a character of its own, so such a character (an emoji in a tuning's name)
// read back as two broken halves. Pairs are joined here; a half without its partner becomes
// U+FFFD, so every string read is valid text.
juce::String joinSurrogates(const juce::String& text)
{
    bool any = false;
    for (auto p = text.getCharPointer(); !p.isEmpty() && !any;)
    {
        const auto c = p.getAndAdvance();
        any = isHighSurrogate(c) || isLowSurrogate(c);
    }
    if (!any)
        return text;

    std::vector<juce::juce_wchar> joined;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        if (isHighSurrogate(c) && isLowSurrogate(*p))
            c = 0x10000 + ((c - 0xd800) << 10) + (p.getAndAdvance() - 0xdc00);
        else if (isHighSurrogate(c) || isLowSurrogate(c))
            c = 0xfffd;
        joined.push_back(c);
    }
    joined.push_back(0);
    return juce::String(juce::CharPointer_UTF32(joined.data()));
}

void joinSurrogatesIn(juce::var& value)
{
    if (value.isString())
        value = joinSurrogates(value.toString());
    else if (auto* array = value.getArray())
        for (auto& element : *array)
            joinSurrogatesIn(element);
    else if (auto* object = value.getDynamicObject())
    {
        auto& properties = object->getProperties();
        for (int i = 0; i < properties.size(); ++i)
            joinSurrogatesIn(*properties.getVarPointerAt(i));
    }
}
} // namespace

bool jsonSafeToParse(const juce::String& text)
{
    // The parser steps over a multi-byte character by its lead byte alone, so a damaged sequence
    // (a lead byte whose continuation bytes are missing) could step it over the terminator and on
    // through whatever memory follows. Only well-formed UTF-8 goes to it.
    if (!juce::CharPointer_UTF8::isValidString(text.toRawUTF8(), static_cast<int>(text.getNumBytesAsUTF8())))
        return false;
    juce::juce_wchar quote = 0; // the quote of the string being skipped, 0 outside strings
    juce::juce_wchar previous = 0, beforePrevious = 0; // outside strings
    int depth = 0; // arrays and objects open here, outside strings
    const auto remember = [&](juce::juce_wchar c)
    {
        beforePrevious = previous;
        previous = c;
    };
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const juce::juce_wchar c = p.getAndAdvance();
        if (quote != 0)
        {
            if (c == '\\')
            {
                if (p.isEmpty())
                    break;
                // The escaped character, a quote included. getAndAdvance, unlike ++, stops at the
                // terminator when a damaged multi-byte sequence claims more bytes than follow.
                p.getAndAdvance();
            }
            else if (c == quote)
                quote = 0;
            remember(c);
            continue;
        }
        if (c == '"' || c == '\'')
        {
            quote = c;
            remember(c);
            continue;
        }
        if (c == '[' || c == '{')
        {
            if (++depth > maximumJsonDepth)
                return false;
            remember(c);
            continue;
        }
        if ((c == ']' || c == '}') && depth > 0)
            --depth;
        if (c == '-')
        {
            // The parser takes the character after a minus sign and its white space as the
            // number's first digit whatever it is, even the terminator, past which it then reads
            // on. A letter there starts the integer at tens and lets a run of 18 digits overflow.
            if (!juce::CharacterFunctions::isDigit(*p.findEndOfWhitespace()))
                return false;
            remember(c);
            continue;
        }
        if (!juce::CharacterFunctions::isDigit(c))
        {
            remember(c);
            continue;
        }

        // A run of digits: an exponent after "e", "e+" or "e-", a fraction after ".", else an
        // integer part. Leading zeros do not count; the parser skips them too.
        const auto isE = [](juce::juce_wchar x) { return x == 'e' || x == 'E'; };
        const bool exponent = isE(previous) || ((previous == '+' || previous == '-') && isE(beforePrevious));
        const bool fraction = previous == '.';
        int significant = c != '0' ? 1 : 0;
        while (juce::CharacterFunctions::isDigit(*p))
            if (p.getAndAdvance() != '0' || significant > 0)
                ++significant;
        if (!fraction && significant > (exponent ? maxExponentDigits : maxIntegerDigits))
            return false;
        remember('0');
    }
    return true;
}

juce::var parseScreenedJson(const juce::String& text)
{
    if (!jsonSafeToParse(text))
        return {};
    juce::var document = juce::JSON::parse(text);
    joinSurrogatesIn(document);
    return document;
}
} // namespace acoustic
