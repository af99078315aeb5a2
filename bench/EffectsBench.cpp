// The whole effects chain per second of stereo audio at 48 kHz. The "core_%" counter is the
// share of one core the chain needs to keep up in real time.
#include "plugin/FactorySounds.h"
#include "effects/FxModel.h"
#include "effects/GuitarEffects.h"
#include "plugin/Processor.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int secondBlocks = 48000 / block; // whole blocks: 0.9984 s, scaled below

void set(acoustic::FxSettings& s, const char* id, float value)
{
    const auto* table = acoustic::fxParameters();
    for (int i = 0; i < acoustic::fxParameterCount; ++i)
        if (std::strcmp(table[i].id, id) == 0)
            s.values[(size_t)i] = value;
}

// A guitar-like test signal: decaying plucked partials, a new note every 250 ms.
juce::AudioBuffer<float> pluckedSignal()
{
    juce::AudioBuffer<float> signal(2, secondBlocks * block);
    juce::Random random(1);
    for (int i = 0; i < signal.getNumSamples(); ++i)
    {
        const double t = (i % 12000) / rate;
        const double f = 110.0 * (1 + (i / 12000) % 4);
        double x = 0.0;
        for (int h = 1; h <= 6; ++h)
            x += std::sin(juce::MathConstants<double>::twoPi * f * h * t) * std::exp(-t * 3.0 * h) / h;
        const float noise = 0.002f * (random.nextFloat() - 0.5f);
        signal.setSample(0, i, 0.35f * (float)x + noise);
        signal.setSample(1, i, 0.3f * (float)x - noise);
    }
    return signal;
}

void reportShare(benchmark::State& state)
{
    const double audioSeconds = secondBlocks * block / rate;
    // With kIsRate | kInvert the counter reads elapsed seconds / (iterations · audio seconds / 100).
    state.counters["core_%"] = benchmark::Counter((double)state.iterations() * audioSeconds / 100.0,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void runChain(benchmark::State& state, const acoustic::FxSettings& settings, bool stagesRest = true)
{
    acoustic::GuitarEffects fx;
    fx.prepare(rate, block, settings);
    fx.setStagesRest(stagesRest);
    fx.setSettings(settings);
    const auto signal = pluckedSignal();
    juce::AudioBuffer<float> buffer(2, block);
    for (auto _ : state)
    {
        for (int b = 0; b < secondBlocks; ++b)
        {
            buffer.copyFrom(0, 0, signal, 0, b * block, block);
            buffer.copyFrom(1, 0, signal, 1, b * block, block);
            fx.setSettings(settings);
            fx.process(buffer, 0, block);
        }
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    reportShare(state);
}
} // namespace

// Every page on with every Dry / Wet at 100 %: the worst case of the chain.
static void BM_EffectsAllPagesMixesUp(benchmark::State& state)
{
    acoustic::FxSettings s;
    for (const char* id : {"toneMix", "compress", "driveMix", "chorus", "delay", "reverb", "fxMix"})
        set(s, id, 100.0f);
    s.driveType = static_cast<std::int32_t>(state.range(0));
    s.modType = 2;
    s.reverbType = 1;
    runChain(state, s);
}
BENCHMARK(BM_EffectsAllPagesMixesUp)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("driveType")
    ->Unit(benchmark::kMillisecond);

// The default effect settings every factory sound starts from (compressor and reverb in use).
static void BM_EffectsDefaultSettings(benchmark::State& state)
{
    runChain(state, acoustic::FxSettings());
}
BENCHMARK(BM_EffectsDefaultSettings)->Unit(benchmark::kMillisecond);

// The same with every stage kept running: the drive and the modulation, at mix 0 by default,
// then work for nothing. The difference to the above is what their resting saves.
static void BM_EffectsDefaultSettingsNoRest(benchmark::State& state)
{
    runChain(state, acoustic::FxSettings(), false);
}
BENCHMARK(BM_EffectsDefaultSettingsNoRest)->Unit(benchmark::kMillisecond);

namespace
{
// The effect settings of every factory sound, as the processor takes them from its parameters
// after loading the sound. Built once, before any timing, with the user's files kept out.
const std::vector<acoustic::FxSettings>& factorySoundSettings()
{
    static const auto all = []
    {
        const auto home = juce::File::createTempFile("bench-home");
        home.createDirectory();
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        std::vector<acoustic::FxSettings> list;
        {
            acoustic::AcousticProcessor processor(home.getChildFile("presets"));
            for (int i = 0; i < (int)acoustic::factorySounds().size(); ++i)
            {
                processor.loadPreset(i);
                list.push_back(processor.effectSettings());
            }
        }
        home.deleteRecursively();
        return list;
    }();
    return all;
}
} // namespace

// Each factory sound's own effects (the number is the sound's index).
static void BM_EffectsFactorySound(benchmark::State& state)
{
    const auto index = (size_t)state.range(0);
    state.SetLabel(acoustic::factorySounds()[index].name);
    runChain(state, factorySoundSettings()[index]);
}
BENCHMARK(BM_EffectsFactorySound)->DenseRange(0, 10)->ArgName("sound")->Unit(benchmark::kMillisecond);

// Silence after a reset: the shortcut keeps only the clocks running.
static void BM_EffectsSilenceAfterReset(benchmark::State& state)
{
    acoustic::FxSettings s;
    for (const char* id : {"toneMix", "compress", "driveMix", "chorus", "delay", "reverb"})
        set(s, id, 100.0f);
    acoustic::GuitarEffects fx;
    fx.prepare(rate, block, s);
    juce::AudioBuffer<float> buffer(2, block);
    buffer.clear();
    for (auto _ : state)
    {
        for (int b = 0; b < secondBlocks; ++b)
        {
            fx.setSettings(s);
            fx.process(buffer, 0, block);
        }
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    reportShare(state);
}
BENCHMARK(BM_EffectsSilenceAfterReset)->Unit(benchmark::kMicrosecond);
