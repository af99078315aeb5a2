#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace acoustic
{
/** One named tuning: the open-string MIDI pitches, string 0 (low E) first. */
struct TuningPreset
{
    juce::String name;
    std::array<int, 6> notes{};
};

/**
    The named tunings the player chooses from: nine built-in ones at indices 0..8, then the
    user's own tunings from a small JSON file in the per-user application data folder.

    Message thread only; takes no lock. The list changes only in save(), and only after the file
    has been replaced, so a failed save leaves list and file as they were.
*/
class TuningLibrary
{
public:
    /** Number of built-in tunings at the start of presets. */
    static constexpr int builtInCount = 9;
    /** Longest name save() keeps. */
    static constexpr int maxNameLength = 48;
    /** Larger files are not read (a tunings file is a few kilobytes). */
    static constexpr juce::int64 maxFileSize = 1024 * 1024;

    /** Lists the built-ins and reads the user tunings from file; an empty file selects
        defaultFile(). A missing or unreadable file gives no user tunings and is never
        written by loading. Message thread. */
    explicit TuningLibrary(juce::File file = {});

    /** Stores a user tuning (trimmed name, at most 48 characters; the same name replaces the
        last user tuning of that exact name) and rewrites the file through a temporary file
        beside it. Refuses empty names, names of built-ins (ignoring case) and notes more than
        12 semitones from standard. Returns whether the tuning was stored. Message thread. */
    bool save(const juce::String& name, const std::array<int, 6>& notes);

    /** "Kelmo Audio/Kelmo Acoustic/tunings.json" in the user's application data folder. */
    static juce::File defaultFile();

    /** The nine built-in tunings, in menu order. Any thread (after first use). */
    static const std::vector<TuningPreset>& builtIns();

    /** True when every note lies within 12 semitones of its string's standard pitch. */
    static bool allowed(const std::array<int, 6>& notes) noexcept;

    /** The user tunings file. */
    juce::File file;
    /** Built-ins first, then the user tunings in file order; the index chooses a tuning. */
    std::vector<TuningPreset> presets;

private:
    void load();
    bool writeFile(const std::vector<TuningPreset>& list);

    // The file existed but could not be read; its content is kept beside it before the first
    // save replaces it, so a hand edit gone wrong does not cost the user their tunings.
    bool keepUnreadableCopy = false;
};

} // namespace acoustic
