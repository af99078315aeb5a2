#pragma once

// Small MIDI files built in code for the kelmo-render tests.

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>
#include <vector>

namespace render_test
{
constexpr int ticksPerQuarter = 480;

// One note of a fixture: start and length in quarter notes.
struct Note
{
    double beat;
    double length;
    int key;
    int channel = 1;
    float velocity = 0.8f;
};

// A track holding the notes (note-on and note-off pairs) and an end-of-track mark.
inline juce::MidiMessageSequence noteTrack(std::initializer_list<Note> notes)
{
    juce::MidiMessageSequence track;
    double last = 0.0;
    for (const auto& n : notes)
    {
        track.addEvent(juce::MidiMessage::noteOn(n.channel, n.key, n.velocity), n.beat * ticksPerQuarter);
        track.addEvent(juce::MidiMessage::noteOff(n.channel, n.key), (n.beat + n.length) * ticksPerQuarter);
        last = std::max(last, n.beat + n.length);
    }
    track.addEvent(juce::MidiMessage::endOfTrack(), last * ticksPerQuarter);
    track.updateMatchedPairs();
    return track;
}

// A conductor track: tempo changes (beat, bpm).
inline juce::MidiMessageSequence tempoTrack(std::initializer_list<std::pair<double, double>> tempos)
{
    juce::MidiMessageSequence track;
    for (const auto& [beat, bpm] : tempos)
        track.addEvent(juce::MidiMessage::tempoMetaEvent(juce::roundToInt(60e6 / bpm)), beat * ticksPerQuarter);
    return track;
}

inline juce::MidiFile midiFile(std::initializer_list<juce::MidiMessageSequence> tracks)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote(ticksPerQuarter);
    for (const auto& t : tracks)
        file.addTrack(t);
    return file;
}

inline bool writeMidi(const juce::MidiFile& midi, const juce::File& to)
{
    to.deleteFile();
    juce::FileOutputStream out(to);
    return out.openedOk() && midi.writeTo(out, 1);
}
} // namespace render_test
