#pragma once

#include "GuitarModel.h"

#include <cstddef>
#include <vector>

namespace acoustic::synth
{
// Adds to a rendered note (samples at design.sampleRate, the pluck at frame onset) what its
// first tens of milliseconds hold beside the string's partials: the build-up of the level, the
// body's knock and the finger's or pick's noise; then rolls off what lies above the audible
// band. Deterministic for the design's seed.
void addTransients(std::vector<double>& note, std::size_t onset, const NoteDesign& design);
} // namespace acoustic::synth
