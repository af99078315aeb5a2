#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace acoustic::demo
{
// One demo song: a file name and the MIDI file (type 1: a conductor track with tempo and meter,
// then the performance), 480 ticks per quarter note.
struct DemoSong
{
    juce::String fileName;
    juce::MidiFile midi;
};

// A chord progression for "Chord keys" mode: each bar's chord key strums down, the key switches
// C1 (strum down), D1 (strum up) and E1 (pick) play the rhythm; a short ritardando at the end.
DemoSong chordKeysStrums();

// A fingerstyle passage in A minor for "Notes" mode: bass, inner voices and a top melody, with
// the sustain pedal changed at every chord.
DemoSong fingerstyleNotes();

// Held sus2 chords for "Chord keys" mode with auto-pick on: the arpeggiator picks each chord on
// the tempo grid while its key is held.
DemoSong autoPickArpeggio();

std::vector<DemoSong> allDemoSongs();
} // namespace acoustic::demo
