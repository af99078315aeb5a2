// The preset store's folder and selection side: listing, saving and loading presets, and the
// current sound with its baseline. Reading and checking files lives in GuitarPresets.cpp.
#include "presets/GuitarPresets.h"
#include "presets/StateTree.h"

#include "kelmo/PresetNumber.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace acoustic
{
namespace
{
// writeMetadata puts these four properties on a state tree and restoreMetadata reads them back.
// save strips them, so a preset file does not carry the selection of the session it was saved
// from.
const juce::Identifier soundPresetProperty("soundPreset");
const juce::Identifier userPresetNameProperty("userPresetName");
const juce::Identifier userPresetFileProperty("userPresetFile");
const juce::Identifier userPresetBaselineProperty("userPresetBaseline");
using stateTree::idProperty;
using stateTree::paramType;
using stateTree::schemaProperty;
using stateTree::valueProperty;

// One budget shared by both waits in save: if the turn takes 1500 ms to get, the named lock has
// the remaining 500.
constexpr int lockTimeoutMs = 2000;

// The named inter-process lock is a POSIX record lock on Linux and macOS: it never excludes
// another thread of the same process, and closing any descriptor of its file releases it. So the
// instances of one process first take turns here, then take the named lock against others.
std::timed_mutex& saveTurn()
{
    // A function-local static is built on first use, safely across threads, and is then shared by
    // every caller, whatever its preset folder.
    static std::timed_mutex turn;
    return turn;
}

// A save moves no parameter, so without this call the host would not learn that the state it
// should store has changed.
void nonParameterStateChanged(juce::AudioProcessor& processor)
{
    processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged(true));
}
} // namespace

// Gives the fallback only for a missing or non-finite property. Text that is no number reads as 0,
// and fractions are cut toward zero.
int GuitarPresets::integerProperty(const juce::ValueTree& tree, const juce::Identifier& name, int fallback)
{
    if (!tree.hasProperty(name))
        return fallback;
    const auto& value = tree.getProperty(name);
    // JUCE's own text-to-int conversion overflows on long digit strings, so go through double.
    const double number = value.isString() ? value.toString().getDoubleValue() : static_cast<double>(value);
    if (!std::isfinite(number))
        return fallback;
    // Converting a double outside the range of int is undefined, so the clamp comes first:
    // "3000000000" gives 1000000000.
    return static_cast<int>(juce::jlimit(-1.0e9, 1.0e9, number));
}

// A failed result does not mean an empty list. Files that read rejects are counted and skipped, so
// the caller can get the good entries together with a message about the others.
juce::Result GuitarPresets::list(std::vector<Entry>& out) const
{
    out.clear();
    // Something other than a folder at this path is an error, while nothing there at all is just
    // an empty list.
    if (folder.exists() && !folder.isDirectory())
        return juce::Result::fail("The preset folder cannot be opened.");
    if (!folder.isDirectory())
        return juce::Result::ok();

    int unreadable = 0;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*" + extension))
    {
        Entry entry;
        juce::ValueTree tree;
        if (read(file, entry, tree).wasOk())
            out.push_back(entry);
        else
            ++unreadable;
    }

    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b)
              {
                  const int byName = a.name.compareIgnoreCase(b.name);
                  if (byName != 0)
                      return byName < 0;
                  // Names that differ only in letter case are ordered by full path, so two files
                  // never tie and the order stays the same from call to call.
                  return a.file.getFullPathName().compare(b.file.getFullPathName()) < 0;
              });

    if (unreadable > 0)
        return juce::Result::fail(juce::String(unreadable) + " unreadable preset file(s).");
    return juce::Result::ok();
}

// Starts from the live parameter values and lays those of the tree over them. A parameter that the
// tree lacks, or whose text readPresetNumber rejects, therefore keeps its current value. The
// result has one entry per parameter, in the order of parameters, which rawValues must share.
std::vector<float> GuitarPresets::values(const juce::ValueTree& tree) const
{
    std::vector<float> result(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
        result[i] = rawValues[i]->load();

    for (const auto& child : tree)
    {
        if (!child.hasType(paramType))
            continue;
        // Unknown ids are skipped. If an id occurs twice, the later child with a readable number
        // wins.
        const int index = indexOf(child.getProperty(idProperty).toString());
        if (index < 0 || !child.hasProperty(valueProperty))
            continue;
        if (const auto value = kelmo::readPresetNumber(child.getProperty(valueProperty).toString()))
            result[static_cast<size_t>(index)] = *value;
    }
    return result;
}

// Works out the edited flag on a copy, so turning a control back to its baseline clears the flag
// at the next call, unless the stored flag is already set.
GuitarPresets::Selection GuitarPresets::selection() const
{
    Selection current;
    std::vector<float> reference;
    {
        // Only the copying needs the lock; the comparison with the live values runs after it is
        // released.
        const juce::ScopedLock lock(selectionLock);
        current.name = userPresetName;
        current.file = userPresetFile;
        current.factory = soundPreset;
        current.edited = edited;
        reference = baseline;
    }

    // The baseline may be shorter than the parameter list. After factorySelected it is empty, so
    // nothing is compared and the stored flag alone decides.
    const auto count = std::min(reference.size(), rawValues.size());
    for (size_t i = 0; i < count && !current.edited; ++i)
        if (std::abs(rawValues[i]->load() - reference[i]) > 0.0001f)
            current.edited = true;
    return current;
}

// Replaces all the fields under one lock, so selection cannot pair the name of one preset with the
// baseline of another.
void GuitarPresets::remember(Selection selection, std::vector<float> newBaseline)
{
    const juce::ScopedLock lock(selectionLock);
    userPresetName = selection.name;
    userPresetFile = selection.file;
    soundPreset = selection.factory;
    edited = selection.edited;
    baseline = std::move(newBaseline);
}

// A factory sound and a user preset exclude each other: this clears the name, file and baseline,
// while save and restoreMetadata hand remember a factory index of -1.
void GuitarPresets::factorySelected(int index)
{
    const juce::ScopedLock lock(selectionLock);
    userPresetName.clear();
    userPresetFile.clear();
    soundPreset = index;
    edited = false;
    baseline.clear();
}

void GuitarPresets::writeMetadata(juce::ValueTree& tree) const
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        auto child = tree.getChildWithProperty(idProperty, parameters[i]->getParameterID());
        // Only a child without a value is filled in from the live parameter; a value already in
        // the tree stays as it is.
        if (child.isValid() && !child.hasProperty(valueProperty))
            child.setProperty(valueProperty, rawValues[i]->load(), nullptr);
    }

    const juce::ScopedLock lock(selectionLock);
    juce::StringArray pieces;
    // Nine decimals are far finer than the 0.0001 tolerance in selection, so writing and rereading
    // the baseline does not by itself mark a sound as edited.
    for (const auto value : baseline)
        pieces.add(juce::String(value, 9));

    tree.setProperty(soundPresetProperty, soundPreset, nullptr);
    tree.setProperty(userPresetNameProperty, userPresetName, nullptr);
    tree.setProperty(userPresetFileProperty, userPresetFile, nullptr);
    tree.setProperty(userPresetBaselineProperty, pieces.joinIntoString(","), nullptr);
}

// The user preset name decides: a valid one restores a user preset, anything else falls back to
// the factory index. Only the selection is set here, not the parameters.
void GuitarPresets::restoreMetadata(const juce::ValueTree& tree)
{
    const auto name = tree.getProperty(userPresetNameProperty).toString();
    if (!validName(name))
    {
        const int index = integerProperty(tree, soundPresetProperty, -1);
        // With 10 factory sounds, a stored index of 12 becomes -1, meaning none is selected.
        factorySelected(index >= 0 && index < factoryNames.size() ? index : -1);
        return;
    }

    auto fileName = tree.getProperty(userPresetFileProperty).toString();
    // The stem must pass the same check as a name given to save. If it fails, the preset keeps its
    // name and only the link to its file is dropped.
    if (!fileName.endsWithIgnoreCase(extension) ||
        !validName(fileName.dropLastCharacters(extension.length())))
        fileName.clear();

    // The values in the tree serve as the first baseline. The stored list then replaces them by
    // position, and an entry that does not parse leaves the tree's value standing.
    auto restoredBaseline = values(tree);
    const auto baselineText = tree.getProperty(userPresetBaselineProperty).toString();
    juce::StringArray pieces;
    if (baselineText.isNotEmpty())
        pieces.addTokens(baselineText, ",", "");

    // A list is taken if its length matches the current parameter count or the count of the tree's
    // own schema, which is 1 when absent. If an earlier schema had 20 parameters and there are now
    // 24, the first 20 come from the list and the last 4 from the tree. This holds only while new
    // parameters are added at the end.
    const int schema = integerProperty(tree, schemaProperty, 1);
    const bool earlierCount = schema >= 1 && schema <= static_cast<int>(schemaCounts.size()) &&
                              schemaCounts[static_cast<size_t>(schema - 1)] == pieces.size();
    if (pieces.size() == static_cast<int>(parameters.size()) || earlierCount)
    {
        const auto count = std::min(static_cast<size_t>(pieces.size()), restoredBaseline.size());
        for (size_t i = 0; i < count; ++i)
            if (const auto value = kelmo::readPresetNumber(pieces[static_cast<int>(i)]))
                restoredBaseline[i] = *value;
    }

    // The flag can start as false because selection compares the live values with this baseline,
    // so changes made before the session was stored show again.
    remember({name, fileName, -1, false}, std::move(restoredBaseline));
}

// Takes the detour through the processor's binary state so that the tree matches what the host
// would store. The tree is invalid if the block holds no XML.
juce::ValueTree GuitarPresets::snapshot() const
{
    juce::MemoryBlock block;
    state.processor.getStateInformation(block);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
}

// The path is lowercased before hashing, so instances that spell the same folder with different
// case meet at one lock.
juce::String GuitarPresets::lockName() const
{
    return instrument + "-" + juce::String::toHexString(folder.getFullPathName().toLowerCase().hashCode64());
}

// The selection changes only after the file is in place, so each failure on the way leaves the
// current sound and its baseline as they were.
juce::Result GuitarPresets::save(const juce::String& name, juce::ValueTree stateToSave, bool replace)
{
    if (!validName(name))
        return juce::Result::fail(
            juce::String(juce::CharPointer_UTF8("Use 1\xe2\x80\x93"
                                                "48 characters without path characters or reserved names.")));
    for (const auto& factoryName : factoryNames)
        if (factoryName.equalsIgnoreCase(name))
            return juce::Result::fail("Choose a name different from the factory sounds.");

    // A ValueTree is a handle to shared data, so even a by-value argument refers to the caller's
    // tree. Without the deep copy, the removals below would change it.
    auto copy = stateToSave.createCopy();
    const auto checked = validate(copy, false);
    if (checked.failed())
        return checked;
    for (const auto& property :
         {soundPresetProperty, userPresetNameProperty, userPresetFileProperty, userPresetBaselineProperty})
        copy.removeProperty(property, nullptr);

    // Both held until the end of the save: other instances, in this process or others, wait
    // for them, at most lockTimeoutMs in all.
    const auto busy = juce::Result::fail("Another instance is saving presets. Try again.");
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(lockTimeoutMs);
    std::unique_lock<std::timed_mutex> turn(saveTurn(), std::defer_lock);
    if (!turn.try_lock_for(std::chrono::milliseconds(lockTimeoutMs)))
        return busy;
    // Declared after the turn and therefore released before it, so the next thread of this process
    // cannot touch the lock while it is still held.
    juce::InterProcessLock folderLock(lockName());
    const auto now = juce::Time::getMillisecondCounter();
    // A timeout of 0 tries once. A negative one would wait without limit, so a deadline that has
    // passed must not reach enter as a difference.
    if (!folderLock.enter(now < deadline ? static_cast<int>(deadline - now) : 0))
        return busy;

    // Another program may create the folder at the same moment; what counts is that it exists.
    if (!folder.isDirectory() && folder.createDirectory().failed() && !folder.isDirectory())
        return juce::Result::fail("The preset folder could not be created.");

    // The existing file keeps its letter case, so a case-insensitive file system and a
    // case-sensitive one end up with the same single file.
    auto target = folder.getChildFile(name + extension);
    // Saving "warm" over "Warm" writes to the existing file, while the name attribute inside takes
    // the new spelling.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
    {
        if (file.getFileName().equalsIgnoreCase(target.getFileName()))
        {
            target = file;
            break;
        }
    }
    if (target.exists() && !replace)
        return juce::Result::fail("A preset with this name already exists.");

    juce::XmlElement wrapper(stateType.toString() + "Preset");
    wrapper.setAttribute("format", "1");
    wrapper.setAttribute("name", name);
    // The wrapper takes ownership of the raw pointer, hence the release.
    wrapper.addChildElement(copy.createXml().release());
    const auto text = wrapper.toString();
    const auto byteCount = text.getNumBytesAsUTF8();
    if (static_cast<juce::int64>(byteCount) > maximumFileSize)
        return juce::Result::fail("Preset exceeds 256 KiB.");

    // The text goes to a hidden file beside the target first, named without the preset extension
    // so that no listing ever takes a half-written file for a preset; it then replaces the target
    // in one rename.
    const auto temporaryName = "." + target.getFileNameWithoutExtension() + "-" +
                               juce::String::toHexString(juce::Random().nextInt());
    juce::TemporaryFile temporary(target, folder.getNonexistentChildFile(temporaryName, ".tmp", false));
    {
        // The inner scope closes the stream before the size check and the rename, which Windows
        // refuses for a file still open for writing. On an early return, TemporaryFile deletes its
        // file.
        juce::FileOutputStream out(temporary.getFile(), 16384);
        if (!out.openedOk() || !out.write(text.toRawUTF8(), byteCount))
            return juce::Result::fail("Cannot write the preset.");
        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail(out.getStatus().getErrorMessage());
    }
    // The stream takes a short write of its buffer (a full disk, a file size limit) for success;
    // only a file holding the whole text may replace the preset.
    if (temporary.getFile().getSize() != static_cast<juce::int64>(byteCount))
        return juce::Result::fail("Cannot write the preset.");
    if (!temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail("Cannot replace the preset file.");

    // The baseline comes from the saved copy and not from the live parameters, so a control moved
    // during the save shows as an edit.
    remember({name, target.getFileName(), -1, false}, values(copy));
    nonParameterStateChanged(state.processor);
    return juce::Result::ok();
}

// Returns an empty string on success, otherwise the message to show. The name and file travel
// inside the tree, which goes to the processor as a complete state, just as a host would restore a
// session.
juce::String GuitarPresets::load(const juce::File& file)
{
    Entry entry;
    juce::ValueTree tree;
    const auto result = read(file, entry, tree);
    if (result.failed())
        return result.getErrorMessage();

    tree.setProperty(userPresetNameProperty, entry.name, nullptr);
    // A bare file name only makes sense inside the preset folder, so a preset loaded from
    // elsewhere is stored without one.
    tree.setProperty(userPresetFileProperty,
                     file.getParentDirectory() == folder ? file.getFileName() : juce::String(), nullptr);
    // With no stored list, restoreMetadata takes the tree's own values as the baseline, so the
    // sound starts out unedited.
    tree.removeProperty(userPresetBaselineProperty, nullptr);
    tree.setProperty(soundPresetProperty, -1, nullptr);

    const auto xml = tree.createXml();
    if (xml == nullptr)
        return "Invalid preset file.";
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*xml, block);
    state.processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    nonParameterStateChanged(state.processor);
    return {};
}
} // namespace acoustic
