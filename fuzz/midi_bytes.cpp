// Fuzzes AcousticProcessor::processBlock with any bytes as the MIDI a host or driver delivers
// (the LV2 and standalone builds pass raw bytes through), in "Notes" mode, in "Chord keys" mode
// and in "Chord keys" with auto-pick. The input is cut into events the way a MIDI stream is read:
// each takes the bytes its first byte needs (a system exclusive one up to its 0xF7; a stray data
// byte one, which the MIDI buffer drops as a host's would), the last one is cut short by the end
// of the input, and they fall 16 samples apart. Beyond no crash, hang or out-of-bounds access:
// every channel control and key pressure stays in its range, no key count goes negative, the
// published chord root, note and frets stay ones the editor can draw, and a canary holds: with
// auto-pick off, its step (stored right after the held-key table) never moves.
#include "FuzzSupport.h"
#include "engine/MidiMessageLength.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int spacing = 16;      // samples between two events
constexpr int tailBlocks = 4;    // blocks after the last event, for strums and auto-pick to play
constexpr int maxFret = 24;

using Bytes = std::vector<std::uint8_t>;

juce::MemoryBlock block(const std::vector<Bytes>& messages)
{
    juce::MemoryBlock out;
    for (const auto& m : messages)
        out.append(m.data(), m.size());
    return out;
}

std::map<juce::String, juce::MemoryBlock> seeds(acoustic::AcousticProcessor&)
{
    std::map<juce::String, juce::MemoryBlock> out;
    // Played as a keyboard would send them.
    out["notes.bin"] = block({{0x90, 60, 100}, {0x90, 64, 90}, {0x90, 67, 80}, {0x80, 60, 0}, {0x80, 64, 0},
                              {0x90, 67, 0}});
    out["chord-keys.bin"] = block({{0x90, 48, 100}, {0x90, 57, 90}, {0x80, 48, 64}, {0x80, 57, 64},
                                   {0x91, 50, 70}, {0x81, 50, 0}});
    out["key-switches.bin"] = block({{0x90, 48, 100}, {0x90, 24, 100}, {0x80, 24, 0}, {0x90, 26, 90}, {0x80, 26, 0},
                                     {0x90, 28, 80}, {0x80, 28, 0}, {0x90, 29, 100}, {0x80, 29, 0}});
    out["sustain.bin"] = block({{0xB0, 64, 127}, {0x90, 59, 100}, {0x80, 59, 0}, {0x90, 62, 100}, {0x80, 62, 0},
                                {0xB0, 64, 0}});
    out["pitch-wheel.bin"] = block({{0x90, 60, 100}, {0xE0, 0x00, 0x00}, {0xE0, 0x7F, 0x7F}, {0xE0, 0x00, 0x40},
                                    {0x80, 60, 0}});
    out["controllers.bin"] = block({{0x90, 60, 100}, {0xB0, 1, 64}, {0xB0, 7, 100}, {0xB0, 11, 80}, {0xD0, 64},
                                    {0xA0, 60, 48}, {0xC0, 5}, {0xB0, 121, 0}});
    out["all-notes-off.bin"] = block({{0x90, 60, 100}, {0x9F, 64, 100}, {0xB0, 123, 0}, {0x90, 67, 100},
                                      {0xB0, 120, 0}});
    out["system.bin"] = block({{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {0xF8}, {0xFA}, {0x90, 60, 100}, {0xF2, 0, 8},
                               {0xFC}, {0xFF}});
    // What a faulty driver or chain could send: value bytes of 0x80 and above, messages cut short.
    out["chord-key-above-127.bin"] = block({{0x9F, 0xFF, 0x64}, {0x9F, 0xFF, 0x64}, {0x9F, 0xFF, 0x64}});
    out["key-128.bin"] = block({{0x9F, 0x80, 0x64}, {0x8F, 0x80, 0x00}, {0x90, 0x3C, 0xFF}});
    out["note-off-above-127.bin"] = block({{0x90, 60, 100}, {0x80, 0xFF, 0x00}, {0x80, 60, 0x80}});
    out["controller-128.bin"] = block({{0x90, 60, 100}, {0xB0, 7, 0x80}, {0xB0, 64, 0x80}, {0xB0, 0xFB, 0}});
    out["pitch-wheel-high.bin"] = block({{0x90, 60, 100}, {0xE0, 0xFF, 0x40}, {0xE0, 0x00, 0xFF}});
    out["key-pressure-high.bin"] = block({{0x90, 60, 100}, {0xA0, 0xFF, 0x40}, {0xA0, 60, 0xFF}, {0xD0, 0x90}});
    out["cut-short.bin"] = block({{0x90, 60, 100}, {0xB0, 64}});
    return out;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool within(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// What no message, however malformed, may leave behind: after every block the controls and the
// published values, after every pass (they are many) the per-key tables too.
void checkState(const acoustic::AcousticProcessor& p, bool tables)
{
    const auto& engine = p.engineForTests();
    // Two semitones of bend each way, with a little room for rounding.
    const float bendLow = std::exp2(-2.0f / 12.0f) * 0.999f, bendHigh = std::exp2(2.0f / 12.0f) * 1.001f;
    for (int channel = 1; channel <= acoustic::GuitarEngine::midiChannels; ++channel)
    {
        check(within(engine.channelPitchBend(channel), bendLow, bendHigh));
        check(within(engine.channelVolume(channel), 0.0f, 1.0f));
        check(within(engine.channelModulation(channel), 0.0f, 1.0f));
        check(within(engine.channelPressureOf(channel), 0.0f, 1.0f));
        for (int note = 0; tables && note < 128; ++note)
        {
            check(within(engine.keyPressure(channel, note), 0.0f, 1.0f));
            check(engine.keysHeld(channel, note) >= 0);
        }
    }
    check(p.liveChordRoot() >= -1 && p.liveChordRoot() < 12);
    check(engine.liveNote.load() >= -1 && engine.liveNote.load() < 128);
    for (int string = 0; string < 6; ++string)
        check(p.soundingFret(string) >= -1 && p.soundingFret(string) <= maxFret);
    check(engine.queuedEvents() >= 0 && engine.queuedEvents() <= acoustic::GuitarEngine::maxEvents);
    check(p.activeVoices() >= 0 && p.activeVoices() <= acoustic::GuitarEngine::maxVoices);
}

// Bytes the event starting at data takes from a stream of size bytes.
size_t eventLength(const std::uint8_t* data, size_t size)
{
    size_t n = 1;
    if (data[0] == 0xF0)
        while (n < size && data[n++] != 0xF7)
            ;
    else
        n = (size_t)std::max(1, acoustic::midiMessageLength(data[0]));
    return std::min(n, size);
}

void play(acoustic::AcousticProcessor& p, juce::AudioBuffer<float>& buffer, const std::uint8_t* data, size_t size,
          int midiMode, bool autoPick)
{
    p.setParameter("midiMode", (float)midiMode);
    p.setParameter("arp", autoPick ? 1.0f : 0.0f);

    // Every pass starts from silence, with no key held and every control at rest.
    juce::MidiBuffer midi;
    for (int channel = 1; channel <= acoustic::GuitarEngine::midiChannels; ++channel)
    {
        midi.addEvent(juce::MidiMessage::allNotesOff(channel), 0);
        midi.addEvent(juce::MidiMessage::controllerEvent(channel, 121, 0), 0);
    }
    p.processBlock(buffer, midi);
    checkState(p, false);
    const int step = p.engineForTests().autoPickStep();

    size_t read = 0;
    int position = 0;
    int tail = 0;
    while (tail < tailBlocks)
    {
        midi.clear();
        for (; read < size && position < blockSize; position += spacing)
        {
            const size_t n = eventLength(data + read, size - read);
            midi.addEvent(data + read, (int)n, position);
            read += n;
        }
        position -= std::min(position, blockSize);
        if (read >= size)
            ++tail;
        p.processBlock(buffer, midi);
        checkState(p, false);
        if (!autoPick)
            check(p.engineForTests().autoPickStep() == step);
    }
    checkState(p, true);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::writeSeedsIfAsked(seeds);
    auto& p = *fuzzsupport::instrument().processor;
    // Whatever sample set the library finds (none on a build machine: the instrument is silent)
    // is there before the first input, so every input plays the same way.
    p.sampleLibrary().waitUntilReady(120000);
    p.setPlayConfigDetails(0, 2, rate, blockSize);
    p.prepareToPlay(rate, blockSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    auto& p = *fuzzsupport::instrument().processor;
    static juce::AudioBuffer<float> buffer(2, blockSize);
    play(p, buffer, data, size, 0, false);
    play(p, buffer, data, size, 1, false);
    play(p, buffer, data, size, 1, true);
    return 0;
}
