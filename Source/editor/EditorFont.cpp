#include "editor/EditorFont.h"

#include "EditorFonts.h"

// Every call that differs between JUCE 7 and JUCE 8 (fonts were rebuilt around FontOptions and
// HarfBuzz in 8) stays in this file.

namespace acoustic
{
namespace
{
const juce::String preferredFace{"Segoe UI"};

bool systemHasPreferredFace()
{
    static const bool has = juce::Font::findAllTypefaceNames().contains(preferredFace, true);
    return has;
}

juce::Typeface::Ptr embeddedFace(bool bold)
{
    static const juce::Typeface::Ptr regular = juce::Typeface::createSystemTypefaceFor(
        EditorFonts::OpenSansRegular_ttf, (size_t)EditorFonts::OpenSansRegular_ttfSize);
    static const juce::Typeface::Ptr heavy = juce::Typeface::createSystemTypefaceFor(
        EditorFonts::OpenSansBold_ttf, (size_t)EditorFonts::OpenSansBold_ttfSize);
    return bold ? heavy : regular;
}
} // namespace

juce::Font font(float height, bool bold)
{
#if JUCE_MAJOR_VERSION >= 8
    auto options = systemHasPreferredFace()
                       ? juce::FontOptions{}.withName(preferredFace).withStyle(bold ? "Bold" : "Regular")
                       : juce::FontOptions{}.withTypeface(embeddedFace(bold));
    return juce::Font{options.withPointHeight(height)};
#else
    // The bold face is a typeface of its own, so no style flag is set on the embedded one: a
    // flag would make JUCE look the name up among the system's faces again.
    if (systemHasPreferredFace())
        return juce::Font(preferredFace, 10.0f, bold ? juce::Font::bold : juce::Font::plain).withPointHeight(height);
    return juce::Font(embeddedFace(bold)).withPointHeight(height);
#endif
}
} // namespace acoustic
