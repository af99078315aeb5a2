#include "samples/SampleData.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The per-voice read kernel: one channel of a recording interpolated at a transposing rate, as a
// voice does it for every output sample. A 24-bit stereo recording of two seconds.
namespace
{
void BM_GuitarSampleInterpolate(benchmark::State& state)
{
    juce::AudioBuffer<float> audio(2, 96000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(c, i, float(0.5 * std::exp(-i / 30000.0) * std::sin(0.0345 * i + c)));
    const auto sample = acoustic::GuitarSample::fromAudio(audio, 48000);
    const double rate = std::pow(2.0, 1.0 / 12.0) * 48000.0 / 44100.0;
    constexpr int block = 512;

    double position = 0.0;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int n = 0; n < block; ++n)
        {
            sum += sample->interpolate(0, position) + sample->interpolate(1, position);
            position += rate;
            if (position >= sample->frames)
                position = 0.0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_GuitarSampleInterpolate);
} // namespace
