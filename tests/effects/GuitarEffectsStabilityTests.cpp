#include "support/AllocationCounter.h"
#include "support/FxChainFixtures.h"

#include <gtest/gtest.h>

using acoustic::FxPage;
using acoustic::FxSettings;
using acoustic::GuitarEffects;

namespace
{
// Every factory preset of every page, each on top of the default settings.
std::vector<FxSettings> factoryPresetSettings()
{
    std::vector<FxSettings> all;
    for (int page = 0; page < acoustic::fxPageCount; ++page)
        for (const auto& preset : acoustic::fxPresets((FxPage)page))
        {
            FxSettings s;
            fx_test::applyPreset(s, (FxPage)page, preset);
            all.push_back(s);
        }
    return all;
}

// Any value of every row inside its range, any switches and styles, and tempos beyond the
// range the synced delay accepts.
FxSettings randomSettings(juce::Random& random)
{
    FxSettings s;
    const auto* table = acoustic::fxParameters();
    for (int i = 0; i < acoustic::fxParameterCount; ++i)
    {
        const auto& p = table[i];
        // A third of the values sit on a range end, where trouble usually starts.
        const int pick = random.nextInt(6);
        s.values[(size_t)i] = pick == 0   ? p.minimum
                              : pick == 1 ? p.maximum
                                          : p.minimum + (p.maximum - p.minimum) * random.nextFloat();
    }
    for (auto& on : s.enabled)
        on = random.nextInt(4) != 0;
    s.driveType = random.nextInt(3);
    s.modType = random.nextInt(3);
    s.reverbType = random.nextInt(3);
    s.delaySync = random.nextInt(7);
    s.bpm = 10.0 + 400.0 * random.nextDouble();
    return s;
}

struct Sweep
{
    double worst = 0.0;
    long long nonFinite = 0;
    long long loudAfterReset = 0;
    std::size_t allocations = 0;
};

// Runs the chain in host blocks of random sizes up to twice the prepared size (longer ranges
// are cut into chunks), checking every output sample and counting allocations inside process.
void render(GuitarEffects& fx, juce::AudioBuffer<float>& buffer, juce::Random& random, int samples,
            int maxBlock, bool noise, Sweep& sweep)
{
    for (int done = 0; done < samples;)
    {
        const int n =
            std::min(samples - done, 1 + random.nextInt(std::min(2 * maxBlock, buffer.getNumSamples())));
        for (int c = 0; c < 2; ++c)
        {
            float* x = buffer.getWritePointer(c);
            for (int j = 0; j < n; ++j)
                x[j] = noise ? random.nextFloat() * 2.0f - 1.0f : 0.0f;
        }
        const bool shortcut = !noise && fx.isWaitingForSound();
        {
            testing_support::ScopedAllocationCounter counter;
            fx.process(buffer, 0, n);
            sweep.allocations += counter.counts().allocations;
        }
        for (int c = 0; c < 2; ++c)
        {
            const float* x = buffer.getReadPointer(c);
            for (int j = 0; j < n; ++j)
            {
                if (!std::isfinite(x[j]))
                    ++sweep.nonFinite;
                else
                    sweep.worst = std::max(sweep.worst, (double)std::abs(x[j]));
                if (shortcut && x[j] != 0.0f)
                    ++sweep.loudAfterReset;
            }
        }
        done += n;
    }
}
} // namespace

TEST(GuitarEffectsStability, FactoryPresetsAndRandomSettingsStayFiniteBoundedAndAllocationFree)
{
    const auto presets = factoryPresetSettings();
    ASSERT_EQ(presets.size(), 39u);
    const double rates[] = {44100.0, 48000.0, 96000.0};
    const int blocks[] = {1, 5, 64, 512, 4096};
    constexpr int randomPerConfiguration = 20;

    juce::Random random(20261231);
    juce::AudioBuffer<float> buffer(2, 8192);
    Sweep sweep;
    int settingsRun = 0;
    for (double rate : rates)
        for (int block : blocks)
        {
            GuitarEffects fx;
            fx.prepare(rate, block, FxSettings());
            auto list = presets;
            for (int k = 0; k < randomPerConfiguration; ++k)
                list.push_back(randomSettings(random));
            // Short runs at the smallest blocks, where the per-chunk work dominates.
            const int noiseLength = block < 64 ? 1024 : 6144;
            for (size_t k = 0; k < list.size(); ++k)
            {
                // Half the changes land on a running chain, so ramps and crossfades are swept too.
                if (k % 2 == 0)
                    fx.reset();
                fx.setSettings(list[k]);
                render(fx, buffer, random, 1024, block, false, sweep);
                render(fx, buffer, random, noiseLength, block, true, sweep);
                render(fx, buffer, random, noiseLength / 2, block, false, sweep);
                ++settingsRun;
            }
        }
    EXPECT_EQ(settingsRun, 15 * (39 + randomPerConfiguration));
    EXPECT_EQ(sweep.nonFinite, 0);
    EXPECT_LE(sweep.worst, (double)0.999999f);
    EXPECT_EQ(sweep.loudAfterReset, 0);
    EXPECT_EQ(sweep.allocations, 0u);
}
