#pragma once

#include "SampleData.h"

#include <cstdint>
#include <cstring>

namespace acoustic
{
/**
    Reads both channels of a recording at a fractional frame position in one go: the same
    four-point Catmull-Rom value, bit for bit, as GuitarSample::interpolate gives for channel 0
    and channel 1, but decoding the eight taps from one address computation so the voice loop
    does not pay for two out-of-line calls and their repeated checks. Positions near either end
    of the recording fall back to interpolate itself.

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

inline float catmullRom(float xm1, float x0, float x1, float x2, float t) noexcept
{
    return x0 + 0.5f * t * ((x1 - xm1) + t * ((2.0f * xm1 - 5.0f * x0 + 4.0f * x1 - x2) + t * (3.0f * (x0 - x1) + x2 - xm1)));
}

template <int Bytes, int Channels>
inline void interior(const std::uint8_t* frame, float t, float& left, float& right) noexcept
{
    constexpr int stride = Bytes * Channels;
    const auto decode = [](const std::uint8_t* p) { return Bytes == 3 ? decode24(p) : decode16(p); };
    left = catmullRom(decode(frame), decode(frame + stride), decode(frame + 2 * stride), decode(frame + 3 * stride), t);
    if constexpr (Channels == 2)
    {
        const auto* r = frame + Bytes;
        right = catmullRom(decode(r), decode(r + stride), decode(r + 2 * stride), decode(r + 3 * stride), t);
    }
    else
    {
        right = left;
    }
}
} // namespace voice_reader

inline void readStereo(const GuitarSample& recording, double position, float& left, float& right) noexcept
{
    const int i = int(position);
    // The taps are frames i-1 .. i+2; one more frame must follow for the 32-bit loads.
    if (position >= 1.0 && i + 3 < recording.frames)
    {
        const float t = float(position - double(i));
        const int stride = recording.channels * recording.bytesPerSample;
        const auto* frame = static_cast<const std::uint8_t*>(recording.data.getData()) + recording.dataOffset
                            + std::uint64_t(i - 1) * std::uint64_t(stride);
        const int format = recording.bytesPerSample * 4 + recording.channels;
        switch (format)
        {
            case 3 * 4 + 2:
                voice_reader::interior<3, 2>(frame, t, left, right);
                return;
            case 3 * 4 + 1:
                voice_reader::interior<3, 1>(frame, t, left, right);
                return;
            case 2 * 4 + 2:
                voice_reader::interior<2, 2>(frame, t, left, right);
                return;
            case 2 * 4 + 1:
                voice_reader::interior<2, 1>(frame, t, left, right);
                return;
            default:
                break;
        }
    }
    left = recording.interpolate(0, position);
    right = recording.interpolate(1, position);
}
} // namespace acoustic
