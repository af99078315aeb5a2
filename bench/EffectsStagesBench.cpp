// Each stage of the effects chain alone, per second of stereo audio at 48 kHz, with the
// chain's default values; "core_%" is the share of one core.
#include "effects/FxCompressor.h"
#include "effects/FxDelay.h"
#include "effects/FxDrive.h"
#include "effects/FxModulation.h"
#include "effects/FxOutput.h"
#include "effects/FxReverb.h"
#include "effects/FxTone.h"

#include <benchmark/benchmark.h>

using namespace acoustic::detail;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
// Integer division gives 93 blocks, so one iteration covers 47,616 samples, or 0.992 s; share()
// divides by that true length, not by a full second.
constexpr int blocks = 48000 / block;

// One block of input that the benchmarks replay for every block. The sines run at about 382 Hz
// left and 237 Hz right and do not end on a whole period, so the signal steps at each block seam.
// The fixed seed gives every run the same noise, and the peak stays below 0.31.
struct Signal
{
    std::vector<float> left, right;
    Signal() : left((size_t)block), right((size_t)block)
    {
        juce::Random random(2);
        for (int i = 0; i < block; ++i)
        {
            left[(size_t)i] = 0.3f * (float)std::sin(0.05 * i) + 0.01f * random.nextFloat();
            right[(size_t)i] = 0.3f * (float)std::sin(0.031 * i) + 0.01f * random.nextFloat();
        }
    }
};

void share(benchmark::State& state)
{
    // kIsRate divides the value by the measured seconds and kInvert flips the result, leaving
    // seconds spent per hundredth of the audio time. For example, 100 iterations in 0.5 s give 0.5
    // / (100 * 0.992 / 100), about 0.5 %.
    state.counters["core_%"] =
        benchmark::Counter((double)state.iterations() * (blocks * block / rate) / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs f(l, r) for every stereo sample of one second.
template <typename PerSample> void perSample(benchmark::State& state, PerSample&& f)
{
    const Signal s;
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b)
            for (int j = 0; j < block; ++j)
            {
                // Fresh copies for each sample, because f writes its result through the
                // references; the stage's output never becomes its next input.
                float l = s.left[(size_t)j], r = s.right[(size_t)j];
                f(l, r);
                benchmark::DoNotOptimize(l);
                benchmark::DoNotOptimize(r);
            }
    share(state);
}

// Runs f(left, right, n) over the blocks of one second, in place on a copy of the signal.
template <typename PerBlock> void perBlock(benchmark::State& state, PerBlock&& f)
{
    const Signal s;
    std::vector<float> left((size_t)block), right((size_t)block);
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b)
        {
            // Both vectors already have the right size, so the assignment copies without
            // allocating. The copy is part of the measured time.
            left = s.left;
            right = s.right;
            f(left.data(), right.data(), block);
            benchmark::DoNotOptimize(left.data());
            benchmark::DoNotOptimize(right.data());
        }
    share(state);
}
} // namespace

static void BM_StageTone(benchmark::State& state)
{
    ToneStage tone;
    tone.prepare(rate);
    // Coefficients are worked out once ahead of the loop, so the result holds the filtering alone
    // and not the cost of a control change.
    const ToneControls c{onePoleCoefficient(35.0f, rate),
                         onePoleCoefficient(200.0f, rate),
                         1.2f,
                         0.9f,
                         onePoleCoefficient(8830.0f, rate),
                         1.0f};
    perSample(state, [&](float& l, float& r) { l = tone.process(0, l, c), r = tone.process(1, r, c); });
}
BENCHMARK(BM_StageTone)->Unit(benchmark::kMillisecond);

static void BM_StageCompressor(benchmark::State& state)
{
    CompressorStage comp;
    comp.prepare(rate, block);
    comp.setParameters(-24.0f, 6.0f, 12.0f, 140.0f);
    // One control value per sample, so each row must hold at least the n samples that perBlock
    // passes, which is block.
    const std::vector<float> makeup((size_t)block, 1.6f), percent((size_t)block, 100.0f), on((size_t)block, 1.0f);
    perBlock(state, [&](float* l, float* r, int n)
             { comp.process(l, r, n, makeup.data(), percent.data(), on.data()); });
}
BENCHMARK(BM_StageCompressor)->Unit(benchmark::kMillisecond);

static void BM_StageDrive(benchmark::State& state)
{
    DriveStage drive;
    drive.prepare(rate, block, (float)state.range(0));
    // The tone coefficient is computed for 4 * rate, 192 kHz, unlike those of the other stages,
    // which use the plain rate.
    const std::vector<float> gain((size_t)block, 4.0f), bias((size_t)block, 10.0f),
        tone((size_t)block, onePoleCoefficient(6000.0f, 4 * rate)), cabinet((size_t)block, 35.0f),
        level((size_t)block, 0.5f);
    // Built from raw pointers into the vectors above, which must therefore outlive the loop and
    // keep their size.
    const DriveRows rows{gain.data(), bias.data(), tone.data(), cabinet.data(), level.data()};
    const Signal s;
    juce::AudioBuffer<float> buffer(2, block);
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b)
        {
            buffer.copyFrom(0, 0, s.left.data(), block);
            buffer.copyFrom(1, 0, s.right.data(), block);
            // The dry signal comes from the untouched source, one channel at a time, before
            // process() works in place on the buffer that the AudioBlock refers to.
            drive.storeDry(0, s.left.data(), block);
            drive.storeDry(1, s.right.data(), block);
            drive.process(juce::dsp::AudioBlock<float>(buffer), rows);
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
        }
    share(state);
}
BENCHMARK(BM_StageDrive)->Arg(0)->Arg(1)->Arg(2)->ArgName("style")->Unit(benchmark::kMillisecond);

static void BM_StageModulation(benchmark::State& state)
{
    ModulationStage mod;
    mod.prepare(rate, (float)state.range(0));
    const ModulationControls c{1.0f, 0.08f, 0.3f, 40.0f, 75.0f};
    perSample(state,
              [&](float& l, float& r)
              {
                  mod.process(l, r, c);
                  // Advanced once per stereo sample, after both channels have been processed with
                  // the same LFO position.
                  mod.advanceLfo(0.32f);
              });
}
BENCHMARK(BM_StageModulation)->Arg(0)->Arg(2)->ArgName("style")->Unit(benchmark::kMillisecond);

static void BM_StageDelay(benchmark::State& state)
{
    DelayStage delay;
    // 0.35 s at 48 kHz is 16,800 samples.
    delay.prepare(rate, 0.35f * (float)rate);
    const DelayControls c{
        1.0f, onePoleCoefficient(6500.0f, rate), onePoleCoefficient(80.0f, rate), 0.0f, 1.0f, 0.28f, 1.0f};
    perSample(state, [&](float& l, float& r) { delay.process(l, r, c); });
}
BENCHMARK(BM_StageDelay)->Unit(benchmark::kMillisecond);

static void BM_StageReverb(benchmark::State& state)
{
    ReverbStage reverb;
    reverb.prepare(rate, 1, 40.0f, 1.8f);
    // 12 * 48 is 576 samples, 12 ms at 48 samples per millisecond; the 48 is written out, so it
    // has to follow any change of rate. The first cutoff works out at about 3,540 Hz.
    const ReverbControls c{1.0f,
                           12.0f * 48.0f,
                           onePoleCoefficient(16000.0f * std::pow(0.035f, 0.45f), rate),
                           onePoleCoefficient(10000.0f, rate),
                           onePoleCoefficient(120.0f, rate),
                           1.0f};
    perSample(state, [&](float& l, float& r) { reverb.process(l, r, c); });
}
BENCHMARK(BM_StageReverb)->Unit(benchmark::kMillisecond);

static void BM_StageLimiter(benchmark::State& state)
{
    OutputLimiter limiter;
    limiter.prepare(rate, block);
    limiter.setParameters(-0.7f, 90.0f);
    const Signal s;
    const std::vector<float> on((size_t)block, 1.0f);
    juce::AudioBuffer<float> buffer(2, block);
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b)
        {
            buffer.copyFrom(0, 0, s.left.data(), block);
            buffer.copyFrom(1, 0, s.right.data(), block);
            // The whole block is stored before process() runs, and this per-sample loop counts
            // towards the limiter's time. The index has to stay below the block size given to
            // prepare().
            for (int j = 0; j < block; ++j)
                limiter.store(j, s.left[(size_t)j], s.right[(size_t)j]);
            limiter.process(juce::dsp::AudioBlock<float>(buffer), on.data());
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
        }
    share(state);
}
BENCHMARK(BM_StageLimiter)->Unit(benchmark::kMillisecond);
