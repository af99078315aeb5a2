#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace acoustic
{
// The preset store behind the preset bar: reads and checks preset files strictly, lists the
// preset folder, saves presets safely while other instances may save into the same folder,
// loads a preset into the processor, and keeps track of the current sound (a factory sound or a
// user preset) with a baseline of parameter values from which "edited" is computed.
//
// All operations run on the message thread except writeMetadata and restoreMetadata, which run
// wherever the host asks for state. None is real-time safe. No operation throws: failures come
// back as a juce::Result or an error text meant for the user.
class GuitarPresets
{
public:
    // One listed preset.
    struct Entry
    {
        juce::String name;
        juce::File file;
    };

    // The current sound.
    struct Selection
    {
        // User preset name, empty when none.
        juce::String name;
        // Its file name with extension, empty when none or when it lies outside the folder.
        juce::String file;
        // Factory sound index, -1 for none.
        int factory = -1;
        bool edited = false;
    };

    // Gathers the processor's parameters (in layout order) and their live values from `state`.
    // An empty `folder` selects "Kelmo Audio/<instrument>/Presets" below the user's application
    // data folder. `schemaCounts` are the parameter counts of the earlier state versions 1, 2, …;
    // the version after the last of them holds every parameter. Message thread (the processor's
    // constructor).
    GuitarPresets(juce::AudioProcessorValueTreeState& state, juce::String extension,
                  juce::StringArray factoryNames, std::vector<int> schemaCounts, juce::File folder);

    // True for a name a preset may have: 1 to 48 characters, no white space at either end, no
    // final ".", no control or path characters, and no reserved device name before the first ".".
    // Any thread.
    static bool validName(const juce::String& name);

    // Checks a state tree and completes it: missing later parameters are appended at their
    // defaults ("legato" off), and when `lenient`, PARAM children without a value get the default.
    // Message thread.
    juce::Result validate(juce::ValueTree& tree, bool lenient) const;

    // Reads and checks one preset file (a wrapped preset, a bare state document, or either inside
    // a binary state capture). On success `entry` and `tree` hold the preset; on failure they have
    // no meaning. Message thread.
    juce::Result read(const juce::File& file, Entry& entry, juce::ValueTree& tree) const;

    // Gives the tree a PARAM child for every parameter it has none for, holding the value a
    // document written before that parameter existed stands for: its default, except "legato"
    // (off). Preset files and host states are completed alike. Any non-real-time thread.
    void addMissingParameters(juce::ValueTree& tree) const;

    // The readable presets in the folder sorted by name ignoring case, then by full path. Fails
    // (with `out` still holding the good entries) when some files could not be read. Message thread.
    juce::Result list(std::vector<Entry>& out) const;

    // The value of every parameter in `tree`, in layout order; a parameter missing from the tree
    // (or with an unreadable value) takes its live value. Any non-real-time thread.
    std::vector<float> values(const juce::ValueTree& tree) const;

    // The current sound; `edited` also becomes true when a live value differs from the baseline
    // by more than 0.0001. Any non-real-time thread (called 5 times a second by the preset bar).
    Selection selection() const;

    // Sets the selection and its baseline. Any non-real-time thread.
    void remember(Selection selection, std::vector<float> baseline);

    // Makes factory sound `index` (-1 for none) the current sound. Any non-real-time thread.
    void factorySelected(int index);

    // Completes PARAM values in a host-state tree and writes the selection properties into it.
    // Whatever thread the host asks for state on.
    void writeMetadata(juce::ValueTree& tree) const;

    // Takes the selection from a restored host-state tree. Whatever thread the host restores on.
    void restoreMetadata(const juce::ValueTree& tree);

    // The processor's current host state as a tree; an invalid tree if it cannot be had.
    // Message thread.
    juce::ValueTree snapshot() const;

    // Writes `state` as preset `name` into the folder, replacing a file of that name (ignoring
    // case) only when `replace` is true. Serialised with other instances, of this process and of
    // others, by a turn of the process and a named inter-process lock; the file is written beside
    // the target and then moved over it, so a reader never sees a partial preset. Message thread.
    juce::Result save(const juce::String& name, juce::ValueTree state, bool replace);

    // Loads a preset file into the processor through its host-state restore. Returns an empty
    // text on success, else the error text; a failed load changes nothing. Message thread.
    juce::String load(const juce::File& file);

    // An integer property of a state tree as JUCE would read it ("9", "2.5" reads 2), but safe
    // for any text: a missing property or one that is not a finite number gives `fallback`, and
    // values beyond ±1e9 are clamped there. Any thread.
    static int integerProperty(const juce::ValueTree& tree, const juce::Identifier& name, int fallback);

    const juce::String& instrumentName() const noexcept { return instrument; }
    const juce::String& fileExtension() const noexcept { return extension; }
    const juce::StringArray& factorySounds() const noexcept { return factoryNames; }
    const juce::File& presetFolder() const noexcept { return folder; }

    // Preset files larger than this are refused; saves that would exceed it fail.
    static constexpr juce::int64 maximumFileSize = 262144;

private:
    // Index of the parameter with this identifier, -1 when there is none.
    int indexOf(const juce::String& id) const;
    // A parameter's default value in its own units.
    float defaultValue(int index) const;
    juce::String lockName() const;

    juce::String instrument;
    juce::String extension;
    juce::StringArray factoryNames;
    juce::File folder;
    juce::AudioProcessorValueTreeState& state;
    juce::Identifier stateType;
    std::vector<int> schemaCounts;
    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<std::atomic<float>*> rawValues;

    juce::CriticalSection selectionLock;
    juce::String userPresetName;
    juce::String userPresetFile;
    int soundPreset = -1;
    bool edited = false;
    std::vector<float> baseline;

    JUCE_DECLARE_NON_COPYABLE(GuitarPresets)
};
} // namespace acoustic
