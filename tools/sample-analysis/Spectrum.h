#pragma once

#include <complex>
#include <vector>

namespace acoustic::analysis
{
// In-place radix-2 FFT; the size must be a power of two.
void fft(std::vector<std::complex<double>>& data);

// Magnitude spectrum (bins 0..size/2) of x[start .. start+length) under a Hann window,
// zero-padded to fftSize (a power of two, at least length).
std::vector<double> hannSpectrum(const std::vector<float>& x, long start, long length, int fftSize);

// Magnitude of the Hann-windowed discrete-time Fourier transform of x[start .. start+length)
// at one frequency (Hz); samples outside x count as silence.
double hannMagnitudeAt(const std::vector<float>& x, long start, long length, double frequency,
                       double sampleRate);

// The frequency of the largest hannMagnitudeAt within [low, high] Hz: a grid search refined by
// golden section to a small fraction of a cent.
double peakFrequency(const std::vector<float>& x, long start, long length, double low, double high,
                     double sampleRate);
} // namespace acoustic::analysis
