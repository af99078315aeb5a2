#include "Transients.h"

#include "Biquad.h"
#include "Random.h"

#include <algorithm>
#include <cmath>

namespace acoustic::synth
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double energy(const std::vector<double>& x, std::size_t from, std::size_t length)
{
    double e = 0.0;
    for (std::size_t i = from; i < std::min(x.size(), from + length); ++i)
        e += x[i] * x[i];
    return e;
}

// Adds shape scaled so that its energy is share times reference (nothing for an empty shape).
void addScaled(std::vector<double>& note, std::size_t onset, const std::vector<double>& shape, double share,
               double reference)
{
    const double own = energy(shape, 0, shape.size());
    if (own <= 0.0 || reference <= 0.0)
        return;
    const double gain = std::sqrt(share * reference / own);
    for (std::size_t i = 0; i < shape.size() && onset + i < note.size(); ++i)
        note[onset + i] += gain * shape[i];
}
} // namespace

void addTransients(std::vector<double>& note, std::size_t onset, const NoteDesign& d)
{
    const double fs = d.sampleRate;
    const TransientDesign& t = d.transients;
    const auto ms = [&](double m) { return static_cast<std::size_t>(m * fs / 1000.0); };

    // The build-up: the missing share eases off exponentially, under a raised-cosine taper that
    // ends it at onsetEnd where one is set.
    for (std::size_t i = onset; i < note.size(); ++i)
    {
        const double age = static_cast<double>(i - onset) / fs;
        if (t.onsetEnd > 0.0 ? age >= t.onsetEnd : age > 12.0 * t.onsetTime)
            break;
        const double eased = t.onsetTime > 0.0 ? std::exp(-age / t.onsetTime) : 1.0;
        const double taper = t.onsetEnd > 0.0 ? 0.5 + 0.5 * std::cos(pi * age / t.onsetEnd) : 1.0;
        note[i] *= 1.0 - t.onsetDepth * eased * taper;
    }

    // The knock: both modes rise over a millisecond (the force on the bridge is no step) and ring
    // down with their own damping.
    {
        std::vector<double> knock(std::min(note.size() - onset, ms(400.0)));
        const double rise = 0.001;
        for (std::size_t i = 0; i < knock.size(); ++i)
        {
            const double age = static_cast<double>(i) / fs;
            const double onsetRamp = 1.0 - std::exp(-age / rise);
            knock[i] = onsetRamp * (std::exp(-age / t.airDecay) * std::sin(2.0 * pi * t.airHz * age) +
                                    t.topShare * std::exp(-age / t.topDecay) * std::sin(2.0 * pi * t.topHz * age));
        }
        addScaled(note, onset, knock, std::pow(10.0, t.knockDb / 10.0), energy(note, onset, ms(100.0)));
    }

    // The finger's or pick's noise, against the first 30 ms as they are now.
    {
        Random random(d.seed ^ 0x6275727374ULL);
        Biquad low = Biquad::highPass(fs, t.burstLow, 0.7071);
        Biquad high = Biquad::lowPass(fs, std::min(t.burstHigh, 0.45 * fs), 0.7071);
        std::vector<double> burst(std::min(note.size() - onset, static_cast<std::size_t>(5.0 * t.burstPeak * fs)));
        for (std::size_t i = 0; i < burst.size(); ++i)
        {
            const double u = static_cast<double>(i) / (t.burstPeak * fs);
            const double envelope = u * u * std::exp(2.0 * (1.0 - u));
            burst[i] = high.process(low.process(random.bipolar() * envelope));
        }
        addScaled(note, onset, burst, t.burstShare, energy(note, onset, ms(30.0)));
    }

    // Fourth-order Butterworth low-pass: two sections.
    Biquad first = Biquad::lowPass(fs, std::min(t.outputLowPass, 0.45 * fs), 0.5411961);
    Biquad second = Biquad::lowPass(fs, std::min(t.outputLowPass, 0.45 * fs), 1.3065630);
    for (double& v : note)
        v = second.process(first.process(v));
}
} // namespace acoustic::synth
