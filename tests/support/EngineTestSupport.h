#pragma once

// Small fixtures for driving the guitar engine in tests: synthetic sample sets built in code
// and a tiny chord document with a handful of known fingerings.

#include "guitar/ChordLibrary.h"
#include "engine/EngineSettings.h"
#include "engine/GuitarEngine.h"
#include "samples/SampleData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace engine_test
{
using acoustic::ChordLibrary;
using acoustic::EngineSettings;
using acoustic::GuitarEngine;
using acoustic::SampleSet;

enum class Signal
{
    constant, // 0.5 on both channels: the level a voice plays is easy to predict
    sine      // a sine at the recording's nominal pitch, 0.5 peak
};

inline double midiHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// A recording of a given length at 48 kHz, stereo.
inline std::unique_ptr<acoustic::GuitarSample> makeRecording(Signal signal, int note, int frames)
{
    juce::AudioBuffer<float> audio(2, frames);
    const double w = 2.0 * juce::MathConstants<double>::pi * midiHz(note) / 48000.0;
    for (int i = 0; i < frames; ++i)
    {
        const float x = signal == Signal::constant ? 0.5f : (float)(0.5 * std::sin(w * i));
        audio.setSample(0, i, x);
        audio.setSample(1, i, x);
    }
    return acoustic::GuitarSample::fromAudio(audio, 48000);
}

// Every string, every layer, frets 0..lastFret of standard tuning.
inline std::unique_ptr<SampleSet> makeSet(Signal signal, int frames, int lastFret = 20)
{
    auto set = std::make_unique<SampleSet>();
    for (int s = 0; s < 6; ++s)
        for (int layer = 0; layer < 3; ++layer)
            for (int fret = 0; fret <= lastFret; ++fret)
            {
                const int note = acoustic::standardTuning[(size_t)s] + fret;
                set->add(s, layer, note, makeRecording(signal, note, frames));
            }
    return set;
}

// C x32010, D xx0232, E 022100, A x02220 (major); A x02210, E 022000 (minor).
inline const char* chordDocument()
{
    return R"({"schema": 1, "tuning": [40, 45, 50, 55, 59, 64], "qualities": [
      {"name": "Major", "suffix": "", "intervals": [0, 4, 7], "group": "Triads", "roots": [
        [[-1, 3, 2, 0, 1, 0]], [], [[-1, -1, 0, 2, 3, 2]], [], [[0, 2, 2, 1, 0, 0]], [], [], [],
        [], [[-1, 0, 2, 2, 2, 0]], [], []]},
      {"name": "Minor", "suffix": "m", "intervals": [0, 3, 7], "group": "Triads", "roots": [
        [], [], [], [], [[0, 2, 2, 0, 0, 0]], [], [], [], [], [[-1, 0, 2, 2, 1, 0]], [], []]}
    ]})";
}

inline const ChordLibrary& smallChords()
{
    static const ChordLibrary library{juce::String(chordDocument())};
    return library;
}

// Deterministic settings for tests: no humanizing, full pick strength.
inline EngineSettings plainSettings()
{
    EngineSettings s;
    s.human = 0.0f;
    s.velocity = 1.0f;
    return s;
}

inline constexpr int pitchOf(int string, int fret)
{
    return acoustic::standardTuning[(size_t)string] + fret;
}

// Runs the engine for n samples; returns the left channel.
inline std::vector<float> run(GuitarEngine& engine, int n)
{
    std::vector<float> out((size_t)n);
    for (int i = 0; i < n; ++i)
    {
        float l = 0.0f, r = 0.0f;
        engine.tick(l, r);
        out[(size_t)i] = l;
    }
    return out;
}

inline int voiceOnString(const GuitarEngine& engine, int string)
{
    return engine.stringVoiceIndex(string);
}

// Count of sounding voices.
inline int soundingVoices(const GuitarEngine& engine)
{
    int n = 0;
    for (int i = 0; i < GuitarEngine::maxVoices; ++i)
        if (engine.voice(i).sample != nullptr)
            ++n;
    return n;
}

inline juce::MidiMessage noteOn(int note, int velocity = 100, int channel = 1)
{
    return juce::MidiMessage::noteOn(channel, note, (juce::uint8)velocity);
}

inline juce::MidiMessage noteOff(int note, int channel = 1)
{
    return juce::MidiMessage::noteOff(channel, note);
}
} // namespace engine_test

namespace engine_test
{
// A note the engine started: when, on which string, at which pitch, through which voice.
struct Started
{
    std::int64_t time = 0;
    int string = 0;
    int pitch = 0;
    int voice = 0;
    float gain = 0.0f;
};

// Runs n samples and lists the voices that started, in order of starting.
inline std::vector<Started> runAndCollect(GuitarEngine& engine, int n)
{
    std::vector<Started> started;
    std::uint64_t newest = 0;
    for (int i = 0; i < GuitarEngine::maxVoices; ++i)
        if (engine.voice(i).sample != nullptr)
            newest = std::max(newest, engine.voice(i).serial);
    for (int t = 0; t < n; ++t)
    {
        const auto now = engine.now();
        float l = 0.0f, r = 0.0f;
        engine.tick(l, r);
        std::uint64_t top = newest;
        for (int i = 0; i < GuitarEngine::maxVoices; ++i)
        {
            const auto& v = engine.voice(i);
            if (v.sample != nullptr && v.serial > newest)
            {
                started.push_back({now, v.string, v.pitch, i, v.gain});
                top = std::max(top, v.serial);
            }
        }
        newest = top;
    }
    std::sort(started.begin(), started.end(),
              [&](const Started& a, const Started& b)
              { return engine.voice(a.voice).serial < engine.voice(b.voice).serial; });
    return started;
}

// Base fixture: an engine at 48 kHz with a constant-signal bank and the small chord document.
class EngineFixture : public testing::Test
{
protected:
    static const SampleSet& constantSet()
    {
        static const auto set = makeSet(Signal::constant, 12000);
        return *set;
    }

    void SetUp() override
    {
        engine.prepare(48000.0);
        apply(plainSettings());
        engine.setBank(&constantSet());
    }

    void apply(const EngineSettings& s)
    {
        settings = s;
        engine.setSettings(s);
    }

    GuitarEngine engine{smallChords()};
    EngineSettings settings;
};
} // namespace engine_test
