// MIDI input: key switches, "Notes" and "Chord keys" modes, controllers, and the string
// assignment of "Notes" mode chords.
#include "engine/GuitarEngine.h"
#include "engine/MidiMessageLength.h"
#include "guitar/Neck.h"

#include <algorithm>
#include <cmath>

namespace acoustic
{
float GuitarEngine::midiVelocity(float v) const noexcept
{
    return juce::jlimit(0.008f, 1.0f, (float)((double)v * settings.velocity / (100.0 / 127.0)));
}

void GuitarEngine::handle(const juce::MidiMessage& message) noexcept
{
    // A message cut short has no value bytes to read, and one with a value byte of 0x80 or more
    // would index the per-note tables past their end. Every caller is held to this, not only the
    // processor: the check costs a few compares per message.
    if (!isWellFormedMidiMessage(message.getRawData(), message.getRawDataSize()))
        return;
    if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        stop();
        return;
    }

    const int channel = juce::jlimit(1, midiChannels, message.getChannel());
    const auto ch = channelIndex(channel);

    if (message.isPitchWheel())
    {
        const double semitones = 2.0 * (message.getPitchWheelValue() - 8192) / 8192.0;
        pitchBend[ch] = (float)std::exp2(semitones / 12.0);
        return;
    }
    if (message.isChannelPressure())
    {
        channelPressure[ch] = (float)message.getChannelPressureValue() / 127.0f;
        return;
    }
    if (message.isAftertouch())
    {
        notePressure[ch][(size_t)juce::jlimit(0, 127, message.getNoteNumber())] =
            (float)message.getAfterTouchValue() / 127.0f;
        return;
    }
    if (message.isController())
    {
        controller(message.getControllerNumber(), message.getControllerValue(), channel);
        return;
    }

    if (message.isNoteOn())
        noteOn(message.getNoteNumber(), channel, message.getFloatVelocity());
    if (message.isNoteOff())
        noteOff(message.getNoteNumber(), channel);
}

void GuitarEngine::controller(int number, int value, int channel) noexcept
{
    const auto ch = channelIndex(channel);
    switch (number)
    {
    case 1:
        modulation[ch] = (float)value / 127.0f;
        break;
    case 7:
    case 11: // volume and expression share one gain: the last one received wins
        channelGain[ch] = (float)value / 127.0f;
        break;
    case 121: // reset all controllers
        modulation[ch] = 0.0f;
        channelPressure[ch] = 0.0f;
        notePressure[ch].fill(0.0f);
        pitchBend[ch] = 1.0f;
        channelGain[ch] = 1.0f;
        sustain[ch] = false;
        finishReleased(channel);
        break;
    case 64:
        sustain[ch] = value >= 64;
        if (!sustain[ch])
            finishReleased(channel);
        break;
    default:
        break;
    }
}

void GuitarEngine::playKeySwitch(int key, float velocity) noexcept
{
    const float saved = settings.velocity;
    settings.velocity = midiVelocity(velocity);
    playChord(key == strumUpKey ? -1 : 1, key == pickKey, -1, 1, 0);
    settings.velocity = saved;
}

void GuitarEngine::noteOn(int key, int channel, float velocity) noexcept
{
    if (key == strumDownKey || key == strumUpKey || key == pickKey)
    {
        playKeySwitch(key, velocity);
        return;
    }
    if (key == stopKey)
    {
        stop();
        return;
    }

    if (settings.midiMode == 0)
    {
        Event e;
        e.time = clock;
        e.string = -1;
        e.pitch = key;
        e.midiNote = key;
        e.channel = channel;
        e.velocity = midiVelocity(velocity);
        e.brightness = 0.0f;
        e.chordEvent = false;
        schedule(e);
        return;
    }

    ChordShape shape =
        chords.midiShape(key, settings.quality, settings.voicing, settings.bass, settings.setup);
    for (int s = 0; s < 6; ++s)
        if (((settings.strings >> s) & 1u) == 0)
            shape.frets[(size_t)s] = -1;

    std::uint32_t connected = 0;
    bool keepsBeat = false;
    if (settings.legato && chordHeld && shape.frets != lastShape.frets)
    {
        // Auto-pick stays on its grid when the player moves straight from one chord key to
        // the next (still held, or let go only just before).
        keepsBeat = settings.arp && arpFromKey &&
                    (!arpStopped ||
                     (chordReleaseTime >= 0 && (double)(clock - chordReleaseTime) < 0.04 * sampleRate));
        if (keepsBeat)
        {
            const double step = stepSamples();
            while (nextArpTime < (double)(clock - 1))
            {
                nextArpTime += step;
                ++arpStep;
            }
        }
        clearQueue();
        connected = connectChord(shape, key, channel);
    }
    else
    {
        clearQueue();
    }

    liveRoot.store(key % 12);
    liveNote.store(key);
    keysDown[channelIndex(channel)][(size_t)key] += 1;
    arpNote = key;
    arpChannel = channel;
    arpStopped = false;
    arpFromKey = true;
    lastShape = shape;
    chordHeld = true;
    chordReleaseTime = -1;
    chordKeyVelocity = velocity;

    if (!settings.arp)
    {
        const float saved = settings.velocity;
        settings.velocity = midiVelocity(velocity);
        playChord(settings.stroke == 1 ? -1 : 1, settings.stroke == 2, key, channel, connected);
        settings.velocity = saved;
    }
    else if (!keepsBeat)
    {
        // The new chord's first auto-pick note sounds at once.
        nextArpTime = (double)clock;
        arpStep = 0;
    }
}

void GuitarEngine::noteOff(int key, int channel) noexcept
{
    const auto ch = channelIndex(channel);
    const auto note = (size_t)juce::jlimit(0, 127, key);
    notePressure[ch][note] = 0.0f;
    const bool held = settings.ring || sustain[ch];

    if (settings.midiMode == 1 && keysDown[ch][note] > 0)
    {
        if (--keysDown[ch][note] > 0)
            return; // the same key is still held by another note-on
        if (arpNote == key && arpChannel == channel)
        {
            chordReleaseTime = clock;
            if (!held)
                arpStopped = true;
        }
    }

    if (!held)
        removeEvents([&](const Event& e) { return e.midiNote == key && e.channel == channel; });
    else
        for (int i = 0; i < eventCount; ++i)
            if (events[(size_t)i].midiNote == key && events[(size_t)i].channel == channel)
                events[(size_t)i].keyReleased = true;

    for (int i = 0; i < voiceCount; ++i)
    {
        auto& v = voices[(size_t)i];
        if (v.sample == nullptr || v.midiNote != key || v.channel != channel)
            continue;
        v.keyReleased = true;
        v.keyReleaseTime = clock;
        if (!held)
            release(v, settings.release);
    }
}

namespace
{
// Depth-first search over every way of placing a batch of notes on distinct strings (or
// leaving a note out), keeping the one that plays the most notes at the lowest cost.
struct StringSearch
{
    const GuitarEngine::Event* batch = nullptr;
    int count = 0;
    int hand = 0;
    int capo = 0;
    int mode = 0;
    std::array<int, 6> tuning{};
    std::array<double, 6> busy{};

    std::array<int, GuitarEngine::maxBatch> current{};
    std::array<int, GuitarEngine::maxBatch> best{};
    int bestCount = -1;
    double bestCost = 1e12;

    void run(int i, unsigned used, int placed, double cost, int lo, int hi) noexcept
    {
        if (placed + (count - i) < bestCount)
            return; // cannot place as many notes as the best so far
        if (i == count)
        {
            const double total = cost + (lo <= hi ? 12.0 * (hi - lo) * (hi - lo) : 0.0);
            if (placed > bestCount || (placed == bestCount && total < bestCost))
            {
                bestCount = placed;
                bestCost = total;
                best = current;
            }
            return;
        }
        const int pitch = batch[i].pitch;
        for (int s = 0; s < 6; ++s)
        {
            if ((used >> s) & 1u)
                continue;
            const int fret = pitch - tuning[(size_t)s];
            if (fret < capo || fret > highestFret(mode, s))
                continue;
            current[(size_t)i] = s;
            const double c = 0.8 * std::abs(hand - fret) + 0.15 * fret + busy[(size_t)s];
            const bool pressed = fret >= 1;
            run(i + 1, used | (1u << s), placed + 1, cost + c, pressed ? std::min(lo, fret) : lo,
                pressed ? std::max(hi, fret) : hi);
        }
        current[(size_t)i] = -1;
        run(i + 1, used, placed, cost, lo, hi);
    }
};
} // namespace

void GuitarEngine::assignMidiBatch(Event* batch, int count) noexcept
{
    count = juce::jlimit(0, maxBatch, count);
    if (count == 0)
        return;

    StringSearch search;
    search.batch = batch;
    search.count = count;
    search.hand = std::max(0, currentShape().lowestFret);
    search.capo = settings.setup.capo;
    search.mode = settings.mode;
    search.tuning = settings.setup.tuning;
    for (int s = 0; s < 6; ++s)
    {
        const int index = stringVoice[(size_t)s];
        if (index < 0)
            continue;
        const auto& v = voices[(size_t)index];
        if (v.sample == nullptr || v.releasing)
            continue;
        // A string still held under a finger costs far more to take than one left ringing.
        search.busy[(size_t)s] = (v.midiNote >= 0 && !v.keyReleased) ? 180.0 : 24.0;
    }
    search.run(0, 0u, 0, 0.0, 1 << 30, -1);

    for (int i = 0; i < count; ++i)
    {
        if (search.bestCount < 0 || search.best[(size_t)i] < 0)
            continue;
        Event e = batch[i];
        e.string = search.best[(size_t)i];
        start(e);
    }
}
} // namespace acoustic
