/*
 * Holds the state the guitar engine works from: block settings, the time-ordered event queue, the
 * random stream and the chord in force. A block's settings are compared with the previous ones,
 * and only the differences fade voices, drop events or restart the auto-pick. Event times and the
 * auto-pick grid share one sample clock, which preparing sets back to zero. Settings must be
 * applied again after preparing, because the damping coefficient depends on the sample rate and is
 * computed only with them.
 */
#include "engine/GuitarEngine.h"

#include <algorithm>
#include <cmath>

namespace acoustic
{
GuitarEngine::GuitarEngine(const ChordLibrary& library) : chords(library)
{
    // -1 marks a silent string; 0 would read as a sounding open string.
    for (auto& f : frets)
        f.store(-1);
    pitchBend.fill(1.0f);
    channelGain.fill(1.0f);
}

void GuitarEngine::prepare(double outputSampleRate) noexcept
{
    sampleRate = outputSampleRate > 0.0 ? outputSampleRate : 48000.0;
    // One-pole coefficient with a 15 ms time constant: at 48 kHz that is 720 samples, giving about
    // 0.9986.
    pressureSmoothing = (float)std::exp(-1.0 / (0.015 * sampleRate));

    pitchBend.fill(1.0f);
    channelGain.fill(1.0f);
    modulation.fill(0.0f);
    channelPressure.fill(0.0f);
    for (auto& row : notePressure)
        row.fill(0.0f);
    sustain.fill(false);

    clock = 0;
    // Makes the next settings with auto-pick on count as a fresh switch-on, so its grid restarts
    // from the reset clock.
    arpWasOn = false;
    stop();
}

void GuitarEngine::setBank(const SampleSet* newBank) noexcept
{
    if (newBank != bank)
        bank = newBank;
}

void GuitarEngine::setSettings(const EngineSettings& s) noexcept
{
    // A different guitar, MIDI mode, tuning or capo makes every sounding note and held key
    // meaningless: fade them all and forget the chord keys.
    const bool instrumentChanged = s.mode != settings.mode || s.midiMode != settings.midiMode ||
                                   s.setup.tuning != settings.setup.tuning ||
                                   s.setup.capo != settings.setup.capo;
    if (instrumentChanged)
    {
        clearQueue();
        for (int i = 0; i < voiceCount; ++i)
            if (voices[(size_t)i].sample != nullptr)
                release(voices[(size_t)i], 30.0f);
        for (auto& row : keysDown)
            row.fill(0);
        chordHeld = false;
        chordReleaseTime = -1;
        arpNote = -1;
        arpFromKey = false;
        liveRoot.store(-1);
        liveNote.store(-1);
    }

    // Both comparisons need the old values, so they come before the assignment below.
    const bool chordChanged = s.root != settings.root || s.quality != settings.quality ||
                              s.voicing != settings.voicing || s.bass != settings.bass;
    const bool wasRinging = settings.ring;

    settings = s;
    // The cutoff falls from 7800 Hz without palm damping to 1800 Hz at full damping; at 48 kHz the
    // coefficient rises from about 0.36 to 0.79.
    dampingCoefficient = (float)std::exp(-juce::MathConstants<double>::twoPi *
                                         (1800.0 + 6000.0 * (1.0 - (double)settings.palm)) / sampleRate);

    // A chord chosen in the editor takes over from the chord key.
    if (chordChanged)
    {
        clearQueue();
        liveRoot.store(-1);
        liveNote.store(-1);
        arpNote = -1;
        arpFromKey = false;
    }

    const auto disabled = [this](int string) { return ((settings.strings >> string) & 1u) == 0; };
    for (int i = 0; i < voiceCount; ++i)
    {
        auto& v = voices[(size_t)i];
        if (v.sample != nullptr && v.chordVoice && disabled(v.string))
            release(v, 15.0f);
    }
    // An event at -1 has no string yet and stays queued; testing that first also avoids a shift by
    // a negative count.
    removeEvents([&](const Event& e) { return e.chordEvent && e.string >= 0 && disabled(e.string); });

    if (!settings.arp && arpWasOn)
        clearQueue();
    if (settings.arp && !arpWasOn)
    {
        arpStep = 0;
        // The first step is due at the current sample.
        nextArpTime = (double)clock;
        arpStopped = false;
        arpFromKey = false;
    }
    arpWasOn = settings.arp;

    // Runs after the new settings are stored, since finishReleased does nothing while ringing is
    // on. Channels with the pedal down keep their notes.
    if (wasRinging && !settings.ring)
        for (int channel = 1; channel <= midiChannels; ++channel)
            if (!sustain[channelIndex(channel)])
                finishReleased(channel);
}

void GuitarEngine::schedule(Event e) noexcept
{
    if (eventCount >= maxEvents)
        return;
    int at = eventCount;
    // The strict comparison keeps events of equal time in arrival order: with 100, 200, 200
    // queued, a new 200 goes last, while a 150 moves both 200s up.
    while (at > 0 && events[(size_t)at - 1].time > e.time)
    {
        events[(size_t)at] = events[(size_t)at - 1];
        --at;
    }
    events[(size_t)at] = e;
    ++eventCount;
}

float GuitarEngine::random() noexcept
{
    auto x = randomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    randomState = x;
    // Uses the low 16 bits, so both 0 and exactly 1 can occur.
    return (float)(x & 0xFFFFu) / 65535.0f;
}

double GuitarEngine::stepSamples() const noexcept
{
    static constexpr double beats[] = {1.0, 0.5, 0.25, 1.0 / 3.0};
    // At 48 kHz, 100 beats per minute and eighths: 28800 samples per beat times 0.5 gives 14400.
    return sampleRate * 60.0 / juce::jlimit(30.0, 300.0, settings.tempo) *
           beats[juce::jlimit(0, 3, (int)settings.division)];
}

ChordShape GuitarEngine::currentShape() const noexcept
{
    // Each atomic is read once, because the editor may store -1 at any moment; if either is -1,
    // the editor's chord is used.
    const int root = liveRoot.load();
    const int note = liveNote.load();
    auto shape =
        (root >= 0 && note >= 0)
            ? chords.midiShape(note, settings.quality, settings.voicing, settings.bass, settings.setup)
            : chords.playableShape(settings.root, settings.quality, settings.voicing, settings.bass,
                                   settings.setup);
    for (int s = 0; s < 6; ++s)
        if (((settings.strings >> s) & 1u) == 0)
            shape.frets[(size_t)s] = -1;
    return shape;
}

int GuitarEngine::pitchOf(const ChordShape& shape, int string) noexcept
{
    const int fret = shape.frets[(size_t)string];
    if (fret < 0)
        return -1;
    const int pitch = fret + shape.tuning[(size_t)string];
    return pitch >= 0 ? pitch : -1;
}

float GuitarEngine::keyPressure(int channel, int note) const noexcept
{
    return notePressure[channelIndex(channel)][(size_t)juce::jlimit(0, 127, note)];
}

int GuitarEngine::keysHeld(int channel, int note) const noexcept
{
    return keysDown[channelIndex(channel)][(size_t)juce::jlimit(0, 127, note)];
}

bool GuitarEngine::keyUp(int channel, int note) const noexcept
{
    // The range test guards the index and makes -1, a note without a key, count as up; keysHeld
    // would clamp it to key 0.
    return note < 0 || note > 127 || keysDown[channelIndex(channel)][(size_t)note] == 0;
}
} // namespace acoustic
