/*
 * Feeds a hosted plug-in random parameter changes, MIDI and block lengths, and checks what it
 * renders. play() picks the lengths and calls block(), which automates, builds the MIDI, fills the
 * buffer, renders and then tests the samples. Within a player all choices come from one generator,
 * so adding, removing or reordering a draw changes everything after it for a given seed. The
 * totals go to one set of atomic counters shared by players on different threads. Two free
 * functions stand apart from the player: one waits for a plug-in to become audible, the other
 * reads the process's read count.
 */
#include "ConformancePlayer.h"

#include <cmath>
#include <limits>

namespace conformance
{
Figures& figures()
{
    static Figures counts;
    return counts;
}

// The player keeps a reference to the plug-in and raw pointers to its parameters, so the plug-in
// must outlive it.
Player::Player(juce::AudioPluginInstance& pluginIn, std::uint32_t seedIn)
    : plugin(pluginIn), generator(seedIn)
{
    // The host's own bypass is left alone: bypassed, an instrument only clears its output.
    for (auto* p : plugin.getParameters())
        if (p->isAutomatable() && p != plugin.getBypassParameter())
            automatable.push_back(p);
    // processBlock takes input and output in the same buffer, so it needs as many channels as the
    // larger side.
    const int channels = juce::jmax(2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    // Sized up front so that block() can shrink it without allocating, for lengths up to 8192.
    buffer.setSize(channels, 8192);
    midi.ensureSize(4096);
    // The longest message built is 202 bytes: 200 of body plus the start and end bytes.
    sysex.reserve(256);
}

void Player::automate()
{
    std::uniform_int_distribution<int> count(0, 4);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // With no parameters nothing is drawn, which also keeps size() - 1 below from wrapping round.
    const int changes = automatable.empty() ? 0 : count(generator);
    for (int n = 0; n < changes; ++n)
    {
        auto* p = automatable[std::uniform_int_distribution<size_t>(0, automatable.size() - 1)(generator)];
        const int steps = p->getNumSteps();
        // At least two steps are needed because the values below divide by steps - 1; parameters
        // with very many steps are treated as continuous.
        const bool discrete = steps >= 2 && steps <= 4096;
        const int kind = std::uniform_int_distribution<int>(0, 99)(generator);
        float value = unit(generator);
        // Out of 100: 15 minimum, 15 maximum, 20 exactly on a step, 25 between steps and 25
        // anywhere. A continuous parameter skips both step cases and keeps the uniform value, so
        // it gets that 70 times in 100.
        if (kind < 15)
            value = 0.0f;
        else if (kind < 30)
            value = 1.0f;
        else if (kind < 50 && discrete)
            value = float(std::uniform_int_distribution<int>(0, steps - 1)(generator)) / float(steps - 1);
        else if (kind < 75 && discrete)
        {
            // Between two steps: halfway, a hair either side of halfway, or a little off a step.
            static constexpr float offsets[] = {0.5f, 0.49999f, 0.50001f, 0.3f, 0.7f, 1.0e-6f, 0.999999f};
            // Stops at steps - 2 so that there is a step above k to lean towards.
            const int k = std::uniform_int_distribution<int>(0, steps - 2)(generator);
            const float offset =
                offsets[std::uniform_int_distribution<size_t>(0, std::size(offsets) - 1)(generator)];
            // With 3 steps, k = 1 and offset 0.5 the value is 1.5 / 2 = 0.75, midway between the
            // steps at 0.5 and 1.
            value = juce::jlimit(0.0f, 1.0f, (float(k) + offset) / float(steps - 1));
        }
        p->setValue(value);
        ++figures().automation;
    }
}

// length must be at least 1, or the position range would be empty. Positions are drawn in no
// order; MidiBuffer keeps its events sorted by time.
void Player::addMidi(juce::MidiBuffer& events, int length)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> seven(0, 127);
    std::uniform_int_distribution<int> position(0, length - 1);
    const int quiet = percent(generator);
    // A block of 1024 samples gets 5 to 10 events, or none 30 times in 100. The burst below is
    // added even to a block that drew none.
    int count = quiet < 30 ? 0 : std::uniform_int_distribution<int>(1, 6)(generator) + length / 256;
    if (percent(generator) < 3)
        count += 40; // a burst: a chord pad, a controller sweep, a sequencer flushing its queue
    for (int n = 0; n < count; ++n)
    {
        const int at = position(generator);
        const int channel =
            percent(generator) < 80 ? 0 : std::uniform_int_distribution<int>(0, 15)(generator);
        const int kind = percent(generator);
        std::uint8_t bytes[3] = {0, 0, 0};
        int size = 3;
        // The second range adds 45 to 49 to the note-ons, making 35 in 100 and leaving 30 to 44
        // for the note-offs in the next branch.
        if (kind < 30 || (kind < 50 && kind >= 45))
        {
            // Notes across the keyboard, with the key switches (strum down, up, pick, stop)
            // weighted up; now and then a note-on of velocity 0, which is a note-off.
            static constexpr int keySwitches[] = {24, 26, 28, 29};
            const int choice = percent(generator);
            const int key = choice < 20   ? keySwitches[std::uniform_int_distribution<int>(0, 3)(generator)]
                            : choice < 95 ? std::uniform_int_distribution<int>(36, 96)(generator)
                                          : seven(generator);
            bytes[0] = std::uint8_t(0x90 | channel);
            bytes[1] = std::uint8_t(key);
            bytes[2] = std::uint8_t(
                percent(generator) < 5 ? 0 : std::uniform_int_distribution<int>(1, 127)(generator));
        }
        else if (kind < 45)
        {
            // Note-offs are not matched to earlier note-ons, so keys may be released that were
            // never pressed, and others stay held.
            bytes[0] = std::uint8_t(0x80 | channel);
            bytes[1] = std::uint8_t(std::uniform_int_distribution<int>(24, 100)(generator));
            bytes[2] = std::uint8_t(seven(generator));
        }
        else if (kind < 58)
        {
            // Sustain pedal: down, up, and the half-pedal values in between.
            const int choice = percent(generator);
            bytes[0] = std::uint8_t(0xB0 | channel);
            bytes[1] = 64;
            bytes[2] = std::uint8_t(choice < 40 ? 127 : choice < 80 ? 0 : seven(generator));
        }
        else if (kind < 66)
        {
            static constexpr int controllers[] = {1, 7, 11, 10, 74, 2, 91, 93};
            bytes[0] = std::uint8_t(0xB0 | channel);
            bytes[1] = std::uint8_t(percent(generator) < 70
                                        ? controllers[std::uniform_int_distribution<int>(0, 7)(generator)]
                                        : std::uniform_int_distribution<int>(0, 119)(generator));
            bytes[2] = std::uint8_t(seven(generator));
        }
        else if (kind < 70)
        {
            // All sound off, reset all controllers, all notes off, omni/mono/poly modes.
            static constexpr int panic[] = {120, 121, 123, 124, 125, 126, 127};
            bytes[0] = std::uint8_t(0xB0 | channel);
            bytes[1] = std::uint8_t(panic[std::uniform_int_distribution<int>(0, 6)(generator)]);
            bytes[2] = 0;
        }
        else if (kind < 75)
        {
            bytes[0] = std::uint8_t(0xD0 | channel);
            bytes[1] = std::uint8_t(seven(generator));
            size = 2;
        }
        else if (kind < 78)
        {
            bytes[0] = std::uint8_t(0xA0 | channel);
            bytes[1] = std::uint8_t(seven(generator));
            bytes[2] = std::uint8_t(seven(generator));
        }
        else if (kind < 85)
        {
            const int choice = percent(generator);
            // The wheel is a 14-bit value with its centre at 8192; both ends and the centre are
            // favoured.
            const int wheel = choice < 20   ? 0
                              : choice < 40 ? 16383
                              : choice < 55 ? 8192
                                            : std::uniform_int_distribution<int>(0, 16383)(generator);
            bytes[0] = std::uint8_t(0xE0 | channel);
            // Low seven bits go first, then the high seven: 8192 is sent as 0 and 64, 16383 as 127
            // and 127.
            bytes[1] = std::uint8_t(wheel & 0x7F);
            bytes[2] = std::uint8_t(wheel >> 7);
        }
        else if (kind < 87)
        {
            bytes[0] = std::uint8_t(0xC0 | channel);
            bytes[1] = std::uint8_t(seven(generator));
            size = 2;
        }
        else if (kind < 97)
        {
            // System common and real-time: clock, start, continue, stop, active sensing, reset,
            // tune request, song position, time code, song select.
            static constexpr std::uint8_t system[] = {0xF8, 0xFA, 0xFB, 0xFC, 0xFE,
                                                      0xFF, 0xF6, 0xF2, 0xF1, 0xF3};
            bytes[0] = system[std::uniform_int_distribution<int>(0, 9)(generator)];
            // The status decides the length: song position carries two data bytes, time code and
            // song select one, the rest none. Surplus random bytes are not added to the buffer.
            size = bytes[0] == 0xF2 ? 3 : (bytes[0] == 0xF1 || bytes[0] == 0xF3) ? 2 : 1;
            bytes[1] = std::uint8_t(seven(generator));
            bytes[2] = std::uint8_t(seven(generator));
        }
        else
        {
            // System exclusive, short or long.
            const int body = percent(generator) < 70 ? std::uniform_int_distribution<int>(0, 8)(generator)
                                                     : std::uniform_int_distribution<int>(9, 200)(generator);
            // Clearing keeps the reserved capacity, so building the message does not allocate.
            sysex.clear();
            sysex.push_back(0xF0);
            for (int b = 0; b < body; ++b)
                sysex.push_back(std::uint8_t(seven(generator)));
            sysex.push_back(0xF7);
            events.addEvent(sysex.data(), int(sysex.size()), at);
            ++figures().midi;
            continue;
        }
        events.addEvent(bytes, size, at);
        ++figures().midi;
    }
}

float Player::garbage()
{
    // Hosts hand over whatever their buffers held last.
    static constexpr float values[] = {0.0f,
                                       0.25f,
                                       -1.0f,
                                       1.0e30f,
                                       -1.0e30f,
                                       1.0e-40f,
                                       std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::infinity()};
    // One value is drawn per block and used for all channels. A plug-in that leaves the infinity,
    // the NaN or a huge value in its output fails the check in block(), while a leftover 0.25 or
    // -1 passes.
    return values[std::uniform_int_distribution<size_t>(0, std::size(values) - 1)(generator)];
}

testing::AssertionResult Player::block(int length)
{
    automate();
    midi.clear();
    addMidi(midi, length);
    // Neither keeps nor clears the old contents, and reuses the memory already held when it is
    // large enough.
    buffer.setSize(buffer.getNumChannels(), length, false, false, true);
    const float fill = garbage();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), fill, length);

    {
        // A host renders under the processor's callback lock, which restores may take.
        const juce::ScopedLock rendering(plugin.getCallbackLock());
        plugin.processBlock(buffer, midi);
    }
    ++figures().blocks;
    figures().samples += length;

    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const float* data = buffer.getReadPointer(ch);
        for (int i = 0; i < length; ++i)
        {
            // The finite test is needed beside the range test because a NaN compares false with
            // everything and would pass as in range.
            if (!std::isfinite(data[i]) || std::abs(data[i]) > 1.0f)
                return testing::AssertionFailure()
                       << "sample " << i << " of channel " << ch << " is " << data[i] << " in a block of "
                       << length << " at " << plugin.getSampleRate() << " Hz";
            peak = std::max(peak, std::abs(data[i]));
        }
    }
    // About -80 dB; the count shows whether the run rendered sound and not just silence.
    if (peak > 1.0e-4f)
        ++figures().soundingBlocks;
    return testing::AssertionSuccess();
}

testing::AssertionResult Player::play(int maxBlock, int samples)
{
    std::uniform_int_distribution<int> percent(0, 99);
    for (int done = 0; done < samples;)
    {
        const int choice = percent(generator);
        // One block in ten has the full length, two in ten are at most 16 samples, and the rest
        // are of any length up to maxBlock.
        const int length = choice < 10 ? maxBlock
                           : choice < 30
                               ? std::uniform_int_distribution<int>(1, juce::jmin(16, maxBlock))(generator)
                               : std::uniform_int_distribution<int>(1, maxBlock)(generator);
        if (auto result = block(length); !result)
            return result;
        // The last block is not shortened, so the total can pass `samples` by up to maxBlock - 1.
        done += length;
    }
    return testing::AssertionSuccess();
}

bool waitUntilSounding(juce::AudioPluginInstance& plugin, int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounter() + juce::uint32(timeoutMs);
    const int channels = juce::jmax(2, plugin.getTotalNumOutputChannels());
    // Never more than the host prepared the plug-in for.
    const int length = juce::jlimit(1, 512, plugin.getBlockSize());
    juce::AudioBuffer<float> buffer(channels, length);
    juce::MidiBuffer midi;
    for (int n = 0;; ++n)
    {
        buffer.clear();
        midi.clear();
        // The note is struck again every eighth block, so the wait does not hang on a single
        // note-on sent before the recordings arrived.
        if (n % 8 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 64, 0.9f), 0);
        {
            // A host renders under the processor's callback lock, which restores may take.
            const juce::ScopedLock rendering(plugin.getCallbackLock());
            plugin.processBlock(buffer, midi);
        }
        ++figures().blocks;
        figures().samples += length;
        if (buffer.getMagnitude(0, length) > 1.0e-3f)
        {
            // One more block silences the test note before the caller takes over. It is not added
            // to the figures, and a timeout returns without sending it.
            midi.clear();
            midi.addEvent(juce::MidiMessage::allSoundOff(1), 0);
            {
                // A host renders under the processor's callback lock, which restores may take.
                const juce::ScopedLock rendering(plugin.getCallbackLock());
                plugin.processBlock(buffer, midi);
            }
            return true;
        }
        // Checked after rendering, so at least one block is tried even with a timeout of 0.
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        juce::Thread::sleep(5);
    }
}

std::int64_t bytesRead()
{
    // Linux only: elsewhere the file is missing, the text is empty and the result is -1. The count
    // covers all reads by the process, including those served from the page cache, so callers
    // should compare two readings.
    const auto io = juce::File("/proc/self/io").loadFileAsString();
    const auto line =
        io.fromFirstOccurrenceOf("rchar:", false, false).upToFirstOccurrenceOf("\n", false, false);
    return line.isEmpty() ? -1 : line.trim().getLargeIntValue();
}
} // namespace conformance
