#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace acoustic::render
{
// One channel message of the song at its time in seconds from the start.
struct TimedMessage
{
    double seconds = 0.0;
    juce::MidiMessage message;
};

// From `seconds` on, the song runs at `bpm`; `ppq` is the song position there in quarter notes.
struct TempoSegment
{
    double seconds = 0.0;
    double ppq = 0.0;
    double bpm = 120.0;
};

// From quarter note `ppq` on (a bar line, bar number `bar` counted from 0), the song is in
// numerator/denominator time.
struct MeterSegment
{
    double ppq = 0.0;
    int numerator = 4;
    int denominator = 4;
    juce::int64 bar = 0;
};

// Where the song is at one moment, as a host's transport reports it.
struct SongPosition
{
    double ppq = 0.0;
    double bpm = 120.0;
    double lastBarStartPpq = 0.0;
    juce::int64 bar = 0;
    int numerator = 4;
    int denominator = 4;
};

// MIDI channels as a set: bit c - 1 stands for channel c (1..16).
using ChannelSet = juce::uint16;
inline constexpr ChannelSet allChannels = 0xffff;

// A Standard MIDI File flattened into what a host plays: every channel message of every track
// on the chosen channels merged into one list in playing order (channels kept), the tempo map
// in seconds and the meter map. Built once before a render; the queries are then cheap and allocate nothing.
// Any thread, not shared between threads while being built.
class MidiTimeline
{
public:
    // Reads the file. `fallbackBpm` is the tempo of a file that has no tempo event of its own.
    // Channel messages on channels outside `channels` are left out; meta events (tempo, meter,
    // the end of a track) count whatever the channels. Returns an empty text on success, else a
    // one-line reason (missing, not a MIDI file, damaged, no notes on the chosen channels).
    juce::String read(const juce::File& file, double fallbackBpm, ChannelSet channels = allChannels);

    // Builds the timeline from an already parsed file (ticks as time stamps, as
    // juce::MidiFile::readFrom leaves them). Same result texts as read().
    juce::String build(const juce::MidiFile& file, double fallbackBpm, ChannelSet channels = allChannels);

    // Channel messages (notes, controllers, pitch wheel, pressure, program changes) in the
    // order they are played: by time, note-offs before other messages of the same moment,
    // then in track order and file order.
    std::vector<TimedMessage> events;
    // At least one segment, the first at 0 s.
    std::vector<TempoSegment> tempos;
    // At least one segment, the first at quarter note 0.
    std::vector<MeterSegment> meters;
    // The song's length: its last event, including the end-of-track marks and the messages of
    // channels left out, so a part rendered alone lines up with the whole song.
    double lengthSeconds = 0.0;
    // Whether the file carries a tempo of its own.
    bool hasTempo = false;

    // The song position at a time in seconds (clamped at 0).
    SongPosition positionAt(double seconds) const noexcept;

private:
    void clear();
};
} // namespace acoustic::render
