#pragma once

// Shared set-up of the engine benchmarks: long synthetic recordings and a way to keep many
// voices sounding at full level.
#include "guitar/ChordLibrary.h"
#include "engine/GuitarEngine.h"
#include "samples/SampleData.h"

#include <cmath>
#include <memory>

namespace engine_bench
{
using acoustic::GuitarEngine;

inline constexpr int blockSize = 512;
inline constexpr int notesPerString = 8;

// Five-second stereo recordings of a decaying plucked-string-like tone: 8 frets on every
// string, so 48 voices read 48 different recordings, as a dense passage would.
inline const acoustic::SampleSet& benchSet()
{
    static const auto set = []
    {
        auto s = std::make_unique<acoustic::SampleSet>();
        const int frames = 5 * 48000;
        for (int string = 0; string < 6; ++string)
            for (int fret = 0; fret < notesPerString; ++fret)
            {
                const int note = acoustic::standardTuning[(size_t)string] + fret;
                const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
                juce::AudioBuffer<float> audio(2, frames);
                for (int i = 0; i < frames; ++i)
                {
                    const double t = i / 48000.0;
                    const double x = std::exp(-t * 0.8) *
                                     (0.5 * std::sin(2 * juce::MathConstants<double>::pi * hz * t) +
                                      0.2 * std::sin(4 * juce::MathConstants<double>::pi * hz * t + 0.3));
                    audio.setSample(0, i, (float)x);
                    audio.setSample(1, i, (float)(0.9 * x));
                }
                for (int layer = 0; layer < 3; ++layer)
                    s->add(string, layer, note, acoustic::GuitarSample::fromAudio(audio, 48000));
            }
        return s;
    }();
    return *set;
}

inline const acoustic::ChordLibrary& benchChords()
{
    static const acoustic::ChordLibrary library;
    return library;
}

// Starts `count` voices (from the given recordings, the synthetic ones unless told) and keeps them all at full level: the engine is monophonic per string,
// so the notes beyond the sixth would otherwise fade within 9 ms. The notes start 61 samples
// apart, as in a passage, so that their read positions do not all fall on the same cache sets
// (the recordings are equally aligned blocks).
inline void startVoices(GuitarEngine& engine, int count, const acoustic::SampleSet& bank = benchSet())
{
    engine.stop();
    acoustic::EngineSettings s;
    s.human = 0.3f;
    s.palm = 0.2f;
    engine.setSettings(s);
    engine.setBank(&bank);
    float l = 0.0f, r = 0.0f;
    const auto holdAll = [&]
    {
        // A gate moving back to full level counts as a fade shorter than the next note's 9 ms
        // release, so that release leaves it running.
        for (int i = 0; i < GuitarEngine::maxVoices; ++i)
            if (engine.voice(i).sample != nullptr)
                engine.moveGate(const_cast<GuitarEngine::Voice&>(engine.voice(i)), 1.0f, 0.1f);
    };
    for (int i = 0; i < count; ++i)
    {
        engine.pluck(i % 6, (i / 6) % notesPerString, 0.6f);
        engine.tick(l, r);
        holdAll();
        for (int t = 0; t < 60; ++t)
            engine.tick(l, r);
    }
    holdAll();
    engine.tick(l, r);
}

} // namespace engine_bench
