#include "guitar/Tunings.h"

#include "guitar/ChordLibrary.h"
#include "documents/JsonScreen.h"
#include "kelmo/FileRead.h"
#include "kelmo/VarNumber.h"

#include <optional>
#include <utility>

namespace acoustic
{
const std::vector<TuningPreset>& TuningLibrary::builtIns()
{
    static const std::vector<TuningPreset> list{
        {"Standard E", {40, 45, 50, 55, 59, 64}},     {"Drop D", {38, 45, 50, 55, 59, 64}},
        {"DADGAD", {38, 45, 50, 55, 57, 62}},         {"Open D", {38, 45, 50, 54, 57, 62}},
        {"Open G", {38, 43, 50, 55, 59, 62}},         {"Open E", {40, 47, 52, 56, 59, 64}},
        {"Half step down", {39, 44, 49, 54, 58, 63}}, {"Whole step down", {38, 43, 48, 53, 57, 62}},
        {"Double drop D", {38, 45, 50, 55, 59, 62}},
    };
    return list;
}

juce::File TuningLibrary::defaultFile()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Kelmo Audio")
        .getChildFile("Kelmo Acoustic")
        .getChildFile("tunings.json");
}

bool TuningLibrary::allowed(const std::array<int, 6>& notes) noexcept
{
    // Compared against the ends of the range, not by difference, which overflows for notes near
    // the ends of int (a file can hold any number).
    for (size_t s = 0; s < 6; ++s)
        if (notes[s] < standardTuning[s] - 12 || notes[s] > standardTuning[s] + 12)
            return false;
    return true;
}

namespace
{
using Span = std::pair<juce::CharPointer_UTF8, juce::CharPointer_UTF8>;

// The elements of the text's top-level JSON array, as spans of the text, or nothing when the
// text does not start with a complete array (what follows it is ignored, as the parser does).
// Each element is parsed on its own, so one the parser refuses (a number too long to read
// safely, a NUL escape in a name) costs that entry alone and not the whole list. Strings are
// stepped over whole, single-quoted ones too, since the parser accepts those.
std::optional<std::vector<Span>> arrayElements(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p != '[')
        return std::nullopt;
    ++p;
    std::vector<Span> elements;
    auto start = p;
    int depth = 1;
    juce::juce_wchar quote = 0;
    for (;;)
    {
        const auto here = p;
        const juce::juce_wchar c = p.getAndAdvance();
        if (c == 0)
            return std::nullopt;
        if (quote != 0)
        {
            if (c == '\\' && p.getAndAdvance() == 0)
                return std::nullopt;
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
            ++depth;
        else if ((c == ']' || c == '}') && --depth == 0)
        {
            if (c != ']')
                return std::nullopt;
            // "[]" and "[ ]" hold no element; an empty one after a comma is a bad entry.
            if (!elements.empty() || start.findEndOfWhitespace() != here)
                elements.emplace_back(start, here);
            return elements;
        }
        else if (c == ',' && depth == 1)
        {
            elements.emplace_back(start, here);
            start = p;
        }
    }
}

// One element of the file as a tuning, or nothing when it is not a valid one.
std::optional<TuningPreset> readEntry(const juce::String& element)
{
    // Parsed inside brackets so that anything after the value, or a bare value, stays an error.
    const juce::var wrapped = parseScreenedJson("[" + element + "]");
    if (wrapped.size() != 1)
        return std::nullopt;
    const juce::var& entry = wrapped[0];
    const juce::String name = entry["name"].toString().trim();
    const juce::Array<juce::var>* values = entry["notes"].getArray();
    if (name.isEmpty() || values == nullptr || values->size() != 6)
        return std::nullopt;
    TuningPreset preset{name, {}};
    for (int s = 0; s < 6; ++s)
        preset.notes[(size_t)s] = kelmo::saturatedInt(values->getReference(s));
    if (!TuningLibrary::allowed(preset.notes))
        return std::nullopt;
    return preset;
}
} // namespace

TuningLibrary::TuningLibrary(juce::File userFile)
    : file(userFile == juce::File() ? defaultFile() : std::move(userFile))
{
    presets = builtIns();
    load();
}

void TuningLibrary::load()
{
    if (!file.existsAsFile())
        return;
    const juce::int64 size = file.getSize();
    if (size == 0)
        return;
    unreadPart = "The tunings file could not be read";
    if (size > maxFileSize)
        return;

    juce::MemoryBlock bytes;
    juce::String problem;
    if (kelmo::readRegularFile(file, maxFileSize, bytes, problem) != kelmo::FileRead::ok)
        return;
    const auto* text = static_cast<const char*>(bytes.getData());
    if (!juce::CharPointer_UTF8::isValidString(text, (int)bytes.getSize()))
        return;
    // Editors on some systems start UTF-8 text with a byte-order mark, which the parser refuses.
    const int bom = bytes.getSize() >= 3 && juce::CharPointer_UTF8::isByteOrderMark(text) ? 3 : 0;
    const juce::String document = juce::String::fromUTF8(text + bom, (int)bytes.getSize() - bom);
    const auto elements = arrayElements(document);
    if (!elements)
        return;

    int skipped = 0;
    for (const auto& [start, end] : *elements)
        if (auto preset = readEntry(juce::String(start, end)))
            presets.push_back(std::move(*preset));
        else
            ++skipped;
    unreadPart = skipped == 0   ? juce::String()
                 : skipped == 1 ? juce::String("1 entry of the tunings file could not be read")
                                : juce::String(skipped) + " entries of the tunings file could not be read";
}

TuningSaveResult TuningLibrary::save(const juce::String& requestedName, const std::array<int, 6>& notes)
{
    const juce::String name = requestedName.trim().substring(0, maxNameLength);
    if (name.isEmpty())
        return {false, "The tuning needs a name."};
    if (!allowed(notes))
        return {false, "Each string may be tuned at most an octave from its standard pitch."};
    for (const TuningPreset& builtIn : builtIns())
        if (builtIn.name.equalsIgnoreCase(name))
            return {false, "\"" + builtIn.name + "\" is a built-in tuning."};

    std::vector<TuningPreset> updated = presets;
    TuningPreset* existing = nullptr;
    for (size_t i = (size_t)builtInCount; i < updated.size(); ++i)
        if (updated[i].name == name)
            existing = &updated[i];
    if (existing != nullptr)
        existing->notes = notes;
    else
        updated.push_back({name, notes});

    TuningSaveResult result = writeFile(updated);
    if (result.stored)
        presets = std::move(updated);
    return result;
}

TuningSaveResult TuningLibrary::writeFile(const std::vector<TuningPreset>& list)
{
    juce::Array<juce::var> entries;
    for (size_t i = (size_t)builtInCount; i < list.size(); ++i)
    {
        auto* object = new juce::DynamicObject();
        juce::Array<juce::var> values;
        for (const int note : list[i].notes)
            values.add(note);
        object->setProperty("name", list[i].name);
        object->setProperty("notes", values);
        entries.add(juce::var(object));
    }
    const juce::String text = juce::JSON::toString(juce::var(entries));
    // The reader's bound, so that no save writes a file the next start would not read.
    if ((juce::int64)text.getNumBytesAsUTF8() > maxFileSize)
        return {false, "The tunings file is full (" + juce::File::descriptionOfSizeInBytes(maxFileSize) +
                           "): no more tunings can be stored."};

    const juce::File folder = file.getParentDirectory();
    if (!folder.createDirectory().wasOk() || file.isDirectory())
        return {false, "Cannot create " + file.getFullPathName() + "."};

    juce::String message;
    if (unreadPart.isNotEmpty() && file.existsAsFile())
    {
        const juce::File copy =
            file.getSiblingFile(file.getFileNameWithoutExtension() + "-unreadable" + file.getFileExtension())
                .getNonexistentSibling();
        if (!file.copyFileTo(copy))
            return {false, unreadPart + ", and no copy of it could be kept: it was not replaced."};
        message = unreadPart + "; the old file was kept as " + copy.getFileName() + ".";
    }

    // Written beside the target and renamed over it, so a crash or a full disk leaves either the
    // old file or the new one, never a truncated mix.
    const juce::String cannotWrite = "Cannot write " + file.getFullPathName() + ".";
    juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return {false, cannotWrite};
        const bool written = out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.flush();
        if (!written || out.getStatus().failed())
            return {false, cannotWrite};
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        return {false, cannotWrite};
    unreadPart.clear();
    return {true, message};
}

} // namespace acoustic
