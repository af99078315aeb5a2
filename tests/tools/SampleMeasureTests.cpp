// The attack and sustain measures of kelmo-sample-measure on made-up notes whose answer is known:
// partials with a chosen decay, build-up and beating, plus noise, a low knock or ultrasound.
#include "NoteAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace acoustic;

namespace
{
constexpr double fs = 48000.0;
constexpr double pi = 3.14159265358979323846;
constexpr double silence = 0.01; // s before the onset

struct Note
{
    double f0 = 330.0;
    double seconds = 2.6;
    double decayDbPerSecond = 20.0;       // every partial
    std::function<double(double)> gain = [](double) { return 1.0; }; // of time after the onset
    double beatShare = 0.0;               // second polarisation's amplitude, per partial
    double beatHz = 0.7;                  // its offset on partial 1 (k times on partial k)
};

std::vector<float> render(const Note& n)
{
    std::vector<float> x(static_cast<size_t>((silence + n.seconds) * fs), 0.0f);
    for (size_t i = static_cast<size_t>(silence * fs); i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / fs - silence;
        const double level = std::pow(10.0, -n.decayDbPerSecond * t / 20.0) * n.gain(t);
        double v = 0.0;
        for (int k = 1; k <= 12 && k * n.f0 < 10000.0; ++k)
        {
            v += std::sin(2.0 * pi * k * n.f0 * t) / k;
            if (n.beatShare > 0.0)
                v += n.beatShare * std::sin(2.0 * pi * k * (n.f0 + n.beatHz) * t + 1.0) / k;
        }
        x[i] = static_cast<float>(0.2 * level * v);
    }
    return x;
}

analysis::NoteMeasures measure(const std::vector<float>& x, double f0)
{
    return analysis::measureNote(x, fs, f0, analysis::DecayLaw{8.0, 9.0}, false);
}

double energy(const std::vector<float>& x, size_t from, size_t length)
{
    double e = 0.0;
    for (size_t i = from; i < from + length; ++i)
        e += static_cast<double>(x[i]) * x[i];
    return e;
}

// Adds shape (starting at the onset) scaled to share times the energy of the note's first window.
void addShare(std::vector<float>& x, const std::vector<double>& shape, double share, double window)
{
    const auto onset = static_cast<size_t>(silence * fs);
    double own = 0.0;
    for (double v : shape)
        own += v * v;
    const double gain = std::sqrt(share * energy(x, onset, static_cast<size_t>(window * fs)) / own);
    for (size_t i = 0; i < shape.size(); ++i)
        x[onset + i] += static_cast<float>(gain * shape[i]);
}

// White noise swelling to its peak at peakSeconds and gone three times as late.
std::vector<double> burst(double peakSeconds)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> b(static_cast<size_t>(0.03 * fs));
    for (size_t i = 0; i < b.size(); ++i)
    {
        const double r = static_cast<double>(i) / (peakSeconds * fs);
        b[i] = u(random) * r * r * std::exp(2.0 * (1.0 - r));
    }
    return b;
}
} // namespace

TEST(SampleMeasures, PartialsAloneLeaveNoNoiseAndANoiseBurstIsFoundWithItsPeak)
{
    auto x = render(Note{});
    const auto clean = measure(x, 330.0);
    EXPECT_LT(clean.noiseShare, 0.01);

    addShare(x, burst(0.007), 0.25, 0.03);
    const auto noisy = measure(x, 330.0);
    // A little of the noise falls on the partials' own frequencies and is taken for them.
    EXPECT_GT(noisy.noiseShare, 0.12);
    EXPECT_LT(noisy.noiseShare, 0.22);
    EXPECT_NEAR(noisy.burstPeakMs, 7.0, 2.0);
}

TEST(SampleMeasures, TheEnvelopePeaksWhenTheNoteHasBuiltUpAndAClickPeaksAtOnce)
{
    Note building;
    building.gain = [](double t) { return 1.0 - 0.7 * std::exp(-t / 0.012); };
    const auto built = measure(render(building), 330.0);
    EXPECT_GT(built.envelopePeakMs, 10.0);
    EXPECT_LT(built.envelopePeakMs, 40.0);
    EXPECT_LT(built.earlyPeakDb, 0.0);

    Note clicking;
    clicking.gain = [](double t) { return 1.0 + 2.0 * std::exp(-t / 0.002); };
    const auto clicked = measure(render(clicking), 330.0);
    EXPECT_LT(clicked.envelopePeakMs, 2.0);
    EXPECT_GT(clicked.earlyPeakDb, 3.0);
}

TEST(SampleMeasures, EnergyBelowTheFundamentalAndAboveTwentyKilohertzIsItsShare)
{
    auto x = render(Note{});
    const auto plain = measure(x, 330.0);
    EXPECT_LT(plain.lowBandDb, -40.0);
    EXPECT_LT(plain.ultrasonicDb, -60.0);

    // Steady over the window, so that its Hann weighting takes as much from them as from the note.
    std::vector<double> knock(static_cast<size_t>(0.1 * fs)), hiss(static_cast<size_t>(0.02 * fs));
    for (size_t i = 0; i < knock.size(); ++i)
        knock[i] = std::sin(2.0 * pi * 105.0 * static_cast<double>(i) / fs);
    for (size_t i = 0; i < hiss.size(); ++i)
        hiss[i] = std::sin(2.0 * pi * 21000.0 * static_cast<double>(i) / fs);
    addShare(x, knock, 0.03, 0.1);
    addShare(x, hiss, 0.01, 0.02);
    const auto both = measure(x, 330.0);
    EXPECT_NEAR(both.lowBandDb, 10.0 * std::log10(0.03 / 1.03), 1.5);
    EXPECT_NEAR(both.ultrasonicDb, 10.0 * std::log10(0.01 / 1.01), 1.5);
}

TEST(SampleMeasures, PartialsDecayAtTheirRateAndBeatingMakesThemWobble)
{
    Note steady;
    steady.f0 = 200.0;
    steady.decayDbPerSecond = 25.0;
    const auto plain = measure(render(steady), 200.0);
    EXPECT_NEAR(plain.midBandDecay, -25.0, 1.0);
    EXPECT_LT(plain.wobbleDb, 0.2);

    Note beating = steady;
    beating.beatShare = 0.25;
    const auto beat = measure(render(beating), 200.0);
    // Two components a quarter apart swing the level by about ±2 dB: an RMS near 1.5 dB.
    EXPECT_GT(beat.wobbleDb, 0.8);
    EXPECT_LT(beat.wobbleDb, 2.5);
}

TEST(SampleMeasures, TheEndIsMeasuredJustBeforeTheFade)
{
    Note decayed;
    decayed.decayDbPerSecond = 30.0;
    decayed.seconds = 2.8; // 84 dB down at the end, 75 dB before the last 0.3 s
    EXPECT_LT(measure(render(decayed), 330.0).endDb, -66.0);

    Note cut = decayed;
    cut.seconds = 1.8; // cut 45 dB down
    EXPECT_NEAR(measure(render(cut), 330.0).endDb, -45.0, 3.0);
}
