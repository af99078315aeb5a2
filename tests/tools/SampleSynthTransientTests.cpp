// The synthesizer's transients on a plain tone: each adds what its design asks for, no more.
#include "Transients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace acoustic::synth;

namespace
{
constexpr double fs = 48000.0;
constexpr double pi = 3.14159265358979323846;
constexpr size_t onset = 240;

std::vector<double> tone(double hz, double seconds = 0.5)
{
    std::vector<double> x(static_cast<size_t>(seconds * fs), 0.0);
    for (size_t i = onset; i < x.size(); ++i)
        x[i] = 0.3 * std::sin(2.0 * pi * hz * static_cast<double>(i - onset) / fs);
    return x;
}

// No build-up, knock or noise: only the roll-off above the audible band.
NoteDesign quiet()
{
    NoteDesign d;
    d.sampleRate = fs;
    d.seed = 11;
    d.transients.onsetDepth = 0.0;
    d.transients.knockDb = -200.0;
    d.transients.burstShare = 0.0;
    return d;
}

std::vector<double> with(const NoteDesign& d, std::vector<double> x)
{
    addTransients(x, onset, d);
    return x;
}

double energy(const std::vector<double>& x, size_t from, size_t length)
{
    double e = 0.0;
    for (size_t i = from; i < from + length; ++i)
        e += x[i] * x[i];
    return e;
}

// Energy of a - b over a stretch.
double difference(const std::vector<double>& a, const std::vector<double>& b, size_t from, size_t length)
{
    double e = 0.0;
    for (size_t i = from; i < from + length; ++i)
        e += (a[i] - b[i]) * (a[i] - b[i]);
    return e;
}
} // namespace

TEST(SampleSynthTransients, TheNoiseAndTheKnockCarryTheirShareOfTheAttack)
{
    const auto plain = with(quiet(), tone(440.0));
    const size_t ms30 = static_cast<size_t>(0.03 * fs), ms100 = static_cast<size_t>(0.1 * fs);

    NoteDesign noisy = quiet();
    noisy.transients.burstShare = 0.25;
    EXPECT_NEAR(difference(with(noisy, tone(440.0)), plain, onset, ms30) / energy(plain, onset, ms30), 0.25, 0.03);

    NoteDesign knocking = quiet();
    knocking.transients.knockDb = -20.0;
    EXPECT_NEAR(10.0 * std::log10(difference(with(knocking, tone(440.0)), plain, onset, ms100) /
                                  energy(plain, onset, ms100)),
                -20.0, 0.5);
}

TEST(SampleSynthTransients, TheNoteBuildsUpFromTheOnset)
{
    NoteDesign building = quiet();
    building.transients.onsetDepth = 0.6;
    building.transients.onsetTime = 0.008;
    const auto plain = with(quiet(), tone(440.0));
    const auto built = with(building, tone(440.0));
    const size_t ms = static_cast<size_t>(fs / 1000.0);
    // Over the first 2 ms the gain is near 0.4 (energy near 0.16 of the tone's), by 100 ms it is 1.
    EXPECT_NEAR(energy(built, onset, 2 * ms) / energy(plain, onset, 2 * ms), 0.2, 0.05);
    EXPECT_NEAR(energy(built, onset + 100 * ms, 10 * ms) / energy(plain, onset + 100 * ms, 10 * ms), 1.0, 1e-3);
}

// The build-up's gain, read off as the root of the energy ratio over half a millisecond around
// each time, against 1 - depth exp(-t / time) taper(t / end), the taper a raised cosine from 1 to 0.
TEST(SampleSynthTransients, TheBuildUpFollowsItsExponentialAndIsOverAtItsEnd)
{
    struct Case
    {
        const char* name;
        double time, end; // s, 0 for none
    };
    const Case cases[] = {{"exponential", 0.008, 0.0}, {"tapered", 0.0, 0.012}, {"both", 0.008, 0.012}};
    // Half a millisecond holds two whole periods of the tone: every part of it weighs the same.
    const auto plain = with(quiet(), tone(4000.0));
    const size_t ms = static_cast<size_t>(fs / 1000.0);
    for (const auto& c : cases)
    {
        NoteDesign building = quiet();
        building.transients.onsetDepth = 0.6;
        building.transients.onsetTime = c.time;
        building.transients.onsetEnd = c.end;
        const auto built = with(building, tone(4000.0));
        for (double at : {0.001, 0.004, 0.006, 0.009, 0.0125, 0.016})
        {
            const double eased = c.time > 0.0 ? std::exp(-at / c.time) : 1.0;
            const double taper = c.end == 0.0 ? 1.0 : at >= c.end ? 0.0 : 0.5 + 0.5 * std::cos(pi * at / c.end);
            const double expected = 1.0 - 0.6 * eased * taper;
            const size_t from = onset + static_cast<size_t>(at * fs) - ms / 4;
            const double gain = std::sqrt(energy(built, from, ms / 2) / energy(plain, from, ms / 2));
            EXPECT_NEAR(gain, expected, 0.01) << c.name << " at " << 1000.0 * at << " ms";
        }
    }
}

TEST(SampleSynthTransients, NothingAboveTheAudibleBandAndTheSameNoiseForTheSameSeed)
{
    const auto audible = with(quiet(), tone(1000.0)), above = with(quiet(), tone(22000.0));
    const size_t from = onset + 2400, length = 9600;
    EXPECT_NEAR(energy(audible, from, length) / energy(tone(1000.0), from, length), 1.0, 0.01);
    EXPECT_LT(10.0 * std::log10(energy(above, from, length) / energy(tone(22000.0), from, length)), -20.0);

    NoteDesign noisy = quiet();
    noisy.transients.burstShare = 0.25;
    EXPECT_EQ(with(noisy, tone(440.0)), with(noisy, tone(440.0)));
    NoteDesign other = noisy;
    other.seed = 12;
    EXPECT_NE(with(noisy, tone(440.0)), with(other, tone(440.0)));
}
