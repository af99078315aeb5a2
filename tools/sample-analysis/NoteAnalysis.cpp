/*
 * Turns the samples of one plucked note into a set of numbers: rise time, level and decay,
 * brightness, partial frequencies, harmonic levels and the decay of each partial. measureNote
 * finds the onset first and places its windows relative to it, then tracks the partials, whose
 * frequencies the later steps and measureAttack read back from the same NoteMeasures. A measure
 * the recording is too short or too weak to give is mostly left as NaN rather than guessed.
 * partialFrequencyAt extends the measured partials to higher numbers, and readWav supplies samples
 * from a file.
 */
#include "NoteAnalysis.h"

#include "Spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace acoustic::analysis
{
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Root mean square of x over [from, to) through a table of running sums of squares.
class Energy
{
public:
    // The table has one entry more than the recording, so sums[i] covers the samples before i and
    // any window costs one subtraction.
    explicit Energy(const std::vector<float>& x) : sums(x.size() + 1, 0.0)
    {
        for (size_t i = 0; i < x.size(); ++i)
            sums[i + 1] = sums[i] + static_cast<double>(x[i]) * x[i];
    }

    double rms(long from, long to) const
    {
        // A window reaching past either end is cut, and the mean is taken over what remains, so
        // the missing part does not count as silence.
        from = std::clamp<long>(from, 0, static_cast<long>(sums.size()) - 1);
        to = std::clamp<long>(to, 0, static_cast<long>(sums.size()) - 1);
        if (to <= from)
            return 0.0;
        return std::sqrt(std::max(0.0, sums[static_cast<size_t>(to)] - sums[static_cast<size_t>(from)]) /
                         static_cast<double>(to - from));
    }

private:
    std::vector<double> sums;
};

// For amplitudes, hence the factor 20. The floor of 1e-12 makes silence -240 dB instead of minus
// infinity.
double toDb(double v)
{
    return 20.0 * std::log10(std::max(v, 1e-12));
}

// Least-squares slope of y against x.
double slope(const std::vector<double>& x, const std::vector<double>& y)
{
    const size_t n = x.size();
    if (n < 2)
        return nan;
    double mx = 0.0, my = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxy = 0.0, sxx = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    // Equal x values have no slope; the NaN passes on to the measure built from it.
    return sxx > 0.0 ? sxy / sxx : nan;
}

// Value at x = 0 of the line with slope b through the mean point. The lists must not be empty.
double intercept(const std::vector<double>& x, const std::vector<double>& y, double b)
{
    double mx = 0.0, my = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        mx += x[i];
        my += y[i];
    }
    return (my - b * mx) / static_cast<double>(x.size());
}

// Mean frequency between 20 Hz and 20 kHz, weighted by magnitude rather than energy. NaN when the
// window runs past the end of the recording.
double centroid(const std::vector<float>& x, long start, long length, double fs)
{
    if (start + length > static_cast<long>(x.size()))
        return nan;
    const int size = 8192;
    const auto m = hannSpectrum(x, start, length, size);
    double num = 0.0, den = 0.0;
    for (size_t i = 0; i < m.size(); ++i)
    {
        const double f = static_cast<double>(i) * fs / size;
        if (f < 20.0 || f > 20000.0)
            continue;
        num += f * m[i];
        den += m[i];
    }
    return den > 0.0 ? num / den : nan;
}

// Frames usable for measuring: the end of a recording is faded out and is left aside.
long usableEnd(const std::vector<float>& x, double fs)
{
    // Negative for a recording shorter than 0.35 s, so comparisons against it fail and the
    // measures that depend on it are left out.
    return static_cast<long>(x.size()) - static_cast<long>(0.35 * fs);
}
} // namespace

// First sample within two seconds that exceeds 0.4 % of the peak, or 0.00008 if that is larger. A
// peak of 0.5 gives a threshold of 0.002; a peak of 0.01 would give 0.00004, so the floor applies.
// Returns 0 when nothing crosses it.
long detectOnset(const std::vector<float>& x, double fs)
{
    float peak = 0.0f;
    for (size_t i = 0; i < x.size(); i += 4)
        peak = std::max(peak, std::abs(x[i]));
    const float threshold = std::max(0.004f * peak, 0.00008f);
    const long limit = std::min(static_cast<long>(2.0 * fs), static_cast<long>(x.size()) - 1);
    for (long i = 0; i < limit; ++i)
        if (std::abs(x[static_cast<size_t>(i)]) > threshold)
            return i;
    return 0;
}

// Looks for the strongest pitch near the expected one in up to one second of sound, starting 0.3 s
// after the onset, or 0.1 s when less than 0.3 s would remain. NaN below 0.1 s of usable sound.
double measureFundamental(const std::vector<float>& x, double fs, double expectedHz)
{
    const long onset = detectOnset(x, fs);
    const long end = static_cast<long>(x.size()) - static_cast<long>(0.06 * fs);
    long start = onset + static_cast<long>(0.3 * fs);
    if (end - start < static_cast<long>(0.3 * fs))
        start = onset + static_cast<long>(0.1 * fs);
    const long length = std::min(static_cast<long>(fs), end - start);
    if (length < static_cast<long>(0.1 * fs))
        return nan;
    // 80 cents is a factor of 1.047, so for 110 Hz the search runs from about 105.0 to 115.2 Hz.
    const double span = std::pow(2.0, 80.0 / 1200.0);
    return peakFrequency(x, start, length, expectedHz / span, expectedHz * span, fs);
}

// The shift that would bring the recording to its nominal pitch: positive when it is flat. A note
// at 0.99 of nominal gives about +17.4 cents.
double pitchOffsetCents(const std::vector<float>& x, double fs, double nominalHz)
{
    const double f = measureFundamental(x, fs, nominalHz);
    return 1200.0 * std::log2(nominalHz / f);
}

NoteMeasures measureNote(const std::vector<float>& x, double fs, double nominalHz, const DecayLaw& law,
                         bool stiffness)
{
    NoteMeasures m;
    const long n = static_cast<long>(x.size());
    const long onset = detectOnset(x, fs);
    m.onsetSeconds = onset / fs;
    const Energy energy(x);
    const long ms = static_cast<long>(fs / 1000.0);

    // Envelope for the attack: RMS over one period of the note (at least 1 ms), every quarter
    // millisecond. A shorter window follows the waveform of a low note rather than its level.
    const long window = std::max(ms, static_cast<long>(std::lround(fs / nominalHz)));
    const long hop = std::max(1L, ms / 4);
    double peak = 0.0;
    std::vector<double> envelope;
    // Starting 5 ms before the onset lets the envelope include the level from which the note
    // rises.
    const long envStart = std::max(0L, onset - 5 * ms);
    for (long t = envStart; t < std::min(n, onset + static_cast<long>(0.5 * fs)); t += hop)
    {
        envelope.push_back(energy.rms(t - window / 2, t + window / 2));
        peak = std::max(peak, envelope.back());
    }
    m.riseMs = nan;
    for (size_t i = 0; i < envelope.size(); ++i)
        if (envelope[i] >= 0.1 * peak)
        {
            // The rise runs from 10 % to 50 % of the peak. At 48 kHz a hop is 12 samples, so 20
            // hops between the two crossings make 5 ms.
            for (size_t j = i; j < envelope.size(); ++j)
                if (envelope[j] >= 0.5 * peak)
                {
                    m.riseMs = static_cast<double>(j - i) * hop / fs * 1000.0;
                    break;
                }
            break;
        }
    // Level at 1 s: 20 ms RMS against the largest 20 ms RMS of the first half second.
    const long at1s = onset + static_cast<long>(fs);
    double framePeak = 0.0;
    for (long t = onset; t < std::min(n, onset + static_cast<long>(0.5 * fs)); t += ms)
        framePeak = std::max(framePeak, energy.rms(t, t + 20 * ms));
    m.levelAt1s = at1s + 10 * ms < usableEnd(x, fs)
                      ? toDb(energy.rms(at1s - 10 * ms, at1s + 10 * ms) / framePeak)
                      : nan;

    // Decay: 20 ms frames, the slope between -5 and -35 dB below their peak.
    {
        std::vector<double> level, time;
        const long frame = 20 * ms, step = 10 * ms;
        for (long t = onset; t + frame < usableEnd(x, fs); t += step)
        {
            level.push_back(toDb(energy.rms(t, t + frame)));
            time.push_back((t - onset) / fs);
        }
        m.t60 = nan;
        if (!level.empty())
        {
            const size_t top =
                static_cast<size_t>(std::max_element(level.begin(), level.end()) - level.begin());
            // The loudest frame is the reference, so a slow build-up before it stays out of the
            // decay fit.
            const double ref = level[top];
            size_t first = level.size(), last = level.size();
            for (size_t i = top; i < level.size(); ++i)
                if (first == level.size() && level[i] <= ref - 5.0)
                    first = i;
            for (size_t i = top; i < level.size(); ++i)
                if (level[i] <= ref - 35.0)
                {
                    last = i;
                    break;
                }
            // A note that never falls 35 dB is fitted up to its last usable frame, provided it has
            // fallen at least 20 dB by then.
            if (last == level.size())
                last = level.size() - 1;
            if (first < last && level[last] <= ref - 20.0)
            {
                const std::vector<double> tx(time.begin() + first, time.begin() + last + 1);
                const std::vector<double> ly(level.begin() + first, level.begin() + last + 1);
                const double s = slope(tx, ly);
                // Time to fall 60 dB at the fitted slope: -20 dB/s gives 3 s. A level that does
                // not fall has no such time.
                m.t60 = s < 0.0 ? -60.0 / s : nan;
            }
        }
    }

    m.centroidOnset = centroid(x, onset + 20 * ms, 50 * ms, fs);
    m.centroidAt1s =
        onset + static_cast<long>(1.05 * fs) < usableEnd(x, fs) ? centroid(x, at1s, 50 * ms, fs) : nan;

    // Partial frequencies on the first half second, from partial 1 upwards; each one predicts
    // where the next lies from the stiffness seen so far.
    const long pStart = onset + 50 * ms;
    // Can be short or negative. Then f1 is the nominal frequency, the loop below stops at once,
    // and the partials are filled in as plain multiples.
    const long pLength = std::min(static_cast<long>(0.5 * fs), usableEnd(x, fs) - pStart);
    const double span = std::pow(2.0, 80.0 / 1200.0);
    const double f1 = pLength > 0.1 * fs
                          ? peakFrequency(x, pStart, pLength, nominalHz / span, nominalHz * span, fs)
                          : nominalHz;
    m.fundamental = measureFundamental(x, fs, nominalHz);
    std::vector<double> freqs, mags, ks;
    double b = 0.0, strongest = 0.0;
    // Eight partials serve the harmonic and decay measures; thirty are needed only where the
    // stiffness itself is reported.
    const int partialCount = stiffness ? 30 : 8;
    for (int k = 1; k <= partialCount; ++k)
    {
        // Stiff-string law scaled so that partial 1 falls on f1. With f1 = 100 Hz and b = 0.0001,
        // partial 10 is expected at about 1004.9 Hz instead of 1000.
        const double expected = k * f1 * std::sqrt(1.0 + b * k * k) / std::sqrt(1.0 + b);
        if (expected > 10000.0 || pLength < 0.1 * fs)
            break;
        // At 1000 Hz the search reaches 6 Hz to each side. The cap of 0.4 f1 keeps it from
        // reaching the neighbouring partial.
        const double range = std::min(0.4 * f1, 0.004 * expected + 2.0);
        const double f = peakFrequency(x, pStart, pLength, expected - range, expected + range, fs);
        const double mag = hannMagnitudeAt(x, pStart, pLength, f, fs);
        strongest = std::max(strongest, mag);
        // The first eight are stored however weak they are, so that index k - 1 always means
        // partial k.
        if (k <= 8)
            m.partialFrequency.push_back(f);
        // The stiffness fit takes only partials within 50 dB of the strongest so far; a peak found
        // in noise would bend it.
        if (mag > strongest * 0.0031623 || k == 1)
        {
            freqs.push_back(f);
            mags.push_back(mag);
            ks.push_back(k);
        }
        // Squaring the law gives (f/k)² = c (1 + b k²), a straight line in k², so slope over
        // intercept is b. The prediction uses b no lower than zero, while the stored value keeps
        // its sign.
        if (freqs.size() >= 4)
        {
            std::vector<double> xx, yy;
            for (size_t i = 0; i < freqs.size(); ++i)
            {
                xx.push_back(ks[i] * ks[i]);
                yy.push_back((freqs[i] / ks[i]) * (freqs[i] / ks[i]));
            }
            const double s = slope(xx, yy);
            const double c = intercept(xx, yy, s);
            b = std::max(0.0, s / c);
            m.inharmonicity = s / c;
        }
    }
    // NaN tells partialFrequencyAt to fit the stiffness from the stored partials.
    if (freqs.size() < 4 || !stiffness)
        m.inharmonicity = nan;
    // Later steps index eight entries without checking, so missing ones become multiples of f1:
    // with five present, the next is 6 f1.
    while (m.partialFrequency.size() < 8)
        m.partialFrequency.push_back(static_cast<double>(m.partialFrequency.size() + 1) * f1);

    // Harmonics 1-8 at 50 ms: a 60 ms window from 20 to 80 ms.
    {
        std::vector<double> lk, ldb;
        // Indexed by partial number; entry 0 is unused.
        double a[9] = {};
        for (int k = 1; k <= 8; ++k)
        {
            const double f = m.partialFrequency[static_cast<size_t>(k - 1)];
            a[k] = hannMagnitudeAt(x, onset + 20 * ms, 60 * ms, f, fs);
            if (f < 0.45 * fs)
            {
                lk.push_back(std::log2(static_cast<double>(k)));
                ldb.push_back(toDb(a[k]));
            }
        }
        m.tiltDbPerOctave = slope(lk, ldb);
        // Positive when the second harmonic is the louder: twice the amplitude gives about +6 dB.
        m.fundamentalBelowSecond = toDb(a[2]) - toDb(a[1]);
        const double strongest = *std::max_element(a + 1, a + 9);
        m.thirdHarmonicDb = toDb(a[3]) - toDb(strongest);
        m.fourthHarmonicDb = toDb(a[4]) - toDb(strongest);
    }

    // Decay of partials 1-8 over the first two seconds.
    {
        // At least eight periods, which puts neighbouring partials about eight bins apart, well
        // outside the main lobe of a Hann window.
        const long frame = std::max(static_cast<long>(0.1 * fs), static_cast<long>(8.0 * fs / nominalHz));
        const long stop = std::min(onset + static_cast<long>(2.0 * fs), usableEnd(x, fs)) - frame;
        std::vector<double> ratios;
        // Lies below the -240 dB floor of toDb, so a partial without a fit cannot become the
        // loudest.
        std::vector<double> startLevels(8, -300.0);
        for (int k = 1; k <= 8; ++k)
        {
            const double f = m.partialFrequency[static_cast<size_t>(k - 1)];
            std::vector<double> tt, ll;
            for (long t = onset + 50 * ms; t < stop && f < 0.45 * fs; t += 50 * ms)
            {
                const double level = toDb(hannMagnitudeAt(x, t, frame, f, fs));
                // Past a 60 dB fall the remaining level is likely noise and would flatten the
                // slope.
                if (!ll.empty() && level < ll.front() - 60.0)
                    break;
                tt.push_back((t - onset) / fs);
                ll.push_back(level);
            }
            double rate = nan;
            if (tt.size() >= 6)
            {
                rate = -slope(tt, ll);
                startLevels[static_cast<size_t>(k - 1)] = ll.front();
            }
            m.partialDecay.push_back(rate);
        }
        const double loudest = *std::max_element(startLevels.begin(), startLevels.end());
        for (int k = 1; k <= 8; ++k)
        {
            const double rate = m.partialDecay[static_cast<size_t>(k - 1)];
            // Partials starting more than 40 dB below the loudest are discarded, along with those
            // that had fewer than six frames.
            if (std::isnan(rate) || startLevels[static_cast<size_t>(k - 1)] < loudest - 40.0)
            {
                m.partialDecay[static_cast<size_t>(k - 1)] = nan;
                continue;
            }
            const double f = m.partialFrequency[static_cast<size_t>(k - 1)];
            // Measured rate over the rate the law expects at this frequency, both in dB/s. If
            // atZero is 5 and perKHz is 2, 500 Hz expects 6, and a measured 9 gives 1.5.
            ratios.push_back(rate / (law.atZero + law.perKHz * f / 1000.0));
        }
        if (ratios.empty())
            m.decayRatio = nan;
        else
        {
            // The median keeps one badly measured partial from moving the result.
            std::sort(ratios.begin(), ratios.end());
            const size_t h = ratios.size() / 2;
            m.decayRatio = ratios.size() % 2 ? ratios[h] : 0.5 * (ratios[h - 1] + ratios[h]);
        }
    }
    // Must follow the partial tracking: it reads the first partial frequency and calls
    // partialFrequencyAt on m.
    measureAttack(x, fs, onset, m);
    measureSustain(x, fs, onset, nominalHz, m);
    return m;
}

// Works for k beyond the stored partials. partialFrequency must not be empty.
double partialFrequencyAt(const NoteMeasures& m, int k)
{
    const double f1 = m.partialFrequency.front();
    double b = m.inharmonicity;
    if (!std::isfinite(b))
    {
        std::vector<double> xx, yy;
        for (int i = 1; i <= static_cast<int>(m.partialFrequency.size()); ++i)
        {
            const double f = m.partialFrequency[static_cast<size_t>(i - 1)] / i;
            xx.push_back(static_cast<double>(i) * i);
            yy.push_back(f * f);
        }
        const double s = slope(xx, yy);
        b = std::isfinite(s) ? s / intercept(xx, yy, s) : 0.0;
    }
    // Limits what a poor fit can do far up: at k = 60 the largest b stretches the partial to about
    // 2.14 times 60 f1.
    b = std::clamp(b, 0.0, 1e-3);
    return k * f1 * std::sqrt((1.0 + b * k * k) / (1.0 + b));
}

// Reads the whole file, then walks its chunks until a data chunk follows a usable format chunk.
// Only the first channel is kept, scaled to -1 up to just below 1. On failure, error says why.
bool readWav(const std::string& path, std::vector<float>& samples, double& sampleRate, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = "cannot open " + path;
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    // WAV numbers are little-endian; building them from bytes works on any host and at any
    // alignment. Callers check the bounds first.
    auto u16 = [&](size_t at) { return static_cast<unsigned>(bytes[at] | (bytes[at + 1] << 8)); };
    auto u32 = [&](size_t at) { return static_cast<std::uint32_t>(u16(at) | (u16(at + 2) << 16)); };
    if (bytes.size() < 44 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE")
    {
        error = path + " is not a WAV file";
        return false;
    }
    unsigned channels = 0, bits = 0, format = 0;
    size_t pos = 12;
    while (pos + 8 <= bytes.size())
    {
        const std::string id(bytes.begin() + static_cast<long>(pos),
                             bytes.begin() + static_cast<long>(pos) + 4);
        const std::uint32_t size = u32(pos + 4);
        const size_t body = pos + 8;
        // The loop condition guarantees body is within the file, so the subtraction cannot wrap. A
        // chunk claiming more than is left ends the walk.
        if (size > bytes.size() - body)
            break;
        if (id == "fmt " && size >= 16)
        {
            format = u16(body);
            channels = u16(body + 2);
            sampleRate = u32(body + 4);
            bits = u16(body + 14);
        }
        else if (id == "data" && channels > 0 && (bits == 16 || bits == 24) &&
                 (format == 1 || format == 0xFFFE))
        {
            const unsigned width = bits / 8;
            // An incomplete frame at the end is dropped. The conditions above rule out a zero
            // divisor.
            const size_t frames = size / (width * channels);
            samples.resize(frames);
            for (size_t i = 0; i < frames; ++i)
            {
                const size_t at = body + i * width * channels;
                // The 24-bit bytes go into the top of a 32-bit word, and the shift back down
                // copies the sign: bytes 00 00 80 become -8388608, which scales to -1.
                std::int32_t v =
                    bits == 16
                        ? static_cast<std::int16_t>(u16(at))
                        : static_cast<std::int32_t>((bytes[at] << 8 | bytes[at + 1] << 16 |
                                                     static_cast<std::uint32_t>(bytes[at + 2]) << 24)) >>
                              8;
                samples[i] = static_cast<float>(v / (bits == 16 ? 32768.0 : 8388608.0));
            }
            return true;
        }
        // Chunks are padded to an even length: a size of 5 advances by 6.
        pos = body + size + (size & 1);
    }
    error = path + " holds no 16- or 24-bit PCM data";
    return false;
}
} // namespace acoustic::analysis
