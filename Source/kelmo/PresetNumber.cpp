#include "kelmo/PresetNumber.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace kelmo
{
namespace
{
// The "C" locale, created once: a host may have set any process locale, and a German one would
// read "1,5" as a number while it rejects "1.5".
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool allowedCharacter(juce::juce_wchar c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}
} // namespace

std::optional<float> readPresetNumber(const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed.startsWithChar('+'))
        return std::nullopt;

    for (auto p = trimmed.getCharPointer(); !p.isEmpty(); ++p)
        if (!allowedCharacter(*p))
            return std::nullopt;

    const auto locale = cLocale();
    if (locale == static_cast<locale_t>(nullptr))
        return std::nullopt;

    // Only ASCII characters are left, so the UTF-8 bytes are the characters.
    const char* const begin = trimmed.toRawUTF8();
    char* end = nullptr;
    errno = 0;
    const float value = strtof_l(begin, &end, locale);
    const bool rangeError = errno == ERANGE;

    if (end == begin || *end != '\0')
        return std::nullopt;
    if (!std::isfinite(value))
        return std::nullopt;
    if (rangeError && value == 0.0f)
        return std::nullopt;

    return value;
}
} // namespace kelmo
