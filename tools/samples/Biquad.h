#pragma once

namespace acoustic::synth
{
// A second-order section in transposed direct form II, double precision.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    double process(double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    // Two-pole resonance at frequency f with quality q, peak gain 1 at f, zeros at 0 Hz and
    // at the Nyquist frequency.
    static Biquad resonator(double sampleRate, double f, double q);
    // Butterworth-style second-order high-pass and low-pass (bilinear transform).
    static Biquad highPass(double sampleRate, double f, double q);
    static Biquad lowPass(double sampleRate, double f, double q);
    // First-order high-pass (bilinear transform): 6 dB/octave below f.
    static Biquad highPass1(double sampleRate, double f);
    // Band-pass with unit peak gain (constant skirt).
    static Biquad bandPass(double sampleRate, double f, double q);
    // High shelf with the given gain in dB above f.
    static Biquad highShelf(double sampleRate, double f, double gainDb);
    // Peaking equaliser.
    static Biquad peak(double sampleRate, double f, double q, double gainDb);
};
} // namespace acoustic::synth
