#pragma once

#include "GuitarModel.h"
#include "RecordingPlan.h"

#include <vector>

namespace acoustic::synth
{
enum class Quality
{
    full, // until the note has decayed by about 70 dB, or the register's cap
    quick // the first half second of the same recording, faded out: for tests
};

// Seconds a quick recording lasts.
inline constexpr double quickSeconds = 0.5;

// Renders one recording as mono samples at design.sampleRate, already dithered and rounded to
// 24-bit steps (each value is an exact multiple of 2^-23). Deterministic: the same design gives
// the same samples on every machine. Any thread; allocates.
std::vector<float> renderNote(const NoteDesign& design, Quality quality);

// designNote followed by renderNote.
std::vector<float> renderRecording(const PlannedRecording& planned, Quality quality);
} // namespace acoustic::synth
