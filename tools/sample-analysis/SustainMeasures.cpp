// The sustain of a recording: how fast its middle partials die, how much its low partials
// breathe around their decay, and how far down the recording has come when it ends.
#include "NoteAnalysis.h"

#include "Spectrum.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace acoustic::analysis
{
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double toDb(double v)
{
    return 20.0 * std::log10(std::max(v, 1e-12));
}

// Least-squares straight line through (x, y): its slope and the RMS of y about it.
void lineFit(const std::vector<double>& x, const std::vector<double>& y, double& slope, double& residual)
{
    const double n = static_cast<double>(x.size());
    double mx = 0.0, my = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxy = 0.0, sxx = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    slope = sxx > 0.0 ? sxy / sxx : nan;
    double r = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double e = y[i] - (my + slope * (x[i] - mx));
        r += e * e;
    }
    residual = std::sqrt(r / n);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return nan;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// The level track (dB) of one partial from `from` to `to` seconds after the onset.
void track(const std::vector<float>& x, double fs, long onset, double f, long frame, double from, double to,
           double step, std::vector<double>& time, std::vector<double>& level)
{
    time.clear();
    level.clear();
    const long last = static_cast<long>(x.size()) - static_cast<long>(0.35 * fs) - frame;
    for (double t = from; t <= to; t += step)
    {
        const long at = onset + static_cast<long>(t * fs) - frame / 2;
        if (at > last)
            break;
        time.push_back(t);
        level.push_back(toDb(hannMagnitudeAt(x, at, frame, f, fs)));
    }
}
} // namespace

void measureSustain(const std::vector<float>& x, double fs, long onset, double nominalHz, NoteMeasures& m)
{
    const long frame = std::max(static_cast<long>(0.1 * fs), static_cast<long>(8.0 * fs / nominalHz));
    std::vector<double> time, level;

    // Partials between 1.2 and 2.4 kHz that start within 40 dB of the loudest among them.
    {
        std::vector<double> rates, starts;
        for (int k = 1; k <= 60; ++k)
        {
            const double f = partialFrequencyAt(m, k);
            if (f > 2400.0)
                break;
            if (f < 1200.0)
                continue;
            track(x, fs, onset, f, frame, 0.05, 2.0, 0.05, time, level);
            // Only the part above the noise: stop 50 dB below the start.
            size_t used = 0;
            while (used < level.size() && level[used] > level.front() - 50.0)
                ++used;
            if (used < 6)
                continue;
            time.resize(used);
            level.resize(used);
            double s = 0.0, r = 0.0;
            lineFit(time, level, s, r);
            rates.push_back(s);
            starts.push_back(level.front());
        }
        std::vector<double> strong;
        const double loudest = starts.empty() ? 0.0 : *std::max_element(starts.begin(), starts.end());
        for (size_t i = 0; i < rates.size(); ++i)
            if (starts[i] >= loudest - 40.0)
                strong.push_back(rates[i]);
        m.midBandDecay = median(strong);
    }

    // The wobble of partials 1-6 about their straight decay between 0.1 and 2 s.
    {
        std::vector<double> wobbles, starts;
        for (int k = 1; k <= 6; ++k)
        {
            const double f = partialFrequencyAt(m, k);
            track(x, fs, onset, f, frame, 0.1, 2.0, 0.02, time, level);
            if (time.empty() || time.back() < 1.9)
                continue;
            // A partial that sinks into the noise wobbles with the noise: only the part within
            // 40 dB of its start, and at least the first second.
            size_t used = 0;
            while (used < level.size() && level[used] > level.front() - 40.0)
                ++used;
            if (time[used - 1] < 1.0)
                continue;
            time.resize(used);
            level.resize(used);
            double s = 0.0, r = 0.0;
            lineFit(time, level, s, r);
            wobbles.push_back(r);
            starts.push_back(level.front());
        }
        std::vector<double> strong;
        const double loudest = starts.empty() ? 0.0 : *std::max_element(starts.begin(), starts.end());
        for (size_t i = 0; i < wobbles.size(); ++i)
            if (starts[i] >= loudest - 30.0)
                strong.push_back(wobbles[i]);
        m.wobbleDb = median(strong);
    }

    // The level of the 50 ms before the last 0.3 s (where the end fade is at most beginning)
    // against the loudest 20 ms.
    {
        const long ms = static_cast<long>(fs / 1000.0);
        auto rms = [&](long from, long to)
        {
            from = std::max(0L, from);
            to = std::min(static_cast<long>(x.size()), to);
            double s = 0.0;
            for (long i = from; i < to; ++i)
                s += static_cast<double>(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i)];
            return to > from ? std::sqrt(s / static_cast<double>(to - from)) : 0.0;
        };
        double peak = 0.0;
        for (long t = onset; t < std::min(static_cast<long>(x.size()), onset + 500 * ms); t += ms)
            peak = std::max(peak, rms(t, t + 20 * ms));
        const long end = static_cast<long>(x.size()) - 300 * ms;
        m.endDb = end - 50 * ms > onset && peak > 0.0 ? toDb(rms(end - 50 * ms, end) / peak) : nan;
    }
}
} // namespace acoustic::analysis
