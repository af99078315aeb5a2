/*
 * Measures how strong the frequencies in a stretch of samples are, either over a whole grid of
 * bins or at one chosen frequency. hannSpectrum windows the samples and passes them to fft, while
 * hannMagnitudeAt sums a single frequency directly, so it is not tied to bin spacing.
 * peakFrequency calls hannMagnitudeAt repeatedly to home in on a maximum.
 */
#include "Spectrum.h"

#include <algorithm>
#include <cmath>

namespace acoustic::analysis
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    // Bit-reversal order lets the butterflies below work in place. j counts with its carry running
    // downwards: for n = 8 it takes 0, 4, 2, 6, 1, 5, 3, 7. Swapping only when i < j keeps a pair
    // from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * pi / static_cast<double>(len);
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    }
}

std::vector<double> hannSpectrum(const std::vector<float>& x, long start, long length, int fftSize)
{
    std::vector<std::complex<double>> buffer(static_cast<size_t>(fftSize));
    for (long i = 0; i < length && i < fftSize; ++i)
    {
        const long n = start + i;
        const double v = (n >= 0 && n < static_cast<long>(x.size())) ? x[static_cast<size_t>(n)] : 0.0;
        // The half-sample offset makes the window symmetric over length samples.
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * (i + 0.5) / static_cast<double>(length));
        buffer[static_cast<size_t>(i)] = v * w;
    }
    fft(buffer);
    std::vector<double> magnitude(static_cast<size_t>(fftSize / 2 + 1));
    for (size_t i = 0; i < magnitude.size(); ++i)
        magnitude[i] = std::abs(buffer[i]);
    return magnitude;
}

double hannMagnitudeAt(const std::vector<float>& x, long start, long length, double frequency,
                       double sampleRate)
{
    const std::complex<double> step = std::polar(1.0, -2.0 * pi * frequency / sampleRate);
    const std::complex<double> windowStep = std::polar(1.0, 2.0 * pi / static_cast<double>(length));
    std::complex<double> phasor = 1.0, window = std::polar(1.0, pi / static_cast<double>(length)), sum = 0.0;
    for (long i = 0; i < length; ++i)
    {
        const long n = start + i;
        if (n >= 0 && n < static_cast<long>(x.size()))
            sum += (0.5 - 0.5 * window.real()) * static_cast<double>(x[static_cast<size_t>(n)]) * phasor;
        phasor *= step;
        window *= windowStep;
        // Repeated multiplication lets the rounding error in the magnitudes build up, so both
        // rotating factors are brought back to length 1 every 1024 samples.
        if ((i & 1023) == 1023)
        {
            phasor /= std::abs(phasor);
            window /= std::abs(window);
        }
    }
    // The Hann window averages 0.5 and a sine splits between positive and negative frequency, so
    // this scale returns about A for a steady sine of amplitude A. hannSpectrum applies no such
    // scale.
    return 2.0 * std::abs(sum) / (0.5 * static_cast<double>(length));
}

double peakFrequency(const std::vector<float>& x, long start, long length, double low, double high,
                     double sampleRate)
{
    // Grid finer than the window's main lobe, then golden section on the best cell.
    const double resolution = sampleRate / static_cast<double>(length);
    // At 48 kHz and 48000 samples the resolution is 1 Hz, so a 10 Hz range gets 40 steps of 0.25
    // Hz.
    const int steps = std::max(8, static_cast<int>(std::ceil(4.0 * (high - low) / resolution)));
    double best = low, bestValue = -1.0;
    for (int i = 0; i <= steps; ++i)
    {
        const double f = low + (high - low) * i / steps;
        const double v = hannMagnitudeAt(x, start, length, f, sampleRate);
        if (v > bestValue)
        {
            bestValue = v;
            best = f;
        }
    }
    const double cell = (high - low) / steps;
    double lo = best - cell, hi = best + cell;
    // With this ratio one inner point of the old bracket is also an inner point of the new one, so
    // each pass needs just one new magnitude.
    const double g = 0.6180339887498949;
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    double fa = hannMagnitudeAt(x, start, length, a, sampleRate),
           fb = hannMagnitudeAt(x, start, length, b, sampleRate);
    while (hi - lo > 1e-6 * best)
    {
        if (fa > fb)
        {
            hi = b;
            b = a;
            fb = fa;
            a = hi - g * (hi - lo);
            fa = hannMagnitudeAt(x, start, length, a, sampleRate);
        }
        else
        {
            lo = a;
            a = b;
            fa = fb;
            b = lo + g * (hi - lo);
            fb = hannMagnitudeAt(x, start, length, b, sampleRate);
        }
    }
    return 0.5 * (lo + hi);
}
} // namespace acoustic::analysis
