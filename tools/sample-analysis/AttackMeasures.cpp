// The attack of a recording: the noise of the finger or pick beside the string's partials, the
// body's low modes, how the level builds up, and what lies above the audible band.
#include "NoteAnalysis.h"

#include "Spectrum.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace acoustic::analysis
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double toDb(double v)
{
    return 10.0 * std::log10(std::max(v, 1e-30));
}

// Solves the symmetric positive definite system a x = b (n by n, row major) in place by
// Cholesky; false when it is not positive definite.
bool solve(std::vector<double>& a, std::vector<double>& b, size_t n)
{
    for (size_t j = 0; j < n; ++j)
    {
        double d = a[j * n + j];
        for (size_t k = 0; k < j; ++k)
            d -= a[j * n + k] * a[j * n + k];
        if (d <= 0.0)
            return false;
        d = std::sqrt(d);
        a[j * n + j] = d;
        for (size_t i = j + 1; i < n; ++i)
        {
            double s = a[i * n + j];
            for (size_t k = 0; k < j; ++k)
                s -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = s / d;
        }
    }
    for (size_t i = 0; i < n; ++i)
    {
        double s = b[i];
        for (size_t k = 0; k < i; ++k)
            s -= a[i * n + k] * b[k];
        b[i] = s / a[i * n + i];
    }
    for (size_t i = n; i-- > 0;)
    {
        double s = b[i];
        for (size_t k = i + 1; k < n; ++k)
            s -= a[k * n + i] * b[k];
        b[i] = s / a[i * n + i];
    }
    return true;
}

// What of x[start, start + length) the note's own partials do not explain: a least-squares fit
// of every partial below 12 kHz as a sinusoid whose amplitude may rise or fall linearly over the
// window (the string's build-up or early decay), taken away from the signal. More freedom per
// partial would let the partials of a low note, close together, explain any noise between them.
std::vector<double> unexplained(const std::vector<float>& x, double fs, long start, long length,
                                const NoteMeasures& m)
{
    std::vector<double> frequencies;
    for (int k = 1; k <= 60; ++k)
    {
        const double f = partialFrequencyAt(m, k);
        if (f > 12000.0 || f > 0.45 * fs)
            break;
        frequencies.push_back(f);
    }
    constexpr int perPartial = 4; // cos and sin, times 1 and t
    const size_t n = frequencies.size() * perPartial;
    const auto samples = static_cast<size_t>(length);
    std::vector<double> basis(n * samples);
    for (size_t p = 0; p < frequencies.size(); ++p)
        for (size_t i = 0; i < samples; ++i)
        {
            const double t = static_cast<double>(i) / static_cast<double>(samples) - 0.5;
            const double phase = 2.0 * pi * frequencies[p] * static_cast<double>(i) / fs;
            const double c = std::cos(phase), s = std::sin(phase);
            double* row = &basis[(p * perPartial) * samples + i];
            row[0] = c;
            row[samples] = s;
            row[2 * samples] = t * c;
            row[3 * samples] = t * s;
        }
    std::vector<double> y(samples);
    for (size_t i = 0; i < samples; ++i)
    {
        const long at = start + static_cast<long>(i);
        y[i] = at >= 0 && at < static_cast<long>(x.size()) ? x[static_cast<size_t>(at)] : 0.0;
    }
    std::vector<double> normal(n * n), rhs(n);
    for (size_t a = 0; a < n; ++a)
    {
        const double* ra = &basis[a * samples];
        double s = 0.0;
        for (size_t i = 0; i < samples; ++i)
            s += ra[i] * y[i];
        rhs[a] = s;
        for (size_t b = 0; b <= a; ++b)
        {
            const double* rb = &basis[b * samples];
            double d = 0.0;
            for (size_t i = 0; i < samples; ++i)
                d += ra[i] * rb[i];
            normal[a * n + b] = normal[b * n + a] = d;
        }
    }
    // A touch of ridge keeps partials closer than the window resolves from trading amplitude.
    for (size_t a = 0; a < n; ++a)
        normal[a * n + a] *= 1.0 + 1e-9;
    for (size_t a = 0; a < n; ++a)
        normal[a * n + a] += 1e-12;
    if (!solve(normal, rhs, n))
        return {};
    for (size_t a = 0; a < n; ++a)
    {
        const double* ra = &basis[a * samples];
        for (size_t i = 0; i < samples; ++i)
            y[i] -= rhs[a] * ra[i];
    }
    return y;
}

// RMS of x over [from, to), clipped to the recording.
double rms(const std::vector<float>& x, long from, long to)
{
    from = std::max(0L, from);
    to = std::min(static_cast<long>(x.size()), to);
    if (to <= from)
        return 0.0;
    double s = 0.0;
    for (long i = from; i < to; ++i)
        s += static_cast<double>(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i)];
    return std::sqrt(s / static_cast<double>(to - from));
}

// Energy of the Hann-windowed spectrum of x[start, start+length) between two frequencies,
// relative to all of it, in dB.
double bandShareDb(const std::vector<float>& x, double fs, long start, long length, double low, double high)
{
    if (start < 0 || start + length > static_cast<long>(x.size()))
        return nan;
    int size = 1;
    while (size < length)
        size <<= 1;
    const auto spectrum = hannSpectrum(x, start, length, size);
    double band = 0.0, all = 0.0;
    for (size_t i = 1; i < spectrum.size(); ++i)
    {
        const double f = static_cast<double>(i) * fs / size;
        const double e = spectrum[i] * spectrum[i];
        all += e;
        if (f >= low && f < high)
            band += e;
    }
    return all > 0.0 ? toDb(band / all) : nan;
}
} // namespace

void measureAttack(const std::vector<float>& x, double fs, long onset, NoteMeasures& m)
{
    const long ms = static_cast<long>(fs / 1000.0);
    const double f1 = m.partialFrequency.front();

    // The noise-like part of the first 30 ms and when it peaks (2 ms RMS, every 0.5 ms).
    m.noiseShare = nan;
    m.burstPeakMs = nan;
    const long length = 30 * ms;
    if (onset + length < static_cast<long>(x.size()))
    {
        const auto rest = unexplained(x, fs, onset, length, m);
        if (!rest.empty())
        {
            double restEnergy = 0.0;
            for (double v : rest)
                restEnergy += v * v;
            const double total = std::pow(rms(x, onset, onset + length), 2.0) * static_cast<double>(length);
            m.noiseShare = total > 0.0 ? restEnergy / total : nan;
            double best = -1.0;
            for (long t = 0; t + 2 * ms <= length; t += ms / 2)
            {
                double e = 0.0;
                for (long i = t; i < t + 2 * ms; ++i)
                    e += rest[static_cast<size_t>(i)] * rest[static_cast<size_t>(i)];
                if (e > best)
                {
                    best = e;
                    m.burstPeakMs = (static_cast<double>(t) + ms) / ms;
                }
            }
        }
    }

    // The body's modes below the fundamental over the first 100 ms.
    m.lowBandDb = bandShareDb(x, fs, onset, 100 * ms, 20.0, 0.8 * f1);
    // What a microphone and converter would not pass, over the first 20 ms.
    m.ultrasonicDb = bandShareDb(x, fs, onset, 20 * ms, 20000.0, 0.5 * fs + 1.0);

    // The envelope: RMS over one period (at least 1 ms), every quarter millisecond.
    const long window = std::max(ms, static_cast<long>(std::lround(fs / f1)));
    const long hop = std::max(1L, ms / 4);
    double peak = 0.0, early = 0.0, later = 0.0;
    m.envelopePeakMs = nan;
    for (long t = 0; t < 500 * ms && onset + t < static_cast<long>(x.size()); t += hop)
    {
        const double e = rms(x, onset + t - window / 2, onset + t + window / 2);
        if (e > peak)
        {
            peak = e;
            m.envelopePeakMs = static_cast<double>(t) / ms;
        }
        if (t < 6 * ms)
            early = std::max(early, e);
        else if (t >= 20 * ms && t <= 60 * ms)
            later = std::max(later, e);
    }
    m.earlyPeakDb = later > 0.0 ? 20.0 * std::log10(std::max(early, 1e-12) / later) : nan;
}
} // namespace acoustic::analysis
