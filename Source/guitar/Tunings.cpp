#include "guitar/Tunings.h"

#include "guitar/ChordLibrary.h"
#include "documents/JsonScreen.h"
#include "kelmo/FileRead.h"
#include "kelmo/VarNumber.h"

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
    keepUnreadableCopy = true;
    if (size > maxFileSize)
        return;

    juce::MemoryBlock bytes;
    juce::String problem;
    if (kelmo::readRegularFile(file, maxFileSize, bytes, problem) != kelmo::FileRead::ok)
        return;
    const auto* text = static_cast<const char*>(bytes.getData());
    if (!juce::CharPointer_UTF8::isValidString(text, (int)bytes.getSize()))
        return;
    const juce::var document = parseScreenedJson(juce::String::fromUTF8(text, (int)bytes.getSize()));
    const juce::Array<juce::var>* entries = document.getArray();
    if (entries == nullptr)
        return;
    keepUnreadableCopy = false;

    for (const juce::var& entry : *entries)
    {
        const juce::String name = entry["name"].toString().trim();
        const juce::Array<juce::var>* values = entry["notes"].getArray();
        if (name.isEmpty() || values == nullptr || values->size() != 6)
            continue;
        TuningPreset preset{name, {}};
        for (int s = 0; s < 6; ++s)
            preset.notes[(size_t)s] = kelmo::saturatedInt(values->getReference(s));
        if (allowed(preset.notes))
            presets.push_back(std::move(preset));
    }
}

bool TuningLibrary::save(const juce::String& requestedName, const std::array<int, 6>& notes)
{
    const juce::String name = requestedName.trim().substring(0, maxNameLength);
    if (name.isEmpty() || !allowed(notes))
        return false;
    for (const TuningPreset& builtIn : builtIns())
        if (builtIn.name.equalsIgnoreCase(name))
            return false;

    std::vector<TuningPreset> updated = presets;
    TuningPreset* existing = nullptr;
    for (size_t i = (size_t)builtInCount; i < updated.size(); ++i)
        if (updated[i].name == name)
            existing = &updated[i];
    if (existing != nullptr)
        existing->notes = notes;
    else
        updated.push_back({name, notes});

    if (!writeFile(updated))
        return false;
    presets = std::move(updated);
    return true;
}

bool TuningLibrary::writeFile(const std::vector<TuningPreset>& list)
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

    const juce::File folder = file.getParentDirectory();
    if (!folder.createDirectory().wasOk() || file.isDirectory())
        return false;

    if (keepUnreadableCopy && file.existsAsFile())
    {
        const juce::File copy =
            file.getSiblingFile(file.getFileNameWithoutExtension() + "-unreadable" + file.getFileExtension())
                .getNonexistentSibling();
        if (!file.copyFileTo(copy))
            return false;
    }

    // Written beside the target and renamed over it, so a crash or a full disk leaves either the
    // old file or the new one, never a truncated mix.
    juce::TemporaryFile temporary(file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        const bool written = out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.flush();
        if (!written || out.getStatus().failed())
            return false;
    }
    if (!temporary.overwriteTargetFileWithTemporary())
        return false;
    keepUnreadableCopy = false;
    return true;
}

} // namespace acoustic
