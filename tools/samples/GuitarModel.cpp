#include "GuitarModel.h"

#include "Random.h"

#include <algorithm>
#include <cmath>

namespace acoustic::synth
{
namespace
{
constexpr double scaleLength = 0.650; // m, nut to saddle

// What distinguishes one string from another on the same guitar.
struct StringData
{
    double inharmonicity; // B of the open string
    double lossScale;     // multiplies the guitar's partial decay rates
    double tuningCents;   // how far the open string is off when the recordings were made
    double sharpPerFret;  // cents a fretted note rises from pressing the string to the fret
    double capSeconds;    // longest recording of the open string
};

struct LayerData
{
    double pluckDistance; // m from the saddle
    double contactCutoff;
    double snapFrequency;
    double amplitude;
    double noiseLevelDb;
    double noiseFrequency;
    double peakLevel;
};

struct GuitarData
{
    StringData strings[6];
    LayerData layers[3];
    double decayAtZero; // dB/s
    double decayPerKHz; // dB/s per kHz
    double fretLoss;    // added loss per fret (finger on the fret, shorter string)
    double verticalLoss, horizontalLoss, horizontalAmplitude, horizontalDetune;
    BodyDesign body;
};

const GuitarData& nylonData()
{
    static const GuitarData data{
        {
            // B,     loss,  tuning, sharp/fret, cap
            {5.0e-5, 0.75, +1.2, 0.45, 8.0}, // E2 wound
            {3.5e-5, 0.80, -0.8, 0.45, 7.5}, // A2 wound
            {3.0e-5, 0.90, +0.5, 0.50, 7.0}, // D3 wound
            {4.0e-5, 1.15, -1.5, 0.60, 6.0}, // G3 nylon
            {2.5e-5, 1.20, +0.9, 0.60, 5.5}, // B3 nylon
            {1.6e-5, 1.25, -0.4, 0.55, 5.0}, // E4 nylon
        },
        {
            // distance, contact, snap, amplitude, noise dB, noise Hz, peak
            {0.125, 1400.0, 4000.0, 0.6, -40.0, 1500.0, 0.32}, // flesh of the finger
            {0.110, 3500.0, 3000.0, 1.0, -34.0, 3500.0, 0.56}, // pick
            {0.100, 5500.0, 2200.0, 1.5, -30.0, 4000.0, 0.85}, // pick, hard
        },
        8.0,
        9.0,
        0.045,
        1.15,
        0.55,
        0.45,
        0.8,
        BodyDesign{
            {
                {101.0, 16.0, 8.0},
                {198.0, 24.0, 9.0},
                {238.0, 22.0, 2.0},
                {395.0, 28.0, 4.0},
                {455.0, 30.0, 1.0},
                {560.0, 30.0, 3.0},
                {652.0, 35.0, 0.0},
                {772.0, 35.0, 2.0},
                {905.0, 40.0, 0.0},
                {1043.0, 40.0, 1.0},
                {1198.0, 40.0, -1.0},
            },
            120.0,
            2500.0,
            -2.0,
            7000.0,
            1.0,
        },
    };
    return data;
}

const GuitarData& steelData()
{
    static const GuitarData data{
        {
            {1.0e-4, 0.55, -0.6, 0.30, 9.0}, // E2 wound
            {4.0e-5, 0.60, +1.1, 0.30, 8.5}, // A2 wound
            {7.0e-5, 0.70, -1.3, 0.30, 8.0}, // D3 wound
            {5.0e-5, 0.80, +0.7, 0.30, 7.0}, // G3 wound
            {6.0e-5, 1.00, -0.9, 0.35, 6.5}, // B3 plain
            {2.0e-5, 1.05, +1.4, 0.35, 6.0}, // E4 plain
        },
        {
            {0.120, 2600.0, 2500.0, 0.6, -36.0, 3000.0, 0.32},
            {0.110, 4500.0, 1500.0, 1.0, -32.0, 4000.0, 0.56},
            {0.100, 7000.0, 1000.0, 1.5, -28.0, 5000.0, 0.85},
        },
        8.5,
        6.0,
        0.035,
        1.15,
        0.55,
        0.45,
        0.8,
        BodyDesign{
            {
                {98.0, 14.0, 9.0},
                {185.0, 22.0, 8.0},
                {225.0, 20.0, 3.0},
                {310.0, 25.0, 2.0},
                {380.0, 30.0, 4.0},
                {480.0, 30.0, 2.0},
                {600.0, 35.0, 3.0},
                {722.0, 35.0, 1.0},
                {880.0, 40.0, 2.0},
                {1050.0, 40.0, 1.0},
                {1250.0, 45.0, 0.0},
            },
            110.0,
            2000.0,
            5.0,
            12000.0,
            1.0,
        },
    };
    return data;
}

// Plate modes above the distinct low ones: increasingly dense, with levels that wander.
void addHigherModes(BodyDesign& body, std::uint64_t seed, double from, double to, double presenceDb)
{
    Random random(seed);
    double f = from;
    while (f < to)
    {
        const double spacing = 0.09 + 0.06 * random.uniform(); // relative
        f *= 1.0 + spacing;
        const double q = 30.0 + 30.0 * random.uniform();
        // Presence region of the top between 2 and 4 kHz.
        const double presence = presenceDb * std::exp(-std::pow(std::log2(f / 2800.0) / 0.8, 2.0));
        body.modes.push_back({f, q, -2.0 + 5.0 * random.uniform() + presence});
    }
}
} // namespace

double nominalFrequency(int midiNote) noexcept
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

NoteDesign designNote(const RecordingSpec& spec)
{
    const bool nylon = spec.guitar == Guitar::nylon;
    const GuitarData& g = nylon ? nylonData() : steelData();
    const StringData& s = g.strings[spec.string];
    const LayerData& l = g.layers[spec.layer];

    // The fret's own placement error is the same whatever the layer.
    Random fretRandom(hashText(std::string(guitarFolder(spec.guitar)) + "/" + std::to_string(spec.string) +
                               "/" + std::to_string(spec.fret)));
    Random noteRandom(hashText(spec.fileName));

    NoteDesign d;
    d.seed = hashText(spec.fileName);
    // Intonation is kept exact until the pitch offsets that correct it are generated with it.
    const double intonation = 0.0;
    const double cents =
        intonation *
        (s.tuningCents + (spec.fret > 0 ? s.sharpPerFret * spec.fret + 0.8 * fretRandom.bipolar() : 0.0) +
         0.25 * spec.layer);
    d.fundamental = nominalFrequency(spec.note) * std::pow(2.0, cents / 1200.0);

    // Stiffness grows with the inverse square of the vibrating length.
    const double lengthRatio = std::pow(2.0, -spec.fret / 12.0);
    d.inharmonicity = s.inharmonicity / (lengthRatio * lengthRatio);

    const double fretLoss = 1.0 + g.fretLoss * spec.fret;
    const double decay0 = g.decayAtZero * s.lossScale * fretLoss;
    const double decay1 = g.decayPerKHz * s.lossScale * fretLoss;
    d.vertical.decayAtZero = decay0 * g.verticalLoss;
    d.vertical.decayPerKHz = decay1 * g.verticalLoss;
    d.horizontal.decayAtZero = decay0 * g.horizontalLoss;
    d.horizontal.decayPerKHz = decay1 * g.horizontalLoss;
    d.vertical.detuneCents = 0.0;
    d.horizontal.detuneCents = g.horizontalDetune * (0.7 + 0.6 * noteRandom.uniform());
    // The angle of the stroke varies a little from note to note.
    d.vertical.amplitude = 1.0;
    d.horizontal.amplitude = g.horizontalAmplitude * (0.8 + 0.4 * noteRandom.uniform());

    // The right hand stays put while the left hand shortens the string.
    const double distance = l.pluckDistance * (0.95 + 0.1 * noteRandom.uniform());
    d.excitation.pluckPosition = std::min(0.5, distance / (scaleLength * lengthRatio));
    d.excitation.contactCutoff = l.contactCutoff;
    d.excitation.snapFrequency = l.snapFrequency;
    d.excitation.amplitude = l.amplitude * (0.95 + 0.1 * noteRandom.uniform());
    d.excitation.noiseLevelDb = l.noiseLevelDb;
    d.excitation.noiseFrequency = l.noiseFrequency;

    d.body = g.body;
    addHigherModes(d.body, nylon ? 0x6E796C6F6EULL : 0x737465656CULL, 1200.0, nylon ? 7000.0 : 10000.0,
                   nylon ? 0.0 : 4.0);

    d.peakLevel = l.peakLevel;
    d.maximumSeconds = std::max(2.5, s.capSeconds * std::pow(2.0, -spec.fret / 16.0));
    return d;
}
} // namespace acoustic::synth
