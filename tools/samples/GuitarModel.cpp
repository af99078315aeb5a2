#include "GuitarModel.h"

#include "Random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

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
    double lossSlope;     // multiplies their rise with frequency: windings keep the highs ringing
    double tiltOffset;    // dB/octave added to the layer's slope: windings sound brighter
    double tuningCents;   // how far the open string is off when the recordings were made
    double sharpPerFret;  // cents a fretted note rises from pressing the string to the fret
    double capSeconds;    // longest recording of the open string
    double brightness;    // Hz: wound strings, and nylon more than steel, carry few highs
    double snap;          // how much of the release is a sudden separation, relative to the layer's
    double fretLoss;      // added loss per fret: the finger on the fret, the shorter string
    double fretTilt;      // dB/octave brighter at the twelfth fret: a short string leaves the finger with a sharper corner
    double pluckScale;    // the hand's distance from the saddle on this string, relative to the layer's
    // Columns a table may leave out: their defaults change nothing.
    double fretLossHighs = 1.0; // share of the fret loss that also rises with frequency: the finger damps
                                // every partial alike, the shorter string's own losses rise with them
    double releaseScale = 1.0;  // how long the string takes to slip off, relative to the layer's: a thin
                                // plain string springs off the plectrum sooner than a heavy wound one
    double layerContrast = 1.0; // how far the stroke's strength moves the tone on this string
    double windingNoiseDb = 0.0; // noise a sliding stroke adds on this string: the flesh squeaks over a winding
    double scrapeDb = 0.0; // noise every stroke adds on this string: the nail or plectrum rubbing along it,
                           // over the ridges of a winding, or a fainter squeak on smooth plain nylon
    double snapSharpness = 1.0;  // how sharply the string leaves the plectrum's edge, relative to the layer's
                                 // fast cut-off: a wound string's windings catch the edge and let go at once
    double pickEasing = 0.0; // share of a pick's release that eases off this string exponentially: a plectrum
                             // slides off smooth plain nylon, where a winding holds it until it lets go
    double slowTilt = 0.0; // dB/octave on the gradual part of the release only: a thick plain string under a
                           // broad contact rounds off, while the nail's or pick's edge still lets go sharply
    double slideRelease = 0.0; // how much longer a sliding stroke takes to let go of this string: flesh
                               // catches on the ridges of a winding and leaves it over a longer stretch
    double hardEasing = 0.0; // share of the hardest stroke's release that eases off as well: pressed harder, the
                             // plectrum bends and slides off smooth nylon instead of leaving it at its edge
    double slideTilt = 0.0; // dB/octave a sliding stroke adds on this string: the finger's pad presses into the
                            // grooves of a thick winding and rounds off its highs more than on smooth nylon
    double polarisationSplit = 1.0; // how far apart the two polarisations are tuned on this string, relative to the
                                    // guitar's: a smooth, round plain string sits more evenly in the saddle's slot
    double snapTiming = 1.0; // when the nail's or plectrum's edge lets go on this string, in release times: a
                             // stiff string can leave it before it has slid all the way along, a soft one after
    double slideNoiseTime = 0.0; // s the squeak of a sliding stroke lasts longer on this string: the fingertip rubs
                                 // along the ridges of a winding for as long as it slides, a click is over at once
    double snapShortening = 0.0; // how the moment the edge lets go follows the vibrating length (the exponent of
                                 // its ratio): a shorter stretch of a plain string is a stiffer spring, pulls
                                 // itself across the plectrum's edge sooner and leaves it at the same point of its
                                 // own period all along the neck, not after a fixed time
    double strokeCorner = 1.0; // from which partial up the stroke's strength brightens the tone on this string:
                               // the lowest partials follow the shape the pick pulled the string into, however
                               // hard; a harder stroke bends a thin plain string more sharply at the edge
    double highCut = 0.0; // Hz of a second corner above which the string carries its highs ever less (0: none):
                          // a heavy winding damps the partials above it twice as steeply as a plain string does
};

struct LayerData
{
    double pluckDistance; // m from the saddle
    double releaseTime;   // s
    double fastShare;
    double fastCutoff; // Hz for a 200 Hz note; scales with the note (see designNote)
    double tilt;       // dB/octave
    double amplitude;
    double noiseLevelDb;
    double noiseFrequency;
    double noiseDecay; // s
    double peakLevel;
    double sliding = 0.0; // how much of the string's winding noise the stroke makes: flesh slides, a pick leaves
};

// Mid-range plate modes between the distinct low ones and the crossover: their spacing, quality
// and level wander within these limits.
struct ModeField
{
    double from, to;
    double spacingLow, spacingHigh; // relative
    double qLow, qHigh;
    double gainLowDb, gainHighDb;
    double tiltDbPerOctave; // from the start of the field
    double presenceDb;      // extra level around 2.8 kHz
    double levelDb = 0.0;   // the whole field's level against the body's direct radiation
};

struct GuitarData
{
    StringData strings[6];
    LayerData layers[3];
    double decayAtZero; // dB/s
    double decayPerKHz; // dB/s per kHz
    double decayPerKHz2; // dB/s per kHz squared: the highs die away ever faster
    double verticalLoss, horizontalLoss, horizontalAmplitude, horizontalDetune;
    double fastExponent; // how the separation's sharpness follows the note
    double brightnessExponent; // how the string's brightness follows its shortening
    BodyDesign body;     // low modes, crossover, microphone
    ModeField mid, high;
    std::uint64_t bodySeed;
    bool exponentialRelease = false; // how the string slips off the plectrum (see ExcitationDesign)
    double tiltReach = 5.9;          // steepest stroke tilt, dB/octave (see ExcitationDesign)
};

GuitarData& nylonData()
{
    static GuitarData data{
        {
            // B, loss, slope, tilt, tuning, sharp/fret, cap, brightness, snap, fret loss, fret tilt, pluck, fret loss highs, release, layer contrast, winding noise, scrape, snap sharpness, pick easing, slow tilt, slide release, hard easing, slide tilt, polarisation split, snap timing, slide noise time, snap shortening, stroke corner, high cut
            {5.0e-05, 0.5423, 1.26365, -0.5, 1.2, 0.45, 8.0, 728.55996345, 0.27945000000000003, 0.01750498857, 0.5, 1.7727, 0.8330850000000003, 1.0, 1.3224999999999998, 1.5, 3.5, 0.922185, 0.0, -1.0, 0.25, 0.0, -2.5, 1.15, 1.0, 0.0, 0.0, 0.9774999999999999, 0.0}, // E2 wound
            {3.5e-05, 0.5049, 0.9775, -2.0, -0.8, 0.45, 7.5, 712.3457595375, 0.34679150000000003, 0.035346326399999996, 5.2, 1.7727, 1.1301486091500001, 0.68439375, 1.5288099999999996, 1.0, 3.0, 0.904822875, 0.0, -1.0, 1.0, 0.0, -2.0, 1.0, 1.1, 0.0, 1.0, 1.15, 0.0}, // A2 wound
            {3.0e-05, 0.357, 2.1, 1.0, 0.5, 0.5, 7.0, 1520.8749999999998, 0.3, 0.012, 1.0, 1.256375, 1.05, 1.0, 2.5421805843749996, 9.5, -8.0, 1.8025220390624994, 0.0, -2.0, 0.0, 0.0, -11.0, 0.8308749999999999, 1.0, 0.01275, 0.0, 1.0, 850.0}, // D3 wound
            {4.0e-05, 0.736, 0.765, -1.5, -1.5, 0.6, 6.0, 11215.507537499998, 0.9087988562499999, 0.044965, 4.0, 1.0, 0.686375, 1.0, 1.0695, 2.0, 3.0, 1.05, 0.44175, -4.0, 0.0, 0.25383023531249993, 0.0, 1.0, 1.0, 0.0, 0.0, 1.15, 0.0}, // G3 nylon
            {4.2e-05, 0.63, 0.85, 1.0, 0.9, 0.6, 5.5, 3041.00607, 0.4743, 0.04224524999999999, 2.3, 0.85, 1.0, 1.0, 1.15, 0.0, -1.0, 0.85, 0.0, 1.0, 0.0, 0.0, 0.0, 1.15, 1.1, 0.0, 0.0, 1.15, 0.0}, // B3 nylon
            {4.2e-05, 0.62, 0.7, 0.0, -0.4, 0.55, 5.0, 13963.457549999997, 0.49852499999999994, 0.0391, 1.5, 0.830875, 1.0, 1.0, 1.4150749999999999, 0.0, 4.0, 0.773075, 0.0, 0.0, 2.0, 0.0, -1.0, 0.9774999999999999, 1.15, 0.0, 0.0, 1.15, 0.0}, // E4 nylon
        },
        {
            // distance, release, fast share, fast cut-off, tilt, amplitude, noise dB, Hz, decay, peak, sliding
            {0.125, 0.001734, 0.39674999999999994, 3878.23125, -1.5, 0.6, -32.0, 2500.0, 0.02, 0.32, 1.0}, // flesh of the finger
            {0.11, 0.002, 0.4, 6900.0, 0.0, 1.0, -30.0, 4000.0, 0.02, 0.56, 0.0}, // pick
            {0.1, 0.001445, 0.45, 7650.0, 1.0, 1.5, -27.0, 4500.0, 0.02, 0.85, 0.0}, // pick, hard
        },
        8.0, // decay at 0 Hz
        15.0, // per kHz
        3.2, // per kHz squared
        0.9, // vertical loss
        0.7, // horizontal loss
        0.595, // horizontal amplitude
        0.8, // horizontal detune, cents
        1.0, // fast exponent
        1.0, // brightness exponent
        BodyDesign{
            {{96.0, 6.0, 9.0, -1.0}, {201.4, 20.5, 0.82, 1.0}, {236.8, 19.8, -1.05, -1.0}, {233.3, 8.3, 4.47, 1.0}},
            1500.0, // crossover
            2500.0, // shelf
            0.0, // shelf gain, dB
            19000.0, // microphone low-pass
            1.4, // broadband level
            180.0, // cavity high-pass
            200.0, // radiation between the low modes
            0.5, // its level
            400.0, // radiation slope
        },
        {270.0, 1500.0, 0.05, 0.08, 10.0, 18.0, -3.0, 1.0, 3.0, 0.0, 0.0},
        {1500.0, 7000.0, 0.08, 0.12, 25.0, 45.0, 0.0, 3.0, -1.5, 0.0, 0.0},
        0x6E796C6F6EULL,
        false, // exponential release
        11.8, // tilt reach, dB/octave
    };
    return data;
}

GuitarData& steelData()
{
    static GuitarData data{
        {
            // B, loss, slope, tilt, tuning, sharp/fret, cap, brightness, snap, fret loss, fret tilt, pluck, fret loss highs, release, layer contrast, winding noise, scrape, snap sharpness, pick easing, slow tilt, slide release, hard easing, slide tilt, polarisation split, snap timing, slide noise time, snap shortening, stroke corner, high cut
            {1.0e-04, 0.6980816249999999, 1.143675, 1.0, -0.6, 0.3, 9.0, 13581.513093554995, 0.6083499999999998, 0.0387823125, 0.0, 0.765, 1.3142032962499999, 1.07916, 0.7796930999999998, 0.0, -2.0, 1.3224999999999998, 0.0, 0.0, 0.0, 0.0, 0.0, 1.3224999999999998, 0.391, 0.0, 0.0, 1.3224999999999998, 0.0}, // E2 wound
            {4.0e-05, 0.55, 1.4949999999999999, 0.4, 1.1, 0.3, 8.5, 6584.976045359999, 0.5289999999999999, 0.030001138309601237, 1.0, 0.816, 0.727866441, 1.02, 0.9172859999999997, 0.0, 4.0, 2.2482499999999996, 0.0, -2.0, 0.0, 0.0, 0.0, 0.85, 0.4, 0.0, 0.0, 0.7224999999999999, 0.0}, // A2 wound
            {7.0e-05, 0.713, 1.122, 0.0, -1.3, 0.3, 8.0, 6778.651811399997, 1.168032, 0.018257022432, 1.0, 1.7727, 1.4357519999999997, 1.3965599999999998, 1.2927437499999996, 0.0, -1.0, 1.4532055679687494, 0.0, -1.0, 0.0, 0.0, 0.0, 0.85, 0.9774999999999999, 0.0, 0.0, 0.6141249999999999, 0.0}, // D3 wound
            {5.0e-05, 1.187076, 0.5202000000000001, 3.0, 0.7, 0.3, 7.0, 5463.247499999999, 0.890307, 0.021057696, 0.0, 2.0386049999999996, 0.764405, 0.5539687999999999, 1.2695999999999998, 0.0, 3.0, 0.70624375, 0.0, 0.0, 0.0, 0.0, 0.0, 0.7224999999999999, 1.0, 0.0, 0.0, 1.15, 0.0}, // G3 wound
            {6.0e-05, 0.8184, 0.9, 5.9, -0.9, 0.35, 6.5, 804.9999999999999, 0.8743679999999998, 0.03518999999999999, 0.6, 2.0386049999999996, 0.4679488000000001, 0.6, 1.035, 0.0, 1.0, 0.8308749999999999, 0.0, 2.0, 0.0, 0.0, 0.0, 0.9774999999999999, 0.85, 0.0, 0.7, 4.6, 0.0}, // B3 plain
            {2.0e-05, 0.82, 0.8, 7.0, 1.4, 0.35, 6.0, 1316.1059999999998, 0.4, 0.0315, 1.6, 1.7727, 0.675648, 0.4675, 0.6214945, 0.0, 2.0, 0.21, 0.0, -1.0, 0.0, 0.0, 0.0, 0.7224999999999999, 1.0, 0.0, 1.0, 0.85, 0.0}, // E4 plain
        },
        {
            // distance, release, fast share, fast cut-off, tilt, amplitude, noise dB, Hz, decay, peak, sliding
            {0.12, 0.0022, 0.6, 5750.0, -2.0, 0.6, -37.0, 4000.0, 0.012, 0.32, 0.0}, // pick, soft
            {0.11, 0.00204, 0.69, 6400.0, 0.0, 1.0, -30.0, 5000.0, 0.012, 0.56, 0.0}, // pick
            {0.1, 0.0017600000000000003, 0.7, 9600.0, 1.0, 1.5, -25.0, 6000.0, 0.012, 0.85, 0.0}, // pick, hard
        },
        6.0, // decay at 0 Hz
        8.0, // per kHz
        1.8, // per kHz squared
        1.3, // vertical loss
        0.8, // horizontal loss
        1.2, // horizontal amplitude
        0.8, // horizontal detune, cents
        1.0, // fast exponent
        0.5, // brightness exponent
        BodyDesign{
            {{92.0, 9.3, 6.3, -1.0}, {192.0, 12.0, -1.9, 1.0}, {231.1, 15.3, 1.5, 1.0}},
            900.0, // crossover
            2000.0, // shelf
            3.0, // shelf gain, dB
            18000.0, // microphone low-pass
            1.0, // broadband level
            53.3, // cavity high-pass
            108.0, // radiation between the low modes
            0.6, // its level
            427.0, // radiation slope
        },
        {260.0, 900.0, 0.05, 0.08, 10.0, 18.0, -3.0, 1.0, 3.0, 0.0, 1.0},
        {900.0, 10000.0, 0.08, 0.13, 30.0, 60.0, -5.0, 0.0, 1.0, 4.0, 1.0},
        0x737465656CULL,
        true, // exponential release
        11.8, // tilt reach, dB/octave
    };
    return data;
}

// Plate modes in a field: increasingly dense, with levels that wander.
void addModes(BodyDesign& body, Random& random, const ModeField& field)
{
    double f = field.from;
    for (;;)
    {
        f *= 1.0 + field.spacingLow + (field.spacingHigh - field.spacingLow) * random.uniform();
        if (f >= field.to)
            break;
        const double q = field.qLow + (field.qHigh - field.qLow) * random.uniform();
        const double presence = field.presenceDb * std::exp(-std::pow(std::log2(f / 2800.0) / 0.8, 2.0));
        const double gain = field.gainLowDb + (field.gainHighDb - field.gainLowDb) * random.uniform() +
                            field.tiltDbPerOctave * std::log2(f / field.from) + presence + field.levelDb;
        body.modes.push_back({f, q, gain});
    }
}
} // namespace

std::vector<TunableParameter> tunableParameters()
{
    std::vector<TunableParameter> out;
    for (Guitar guitar : {Guitar::nylon, Guitar::steel})
    {
        GuitarData& g = guitar == Guitar::nylon ? nylonData() : steelData();
        for (int i = 0; i < 6; ++i)
        {
            StringData& s = g.strings[i];
            out.push_back({guitar, i, "loss", &s.lossScale, false});
            out.push_back({guitar, i, "slope", &s.lossSlope, false});
            out.push_back({guitar, i, "tilt", &s.tiltOffset, true});
            out.push_back({guitar, i, "brightness", &s.brightness, false});
            out.push_back({guitar, i, "snap", &s.snap, false});
            out.push_back({guitar, i, "fret loss", &s.fretLoss, false});
            out.push_back({guitar, i, "fret tilt", &s.fretTilt, true});
            out.push_back({guitar, i, "pluck", &s.pluckScale, false});
            out.push_back({guitar, i, "fret loss highs", &s.fretLossHighs, false});
            out.push_back({guitar, i, "release", &s.releaseScale, false});
            out.push_back({guitar, i, "layer contrast", &s.layerContrast, false});
            out.push_back({guitar, i, "winding noise", &s.windingNoiseDb, true});
            out.push_back({guitar, i, "scrape", &s.scrapeDb, true});
            out.push_back({guitar, i, "snap sharpness", &s.snapSharpness, false});
            out.push_back({guitar, i, "pick easing", &s.pickEasing, false});
            out.push_back({guitar, i, "slow tilt", &s.slowTilt, true});
            out.push_back({guitar, i, "slide release", &s.slideRelease, true});
            out.push_back({guitar, i, "hard easing", &s.hardEasing, false});
            out.push_back({guitar, i, "slide tilt", &s.slideTilt, true});
            out.push_back({guitar, i, "polarisation split", &s.polarisationSplit, false});
            out.push_back({guitar, i, "snap timing", &s.snapTiming, false});
            out.push_back({guitar, i, "slide noise time", &s.slideNoiseTime, false});
            out.push_back({guitar, i, "snap shortening", &s.snapShortening, true});
            out.push_back({guitar, i, "stroke corner", &s.strokeCorner, false});
            out.push_back({guitar, i, "high cut", &s.highCut, false});
        }
        // The player's three strokes and the guitar's losses and body act on every string.
        static const char* const layerNames[3][5] = {
            {"soft tilt", "soft release", "soft fast share", "soft fast cut-off", "soft noise"},
            {"middle tilt", "middle release", "middle fast share", "middle fast cut-off", "middle noise"},
            {"hard tilt", "hard release", "hard fast share", "hard fast cut-off", "hard noise"}};
        for (int i = 0; i < 3; ++i)
        {
            LayerData& l = g.layers[i];
            out.push_back({guitar, -1, layerNames[i][0], &l.tilt, true});
            out.push_back({guitar, -1, layerNames[i][1], &l.releaseTime, false});
            out.push_back({guitar, -1, layerNames[i][2], &l.fastShare, false});
            out.push_back({guitar, -1, layerNames[i][3], &l.fastCutoff, false});
            out.push_back({guitar, -1, layerNames[i][4], &l.noiseLevelDb, true});
        }
        out.push_back({guitar, -1, "decay at 0 Hz", &g.decayAtZero, false});
        out.push_back({guitar, -1, "decay per kHz", &g.decayPerKHz, false});
        out.push_back({guitar, -1, "decay per kHz2", &g.decayPerKHz2, false});
        out.push_back({guitar, -1, "vertical loss", &g.verticalLoss, false});
        out.push_back({guitar, -1, "horizontal loss", &g.horizontalLoss, false});
        out.push_back({guitar, -1, "horizontal share", &g.horizontalAmplitude, false});
        static const char* const modeNames[3] = {"air mode level", "top mode level", "second top mode level"};
        for (size_t i = 0; i < g.body.modes.size() && i < 3; ++i)
            out.push_back({guitar, -1, modeNames[i], &g.body.modes[i].gainDb, true});
        out.push_back({guitar, -1, "air mode q", &g.body.modes[0].q, false});
        out.push_back({guitar, -1, "crossover", &g.body.radiationHighPass, false});
        out.push_back({guitar, -1, "broadband level", &g.body.directGain, false});
        out.push_back({guitar, -1, "cavity high-pass", &g.body.cavityHighPass, false});
        out.push_back({guitar, -1, "low radiation", &g.body.lowRadiationGain, false});
        out.push_back({guitar, -1, "radiation slope", &g.body.radiationSlope, false});
        out.push_back({guitar, -1, "mid field tilt", &g.mid.tiltDbPerOctave, true});
        out.push_back({guitar, -1, "high field tilt", &g.high.tiltDbPerOctave, true});
        out.push_back({guitar, -1, "mid field level", &g.mid.levelDb, true});
        out.push_back({guitar, -1, "high field level", &g.high.levelDb, true});
    }
    return out;
}

namespace
{
// The shortest text that reads back as exactly the same double.
std::string exact(double v)
{
    // Fixed notation for ordinary magnitudes, exponent notation for the small stiffness values.
    const bool small = v != 0.0 && std::abs(v) < 1e-3;
    char text[64];
    for (int digits = 1; digits <= 20; ++digits)
    {
        std::snprintf(text, sizeof text, small ? "%.*e" : "%.*f", digits, v);
        if (std::strtod(text, nullptr) == v)
            break;
    }
    return text;
}

std::string list(std::initializer_list<double> values)
{
    std::string out;
    for (double v : values)
        out += (out.empty() ? "" : ", ") + exact(v);
    return out;
}
} // namespace

std::string guitarTableSource(Guitar guitar)
{
    const bool nylon = guitar == Guitar::nylon;
    const GuitarData& g = nylon ? nylonData() : steelData();
    static const char* const nylonStrings[6] = {"E2 wound", "A2 wound", "D3 wound", "G3 nylon", "B3 nylon", "E4 nylon"};
    static const char* const steelStrings[6] = {"E2 wound", "A2 wound", "D3 wound", "G3 wound", "B3 plain", "E4 plain"};
    static const char* const nylonLayers[3] = {"flesh of the finger", "pick", "pick, hard"};
    static const char* const steelLayers[3] = {"pick, soft", "pick", "pick, hard"};
    std::string out = "    static GuitarData data{\n        {\n            // B, loss, slope, tilt, tuning, sharp/fret, "
                      "cap, brightness, snap, fret loss, fret tilt, pluck, fret loss highs, release, layer contrast, winding noise, scrape, snap sharpness, pick easing, slow tilt, slide release, hard easing, slide tilt, polarisation split, snap timing, slide noise time, snap shortening, stroke corner, high cut\n";
    for (int i = 0; i < 6; ++i)
    {
        const StringData& s = g.strings[i];
        out += "            {" +
               list({s.inharmonicity, s.lossScale, s.lossSlope, s.tiltOffset, s.tuningCents, s.sharpPerFret,
                     s.capSeconds, s.brightness, s.snap, s.fretLoss, s.fretTilt, s.pluckScale, s.fretLossHighs, s.releaseScale, s.layerContrast,
                     s.windingNoiseDb, s.scrapeDb, s.snapSharpness, s.pickEasing, s.slowTilt, s.slideRelease, s.hardEasing, s.slideTilt, s.polarisationSplit, s.snapTiming, s.slideNoiseTime, s.snapShortening, s.strokeCorner, s.highCut}) +
               "}, // " + (nylon ? nylonStrings : steelStrings)[i] + "\n";
    }
    out += "        },\n        {\n            // distance, release, fast share, fast cut-off, tilt, amplitude, noise dB, "
           "Hz, decay, peak, sliding\n";
    for (int i = 0; i < 3; ++i)
    {
        const LayerData& l = g.layers[i];
        out += "            {" +
               list({l.pluckDistance, l.releaseTime, l.fastShare, l.fastCutoff, l.tilt, l.amplitude, l.noiseLevelDb,
                     l.noiseFrequency, l.noiseDecay, l.peakLevel, l.sliding}) +
               "}, // " + (nylon ? nylonLayers : steelLayers)[i] + "\n";
    }
    out += "        },\n";
    const std::pair<double, const char*> scalars[] = {
        {g.decayAtZero, "decay at 0 Hz"},     {g.decayPerKHz, "per kHz"},
        {g.decayPerKHz2, "per kHz squared"},  {g.verticalLoss, "vertical loss"},
        {g.horizontalLoss, "horizontal loss"}, {g.horizontalAmplitude, "horizontal amplitude"},
        {g.horizontalDetune, "horizontal detune, cents"}, {g.fastExponent, "fast exponent"},
        {g.brightnessExponent, "brightness exponent"}};
    for (const auto& [v, name] : scalars)
        out += "        " + exact(v) + ", // " + name + "\n";
    const BodyDesign& b = g.body;
    out += "        BodyDesign{\n            {";
    for (size_t i = 0; i < b.modes.size(); ++i)
        out += (i ? ", {" : "{") + list({b.modes[i].frequency, b.modes[i].q, b.modes[i].gainDb, b.modes[i].polarity}) + "}";
    out += "},\n";
    const std::pair<double, const char*> body[] = {
        {b.radiationHighPass, "crossover"},    {b.shelfFrequency, "shelf"},
        {b.shelfGainDb, "shelf gain, dB"},     {b.lowPass, "microphone low-pass"},
        {b.directGain, "broadband level"},     {b.cavityHighPass, "cavity high-pass"},
        {b.lowRadiation, "radiation between the low modes"}, {b.lowRadiationGain, "its level"},
        {b.radiationSlope, "radiation slope"}};
    for (const auto& [v, name] : body)
        out += "            " + exact(v) + ", // " + name + "\n";
    out += "        },\n";
    for (const ModeField* f : {&g.mid, &g.high})
        out += "        {" +
               list({f->from, f->to, f->spacingLow, f->spacingHigh, f->qLow, f->qHigh, f->gainLowDb, f->gainHighDb,
                     f->tiltDbPerOctave, f->presenceDb, f->levelDb}) +
               "},\n";
    char seed[40];
    std::snprintf(seed, sizeof seed, "0x%llXULL", static_cast<unsigned long long>(g.bodySeed));
    out += std::string("        ") + seed + ",\n";
    // The tilt reach follows the release flag in the table, so a reach of its own needs the flag written too.
    if (g.exponentialRelease || g.tiltReach != 5.9)
        out += std::string("        ") + (g.exponentialRelease ? "true" : "false") + ", // exponential release\n";
    if (g.tiltReach != 5.9)
        out += "        " + exact(g.tiltReach) + ", // tilt reach, dB/octave\n";
    out += "    };\n";
    return out;
}

double nominalFrequency(int midiNote) noexcept
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

NoteDesign designNote(const PlannedRecording& planned)
{
    const bool nylon = planned.guitar == Guitar::nylon;
    const GuitarData& g = nylon ? nylonData() : steelData();
    const StringData& s = g.strings[planned.string];
    const LayerData& l = g.layers[planned.layer];

    // The fret's own placement error is the same whatever the layer.
    Random fretRandom(hashText(std::string(guitarFolder(planned.guitar)) + "/" +
                               std::to_string(planned.string) + "/" + std::to_string(planned.fret)));
    Random noteRandom(hashText(planned.fileName));

    NoteDesign d;
    d.seed = hashText(planned.fileName);
    // How far the recording is off its nominal pitch: the open string's tuning, the rise from
    // pressing the string down to the fret, the fret's placement and the stroke; the embedded
    // pitch offsets measured on the set correct it.
    const double cents =
        (s.tuningCents +
         (planned.fret > 0 ? s.sharpPerFret * planned.fret + 0.8 * fretRandom.bipolar() : 0.0) +
         0.25 * planned.layer);
    d.fundamental = nominalFrequency(planned.note) * std::pow(2.0, cents / 1200.0);

    // Stiffness grows with the inverse square of the vibrating length.
    const double lengthRatio = std::pow(2.0, -planned.fret / 12.0);
    d.inharmonicity = s.inharmonicity / (lengthRatio * lengthRatio);

    // The finger on the fret takes more from a plain treble string than from a wound one.
    const double fretLoss = 1.0 + s.fretLoss * planned.fret;
    // The register: on the nylon guitar the open bass strings ring longest and the open treble
    // strings die away much sooner, while high up the neck the fret's own loss already rules; up
    // the neck a wound string loses more to the short length and the finger than it does open.
    const double registerLoss =
        nylon ? (planned.string >= 3 ? 1.4 - 0.03 * planned.fret : 0.9 + 0.012 * planned.fret) : 1.0;
    const double fretLossHighs = 1.0 + s.fretLoss * s.fretLossHighs * planned.fret;
    const double decay0 = g.decayAtZero * s.lossScale * fretLoss * registerLoss;
    const double decay1 = g.decayPerKHz * s.lossScale * s.lossSlope * fretLossHighs * registerLoss;
    const double decay2 = g.decayPerKHz2 * s.lossScale * s.lossSlope * fretLossHighs * registerLoss;
    d.vertical.decayAtZero = decay0 * g.verticalLoss;
    d.vertical.decayPerKHz = decay1 * g.verticalLoss;
    d.vertical.decayPerKHz2 = decay2 * g.verticalLoss;
    d.horizontal.decayAtZero = decay0 * g.horizontalLoss;
    d.horizontal.decayPerKHz = decay1 * g.horizontalLoss;
    d.horizontal.decayPerKHz2 = decay2 * g.horizontalLoss;
    d.vertical.detuneCents = 0.0;
    // A wound string sits in the saddle's slot on its windings, and its two polarisations part
    // further: their beating makes each partial breathe around its decay.
    // On the nylon guitar's long open bass strings the slot lets them part furthest.
    const double windingSplit =
        planned.string <= 2 ? (nylon ? 1.3 + 1.2 * std::max(0.0, 1.0 - planned.fret / 10.0) : 1.6) : 1.0;
    d.horizontal.detuneCents =
        g.horizontalDetune * s.polarisationSplit * windingSplit * (0.7 + 0.6 * noteRandom.uniform());
    // The angle of the stroke varies a little from note to note.
    d.vertical.amplitude = 1.0;
    d.horizontal.amplitude = g.horizontalAmplitude * (0.8 + 0.4 * noteRandom.uniform());

    // The nylon guitar's low E and A strings are plucked over the sound hole, about 0.3 of the
    // string from the saddle (their pluck column): there the comb of the pluck position (a pluck at
    // 1/n of the string cancels harmonic n) thins the third harmonic, which a pluck nearer the
    // bridge leaves as strong as the second. The steel guitar's pick works the D, G, B and high E
    // strings over the sound hole's neck side, 0.3-0.35 of the string from the saddle, for the
    // same reason: nearer the bridge their third harmonic came out as strong as the fundamental and
    // the D string's fourth boxy; its low E and A strings stay nearer the bridge, where the pick
    // gets their bass going at once. Up the neck the right hand follows the left a little
    // towards the bridge.
    const double distance = l.pluckDistance * s.pluckScale * lengthRatio * (0.95 + 0.1 * noteRandom.uniform());
    d.excitation.pluckPosition = std::min(0.5, distance / (scaleLength * lengthRatio));
    d.excitation.releaseTime = l.releaseTime * s.releaseScale * (1.0 + l.sliding * s.slideRelease);
    d.excitation.exponentialRelease = g.exponentialRelease;
    d.excitation.tiltReach = g.tiltReach;
    d.excitation.easing =
        l.sliding == 0.0 ? (planned.layer == 2 ? s.pickEasing + s.hardEasing : s.pickEasing) : 0.0;
    d.excitation.slowTiltDbPerOctave = s.slowTilt;
    d.excitation.snapTiming = s.snapTiming * std::pow(lengthRatio, s.snapShortening);
    d.excitation.fastShare = std::min(0.95, l.fastShare * s.snap);
    const double strokeTilt = l.tilt * s.layerContrast;
    if (s.strokeCorner == 1.0)
        d.excitation.tiltDbPerOctave =
            strokeTilt + s.tiltOffset + s.fretTilt * planned.fret / 12.0 + l.sliding * s.slideTilt;
    else
    {
        d.excitation.tiltDbPerOctave =
            s.tiltOffset + s.fretTilt * planned.fret / 12.0 + l.sliding * s.slideTilt;
        d.excitation.strokeTiltDbPerOctave = strokeTilt;
        d.excitation.strokeCorner = s.strokeCorner;
    }
    // The shorter the vibrating length, the less of it damps the highs.
    const double damping = std::pow(lengthRatio, g.brightnessExponent);
    d.excitation.brightness = s.brightness / damping;
    d.excitation.highCut = s.highCut > 0.0 ? s.highCut / damping : 0.0;
    // A shorter or thinner string springs off the finger or pick faster.
    d.excitation.fastCutoff = l.fastCutoff * std::pow(d.fundamental / 200.0, g.fastExponent) * s.snapSharpness;
    d.excitation.amplitude = l.amplitude * (0.95 + 0.1 * noteRandom.uniform());
    d.excitation.noiseLevelDb = l.noiseLevelDb + l.sliding * s.windingNoiseDb + s.scrapeDb;
    d.excitation.noiseFrequency = l.noiseFrequency;
    d.excitation.noiseDecay = l.noiseDecay + l.sliding * s.slideNoiseTime;

    d.body = g.body;
    Random bodyRandom(g.bodySeed);
    addModes(d.body, bodyRandom, g.mid);
    addModes(d.body, bodyRandom, g.high);

    // The first tens of milliseconds: a finger's flesh takes longer to let the note build up
    // and rubs a longer, softer noise than a plectrum does. The nylon guitar's light top takes
    // the string's motion up over a fixed 12 ms and is then done (a slow exponential would still
    // be rising when a ringing bass note has hardly begun to decay, and peak it far too late);
    // the steel guitar's stiffer top answers a plectrum's edge at once and takes up the rest over
    // a few milliseconds. The knock of the body is there on every string; on the bass strings
    // the string's own low partials drive the same modes, and the knock of the pluck matters
    // less beside them.
    TransientDesign& t = d.transients;
    t.onsetDepth = nylon ? 0.65 : 0.6;
    t.onsetTime = nylon ? 0.0 : 0.008;
    t.onsetEnd = nylon ? 0.012 : 0.0;
    const double bassShare = std::clamp((200.0 - d.fundamental) / 120.0, 0.0, 1.0);
    t.knockDb = (nylon ? -21.0 : -31.0) - 12.0 * bassShare;
    t.airHz = nylon ? 100.0 : 110.0;
    t.topHz = nylon ? 205.0 : 220.0;
    t.burstShare = nylon ? 0.2 : 0.18;
    t.burstPeak = 0.007;

    d.peakLevel = l.peakLevel;
    // The recording runs until the note has died away far enough that its end is inaudible, or
    // to the register's cap, which keeps the whole set inside its size.
    d.decayRangeDb = 70.0;
    d.maximumSeconds = std::max(2.2, 0.9 * s.capSeconds * std::pow(2.0, -planned.fret / 16.0));
    return d;
}
} // namespace acoustic::synth
