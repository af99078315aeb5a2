#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

namespace conformance
{
// What the suite did, counted across threads and printed when the run ends.
struct Figures
{
    std::atomic<long long> opened{0}, closed{0}, blocks{0}, soundingBlocks{0}, samples{0}, automation{0},
        midi{0}, stateSaves{0}, stateRestores{0}, brokenRestores{0};
};
Figures& figures();

// KELMO_CONFORMANCE_ROUNDS (default 1, the short run): every test repeats its work this often.
int rounds();
// KELMO_CONFORMANCE_SEED (default 1): the seed every random stream starts from, so a failing
// run can be repeated exactly.
std::uint32_t seed();
// The generated sample set the instruments play, found or made when the run starts.
juce::File sampleFolder();
// Total size of the recordings in the sample folder.
std::int64_t sampleBytes();

// Plays one hosted instance as a careless host and a wild player would: before each block it
// moves a few parameters to random values (extremes, values between the steps of switches and
// choices), and it fills each block with a random MIDI stream (notes, key switches, controllers,
// pressure, wheel, panic messages, system messages) at random sample positions, in a buffer
// that starts with garbage. Every rendered sample must be finite and within +-1.
// One player per instance; a player may run on any one thread at a time.
class Player
{
public:
    Player(juce::AudioPluginInstance& plugin, std::uint32_t seed);

    // Renders one block of `length` samples (at most the prepared block size).
    testing::AssertionResult block(int length);

    // Renders blocks of random lengths 1..maxBlock (and maxBlock itself now and then) until
    // `samples` samples are rendered.
    testing::AssertionResult play(int maxBlock, int samples);

    std::mt19937& random() noexcept { return generator; }

private:
    void automate();
    void addMidi(juce::MidiBuffer& midi, int length);
    float garbage();

    juce::AudioPluginInstance& plugin;
    std::mt19937 generator;
    std::vector<juce::AudioProcessorParameter*> automatable;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<std::uint8_t> sysex;
};

// Renders blocks with one held note until the instance sounds; false if it stays silent for
// `timeoutMs` (its recordings never arrived).
bool waitUntilSounding(juce::AudioPluginInstance& plugin, int timeoutMs);

// Bytes read by this process so far (the kernel's count of read calls), or -1.
std::int64_t bytesRead();
} // namespace conformance
