/*
 * Checks the output section's final mixing step as a pure table of cases, and its limiter by
 * running whole blocks through it. In the limiter tests a buffer is filled while the same samples
 * are handed to store by index, and only then is the block processed together with a per-sample
 * switch value. Each run builds its own limiter, so results from different settings can be
 * compared sample for sample.
 */
#include "effects/FxOutput.h"

#include <gtest/gtest.h>

using namespace acoustic::detail;

TEST(OutputStage, MixWidthBalanceAndGain)
{
    // The four values in c are mix, width, balance and gain, in that order. With width 2, inputs
    // 0.3 and -0.1 have mid 0.1 and side 0.2; the side becomes 0.4, which gives 0.5 and -0.3.
    struct Case
    {
        const char* what;
        OutputControls c;
        float l, r, dryL, dryR;
        float expectedL, expectedR;
    };
    const Case cases[] = {
        {"neutral", {1.0f, 1.0f, 0.0f, 1.0f}, 0.3f, -0.2f, 0.9f, 0.9f, 0.3f, -0.2f},
        {"fxMix 0 is the dry input", {0.0f, 1.0f, 0.0f, 1.0f}, 0.3f, -0.2f, 0.9f, 0.1f, 0.9f, 0.1f},
        {"fxMix 50", {0.5f, 1.0f, 0.0f, 1.0f}, 0.4f, 0.0f, 0.0f, 0.2f, 0.2f, 0.1f},
        // Balance towards a side turns the other side down and keeps this one at full level.
        {"pan +100 silences the left", {1.0f, 1.0f, 1.0f, 1.0f}, 0.3f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f},
        {"pan +50 halves the left", {1.0f, 1.0f, 0.5f, 1.0f}, 0.3f, 0.5f, 0.0f, 0.0f, 0.15f, 0.5f},
        {"pan -50 halves the right", {1.0f, 1.0f, -0.5f, 1.0f}, 0.3f, 0.5f, 0.0f, 0.0f, 0.3f, 0.25f},
        {"pan -100 silences the right", {1.0f, 1.0f, -1.0f, 1.0f}, 0.3f, 0.5f, 0.0f, 0.0f, 0.3f, 0.0f},
        {"width 0 is mono", {1.0f, 0.0f, 0.0f, 1.0f}, 0.3f, -0.1f, 0.0f, 0.0f, 0.1f, 0.1f},
        {"width 200 doubles the side", {1.0f, 2.0f, 0.0f, 1.0f}, 0.3f, -0.1f, 0.0f, 0.0f, 0.5f, -0.3f},
        {"gain", {1.0f, 1.0f, 0.0f, 0.5f}, 0.3f, -0.1f, 0.0f, 0.0f, 0.15f, -0.05f},
    };
    for (const auto& k : cases)
    {
        // applyOutput works in place: l and r enter as the effect signal and leave as the result,
        // so the table's constants are copied first.
        float l = k.l, r = k.r;
        applyOutput(l, r, k.dryL, k.dryR, k.c);
        EXPECT_NEAR(l, k.expectedL, 1e-6f) << k.what;
        EXPECT_NEAR(r, k.expectedR, 1e-6f) << k.what;
    }
}

TEST(OutputLimiter, SwitchCrossfadesLimitedAndUnlimitedThenClips)
{
    const int n = 4800;
    auto run = [&](float enable, float amplitude)
    {
        OutputLimiter limiter;
        limiter.prepare(48000.0, n);
        limiter.setParameters(0.0f, 50.0f);
        juce::AudioBuffer<float> buffer(2, n);
        std::vector<float> on((size_t)n, enable);
        for (int j = 0; j < n; ++j)
        {
            const float x = amplitude * (float)std::sin(0.05 * j);
            buffer.setSample(0, j, x);
            buffer.setSample(1, j, -x);
            limiter.store(j, x, -x);
        }
        juce::dsp::AudioBlock<float> block(buffer);
        limiter.process(block, on.data());
        return buffer;
    };
    // Off: only the final clip acts.
    const auto off = run(0.0f, 3.0f);
    // The comparison is exact, so samples inside the limits must come through unaltered. At j = 5
    // the sine is about 0.74 and stays; at j = 10 it is about 1.44 and becomes 0.999999.
    for (int j = 0; j < n; ++j)
    {
        const float x = 3.0f * (float)std::sin(0.05 * j);
        ASSERT_EQ(off.getSample(0, j), juce::jlimit(-0.999999f, 0.999999f, x));
        ASSERT_EQ(off.getSample(1, j), juce::jlimit(-0.999999f, 0.999999f, -x));
    }
    // On: the limiter changes the signal; halfway through the switch fade both are mixed.
    const auto on = run(1.0f, 0.5f);
    const auto half = run(0.5f, 0.5f);
    double change = 0.0;
    for (int j = 0; j < n; ++j)
    {
        const float x = 0.5f * (float)std::sin(0.05 * j);
        // The largest deviation from the input shows that the limiter really acts; without it the
        // half-way check could pass on two identical signals.
        change = std::max(change, (double)std::abs(on.getSample(0, j) - x));
        ASSERT_NEAR(half.getSample(0, j),
                    juce::jlimit(-0.999999f, 0.999999f, 0.5f * (x + on.getSample(0, j))), 1e-6f);
    }
    EXPECT_GT(change, 0.01);
    EXPECT_LE(run(1.0f, 8.0f).getMagnitude(0, 0, n), 0.999999f);
}

TEST(OutputLimiter, SilentShortcutLeavesTheLimiterAsProcessingWould)
{
    const int n = 256;
    auto render = [&](bool shortcut)
    {
        OutputLimiter limiter;
        limiter.prepare(48000.0, n);
        limiter.setParameters(-0.7f, 90.0f);
        limiter.reset();
        // Changing the settings after the reset leaves a gain change under way when the silent
        // blocks begin, so the shortcut has to advance that too.
        limiter.setParameters(-9.0f, 40.0f); // starts the limiter's output-gain ramp
        juce::AudioBuffer<float> buffer(2, n);
        std::vector<float> on((size_t)n, 1.0f);
        std::vector<float> out;
        for (int k = 0; k < 6; ++k)
        {
            // Three silent blocks come first, of which the first covers just 20 samples, so the
            // state moves on by 20 + 256 + 256 = 532 samples before the sine starts. Any state the
            // shortcut left behind would show up in the three audible blocks.
            const bool silent = k < 3;
            for (int j = 0; j < n; ++j)
            {
                const float x = silent ? 0.0f : 0.9f * (float)std::sin(0.03 * (k * n + j));
                buffer.setSample(0, j, x);
                buffer.setSample(1, j, x);
                limiter.store(j, x, x);
            }
            juce::dsp::AudioBlock<float> block(buffer);
            if (silent && shortcut)
                limiter.advanceEmpty(block.getSubBlock(0, (size_t)(k == 0 ? 20 : n)));
            else
                limiter.process(k == 0 ? block.getSubBlock(0, 20) : block, on.data());
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
        }
        return out;
    };
    EXPECT_EQ(render(true), render(false));
}
