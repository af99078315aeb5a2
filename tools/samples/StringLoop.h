#pragma once

#include <cstddef>
#include <vector>

namespace acoustic::synth
{
// What one polarisation of a string should do: its fundamental, its stiffness and how fast
// each partial dies away.
struct StringTarget
{
    double sampleRate = 48000.0;
    double fundamental = 110.0; // Hz, the first partial exactly
    double inharmonicity = 0.0; // B in f_k = k f0 sqrt(1 + B k^2), relative to partial 1
    double decayAtZero = 8.0;   // dB/s that a partial near 0 Hz loses
    double decayPerKHz = 9.0;   // dB/s added per kHz of partial frequency
    double decayPerKHz2 = 0.0;  // dB/s added per kHz squared: air and internal friction
};

// The filters of one waveguide loop, as designed for a target.
struct LoopDesign
{
    int delay = 0;            // integer part of the loop delay, samples
    double thiran = 0.0;      // first-order Thiran allpass coefficient (fractional delay)
    double lossGain = 1.0;    // one-pole loss filter: g (1 + a) / (1 + a z^-1)
    double lossPole = 0.0;    // a
    int dispersionStages = 0; // identical first-order allpasses that model stiffness
    double dispersion = 0.0;  // their coefficient (negative: low partials delayed more)
};

// Designs a loop so that partial 1 sounds exactly at the target fundamental and the higher
// partials follow the stiff-string series and the target decay rates as closely as the loop's
// filters allow: the one-pole loss filter is fitted to the decay rates of the partials, the
// dispersion allpasses to the partial frequencies (taking the loss filter's phase into account),
// and the first-order Thiran allpass takes up the fractional remainder of the period.
LoopDesign designLoop(const StringTarget& target);

// The frequencies (Hz) of the first count partials that a design actually resonates at,
// found from the loop's phase. For tests and the design's own checks.
std::vector<double> loopPartials(const LoopDesign& design, double sampleRate, double fundamental, int count);

// Loop gain in dB per round trip at a frequency, for tests.
double loopGainDb(const LoopDesign& design, double sampleRate, double frequency);

// One polarisation of a string: a single-delay-loop digital waveguide. The excitation is added
// where the loop closes; the returned value is the wave arriving at the bridge.
class StringLoop
{
public:
    explicit StringLoop(const LoopDesign& design);

    double process(double excitation) noexcept
    {
        const double in = buffer[(write - static_cast<unsigned>(design.delay)) & mask];
        // Loss: one-pole low-pass.
        lossState = lossB0 * in - design.lossPole * lossState;
        double v = lossState;
        // Stiffness: identical first-order allpasses.
        const auto stages = static_cast<std::size_t>(design.dispersionStages);
        for (std::size_t i = 0; i < stages; ++i)
        {
            const double y = design.dispersion * v + dispX[i] - design.dispersion * dispY[i];
            dispX[i] = v;
            dispY[i] = y;
            v = y;
        }
        // Fractional delay.
        const double y = design.thiran * v + thiranX - design.thiran * thiranY;
        thiranX = v;
        thiranY = y;
        const double out = y + excitation;
        buffer[write & mask] = out;
        ++write;
        return out;
    }

private:
    LoopDesign design;
    std::vector<double> buffer;
    unsigned mask = 0;
    unsigned write = 0;
    double lossB0 = 0.0;
    double lossState = 0.0;
    std::vector<double> dispX, dispY;
    double thiranX = 0.0, thiranY = 0.0;
};
} // namespace acoustic::synth
