#pragma once

#include <cstdint>

namespace acoustic
{
/** Bytes a MIDI message with this status byte occupies: 3 for note, key pressure, controller
    and pitch-wheel messages and for song position, 2 for program change, channel pressure,
    time-code quarter frame and song select, 1 for the other system messages. A system
    exclusive message (0xF0) has no fixed length and gives 0; a data byte (below 0x80) is no
    status and gives 0 too. */
constexpr int midiMessageLength(std::uint8_t status) noexcept
{
    if (status < 0x80 || status == 0xF0)
        return 0;
    if (status < 0xF0)
    {
        const int kind = status & 0xF0;
        return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    }
    if (status == 0xF2)
        return 3;
    if (status == 0xF1 || status == 0xF3)
        return 2;
    return 1;
}

/** True when size bytes at data make a whole, well-formed message: a status byte followed by at
    least as many bytes as it needs, each of them a data byte (below 0x80), or a system exclusive
    message ended by 0xF7. Hosts should never send anything else, but a message cut short must
    not be read past its end, and a value byte of 0x80 or more would take a note number or a
    controller value outside the range every per-note table and every control is sized for.
    Any thread; real-time safe. */
constexpr bool isWellFormedMidiMessage(const std::uint8_t* data, int size) noexcept
{
    if (data == nullptr || size < 1)
        return false;
    if (data[0] == 0xF0)
        return size >= 2 && data[size - 1] == 0xF7;
    const int needed = midiMessageLength(data[0]);
    if (needed == 0 || size < needed)
        return false;
    for (int i = 1; i < needed; ++i)
        if (data[i] >= 0x80)
            return false;
    return true;
}
} // namespace acoustic
