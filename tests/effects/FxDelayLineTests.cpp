/*
 * Checks the building blocks of the effects against something simpler: a known ramp, the standard
 * library's maths in double precision, or the same samples run through one line or one scalar
 * curve at a time. The delay line comes first, because later tests take it as the reference for
 * the three-line bank and for the in-place all-pass. Comparisons with a reference of the same
 * arithmetic use exact equality, while those with the library allow a small error. Random inputs
 * have fixed seeds, so a failure repeats.
 */
#include "effects/FxDelayLine.h"

#include <gtest/gtest.h>

using acoustic::detail::FractionalDelayLine;

namespace
{
// A line of capacity 10 after pushing 1, 2, …, 15: read(k) is 16 − k up to the longest delay 8.
FractionalDelayLine countingLine()
{
    FractionalDelayLine line;
    // Fifteen pushes into ten slots wrap once, leave the write index at 5 and overwrite the
    // samples 1 to 5, so reads from this line cross the wrap point too.
    line.resize(10);
    for (int i = 1; i <= 15; ++i)
        line.push((float)i);
    return line;
}
} // namespace

TEST(FractionalDelayLine, EmptyLineReadsZeroAndIgnoresPushes)
{
    FractionalDelayLine line;
    // Without a resize there is no slot to write and no length to wrap by, so push and advance
    // have to leave the line as it is.
    line.push(1.0f);
    line.advance(5);
    EXPECT_EQ(line.read(1.0f), 0.0f);
    EXPECT_EQ(line.read(3.5f), 0.0f);
}

TEST(FractionalDelayLine, ReadsWholeAndFractionalDelaysWithClamping)
{
    const auto line = countingLine();
    struct Case
    {
        float delay;
        float expected;
    };
    // read(k) is the sample pushed k samples ago; the delay is held to 1 … capacity − 2.
    const Case cases[] = {{1.0f, 15.0f}, {0.0f, 15.0f},  {-3.0f, 15.0f}, {0.4f, 15.0f},
                          {2.0f, 14.0f}, {8.0f, 8.0f},   {20.0f, 8.0f},  {1.25f, 14.75f},
                          {2.5f, 13.5f}, {7.75f, 8.25f}, {5.0f, 11.0f},  {4.999f, 11.001f}};
    // A fractional delay mixes its two neighbours linearly: 1.25 gives 0.75 · 15 + 0.25 · 14 =
    // 14.75. Delay 20 is held to 8 and gives 16 − 8 = 8.
    for (const auto& c : cases)
        EXPECT_NEAR(line.read(c.delay), c.expected, 1e-4f) << "delay " << c.delay;
}

TEST(FractionalDelayLine, InterpolatesAcrossTheWrapPoint)
{
    FractionalDelayLine line;
    line.resize(4);
    for (float x : {10.0f, 20.0f, 30.0f, 40.0f, 50.0f}) // slot 0 now holds 50, write index 1
        line.push(x);
    // Five pushes into four slots end at index 5 mod 4 = 1, the slot that still holds 20, the
    // oldest sample.
    EXPECT_EQ(line.position(), 1);
    EXPECT_FLOAT_EQ(line.read(1.0f), 50.0f); // slot 0
    EXPECT_FLOAT_EQ(line.read(1.5f), 45.0f); // between slot 3 and slot 0
    EXPECT_FLOAT_EQ(line.read(2.0f), 40.0f); // slot 3, also the longest delay of this line
}

TEST(FractionalDelayLine, AdvanceOnZerosEqualsPushingZeros)
{
    FractionalDelayLine advanced;
    FractionalDelayLine pushed;
    advanced.resize(37);
    pushed.resize(37);
    // 1000 = 27 · 37 + 1, so both indices must end at 1. The fresh lines hold zeros, so skipping
    // slots and writing zeros leave the same contents.
    advanced.advance(1000);
    for (int i = 0; i < 1000; ++i)
        pushed.push(0.0f);
    EXPECT_EQ(advanced.position(), pushed.position());
    // Fifty pushes are more than the 37 slots, so the reads meet the leftover zeros, the wrap and
    // finally a line full of new samples. Delay 35 is the longest for this capacity.
    for (int i = 0; i < 50; ++i)
    {
        advanced.push((float)i);
        pushed.push((float)i);
        for (float d : {1.0f, 3.3f, 20.0f, 35.0f})
            ASSERT_EQ(advanced.read(d), pushed.read(d));
    }
}

TEST(FractionalDelayLine, ClearZerosAndRewinds)
{
    auto line = countingLine();
    // The counting line arrives with its write index at 5 and non-zero samples in its slots, so
    // both the rewind and the zeroing are visible. The capacity must survive.
    line.clear();
    EXPECT_EQ(line.position(), 0);
    EXPECT_EQ(line.capacity(), 10);
    // Half steps are exact in binary, so d reaches 8, the longest delay, without drift.
    for (float d = 1.0f; d <= 8.0f; d += 0.5f)
        EXPECT_EQ(line.read(d), 0.0f);
}

#include "effects/FxDrive.h"
#include "effects/FxDsp.h"

TEST(FxBuildingBlocks, TanhMatchesTheLibraryAndIsOdd)
{
    for (float x = -12.0f; x <= 12.0f; x += 0.00137f)
    {
        const double exact = std::tanh((double)x);
        const float t = acoustic::detail::tanhFloat(x);
        // The error bound scales with the result, and 1e-30 only keeps it above zero where the
        // result itself vanishes.
        ASSERT_NEAR(t, exact, 4e-7 * std::abs(exact) + 1e-30) << x;
        // A result one float step above 1 would still pass the error bound, so the limit has its
        // own check.
        ASSERT_LE(std::abs(t), 1.0f) << x;
        ASSERT_EQ(acoustic::detail::tanhFloat(-x), -t);
    }
    // Small arguments, where a relative error is easiest to lose, on a logarithmic grid.
    for (float x = 1e-6f; x < 12.0f; x *= 1.001f)
        ASSERT_NEAR(acoustic::detail::tanhFloat(x), std::tanh((double)x), 4e-7 * std::tanh((double)x)) << x;
    EXPECT_EQ(acoustic::detail::tanhFloat(0.0f), 0.0f);
    // tanh x = x − x³/3 + …, and at 1e-20 the cubic term is far below float precision, so the
    // argument itself is the right answer.
    EXPECT_EQ(acoustic::detail::tanhFloat(1e-20f), 1e-20f);
    EXPECT_EQ(acoustic::detail::tanhFloat(100.0f), 1.0f);
}

// The four-lane forms the drive uses must give the scalar curves' results bit for bit, including
// the clamps, the tiny-argument bypass, atan's reduction branches and the gain and bias applied
// first.
TEST(FxBuildingBlocks, FourLaneCurvesEqualTheScalarCurvesBitForBit)
{
    using Four = void (*)(float*, float, float) noexcept;
    struct Case
    {
        const char* name;
        Four four;
        int style;
    };
    const Case cases[] = {{"warm", acoustic::detail::tanhFloat4, 0},
                          {"overdrive", acoustic::detail::overdriveFloat4, 1},
                          {"fuzz", acoustic::detail::fuzzFloat4, 2}};
    // At x = −3 the gain 251.2 reaches −753.6, deep in the clamps, while the lane scaled by 1e-4
    // reaches only about −0.075, so one call can mix lanes that need different branches.
    const float gains[] = {1.0f, 0.37f, 17.8f, 251.2f};
    const float biases[] = {0.0f, 0.0035f, -0.35f, 0.35f};
    for (const auto& c : cases)
        for (float gain : gains)
            for (float bias : biases)
                for (float x = -3.0f; x <= 3.0f; x += 0.000731f)
                {
                    float lanes[4] = {x, -x, x * 1e-4f, x * 0.5f};
                    // The curve overwrites lanes in place, so the inputs are kept for the scalar
                    // call.
                    const float inputs[4] = {lanes[0], lanes[1], lanes[2], lanes[3]};
                    c.four(lanes, gain, bias);
                    for (int i = 0; i < 4; ++i)
                        ASSERT_EQ(lanes[i], acoustic::detail::driveCurve(c.style, gain * inputs[i] + bias))
                            << c.name << " x " << inputs[i] << " gain " << gain << " bias " << bias;
                }
}

TEST(FxBuildingBlocks, AtanMatchesTheLibraryAndIsOdd)
{
    using acoustic::detail::atanFloat;
    // Both sides of the reduction points tan(π/8) and tan(3π/8), and far out.
    for (float x = -40.0f; x <= 40.0f; x += 0.000917f)
    {
        const double exact = std::atan((double)x);
        const float a = atanFloat(x);
        ASSERT_NEAR(a, exact, 2.5e-7 * std::abs(exact) + 1e-30) << x;
        ASSERT_EQ(atanFloat(-x), -a) << x;
    }
    // The factor 1.003 gives about 46,000 points across 60 decades. The bound here is purely
    // relative, so tiny results need full precision as well.
    for (float x = 1e-30f; x < 1e30f; x *= 1.003f)
        ASSERT_NEAR(atanFloat(x), std::atan((double)x), 2.5e-7 * std::atan((double)x)) << x;
    EXPECT_EQ(atanFloat(0.0f), 0.0f);
    // +0 and −0 compare equal, so the sign of zero needs signbit.
    EXPECT_TRUE(std::signbit(atanFloat(-0.0f)));
    EXPECT_EQ(atanFloat(1e-20f), 1e-20f);
    EXPECT_FLOAT_EQ(atanFloat(1e30f), 1.5707963267948966f);
}

// The phaser sweeps 40 Hz … 0.4 of the rate, θ = π·f/rate.
TEST(FxBuildingBlocks, AllPassCoefficientMatchesTheTangentForm)
{
    for (double theta = 0.0; theta <= 0.4 * juce::MathConstants<double>::pi; theta += 1.37e-5)
    {
        // The reference is computed from the rounded float angle, so the rounding of theta itself
        // does not count as an error of the approximation.
        const float th = (float)theta;
        const double t = std::tan((double)th);
        const double exact = (1.0 - t) / (1.0 + t);
        const float a = acoustic::detail::allPassCoefficient(th);
        ASSERT_NEAR(a, exact, 2e-7) << th;
        // The coefficient falls from 1 at θ = 0 through 0 at π/4, where tan θ = 1, to about −0.51
        // at 0.4π. Close to that zero a relative bound would shrink towards nothing, so only the
        // absolute one applies there.
        if (std::abs(exact) > 1e-3)
        {
            ASSERT_NEAR(a, exact, 2.5e-7 * std::abs(exact)) << th;
        }
    }
    EXPECT_NEAR(acoustic::detail::allPassCoefficient(0.0f), 1.0f, 1e-7f);
    EXPECT_NEAR(acoustic::detail::allPassCoefficient(juce::MathConstants<float>::pi / 4.0f), 0.0f, 1e-7f);
}

TEST(FxBuildingBlocks, CoefficientsAreLimitedToFiveHertzAndPointFourFiveOfTheRate)
{
    using acoustic::detail::onePoleCoefficient;
    EXPECT_EQ(onePoleCoefficient(1.0f, 48000.0), onePoleCoefficient(5.0f, 48000.0));
    // 0.45 · 48000 = 21600, so 30 kHz takes the coefficient of 21.6 kHz, just as 1 Hz takes that
    // of 5 Hz.
    EXPECT_EQ(onePoleCoefficient(30000.0f, 48000.0), onePoleCoefficient(21600.0f, 48000.0));
    EXPECT_NEAR(onePoleCoefficient(1000.0f, 48000.0), std::exp(-2.0 * juce::MathConstants<double>::pi / 48.0),
                1e-6);
    // By the formula −100 dB would be 1e-5, but the gain has to be exactly 0 here.
    EXPECT_EQ(acoustic::detail::decibelGain(-100.0f), 0.0f);
    EXPECT_NEAR(acoustic::detail::decibelGain(-6.0f), 0.501187f, 1e-6f);
}

#include "effects/FxLineBank.h"

// Every line of a bank must read exactly as a single line fed the same samples: across the wrap
// point many times, at whole and fractional delays up to the clamp, and after an advance over
// silence.
TEST(DelayLineBank, EachLineReadsAsASingleLineBitForBit)
{
    constexpr int lines = 3;
    acoustic::detail::DelayLineBank<lines> bank;
    std::array<FractionalDelayLine, lines> single;
    bank.resize(37);
    for (auto& line : single)
        line.resize(37);
    // 0.5 lies below the shortest delay of 1 and 80 above the longest, 37 − 2 = 35, while 34.999
    // interpolates right beside that clamp.
    const float delays[] = {0.5f, 1.0f, 1.25f, 7.0f, 20.75f, 34.999f, 35.0f, 80.0f};
    juce::Random random(3);
    const auto check = [&](int step)
    {
        // One tap(d) serves each line of the bank, since a push moves them all together.
        for (int i = 0; i < lines; ++i)
            for (float d : delays)
                ASSERT_EQ(bank.read(i, bank.tap(d)), single[(size_t)i].read(d))
                    << "step " << step << " line " << i << " delay " << d;
    };
    for (int step = 0; step < 200; ++step)
    {
        std::array<float, lines> values{};
        for (int i = 0; i < lines; ++i)
        {
            values[(size_t)i] = random.nextFloat() - 0.5f;
            single[(size_t)i].push(values[(size_t)i]);
        }
        bank.push(values);
        check(step);
    }
    bank.clear();
    for (auto& line : single)
        line.clear();
    // 50 mod 37 = 13, so the second phase starts in mid-buffer over cleared slots.
    bank.advance(50);
    for (auto& line : single)
        line.advance(50);
    for (int step = 0; step < 60; ++step)
    {
        std::array<float, lines> values{};
        for (int i = 0; i < lines; ++i)
            single[(size_t)i].push(values[(size_t)i] = (float)(step * lines + i));
        bank.push(values);
        check(step);
    }
}

TEST(FractionalDelayLine, BlockAllPassEqualsReadAndPushSampleBySampleBitForBit)
{
    // Taps of one sample (stretches of one), fractional taps, and taps at the clamp; block sizes
    // that cross the wrap point of both the reads and the writes at many offsets.
    struct Case
    {
        int capacity;
        float delay;
        int block;
    };
    const Case cases[] = {{37, 1.0f, 5},     {37, 1.5f, 64},  {37, 7.25f, 3},
                          {37, 20.0f, 64},   {37, 35.0f, 17}, {37, 90.0f, 64},
                          {200, 63.75f, 64}, {200, 64.0f, 1}, {200, 177.0f, 64}};
    for (const auto& k : cases)
    {
        FractionalDelayLine block, single;
        block.resize(k.capacity);
        single.resize(k.capacity);
        // The tap is taken once, before anything is pushed, and is used for all the blocks that
        // follow. Both lines can share it because they have the same capacity.
        const auto tap = block.tap(k.delay);
        juce::Random random(11);
        std::vector<float> x((size_t)k.block);
        for (int b = 0; b < 40; ++b)
        {
            // Every third block is shorter, 31 instead of 64 or 7 instead of 17 but at least 1,
            // which shifts the offsets at which later blocks meet the wrap point.
            const int n = b % 3 == 1 ? std::max(1, k.block / 2 - 1) : k.block;
            for (int j = 0; j < n; ++j)
                x[(size_t)j] = random.nextFloat() - 0.5f;
            auto expected = x;
            for (int j = 0; j < n; ++j)
            {
                const float in = expected[(size_t)j];
                // The read comes before the push, so delay 1 means the sample pushed in the
                // previous step, which already contains the previous output. With delay 63.75 the
                // last sample of a 64-sample block reads, 63 back, the first one pushed in the
                // same block. A block version therefore has to split its work into stretches that
                // fit the tap.
                const float out = single.read(tap) - 0.6f * in;
                single.push(in + 0.6f * out);
                expected[(size_t)j] = out;
            }
            block.allPass(x.data(), n, tap, 0.6f);
            for (int j = 0; j < n; ++j)
                ASSERT_EQ(x[(size_t)j], expected[(size_t)j])
                    << "capacity " << k.capacity << " delay " << k.delay << " block " << b << " sample " << j;
            ASSERT_EQ(block.position(), single.position());
        }
    }
}
