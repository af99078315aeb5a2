/*
 * Turns a Standard MIDI File into one list of channel messages timed in seconds, with a tempo map
 * and a meter map beside it. read() loads and parses the bytes, then build() gathers events,
 * tempos and signatures from the tracks, sorts them and converts ticks to seconds. The tempo map
 * has to be finished before the meter map, because time code files find the quarter-note position
 * of a signature through positionAt(), which searches the tempos. Both maps begin with a segment
 * at 0, so the binary searches can step back one entry.
 */
#include "MidiTimeline.h"

#include "kelmo/FileRead.h"

#include <algorithm>
#include <cmath>

namespace acoustic::render
{
namespace
{
// A Standard MIDI File plays at 120 beats per minute until its first tempo event.
constexpr double defaultBpm = 120.0;

// Far more than any performance takes (an hour of dense notes is a few MB); a larger file is
// not read into memory at all.
constexpr juce::int64 maxMidiFileBytes = juce::int64(64) << 20;

// The first four fields are the sort key of the playing order. `message` points into the
// juce::MidiFile given to build(), so a RawEvent must not outlive that call.
struct RawEvent
{
    double tick;
    bool noteOff;
    int track;
    int index;
    const juce::MidiMessage* message;
};

struct TempoChange
{
    double tick;
    double secondsPerQuarter;
};

// Maps ticks to seconds for files that count in quarter notes: the tempo changes split the
// song into pieces of constant seconds per tick.
struct TickClock
{
    // `seconds` is the time already elapsed at `tick`, so a lookup needs one piece and no summing
    // over the earlier ones.
    struct Piece
    {
        double tick;
        double seconds;
        double secondsPerTick;
    };
    std::vector<Piece> pieces;

    // Needs at least one piece. With 480 ticks per quarter, 120 bpm from tick 0 and 60 bpm from
    // tick 960, the pieces are {0, 0 s, 1/960} and {960, 1 s, 1/480}; tick 1440 then gives 1 +
    // 480/480 = 2 s.
    double seconds(double tick) const noexcept
    {
        // Finds the first piece that starts after `tick`; the one before it applies, so a tick
        // exactly on a change already belongs to the new tempo.
        auto it = std::upper_bound(pieces.begin(), pieces.end(), tick,
                                   [](double t, const Piece& p) { return t < p.tick; });
        const Piece& p = *(it == pieces.begin() ? it : it - 1);
        return p.seconds + (tick - p.tick) * p.secondsPerTick;
    }
};

bool isPlayable(const juce::MidiMessage& m) noexcept
{
    // Channel messages only: meta events and system exclusive data never reach an instrument.
    return m.getRawDataSize() <= 3 && m.getChannel() > 0;
}
} // namespace

// Every error return of build() comes before it fills these members, so after a failure the
// timeline is empty rather than half built.
void MidiTimeline::clear()
{
    events.clear();
    tempos.clear();
    meters.clear();
    lengthSeconds = 0.0;
    hasTempo = false;
}

juce::String MidiTimeline::read(const juce::File& file, double fallbackBpm, ChannelSet channels)
{
    // Cleared here as well as in build(), since the returns below would otherwise leave the
    // previous song in place.
    clear();
    const auto name = file.getFullPathName();
    if (file.isDirectory())
        return name + " is a folder, not a MIDI file";
    if (!file.existsAsFile())
        return "cannot find the MIDI file " + name;

    juce::MemoryBlock bytes;
    juce::String unreadable;
    if (kelmo::readRegularFile(file, maxMidiFileBytes, bytes, unreadable) != kelmo::FileRead::ok)
        return name + " " + unreadable;

    // The stream reads `bytes` in place without copying, so the block must live until parsing is
    // done.
    juce::MemoryInputStream in(bytes, false);
    juce::MidiFile midi;
    // With false, JUCE adds no note-offs of its own where a note is struck again before its
    // release.
    if (!midi.readFrom(in, false))
        return name + " is not a readable Standard MIDI File (damaged or another format)";

    const auto problem = build(midi, fallbackBpm, channels);
    return problem.isEmpty() ? problem : name + " " + problem;
}

juce::String MidiTimeline::build(const juce::MidiFile& file, double fallbackBpm, ChannelSet channels)
{
    clear();
    const int format = file.getTimeFormat();
    const bool smpte = format < 0;
    double ticksPerQuarter = 0.0;
    double ticksPerSecond = 0.0;
    if (format > 0)
        ticksPerQuarter = format;
    else if (smpte)
    {
        // High byte: minus the frame rate (29 stands for 29.97 drop-frame); low byte: ticks per frame.
        const int fps = -static_cast<signed char>((format >> 8) & 0xff);
        // For example, a high byte of -25 and a low byte of 40 give 25 * 40 = 1000 ticks per
        // second.
        const int perFrame = format & 0xff;
        ticksPerSecond = (fps == 29 ? 29.97 : double(fps)) * perFrame;
    }
    // The conversions below divide by whichever of the two is in use, so a time format of 0, or 0
    // ticks per frame, has to stop here.
    if (ticksPerQuarter <= 0.0 && ticksPerSecond <= 0.0)
        return "has no valid time division";

    std::vector<RawEvent> raw;
    std::vector<TempoChange> tempoChanges;
    std::vector<std::pair<double, std::pair<int, int>>> meterChanges;
    double lastTick = 0.0;
    bool anyNote = false;
    bool anyNoteLeftOut = false;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& track = *file.getTrack(t);
        for (int i = 0; i < track.getNumEvents(); ++i)
        {
            const auto& m = track.getEventPointer(i)->message;
            const double tick = std::max(0.0, m.getTimeStamp());
            // Taken before any filtering, so meta events and left-out channels still extend the
            // song's length.
            lastTick = std::max(lastTick, tick);
            if (m.isTempoMetaEvent())
            {
                const double spq = m.getTempoSecondsPerQuarterNote();
                // Written as a negation so that NaN fails too. A zero here would make the bpm
                // infinite, as it is 60 divided by this value.
                if (!(spq > 0.0) || !std::isfinite(spq))
                    return "has a tempo of zero";
                tempoChanges.push_back({tick, spq});
            }
            else if (m.isTimeSignatureMetaEvent())
            {
                int numerator = 4, denominator = 4;
                m.getTimeSignatureInfo(numerator, denominator);
                // A signature with a zero in it is dropped: the bar length is divided by the
                // denominator, and bar counts by the bar length.
                if (numerator > 0 && denominator > 0)
                    meterChanges.push_back({tick, {numerator, denominator}});
            }
            else if (isPlayable(m))
            {
                if ((channels & (1u << (m.getChannel() - 1))) == 0)
                {
                    // Remembered only to tell a file without notes from one whose notes are all on
                    // other channels.
                    anyNoteLeftOut = anyNoteLeftOut || m.isNoteOn();
                    continue;
                }
                anyNote = anyNote || m.isNoteOn();
                // Passing true counts a note-on of velocity 0 as a note-off, so it sorts with the
                // real ones.
                raw.push_back({tick, m.isNoteOff(true), t, i, &m});
            }
        }
    }
    if (!anyNote)
        return anyNoteLeftOut ? "holds no notes on the chosen channels" : "holds no notes to play";

    // The sort must be stable: changes on the same tick keep track and file order, which decides
    // which one is last and therefore counts.
    std::stable_sort(tempoChanges.begin(), tempoChanges.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    std::stable_sort(meterChanges.begin(), meterChanges.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    hasTempo = !tempoChanges.empty();
    // The fallback applies only to a file without any tempo event. If the first event comes later,
    // the stretch before it runs at 120 bpm.
    const double firstBpm = hasTempo ? defaultBpm : fallbackBpm;

    // Ticks to seconds, and the tempo map in seconds.
    TickClock clock;
    if (!smpte)
    {
        clock.pieces.push_back({0.0, 0.0, 60.0 / firstBpm / ticksPerQuarter});
        for (const auto& change : tempoChanges)
        {
            // Computed with the pieces so far, before any pop. If the last piece starts on this
            // same tick, `at` equals its start time, so replacing it loses no elapsed time.
            const double at = clock.seconds(change.tick);
            if (clock.pieces.back().tick == change.tick)
                clock.pieces.pop_back(); // several tempos at one moment: the last one counts
            clock.pieces.push_back({change.tick, at, change.secondsPerQuarter / ticksPerQuarter});
        }
        for (const auto& p : clock.pieces)
            tempos.push_back({p.seconds, p.tick / ticksPerQuarter, 60.0 / (p.secondsPerTick * ticksPerQuarter)});
    }
    else
    {
        // Time code files count in seconds; their tempo events only describe the beat.
        tempos.push_back({0.0, 0.0, firstBpm});
        for (const auto& change : tempoChanges)
        {
            const double at = change.tick / ticksPerSecond;
            // A copy, not a reference, because pop_back() below may remove this segment. Beats add
            // up from it: 4 s at 120 bpm puts the next segment at quarter note 8.
            const TempoSegment last = tempos.back();
            const double ppq = last.ppq + (at - last.seconds) * last.bpm / 60.0;
            if (last.seconds == at)
                tempos.pop_back();
            tempos.push_back({at, ppq, 60.0 / change.secondsPerQuarter});
        }
    }
    const auto toSeconds = [&](double tick) { return smpte ? tick / ticksPerSecond : clock.seconds(tick); };

    // The meter map: each change starts a bar.
    meters.push_back({0.0, 4, 4, 0});
    for (const auto& [tick, signature] : meterChanges)
    {
        // Only the ppq of positionAt() is used here. It comes from the finished tempo map, so the
        // half-built meter map does no harm as long as it holds its first segment.
        const double ppq = smpte ? positionAt(toSeconds(tick)).ppq : tick / ticksPerQuarter;
        const MeterSegment last = meters.back();
        // In quarter notes, so 6/8 gives 6 * 4 / 8 = 3. With 4/4 from 0, a change at quarter note
        // 10 gives ceil(10 / 4) = 3: bar 2, begun at 8, is cut short and bar 3 starts at 10. The
        // 1e-9 keeps a rounding error at an exact bar line from adding a bar.
        const double barLength = last.numerator * 4.0 / last.denominator;
        // A change in the middle of a bar starts the next bar there.
        auto bar = last.bar + juce::int64(std::ceil((ppq - last.ppq) / barLength - 1e-9));
        // Also true for a signature at the very start, which replaces the default 4/4 and keeps
        // bar 0.
        if (ppq - last.ppq < 1e-9)
        {
            meters.pop_back(); // several signatures at one moment: the last one counts
            bar = last.bar;
        }
        meters.push_back({ppq, signature.first, signature.second, bar});
    }

    std::stable_sort(raw.begin(), raw.end(),
                     [](const RawEvent& a, const RawEvent& b)
                     {
                         if (a.tick != b.tick)
                             return a.tick < b.tick;
                         // A note ending where the next one starts must not cut the new note.
                         if (a.noteOff != b.noteOff)
                             return a.noteOff;
                         if (a.track != b.track)
                             return a.track < b.track;
                         return a.index < b.index;
                     });
    events.reserve(raw.size());
    for (const auto& r : raw)
    {
        // Copies the message, so the events stay valid after the MidiFile is gone. The time stamp,
        // still in ticks, is then overwritten with seconds.
        TimedMessage timed{toSeconds(r.tick), *r.message};
        timed.message.setTimeStamp(timed.seconds);
        events.push_back(std::move(timed));
    }
    lengthSeconds = toSeconds(lastTick);
    return {};
}

// Works in two steps: the tempo map turns seconds into quarter notes, then the meter map turns
// quarter notes into a bar. If 60 bpm starts at 2 s and quarter note 4, then 3 s is quarter note
// 5, which in 4/4 lies in bar 1, begun at 4. An empty timeline gives the default position.
SongPosition MidiTimeline::positionAt(double seconds) const noexcept
{
    SongPosition result;
    if (tempos.empty() || meters.empty())
        return result;
    const double s = std::max(0.0, seconds);
    auto t = std::upper_bound(tempos.begin(), tempos.end(), s,
                              [](double v, const TempoSegment& seg) { return v < seg.seconds; });
    const TempoSegment& tempo = *(t == tempos.begin() ? t : t - 1);
    result.bpm = tempo.bpm;
    result.ppq = tempo.ppq + (s - tempo.seconds) * tempo.bpm / 60.0;

    // The 1e-9 here and in the floor below lets a position that rounding left just short of a bar
    // line count as on it.
    auto m = std::upper_bound(meters.begin(), meters.end(), result.ppq + 1e-9,
                              [](double v, const MeterSegment& seg) { return v < seg.ppq; });
    const MeterSegment& meter = *(m == meters.begin() ? m : m - 1);
    const double barLength = meter.numerator * 4.0 / meter.denominator;
    const auto bars = juce::int64(std::floor((result.ppq - meter.ppq) / barLength + 1e-9));
    result.lastBarStartPpq = meter.ppq + double(bars) * barLength;
    result.bar = meter.bar + bars;
    result.numerator = meter.numerator;
    result.denominator = meter.denominator;
    return result;
}
} // namespace acoustic::render
