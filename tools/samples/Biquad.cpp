/*
 * Turns a frequency, quality and gain into the coefficients of one filter section. Each factory
 * divides through by the leading denominator term, because process() has no a0 to apply. Callers
 * must keep f between 0 and half the sample rate and q above zero, or the poles may leave the unit
 * circle. The section comes back with s1 and s2 at zero, so assigning a new one over a running
 * filter also clears its state.
 */
#include "Biquad.h"

#include <cmath>

namespace acoustic::synth
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

Biquad Biquad::resonator(double sampleRate, double f, double q)
{
    Biquad b;
    // The pole radius sets the ring: f = 200, q = 20 at 48000 Hz gives about 0.99935 per sample.
    const double r = std::exp(-pi * f / (q * sampleRate));
    const double theta = 2.0 * pi * f / sampleRate;
    b.a1 = -2.0 * r * std::cos(theta);
    b.a2 = r * r;
    // (1 - z^-2) numerator: unit gain at resonance for r close to 1 needs (1 - r^2) / 2.
    const double g = 0.5 * (1.0 - r * r);
    b.b0 = g;
    b.b1 = 0.0;
    b.b2 = -g;
    return b;
}

Biquad Biquad::highPass(double sampleRate, double f, double q)
{
    const double w = 2.0 * pi * f / sampleRate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Biquad b;
    b.b0 = (1.0 + c) / 2.0 / a0;
    b.b1 = -(1.0 + c) / a0;
    b.b2 = b.b0;
    b.a1 = -2.0 * c / a0;
    b.a2 = (1.0 - alpha) / a0;
    return b;
}

Biquad Biquad::highPass1(double sampleRate, double f)
{
    // The tangent prewarps f so the corner lands exactly there; at a quarter of the sample rate k
    // is 1 and a1 vanishes.
    const double k = std::tan(pi * f / sampleRate);
    Biquad b;
    b.b0 = 1.0 / (1.0 + k);
    b.b1 = -b.b0;
    b.a1 = (k - 1.0) / (k + 1.0);
    return b;
}

Biquad Biquad::lowPass(double sampleRate, double f, double q)
{
    const double w = 2.0 * pi * f / sampleRate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Biquad b;
    b.b0 = (1.0 - c) / 2.0 / a0;
    // Twice b0, so the gain at 0 Hz is exactly 1.
    b.b1 = (1.0 - c) / a0;
    b.b2 = b.b0;
    b.a1 = -2.0 * c / a0;
    b.a2 = (1.0 - alpha) / a0;
    return b;
}

Biquad Biquad::bandPass(double sampleRate, double f, double q)
{
    const double w = 2.0 * pi * f / sampleRate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Biquad b;
    b.b0 = alpha / a0;
    b.b1 = 0.0;
    b.b2 = -alpha / a0;
    b.a1 = -2.0 * c / a0;
    b.a2 = (1.0 - alpha) / a0;
    return b;
}

Biquad Biquad::highShelf(double sampleRate, double f, double gainDb)
{
    // Divides by 40, not 20, because the gain far above f comes out as A squared.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * pi * f / sampleRate, c = std::cos(w), s = std::sin(w);
    const double alpha = s / 2.0 * std::sqrt(2.0);
    const double sa = 2.0 * std::sqrt(A) * alpha;
    const double a0 = (A + 1) - (A - 1) * c + sa;
    Biquad b;
    b.b0 = A * ((A + 1) + (A - 1) * c + sa) / a0;
    b.b1 = -2 * A * ((A - 1) + (A + 1) * c) / a0;
    b.b2 = A * ((A + 1) + (A - 1) * c - sa) / a0;
    b.a1 = 2 * ((A - 1) - (A + 1) * c) / a0;
    b.a2 = ((A + 1) - (A - 1) * c - sa) / a0;
    return b;
}

Biquad Biquad::peak(double sampleRate, double f, double q, double gainDb)
{
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * pi * f / sampleRate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    // With gainDb at 0, A is 1 and numerator equals denominator, leaving the signal unchanged.
    const double a0 = 1.0 + alpha / A;
    Biquad b;
    b.b0 = (1.0 + alpha * A) / a0;
    b.b1 = -2.0 * c / a0;
    b.b2 = (1.0 - alpha * A) / a0;
    b.a1 = -2.0 * c / a0;
    b.a2 = (1.0 - alpha / A) / a0;
    return b;
}
} // namespace acoustic::synth
