#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace acoustic::synth
{
// A mono 24-bit PCM WAV file image (RIFF, "fmt " of 16 bytes, "data"). Samples are full scale
// ±1.0, rounded to the nearest step after the caller's dither and clipped to the 24-bit range.
std::vector<std::uint8_t> encodeWav24(const std::vector<float>& samples, int sampleRate);

// Writes bytes to path through a temporary sibling file that is renamed over it, so an
// interrupted run never leaves a truncated recording behind under its real name.
// Returns an empty string on success, or a message saying what failed.
std::string writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);
} // namespace acoustic::synth
