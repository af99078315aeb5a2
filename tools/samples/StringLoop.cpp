#include "StringLoop.h"

#include <algorithm>
#include <cmath>

namespace acoustic::synth
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Phase delay in samples of the first-order allpass (a + z^-1) / (1 + a z^-1) at w rad/sample.
double allpassDelay(double a, double w) noexcept
{
    return 1.0 - 2.0 * std::atan2(a * std::sin(w), 1.0 + a * std::cos(w)) / w;
}

// Phase delay of the one-pole g (1 + a) / (1 + a z^-1).
double lossDelay(double a, double w) noexcept
{
    return -std::atan2(a * std::sin(w), 1.0 + a * std::cos(w)) / w;
}

// Magnitude in dB of the one-pole without its gain factor.
double lossShapeDb(double a, double w) noexcept
{
    return 20.0 * std::log10(1.0 + a) - 10.0 * std::log10(1.0 + 2.0 * a * std::cos(w) + a * a);
}

struct Partial
{
    double w;          // rad/sample
    double delay;      // loop delay it needs, samples
    double lossDb;     // loop gain it needs per round trip, dB (negative)
    double weight;     // for the partial's frequency
    double lossWeight; // for its decay: the low partials carry the note's level
};

std::vector<Partial> targetPartials(const StringTarget& t)
{
    std::vector<Partial> partials;
    const double nyquistGuard = 0.42 * t.sampleRate;
    const double b = t.inharmonicity;
    for (int k = 1; k <= 24; ++k)
    {
        const double f = k * t.fundamental * std::sqrt((1.0 + b * k * k) / (1.0 + b));
        if (f > std::min(8000.0, nyquistGuard) && k > 1)
            break;
        Partial p;
        p.w = 2.0 * pi * f / t.sampleRate;
        p.delay = 2.0 * pi * k / p.w;
        const double decay =
            t.decayAtZero + t.decayPerKHz * f / 1000.0 + t.decayPerKHz2 * (f / 1000.0) * (f / 1000.0); // dB/s
        p.lossDb = -decay * (p.delay / t.sampleRate);
        p.weight = 1.0 / std::sqrt(static_cast<double>(k));
        p.lossWeight = 1.0 / k;
        partials.push_back(p);
    }
    return partials;
}

// Weighted least-squares fit of the loss filter's dB response to the partials' needs. For a
// given pole the best gain is the weighted mean residual, so only the pole is searched.
void fitLoss(const std::vector<Partial>& partials, LoopDesign& d)
{
    auto evaluate = [&](double a, double& gainDb)
    {
        double sw = 0.0, sr = 0.0;
        for (const auto& p : partials)
        {
            sw += p.lossWeight;
            sr += p.lossWeight * (p.lossDb - lossShapeDb(a, p.w));
        }
        gainDb = std::min(sr / sw, -1.0e-6);
        double err = 0.0;
        for (const auto& p : partials)
        {
            const double e = gainDb + lossShapeDb(a, p.w) - p.lossDb;
            err += p.lossWeight * e * e;
        }
        return err;
    };
    double bestA = 0.0, bestG = 0.0, bestErr = 1e300;
    for (int i = 0; i <= 200; ++i)
    {
        const double a = -0.995 * i / 200.0;
        double g;
        const double e = evaluate(a, g);
        if (e < bestErr)
        {
            bestErr = e;
            bestA = a;
            bestG = g;
        }
    }
    // Golden-section refinement around the best grid point.
    double lo = std::max(-0.995, bestA - 0.995 / 200.0), hi = std::min(0.0, bestA + 0.995 / 200.0);
    const double r = 0.6180339887498949;
    for (int it = 0; it < 40; ++it)
    {
        const double m1 = hi - r * (hi - lo), m2 = lo + r * (hi - lo);
        double g1, g2;
        if (evaluate(m1, g1) < evaluate(m2, g2))
            hi = m2;
        else
            lo = m1;
    }
    const double a = 0.5 * (lo + hi);
    double g;
    if (evaluate(a, g) < bestErr)
    {
        bestA = a;
        bestG = g;
    }
    d.lossPole = bestA;
    d.lossGain = std::pow(10.0, bestG / 20.0);
}

// Splits the delay left after the loss and dispersion filters into the integer delay and the
// Thiran allpass so that the loop's phase at partial 1 is exactly one turn.
bool placeThiran(double remaining, double w1, LoopDesign& d)
{
    const int n = static_cast<int>(std::floor(remaining - 0.5));
    if (n < 2)
        return false;
    // The allpass (a + z^-1) / (1 + a z^-1) has phase delay tau at w when
    // a = sin(psi) / sin(w - psi) with psi = w (1 - tau) / 2.
    const double tau = remaining - n;
    const double psi = 0.5 * w1 * (1.0 - tau);
    d.delay = n;
    d.thiran = std::sin(psi) / std::sin(w1 - psi);
    return true;
}

// Sum of weighted squared frequency errors (in cents) of the partials for a candidate design.
double dispersionError(const std::vector<Partial>& partials, LoopDesign& d)
{
    const double w1 = partials.front().w;
    const double remaining = partials.front().delay - lossDelay(d.lossPole, w1) -
                             d.dispersionStages * allpassDelay(d.dispersion, w1);
    if (!placeThiran(remaining, w1, d))
        return 1e300;
    double err = 0.0;
    for (const auto& p : partials)
    {
        const double actual = d.delay + lossDelay(d.lossPole, p.w) +
                              d.dispersionStages * allpassDelay(d.dispersion, p.w) +
                              allpassDelay(d.thiran, p.w);
        const double cents = -1731.234 * (actual - p.delay) / p.delay;
        err += p.weight * cents * cents;
    }
    return err;
}
} // namespace

LoopDesign designLoop(const StringTarget& target)
{
    const auto partials = targetPartials(target);
    LoopDesign best;
    fitLoss(partials, best);

    double weightSum = 0.0;
    for (const auto& p : partials)
        weightSum += p.weight;
    const double period = partials.front().delay;
    // Low, stiff strings need many stages; a ladder of stage counts with the coefficient
    // optimised for each is enough. The fewest stages that come close to the best fit win,
    // since every stage costs time on every sample.
    static const int stageCounts[] = {0, 1, 2, 3, 4, 6, 8, 11, 14, 18, 22, 26, 30};
    const double r = 0.6180339887498949;
    std::vector<LoopDesign> candidates;
    std::vector<double> rms;
    for (int stages : stageCounts)
    {
        LoopDesign d = best;
        d.dispersionStages = stages;
        d.dispersion = 0.0;
        if (stages > 0)
        {
            // Keep room in the loop for the integer delay: the stages' delay at 0 Hz is
            // stages (1 - a) / (1 + a), which bounds a from below.
            const double maxStageDelay = 0.6 * period / stages;
            if (maxStageDelay <= 1.05)
                break;
            double lo = std::max(-0.96, (1.0 - maxStageDelay) / (1.0 + maxStageDelay)), hi = -1e-4;
            double m1 = hi - r * (hi - lo), m2 = lo + r * (hi - lo);
            d.dispersion = m1;
            double e1 = dispersionError(partials, d);
            d.dispersion = m2;
            double e2 = dispersionError(partials, d);
            for (int it = 0; it < 30; ++it)
            {
                if (e1 < e2)
                {
                    hi = m2;
                    m2 = m1;
                    e2 = e1;
                    m1 = hi - r * (hi - lo);
                    d.dispersion = m1;
                    e1 = dispersionError(partials, d);
                }
                else
                {
                    lo = m1;
                    m1 = m2;
                    e1 = e2;
                    m2 = lo + r * (hi - lo);
                    d.dispersion = m2;
                    e2 = dispersionError(partials, d);
                }
            }
            d.dispersion = e1 < e2 ? m1 : m2;
        }
        const double e = dispersionError(partials, d);
        if (e >= 1e299)
            break;
        candidates.push_back(d);
        rms.push_back(std::sqrt(e / weightSum));
    }
    double minRms = 1e300;
    for (double v : rms)
        minRms = std::min(minRms, v);
    for (size_t i = 0; i < candidates.size(); ++i)
        if (rms[i] <= std::max(1.05 * minRms, minRms + 0.15))
        {
            best = candidates[i];
            break;
        }
    // Leave best's delay and Thiran coefficient as placed for its own dispersion.
    dispersionError(partials, best);
    return best;
}

std::vector<double> loopPartials(const LoopDesign& d, double sampleRate, double fundamental, int count)
{
    auto phase = [&](double w)
    {
        return w * (d.delay + lossDelay(d.lossPole, w) + d.dispersionStages * allpassDelay(d.dispersion, w) +
                    allpassDelay(d.thiran, w));
    };
    std::vector<double> out;
    for (int k = 1; k <= count; ++k)
    {
        // The loop's phase grows monotonically with frequency; find where it reaches k turns.
        double lo = 2.0 * pi * fundamental * (k - 0.5) / sampleRate;
        double hi = 2.0 * pi * fundamental * (k + 0.5) * 1.2 / sampleRate;
        hi = std::min(hi, pi);
        for (int it = 0; it < 100; ++it)
        {
            const double mid = 0.5 * (lo + hi);
            if (phase(mid) < 2.0 * pi * k)
                lo = mid;
            else
                hi = mid;
        }
        out.push_back(0.5 * (lo + hi) * sampleRate / (2.0 * pi));
    }
    return out;
}

double loopGainDb(const LoopDesign& d, double sampleRate, double frequency)
{
    const double w = 2.0 * pi * frequency / sampleRate;
    return 20.0 * std::log10(d.lossGain) + lossShapeDb(d.lossPole, w);
}

StringLoop::StringLoop(const LoopDesign& d) : design(d)
{
    unsigned size = 1;
    while (size < static_cast<unsigned>(d.delay) + 2)
        size <<= 1;
    buffer.assign(size, 0.0);
    mask = size - 1;
    lossB0 = d.lossGain * (1.0 + d.lossPole);
    dispX.assign(static_cast<size_t>(std::max(0, d.dispersionStages)), 0.0);
    dispY.assign(dispX.size(), 0.0);
}
} // namespace acoustic::synth
