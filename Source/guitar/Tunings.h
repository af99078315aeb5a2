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

/** What save() did: whether the tuning was stored, and a sentence for the user when it was not
    or when the save replaced a file whose content had not all been read (kept beside it). */
struct TuningSaveResult
{
    bool stored = false;
    juce::String message;

    explicit operator bool() const noexcept { return stored; }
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
    /** Larger files are neither read nor written. save() refuses to grow the file past it, so
        whatever it writes reads back; 10,000 tunings with the longest names fit. */
    static constexpr juce::int64 maxFileSize = 8 * 1024 * 1024;

    /** Lists the built-ins and reads the user tunings from file; an empty file selects
        defaultFile(). A missing or unreadable file gives no user tunings and is never
        written by loading. Message thread. */
    explicit TuningLibrary(juce::File file = {});

    /** Stores a user tuning (trimmed name, at most 48 characters; the same name replaces the
        last user tuning of that exact name) and rewrites the file through a temporary file
        beside it. Refuses empty names, names of built-ins (ignoring case), notes more than
        12 semitones from standard and a file that would exceed maxFileSize. When the file held
        something loading did not read, it is first copied to "tunings-unreadable.json" beside
        it (refusing the save if that fails), and the message says so. Message thread. */
    TuningSaveResult save(const juce::String& name, const std::array<int, 6>& notes);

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
    TuningSaveResult writeFile(const std::vector<TuningPreset>& list);

    // What of the existing file loading did not read ("The tunings file could not be read",
    // "2 entries of the tunings file could not be read"), empty when nothing was lost. The file
    // is copied aside before the first save replaces it, so a hand edit gone wrong does not
    // cost the user their tunings.
    juce::String unreadPart;
};

} // namespace acoustic
