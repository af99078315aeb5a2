#include "samples/SampleLibrary.h"
#include "support/SampleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace acoustic;
using namespace sample_test;

namespace
{
constexpr double outputRate = 44100.0; // not the recordings' rate, so the resampling is exercised
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

// Magnitude of the Blackman-Harris windowed spectrum of x at one frequency. The window's side
// lobes (-92 dB) keep neighbouring partials from pulling the peak.
double magnitudeAt(const std::vector<float>& x, const std::vector<double>& window, double hz)
{
    const std::complex<double> step = std::polar(1.0, -twoPi * hz / outputRate);
    std::complex<double> phasor = 1.0, sum = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        sum += window[n] * double(x[n]) * phasor;
        phasor *= step;
        if ((n & 1023) == 1023)
            phasor /= std::abs(phasor); // keep the recursion on the unit circle
    }
    return std::abs(sum);
}

// The frequency of the spectral peak within ±80 cents of nominalHz: a 2-cent grid, then a
// golden-section search on the best cell down to a thousandth of a cent.
double measureFundamental(const std::vector<float>& x, double nominalHz)
{
    std::vector<double> window(x.size());
    const double last = double(x.size() - 1);
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double p = twoPi * double(n) / last;
        window[n] = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
    }
    auto at = [&](double cents) { return magnitudeAt(x, window, nominalHz * std::pow(2.0, cents / 1200.0)); };

    double best = -80.0, bestValue = -1.0;
    for (double c = -80.0; c <= 80.0; c += 2.0)
        if (const double v = at(c); v > bestValue)
        {
            bestValue = v;
            best = c;
        }
    double lo = best - 2.0, hi = best + 2.0;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    double fa = at(a), fb = at(b);
    while (hi - lo > 0.001)
    {
        if (fa > fb)
        {
            hi = b;
            b = a;
            fb = fa;
            a = hi - g * (hi - lo);
            fa = at(a);
        }
        else
        {
            lo = a;
            a = b;
            fa = fb;
            b = lo + g * (hi - lo);
            fb = at(b);
        }
    }
    return nominalHz * std::pow(2.0, 0.5 * (lo + hi) / 1200.0);
}

struct PitchReport
{
    int measured = 0;
    int within = 0;
    double worst = 0.0;
    juce::String worstName;
    double sumAbs = 0.0;
};

// Plays every recording of a loaded library at its nominal pitch, the way the engine does
// (find, then interpolate at pitchRatio × recording rate / output rate), and measures the pitch
// of what comes out on the steady part after the attack.
PitchReport measureLibrary(const SampleLibrary& library, double toleranceCents)
{
    PitchReport report;
    for (int guitar = 0; guitar < 2; ++guitar)
        for (const auto& r : deliveredRecordings(guitar))
        {
            int rootNote = -1;
            const auto* sample = library.set(guitar)->find(r.string, r.layer, r.note, rootNote);
            EXPECT_NE(sample, nullptr) << r.fileName;
            if (sample == nullptr)
                continue;
            EXPECT_EQ(rootNote, r.note) << r.fileName;

            const double rate = sample->pitchRatio * double(sample->sampleRate) / outputRate;
            const double nominal = 440.0 * std::pow(2.0, (r.note - 69) / 12.0);
            // Skip 100 ms of attack; measure up to one second of what follows.
            const double start = sample->startFrame + 0.1 * sample->sampleRate;
            const int available = int((double(sample->frames) - 2.0 - start) / rate);
            const int length = std::min(int(outputRate), available);
            EXPECT_GE(length, int(0.1 * outputRate)) << r.fileName << ": too short to measure";
            if (length < int(0.1 * outputRate))
                continue;

            std::vector<float> out(static_cast<size_t>(length));
            for (int n = 0; n < length; ++n)
            {
                // Both channels, as the engine plays them (a mono recording counts twice).
                const double position = start + n * rate;
                out[size_t(n)] = sample->interpolate(0, position) + sample->interpolate(1, position);
            }
            const double cents = 1200.0 * std::log2(measureFundamental(out, nominal) / nominal);
            ++report.measured;
            report.sumAbs += std::abs(cents);
            if (std::abs(cents) <= toleranceCents)
                ++report.within;
            if (std::abs(cents) > std::abs(report.worst))
            {
                report.worst = cents;
                report.worstName = r.fileName;
            }
            EXPECT_LE(std::abs(cents), toleranceCents) << r.fileName << " sounds " << cents << " cents off";
        }
    return report;
}
} // namespace

TEST(SamplePitchMeasure, FindsTheFrequencyOfASyntheticNote)
{
    // A decaying tone with strong, slightly stretched harmonics, offset by a known amount: the
    // measurement must see the fundamental, not the partials, to well under a cent.
    for (const double hz : {82.41, 110.0, 246.94, 659.26, 1318.5})
        for (const double offsetCents : {-7.3, 0.0, 2.9})
        {
            const double f = hz * std::pow(2.0, offsetCents / 1200.0);
            std::vector<float> x(size_t(outputRate * 0.5));
            for (size_t n = 0; n < x.size(); ++n)
            {
                const double t = double(n) / outputRate;
                double v = 0;
                for (int k = 1; k <= 8; ++k)
                    v += (k == 2 ? 0.6 : 0.3 / k) *
                         std::sin(twoPi * f * k * std::sqrt(1 + 1e-4 * (k * k - 1)) * t);
                x[n] = float(std::exp(-3.0 * t) * v);
            }
            const double measured = 1200.0 * std::log2(measureFundamental(x, hz) / hz);
            EXPECT_NEAR(measured, offsetCents, 0.05) << hz;
        }
}

// Every recording of the generated set, played at its nominal pitch with its pitch correction,
// must sound within ±3 cents of that pitch. KELMO_CHECK_SAMPLES names another Samples folder
// (the full set) to check instead of the quick test set.
TEST(SamplePitch, EveryRecordingSoundsAtItsNominalPitch)
{
    const auto root = generatedSampleSet();
    if (root == juce::File() || !SampleLibrary::qualifiesAsRoot(root))
        GTEST_SKIP() << "no generated sample set in this run";

    const auto home = makeUniqueTempFolder("kelmo-pitch-home");
    ASSERT_TRUE(home.isDirectory());
    ScopedEnvironment homeVariable("HOME", home.getFullPathName());
    ScopedEnvironment samplesVariable(SampleLibrary::environmentVariable, root.getFullPathName());
    SampleLibrary library;
    ASSERT_TRUE(library.waitUntilReady(120000)) << library.status();

    const auto report = measureLibrary(library, 3.0);
    std::cout << "pitch at nominal: " << report.within << "/" << report.measured
              << " within ±3 cents, mean |error| "
              << juce::String(report.sumAbs / juce::jmax(1, report.measured), 3) << " cents, worst "
              << juce::String(report.worst, 3) << " cents (" << report.worstName << ")" << std::endl;
    EXPECT_EQ(report.measured, 723);
    home.deleteRecursively();
}
