/*
 * Rebuilds a text one character at a time, replacing control characters with visible escapes.
 */
#include "Printable.h"

namespace acoustic::render
{
juce::String printable(const juce::String& text)
{
    juce::String out;
    out.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        // Reads whole code points, not bytes: the UTF-8 bytes of an ordinary character can lie
        // between 0x80 and 0x9f and must not be taken for C1 controls.
        const juce::juce_wchar c = p.getAndAdvance();
        if (c == '\n')
            out << "\\n";
        else if (c == '\r')
            out << "\\r";
        else if (c == '\t')
            out << "\\t";
        else if (c < 0x20 || c == 0x7f)
            out << "\\x" << juce::String::toHexString(int(c)).paddedLeft('0', 2);
        else if (c >= 0x80 && c <= 0x9f) // C1 controls: U+009B alone starts a sequence on many terminals
            out << "\\u" << juce::String::toHexString(int(c)).paddedLeft('0', 4);
        else
            out += c;
    }
    return out;
}
} // namespace acoustic::render
