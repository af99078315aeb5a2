#include "NoteRenderer.h"

#include "Biquad.h"
#include "Random.h"
#include "StringLoop.h"

#include <algorithm>
#include <cmath>

namespace acoustic::synth
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// The force the finger or pick hands to the string: the string is let go from its displaced
// shape (a step, which gives the partials their 1/k fall), the release itself is sharp enough
// above the snap frequency to act as an impulse, and both start twice, once directly and once
// reflected from the nut side, the pluck position's comb. The contact with flesh or plectrum
// softens everything through a two-pole low-pass.
class Excitation
{
public:
    Excitation(const NoteDesign& d)
        : sampleRate(d.sampleRate), firstEdge(d.preRollSeconds * d.sampleRate),
          secondEdge(firstEdge + d.excitation.pluckPosition * d.sampleRate / d.fundamental),
          snapScale(d.sampleRate / (2.0 * pi * d.excitation.snapFrequency)),
          amplitude(d.excitation.amplitude),
          contact(1.0 - std::exp(-2.0 * pi * d.excitation.contactCutoff / d.sampleRate))
    {
    }

    double next() noexcept
    {
        const double n = static_cast<double>(index++);
        const double x = amplitude * (edge(n, firstEdge) - edge(n, secondEdge));
        stage1 += contact * (x - stage1);
        stage2 += contact * (stage1 - stage2);
        return stage2;
    }

private:
    // Step plus impulse starting at a fractional sample position.
    double edge(double n, double at) const noexcept
    {
        const double step = std::clamp(n + 0.5 - at, 0.0, 1.0);
        const double base = std::floor(at);
        const double frac = at - base;
        double impulse = 0.0;
        if (n == base)
            impulse = 1.0 - frac;
        else if (n == base + 1.0)
            impulse = frac;
        return step + snapScale * impulse;
    }

    double sampleRate;
    double firstEdge, secondEdge;
    double snapScale;
    double amplitude;
    double contact;
    double stage1 = 0.0, stage2 = 0.0;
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
        directGain = b.directGain;
        for (const auto& m : b.modes)
        {
            if (m.frequency >= 0.45 * fs)
                continue;
            modes.push_back(Biquad::resonator(fs, m.frequency, m.q));
            gains.push_back(std::pow(10.0, m.gainDb / 20.0));
        }
    }

    double process(double x) noexcept
    {
        double y = directGain * highPass.process(x);
        for (size_t i = 0; i < modes.size(); ++i)
            y += gains[i] * modes[i].process(x);
        return lowPass.process(shelf.process(y));
    }

private:
    Biquad highPass, shelf, lowPass;
    double directGain = 1.0;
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
        Biquad band = Biquad::bandPass(fs, d.excitation.noiseFrequency, 0.8);
        const size_t start = static_cast<size_t>(d.preRollSeconds * fs);
        const size_t length =
            std::min(out.size() - start, static_cast<size_t>(8.0 * d.excitation.noiseDecay * fs));
        std::vector<double> noise(length);
        double noisePeak = 1e-30;
        for (size_t i = 0; i < length; ++i)
        {
            const double env = std::exp(-static_cast<double>(i) / (d.excitation.noiseDecay * fs)) *
                               std::min(1.0, static_cast<double>(i) / (0.0003 * fs));
            noise[i] = band.process(random.bipolar() * env);
            noisePeak = std::max(noisePeak, std::abs(noise[i]));
        }
        const double scale = peak * std::pow(10.0, d.excitation.noiseLevelDb / 20.0) / noisePeak;
        for (size_t i = 0; i < length; ++i)
            out[start + i] += scale * noise[i];
    }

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

std::vector<float> renderRecording(const RecordingSpec& spec, Quality quality)
{
    return renderNote(designNote(spec), quality);
}
} // namespace acoustic::synth
