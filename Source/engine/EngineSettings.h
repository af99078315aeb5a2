#pragma once

#include "guitar/ChordLibrary.h"

#include <cstdint>

namespace acoustic
{
// The guitar engine's per-block snapshot of the parameters, copied whole from the processor to
// the engine at the start of every block. A default-constructed record is what the engine holds
// until its first block. Plain value; any thread may build or copy one.
struct EngineSettings
{
    // Open-string pitches and capo, from the six tuning parameters and "capo".
    GuitarSetup setup{};
    // Bit s set when chords and strums use string s ("stringLowE" .. "stringHighE").
    std::uint32_t strings = 0x3F;
    // "mode": 0 nylon, 1 steel.
    std::int32_t mode = 0;
    // "style": 0 auto dynamics, 1 finger, 2 pick.
    std::int32_t style = 0;
    // "midiMode": 0 notes, 1 chord keys.
    std::int32_t midiMode = 0;
    // "root": pitch class 0..11 of the chord chosen in the editor.
    std::int32_t root = 0;
    // "quality": index into the chord library's qualities.
    std::int32_t quality = 0;
    // "voicing": index among the fingerings of the chord.
    std::int32_t voicing = 0;
    // "bass" index minus 1: -1 any bass, else pitch class 0..11.
    std::int32_t bass = -1;
    // "stroke": 0 strum down, 1 strum up, 2 pick chord (what a chord key plays).
    std::int32_t stroke = 0;
    // "velocity" / 127. Only the default differs from 100/127: it matters before the first block.
    float velocity = 0.78f;
    // "strum": strum duration in milliseconds.
    float strum = 70.0f;
    // "human" / 100: amount of timing, level and tuning variation.
    float human = 0.3f;
    // "palm" / 100: palm damping.
    float palm = 0.0f;
    // "release": milliseconds a let-go note takes to fade.
    float release = 180.0f;
    // "ring": let notes ring after their key goes up.
    bool ring = false;
    // "arp": auto-pick (false while a host's transport is stopped).
    bool arp = false;
    // "legato": smooth chord changes.
    bool legato = true;
    // "pattern": 0 ascending, 1 descending, 2 up and down, 3 random.
    std::int32_t pattern = 0;
    // "division": 0 "1/4", 1 "1/8", 2 "1/16", 3 "1/8 triplet".
    std::int32_t division = 1;
    // "tempo" in beats per minute, replaced by the host tempo when the host reports one.
    double tempo = 100.0;
};

// One editor-to-audio command, copied into and out of the processor's command queue.
// Plain value; built on the message thread, executed on the audio thread.
struct GuitarCommand
{
    enum Kind : std::int32_t
    {
        Pluck = 0,
        StrumDown = 1,
        StrumUp = 2,
        PickChord = 3,
        Stop = 4
    };

    // One of Kind.
    std::int32_t kind = Pluck;
    // String 0 (low E) .. 5 (high E); Pluck only.
    std::int32_t string = 0;
    // Absolute fret (capo included); Pluck only.
    std::int32_t fret = 0;
    // 0..1; Pluck only (the strum, pick and stop buttons send 0.8).
    float velocity = 0.0f;
};
} // namespace acoustic
