#pragma once

#include <cstdint>
#include <string>

namespace acoustic::synth
{
// A small deterministic generator (splitmix64). The standard library's distributions are
// implementation-defined, so every random choice of the synthesizer comes from here and a set
// is the same, byte for byte, on every machine.
class Random
{
public:
    explicit Random(std::uint64_t seed) noexcept : state(seed) {}

    std::uint64_t next() noexcept
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1), 53 bits.
    double uniform() noexcept { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

    // Uniform in [-1, 1).
    double bipolar() noexcept { return 2.0 * uniform() - 1.0; }

private:
    std::uint64_t state;
};

// FNV-1a of a text: the seed of everything random about one recording, taken from its name.
inline std::uint64_t hashText(const std::string& text) noexcept
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : text)
    {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}
} // namespace acoustic::synth
