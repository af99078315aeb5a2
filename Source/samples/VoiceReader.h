#pragma once

#include "samples/SampleData.h"

#include <cstdint>
#include <cstring>

namespace acoustic
{
/**
    Reads both channels of a recording at a fractional frame position in one go: the same
    four-point Catmull-Rom value, bit for bit, as GuitarSample::interpolate gives for channel 0
    and channel 1. A voice keeps the decoded taps of its last read, so as playback moves on by
    about a frame per sample only the newest frame is decoded; the voice loop also avoids two
    out-of-line calls and their repeated checks. Positions near either end of the recording
    fall back to interpolate itself.

    Any thread; real-time safe (no allocation, no lock).
*/
namespace voice_reader
{
inline float decode24(const std::uint8_t* p) noexcept
{
    // One little-endian 32-bit load whose top byte belongs to the next sample; shifting the
    // 24 bits to the top and back sign-extends them. Callers guarantee that byte exists.
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return float(std::int32_t(word << 8) >> 8) * (1.0f / 8388608.0f);
}

inline float decode16(const std::uint8_t* p) noexcept
{
    return float(std::int16_t(std::uint16_t(p[0] | (p[1] << 8)))) * (1.0f / 32768.0f);
}

template <int Bytes> inline float decode(const std::uint8_t* p) noexcept
{
    if constexpr (Bytes == 3)
        return decode24(p);
    else
        return decode16(p);
}

/** Both channels of one frame side by side (left, right, unused, unused): one packed
    operation then does the work of two scalar ones, with the same result in each lane. */
using Frame = float __attribute__((vector_size(16)));

/** The same Catmull-Rom expression, term for term, on both channels at once. t is one position
    for all lanes (a float), or one per lane (a vector like the taps) when the lanes hold several
    voices; the taps may be a Frame or any other float vector. */
template <typename V, typename T>
inline V catmullRom(const V& xm1, const V& x0, const V& x1, const V& x2, const T& t) noexcept
{
    return x0 + 0.5f * t *
                    ((x1 - xm1) +
                     t * ((2.0f * xm1 - 5.0f * x0 + 4.0f * x1 - x2) + t * (3.0f * (x0 - x1) + x2 - xm1)));
}

/** The decoded taps of the frames first .. first+3 of both channels. */
struct Taps
{
    int first = -1000000; // no frame decoded yet
    Frame frame[4] = {};
};

template <int Bytes, int Channels> inline Frame decodeFrame(const std::uint8_t* p) noexcept
{
    const float left = decode<Bytes>(p);
    return Frame{left, Channels == 2 ? decode<Bytes>(p + Bytes) : left, 0.0f, 0.0f};
}

// Brings the taps to frames first .. first+3. Playback moves about one frame per sample, so
// usually one frame is decoded and three are kept from the previous sample.
template <int Bytes, int Channels>
inline void refill(const std::uint8_t* data, Taps& taps, int first) noexcept
{
    constexpr int stride = Bytes * Channels;
    const int shift = first - taps.first;
    if (shift == 1)
    {
        // The usual case: one frame on.
        taps.frame[0] = taps.frame[1];
        taps.frame[1] = taps.frame[2];
        taps.frame[2] = taps.frame[3];
        taps.frame[3] = decodeFrame<Bytes, Channels>(data + std::uint64_t(first + 3) * std::uint64_t(stride));
        taps.first = first;
        return;
    }
    int from = 0;
    if (shift > 0 && shift < 4)
    {
        for (int k = 0; k + shift < 4; ++k)
            taps.frame[k] = taps.frame[k + shift];
        from = 4 - shift;
    }
    for (int k = from; k < 4; ++k)
        taps.frame[k] = decodeFrame<Bytes, Channels>(data + std::uint64_t(first + k) * std::uint64_t(stride));
    taps.first = first;
}
} // namespace voice_reader

namespace voice_reader
{
/** Where a recording's sample frames begin, and its sample format as one number (bytes per
    sample times 4 plus channels): what every read needs, worked out once per voice. */
struct Source
{
    const std::uint8_t* frames = nullptr;
    int format = 0;
};

inline Source sourceOf(const GuitarSample& recording) noexcept
{
    return {static_cast<const std::uint8_t*>(recording.data.getData()) + recording.dataOffset,
            recording.bytesPerSample * 4 + recording.channels};
}
} // namespace voice_reader

namespace voice_reader
{
/** Brings the taps to frames first .. first+3 of a recording of the four formats the readers
    decode themselves; false, with the taps marked empty, for any other. */
forcedinline bool refillAny(Source source, Taps& taps, int first) noexcept
{
    switch (source.format)
    {
    case 3 * 4 + 2:
        refill<3, 2>(source.frames, taps, first);
        return true;
    case 3 * 4 + 1:
        refill<3, 1>(source.frames, taps, first);
        return true;
    case 2 * 4 + 2:
        refill<2, 2>(source.frames, taps, first);
        return true;
    case 2 * 4 + 1:
        refill<2, 1>(source.frames, taps, first);
        return true;
    default:
        taps.first = -1000000;
        return false;
    }
}
} // namespace voice_reader

/** Both channels at a fractional frame position, as a Frame (left in lane 0, right in lane 1);
    source is sourceOf(recording). Inlined into the voice loop: as a call it spends a fifth of
    its work saving registers. */
forcedinline voice_reader::Frame readFrame(const GuitarSample& recording, voice_reader::Source source,
                                           double position, voice_reader::Taps& taps) noexcept
{
    const int i = int(position);
    // The taps are frames i-1 .. i+2; one more frame must follow for the 32-bit loads.
    if (position >= 1.0 && i + 3 < recording.frames)
    {
        if (taps.first != i - 1 && !voice_reader::refillAny(source, taps, i - 1))
            return voice_reader::Frame{recording.interpolate(0, position), recording.interpolate(1, position),
                                       0.0f, 0.0f};
        const float t = float(position - double(i));
        return voice_reader::catmullRom(taps.frame[0], taps.frame[1], taps.frame[2], taps.frame[3], t);
    }
    taps.first = -1000000;
    return voice_reader::Frame{recording.interpolate(0, position), recording.interpolate(1, position), 0.0f,
                               0.0f};
}

/** readFrame's two channels as separate values. */
inline void readStereo(const GuitarSample& recording, double position, voice_reader::Taps& taps, float& left,
                       float& right) noexcept
{
    const auto frame = readFrame(recording, voice_reader::sourceOf(recording), position, taps);
    left = frame[0];
    right = frame[1];
}
} // namespace acoustic
