#pragma once

#include "samples/SampleData.h"
#include "samples/VoiceReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace acoustic
{
/**
    How one pluck differs from the last on the same string, fret and velocity: the hand never
    strikes the string at quite the same point, and the point cuts notches into the partials
    that move with it. Here the notches come from the recording itself, read a fraction of a
    period ahead and behind the voice's position and added to it: 1 + g cos(w d) on every
    partial, a comb whose notches move with the offset d.

    The two reads sit symmetrically around the position, so the comb shifts no partial's phase
    at all, however its strength g changes: the note stays exactly in tune and its onset where
    it was. The comb colours the attack, where the ear tells a repeated recording by its sound,
    and is gone 0.1 s in: from then on the voice plays its recording as it is, on the engine's
    cheapest path (two more reads on every sample of every voice would cost a third of the
    render). Plain value; nothing here allocates.
*/
struct PluckEcho
{
    using Frame = voice_reader::Frame;
    /** Seconds the comb lasts: it holds for the first half, then fades out. */
    static constexpr double seconds = 0.1;
    /** Shortest and longest offset as a share of the note's period. */
    static constexpr double shortestShare = 0.04;
    static constexpr double longestShare = 0.2;

    std::int32_t offset = 1;            // whole recording frames ahead and behind
    voice_reader::Taps* taps = nullptr; // two, ahead and behind, owned by the engine: kept out of
                                        // the voice, which the render loop reads every sample
    std::int32_t left = 0;              // samples before the comb has faded out; 0: nothing to do
    float gain = 0.0f;                  // the comb's strength g at the start
    float fadeScale = 0.0f;             // 1 / the samples of the whole comb

    bool active() const noexcept { return left > 0; }

    /** Starts the comb on two taps of the engine's: place 0..1 along the offsets, the strength
        at the start, and the recording frames of one period of the note. The offset is a whole
        number of frames, so both reads share the voice's own interpolation position and their
        frames add before one interpolation. */
    void begin(voice_reader::Taps* storage, float place, float startGain, double periodFrames,
               double sampleRate) noexcept
    {
        taps = storage;
        const double share = shortestShare + (longestShare - shortestShare) * std::clamp((double)place, 0.0, 1.0);
        offset = std::max(1, (int)std::lround(share * periodFrames));
        left = std::max(1, (int)std::lround(seconds * sampleRate));
        fadeScale = 1.0f / (float)left;
        gain = startGain;
        taps[0] = taps[1] = voice_reader::Taps{};
    }

    /** Whether the frames of both reads around frame i are in a recording of that many frames,
        with one more after them for the 32-bit loads. */
    bool inside(int i, int frames) const noexcept { return i - 1 - offset >= 0 && i + 3 + offset < frames; }

    /** The frame x read at position, with the comb added; the low partials, which the short
        offset leaves nearly untouched, keep the recording's level. Kept out of line: inlined,
        its reads crowd the render loop of every voice, which then runs slower all along. */
    __attribute__((noinline)) Frame apply(Frame x, double position, const GuitarSample& recording,
                                          voice_reader::Source source) noexcept
    {
        const float g = gain * std::min(1.0f, 2.0f * (float)left * fadeScale);
        --left;
        const int i = int(position);
        Frame sides;
        if (position >= 1.0 && inside(i, recording.frames) && follow(source, i))
        {
            const auto& a = taps[0].frame;
            const auto& b = taps[1].frame;
            sides = voice_reader::catmullRom(a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3],
                                             float(position - double(i)));
        }
        else
            sides = readFrame(recording, source, position + offset, taps[0]) +
                    readFrame(recording, source, position - offset, taps[1]);
        return (x + sides * (0.5f * g)) * (1.0f / (1.0f + g));
    }

private:
    // Brings the taps to the frames around i+offset and i-offset; false for a format the
    // readers do not decode themselves.
    bool follow(voice_reader::Source source, int i) noexcept
    {
        const int ahead = i - 1 + offset, behind = i - 1 - offset;
        return (taps[0].first == ahead || voice_reader::refillAny(source, taps[0], ahead)) &&
               (taps[1].first == behind || voice_reader::refillAny(source, taps[1], behind));
    }
};
} // namespace acoustic
