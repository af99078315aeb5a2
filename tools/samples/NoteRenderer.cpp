#include "NoteRenderer.h"

#include "Biquad.h"
#include "Random.h"
#include "StringLoop.h"
#include "Transients.h"

#include <algorithm>
#include <cmath>

namespace acoustic::synth
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// A spectral slope above a start frequency: first-order lag (falling) or lead (rising) sections
// two octaves apart, each changing over part of its span; unity gain at 0 Hz.
class Tilt
{
public:
    Tilt(double sampleRate, double dbPerOctave, double startHz, double reach)
    {
        // A first-order shelf per two octaves reaches just under 6 dB/octave; a steeper slope
        // (as far as reach allows) is shared out over as many cascaded sets of shelves as needed.
        const double wanted = std::min(std::abs(dbPerOctave), std::max(reach, 5.9));
        const int stages = wanted > 5.9 ? static_cast<int>(std::ceil(wanted / 5.9)) : 1;
        const double perStage = stages > 1 ? std::copysign(wanted / stages, dbPerOctave) : dbPerOctave;
        for (int stage = 0; stage < stages; ++stage)
            addShelves(sampleRate, perStage, startHz);
    }

    double process(double x) noexcept
    {
        for (auto& sec : sections)
        {
            const double y = sec.b0 * x + sec.b1 * sec.x1 - sec.a1 * sec.y1;
            sec.x1 = x;
            sec.y1 = y;
            x = y;
        }
        return x;
    }

private:
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, a1 = 0.0, x1 = 0.0, y1 = 0.0;
    };

    void addShelves(double sampleRate, double dbPerOctave, double startHz)
    {
        const double ratio = std::pow(4.0, std::min(std::abs(dbPerOctave), 5.9) / 6.0206);
        if (std::abs(dbPerOctave) < 1e-6)
            return;
        for (double corner = startHz; corner < 0.35 * sampleRate; corner *= 4.0)
        {
            const double pole = dbPerOctave < 0.0 ? corner : corner * ratio;
            const double zero = dbPerOctave < 0.0 ? corner * ratio : corner;
            // Bilinear transform of (1 + s/wz) / (1 + s/wp), prewarped at each corner.
            const double kp = 1.0 / std::tan(pi * std::min(pole, 0.45 * sampleRate) / sampleRate);
            const double kz = 1.0 / std::tan(pi * std::min(zero, 0.45 * sampleRate) / sampleRate);
            const double a0 = 1.0 + kp;
            Section sec;
            sec.b0 = (1.0 + kz) / a0;
            sec.b1 = (1.0 - kz) / a0;
            sec.a1 = (1.0 - kp) / a0;
            sections.push_back(sec);
        }
    }

    std::vector<Section> sections;
};

// A one-pole low-pass coefficient for a corner in Hz, kept below Nyquist.
double onePoleLowPass(double corner, double sampleRate)
{
    return 1.0 - std::exp(-2.0 * pi * std::min(corner, 0.45 * sampleRate) / sampleRate);
}

// The force the finger or pick hands to the string. The string slips off over the release time
// (a raised-cosine ramp from its displaced shape to free, or an exponential easing off a
// plectrum, which gives the partials their 1/k fall and the attack its rise), except for a share
// that goes at the final separation from the nail or plectrum, much faster. Both happen twice,
// directly and reflected from the nut side: the comb of the pluck position. The softness of
// flesh or plectrum tilts the spectrum.
class Excitation
{
public:
    explicit Excitation(const NoteDesign& d)
        : firstEdge(d.preRollSeconds * d.sampleRate),
          secondEdge(firstEdge + d.excitation.pluckPosition * d.sampleRate / d.fundamental),
          release(std::max(1.0, d.excitation.releaseTime * d.sampleRate)),
          snapAt(release * d.excitation.snapTiming),
          // A plectrum's exponential release is the whole release eased off.
          easing(d.excitation.exponentialRelease ? 1.0 : std::clamp(d.excitation.easing, 0.0, 1.0)),
          fastShare(d.excitation.fastShare),
          amplitude(d.excitation.amplitude),
          fast(1.0 - std::exp(-2.0 * pi * d.excitation.fastCutoff / d.sampleRate)),
          tilt(d.sampleRate, d.excitation.tiltDbPerOctave, d.fundamental, d.excitation.tiltReach),
          slowTilt(d.sampleRate, d.excitation.slowTiltDbPerOctave, d.fundamental, d.excitation.tiltReach),
          strokeTilt(d.sampleRate, d.excitation.strokeTiltDbPerOctave, d.fundamental * d.excitation.strokeCorner,
                     d.excitation.tiltReach),
          dullness(onePoleLowPass(d.excitation.brightness, d.sampleRate)),
          cut(d.excitation.highCut > 0.0 ? onePoleLowPass(d.excitation.highCut, d.sampleRate) : 0.0)
    {
    }

    double next() noexcept
    {
        const double n = static_cast<double>(index++);
        // Without a slope of its own the slow part passes unchanged (the filter has no sections).
        const double slow = slowTilt.process(ramp(n, firstEdge) - ramp(n, secondEdge));
        const double step = edge(n, firstEdge + snapAt) - edge(n, secondEdge + snapAt);
        fastState += fast * (step - fastState);
        // Without a stroke slope of its own (every stroke tilted as one) that filter has no sections either.
        const double force =
            strokeTilt.process(tilt.process(amplitude * ((1.0 - fastShare) * slow + fastShare * fastState)));
        dullState += dullness * (force - dullState);
        if (cut == 0.0)
            return dullState;
        cutState += cut * (dullState - cutState);
        return cutState;
    }

private:
    double ramp(double n, double at) const noexcept
    {
        // Exponential: 95 % gone after the release time; past twenty release times the rest is
        // below the last bit of 1.0.
        if (easing == 1.0)
            return eased(n, at);
        const double t = std::clamp((n - at) / release, 0.0, 1.0);
        const double cosine = 0.5 - 0.5 * std::cos(pi * t);
        return easing == 0.0 ? cosine : cosine + easing * (eased(n, at) - cosine);
    }

    double eased(double n, double at) const noexcept
    {
        return n < at ? 0.0 : n - at > 20.0 * release ? 1.0 : 1.0 - std::exp(-3.0 * (n - at) / release);
    }

    // A unit step at a fractional sample position (the sample it falls in takes its share).
    static double edge(double n, double at) noexcept { return std::clamp(n + 0.5 - at, 0.0, 1.0); }

    double firstEdge, secondEdge;
    double release;
    double snapAt;
    double easing;
    double fastShare;
    double amplitude;
    double fast;
    double fastState = 0.0;
    Tilt tilt;
    Tilt slowTilt;
    Tilt strokeTilt;
    double dullness;
    double dullState = 0.0;
    double cut; // 0: no second corner
    double cutState = 0.0;
    long index = 0;
};

// The guitar body: parallel resonances beside the top's direct radiation, then the plate's
// high-frequency shape and the microphone's roll-off.
class Body
{
public:
    explicit Body(const NoteDesign& d)
    {
        const double fs = d.sampleRate;
        const auto& b = d.body;
        highPass = Biquad::highPass(fs, b.radiationHighPass, 0.7071);
        shelf = Biquad::highShelf(fs, b.shelfFrequency, b.shelfGainDb);
        lowPass = Biquad::lowPass(fs, b.lowPass, 0.7071);
        cavity = Biquad::highPass(fs, b.cavityHighPass, 0.7071);
        lowRadiation = Biquad::highPass(fs, b.lowRadiation, 0.7071);
        radiationSlope = Biquad::highPass1(fs, b.radiationSlope);
        directGain = b.directGain;
        lowRadiationGain = b.lowRadiationGain;
        for (const auto& m : b.modes)
        {
            if (m.frequency >= 0.45 * fs)
                continue;
            modes.push_back(Biquad::resonator(fs, m.frequency, m.q));
            gains.push_back(m.polarity * std::pow(10.0, m.gainDb / 20.0));
        }
    }

    double process(double x) noexcept
    {
        double y = directGain * highPass.process(x) + lowRadiationGain * lowRadiation.process(x);
        for (size_t i = 0; i < modes.size(); ++i)
            y += gains[i] * modes[i].process(x);
        return lowPass.process(shelf.process(radiationSlope.process(cavity.process(y))));
    }

private:
    Biquad highPass, shelf, lowPass, cavity, lowRadiation, radiationSlope;
    double directGain = 1.0;
    double lowRadiationGain = 0.0;
    std::vector<Biquad> modes;
    std::vector<double> gains;
};

StringTarget targetFor(const NoteDesign& d, const PolarisationDesign& p)
{
    StringTarget t;
    t.sampleRate = d.sampleRate;
    t.fundamental = d.fundamental * std::pow(2.0, p.detuneCents / 1200.0);
    t.inharmonicity = d.inharmonicity;
    t.decayAtZero = p.decayAtZero;
    t.decayPerKHz = p.decayPerKHz;
    t.decayPerKHz2 = p.decayPerKHz2;
    return t;
}
} // namespace

std::vector<float> renderNote(const NoteDesign& d, Quality quality)
{
    const double fs = d.sampleRate;
    StringLoop vertical(designLoop(targetFor(d, d.vertical)));
    StringLoop horizontal(designLoop(targetFor(d, d.horizontal)));
    Excitation excitation(d);
    Body body(d);

    const double seconds = quality == Quality::quick ? quickSeconds : d.maximumSeconds;
    const auto maxFrames = static_cast<size_t>(std::ceil((seconds + d.preRollSeconds) * fs));
    const size_t block = static_cast<size_t>(0.05 * fs);
    const double stopRatio = std::pow(10.0, -d.decayRangeDb / 10.0);

    std::vector<double> out;
    out.reserve(maxFrames);
    double peakBlockEnergy = 0.0, blockEnergy = 0.0;
    bool decayed = false;
    while (out.size() < maxFrames)
    {
        const double x = excitation.next();
        const double bridge = d.vertical.amplitude * vertical.process(d.vertical.amplitude * x) +
                              d.horizontal.amplitude * horizontal.process(d.horizontal.amplitude * x);
        const double y = body.process(bridge);
        out.push_back(y);
        blockEnergy += y * y;
        if (out.size() % block == 0)
        {
            peakBlockEnergy = std::max(peakBlockEnergy, blockEnergy);
            if (out.size() > static_cast<size_t>(0.3 * fs) && blockEnergy < stopRatio * peakBlockEnergy)
            {
                decayed = true;
                break;
            }
            blockEnergy = 0.0;
        }
    }

    Random random(d.seed);

    // Finger or pick noise on the attack.
    double peak = 0.0;
    for (double v : out)
        peak = std::max(peak, std::abs(v));
    {
        // Broadband: string scrape, nail or plectrum click and the top's highest modes ringing.
        Biquad low = Biquad::highPass(fs, d.excitation.noiseFrequency / 2.5, 0.7071);
        Biquad high = Biquad::lowPass(fs, std::min(d.excitation.noiseFrequency * 2.5, 0.45 * fs), 0.7071);
        const size_t start = static_cast<size_t>(d.preRollSeconds * fs);
        const size_t length =
            std::min(out.size() - start, static_cast<size_t>(8.0 * d.excitation.noiseDecay * fs));
        std::vector<double> noise(length);
        double noisePeak = 1e-30;
        for (size_t i = 0; i < length; ++i)
        {
            const double env = std::exp(-static_cast<double>(i) / (d.excitation.noiseDecay * fs)) *
                               std::min(1.0, static_cast<double>(i) / (0.0003 * fs));
            noise[i] = high.process(low.process(random.bipolar() * env));
            noisePeak = std::max(noisePeak, std::abs(noise[i]));
        }
        const double scale = peak * std::pow(10.0, d.excitation.noiseLevelDb / 20.0) / noisePeak;
        for (size_t i = 0; i < length; ++i)
            out[start + i] += scale * noise[i];
    }

    addTransients(out, static_cast<size_t>(d.preRollSeconds * fs), d);

    // Fade the end: short when the note has died away, longer at a cap.
    const double fadeSeconds = (quality == Quality::quick || decayed) ? 0.05 : 0.3;
    const size_t fade = std::min(out.size() / 2, static_cast<size_t>(fadeSeconds * fs));
    for (size_t i = 0; i < fade; ++i)
    {
        const double t = static_cast<double>(i + 1) / static_cast<double>(fade + 1);
        out[out.size() - 1 - i] *= 0.5 - 0.5 * std::cos(pi * t);
    }

    peak = 1e-30;
    for (double v : out)
        peak = std::max(peak, std::abs(v));
    const double gain = d.peakLevel / peak;

    // Triangular dither of one 24-bit step, then round to the step.
    std::vector<float> result(out.size());
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double v = out[i] * gain * 8388608.0 + (random.uniform() - random.uniform());
        const double q = std::clamp(std::nearbyint(v), -8388608.0, 8388607.0);
        result[i] = static_cast<float>(q / 8388608.0);
    }
    return result;
}

std::vector<float> renderRecording(const PlannedRecording& planned, Quality quality)
{
    return renderNote(designNote(planned), quality);
}
} // namespace acoustic::synth
