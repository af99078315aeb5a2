#include "GuitarModel.h"
#include "NoteAnalysis.h"
#include "NoteRenderer.h"
#include "RecordingPlan.h"
#include "Spectrum.h"
#include "StringLoop.h"
#include "TargetTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

using namespace acoustic;

namespace
{
synth::PlannedRecording recording(synth::Guitar guitar, int string, int fret, int layer)
{
    synth::PlannedRecording planned;
    EXPECT_TRUE(synth::findRecording(guitar, string, fret, layer, planned))
        << int(guitar) << " " << string << " " << fret << " " << layer;
    return planned;
}

// A string's tunable model value, where the fitter reaches it; null when the string has none.
double* tunableValue(synth::Guitar guitar, int string, const std::string& name)
{
    for (const auto& p : synth::tunableParameters())
        if (p.guitar == guitar && p.string == string && p.name == name)
            return p.value;
    return nullptr;
}
} // namespace

TEST(SampleSynthPlan, NamesStringsFretsAndLayersOfTheSet)
{
    const auto nylon = synth::recordingPlan(synth::Guitar::nylon);
    const auto steel = synth::recordingPlan(synth::Guitar::steel);
    EXPECT_EQ(nylon.size(), 348u);
    EXPECT_EQ(steel.size(), 375u);
    std::set<std::string> names;
    for (const auto* plan : {&nylon, &steel})
        for (const auto& planned : *plan)
        {
            EXPECT_EQ(planned.note, acoustic::standardTuning[(size_t)planned.string] + planned.fret) << planned.fileName;
            names.insert(planned.fileName);
        }
    EXPECT_EQ(names.size(), 723u);
    EXPECT_TRUE(names.count("INSGuitarNylon_StringA_Vel01Finger_A2_01.wav"));
    EXPECT_TRUE(names.count("INSGuitarNylon_StringHighE_Vel03Pick_B5_01.wav")); // fret 19
    EXPECT_TRUE(names.count("INSGuitarSteel_StringLowE_Vel02_As2_01.wav"));
    EXPECT_FALSE(names.count("INSGuitarSteel_StringLowE_Vel02_B2_01.wav")); // the A string covers it
    EXPECT_FALSE(names.count("INSGuitarNylon_StringA_Vel01Finger_E4_01.wav")); // fret 19 of A
    EXPECT_EQ(synth::noteFieldName(40), "E2");
    EXPECT_EQ(synth::noteFieldName(46), "As2");
    EXPECT_EQ(synth::noteFieldName(84), "C6");
}

TEST(SampleSynthLoop, PartialsFollowTheStiffStringSeries)
{
    // Low and stiff, and high: partial 1 lands on the target, the upper partials stretch by
    // B as a stiff string's do.
    struct Case
    {
        double f0, b;
    };
    for (const auto c : {Case{82.41, 1.0e-4}, Case{110.0, 4.0e-5}, Case{659.26, 8.0e-5}})
    {
        synth::StringTarget target;
        target.fundamental = c.f0;
        target.inharmonicity = c.b;
        const auto design = synth::designLoop(target);
        const auto partials = synth::loopPartials(design, target.sampleRate, c.f0, 8);
        EXPECT_NEAR(1200.0 * std::log2(partials[0] / c.f0), 0.0, 0.01) << c.f0;
        for (int k = 2; k <= 8; ++k)
        {
            const double ideal = k * c.f0 * std::sqrt((1.0 + c.b * k * k) / (1.0 + c.b));
            EXPECT_NEAR(1200.0 * std::log2(partials[size_t(k - 1)] / ideal), 0.0, 1.0) << c.f0 << " k " << k;
        }
        // Higher partials lose more per round trip.
        EXPECT_LT(synth::loopGainDb(design, target.sampleRate, 4000.0),
                  synth::loopGainDb(design, target.sampleRate, c.f0));
        EXPECT_LT(synth::loopGainDb(design, target.sampleRate, c.f0), 0.0);
    }
}

TEST(SampleSynthRender, SameRecordingSameSamplesAndQuickIsItsBeginning)
{
    const auto planned = recording(synth::Guitar::steel, 2, 7, 2);
    const auto a = synth::renderRecording(planned, synth::Quality::full);
    const auto b = synth::renderRecording(planned, synth::Quality::full);
    ASSERT_EQ(a, b);
    const auto quick = synth::renderRecording(planned, synth::Quality::quick);
    ASSERT_LT(quick.size(), a.size());
    EXPECT_NEAR(double(quick.size()) / 48000.0, synth::quickSeconds, 0.01);
    // Every value is a whole 24-bit step, and the peak sits at the layer's level.
    float peak = 0.0f;
    for (float v : a)
    {
        EXPECT_EQ(double(v) * 8388608.0, std::nearbyint(double(v) * 8388608.0));
        peak = std::max(peak, std::abs(v));
    }
    EXPECT_NEAR(peak, synth::designNote(planned).peakLevel, 0.001);
    // The quick recording has the same onset and pitch as the full one.
    EXPECT_EQ(analysis::detectOnset(quick, 48000.0), analysis::detectOnset(a, 48000.0));
    const double nominal = synth::nominalFrequency(planned.note);
    EXPECT_NEAR(analysis::pitchOffsetCents(quick, 48000.0, nominal), analysis::pitchOffsetCents(a, 48000.0, nominal),
                0.5);
}

TEST(SampleSynthRender, TheSamePitchOnTwoStringsSoundsDifferent)
{
    // A2 as the open A string and as the low E string's fifth fret: the wound low string is
    // stiffer at that length and is plucked at another point of it.
    for (auto guitar : {synth::Guitar::nylon, synth::Guitar::steel})
    {
        const auto open = recording(guitar, 1, 0, 1);
        const auto fretted = recording(guitar, 0, 5, 1);
        ASSERT_EQ(open.note, fretted.note);
        const int g = guitar == synth::Guitar::nylon ? 0 : 1;
        const double f0 = synth::nominalFrequency(open.note);
        const auto a = analysis::measureNote(synth::renderRecording(open, synth::Quality::full), 48000.0, f0,
                                             analysis::decayLaw(g));
        const auto b = analysis::measureNote(synth::renderRecording(fretted, synth::Quality::full), 48000.0, f0,
                                             analysis::decayLaw(g));
        EXPECT_GT(b.inharmonicity, 1.5 * a.inharmonicity) << g;
        EXPECT_GT(std::abs(a.t60 - b.t60), 0.05 * a.t60) << g;
        // Its partials die away at other rates.
        double difference = 0.0;
        int compared = 0;
        for (size_t k = 0; k < 8; ++k)
            if (std::isfinite(a.partialDecay[k]) && std::isfinite(b.partialDecay[k]))
            {
                difference += std::abs(a.partialDecay[k] - b.partialDecay[k]) / a.partialDecay[k];
                ++compared;
            }
        ASSERT_GT(compared, 4) << g;
        EXPECT_GT(difference / compared, 0.1) << g;
    }
}

TEST(SampleSynthRender, AStrokeTiltReachesAsFarAsTheGuitarAllows)
{
    // One first-order shelf per two octaves tops out just under 6 dB/octave; a guitar that allows
    // more shares a steeper slope over cascaded shelves, and a gentle slope is left alone.
    auto design = synth::designNote(recording(synth::Guitar::steel, 4, 0, 1));
    const double f0 = design.fundamental;
    auto tiltOf = [&](double dbPerOctave, double reach)
    {
        design.excitation.tiltDbPerOctave = dbPerOctave;
        design.excitation.tiltReach = reach;
        const auto x = synth::renderNote(design, synth::Quality::full);
        return std::make_pair(x, analysis::measureNote(x, 48000.0, f0, analysis::decayLaw(1)).tiltDbPerOctave);
    };
    const auto [gentleShort, gentleShortTilt] = tiltOf(3.0, 5.9);
    const auto [gentleLong, gentleLongTilt] = tiltOf(3.0, 11.8);
    EXPECT_EQ(gentleShort, gentleLong);
    const auto clampedTilt = tiltOf(9.0, 5.9).second;
    const auto cappedTilt = tiltOf(12.0, 5.9).second;
    const auto steepTilt = tiltOf(9.0, 11.8).second;
    EXPECT_NEAR(clampedTilt, cappedTilt, 0.05); // both stop at the limit
    EXPECT_GT(steepTilt, clampedTilt + 2.0);
    EXPECT_LT(steepTilt, clampedTilt + 4.0);
    EXPECT_GT(clampedTilt, gentleShortTilt + 2.0);
}

namespace
{
// Harmonics k of a rendered note, in dB against the fundamental, 20-80 ms after its onset.
std::vector<double> harmonicsOverFundamental(const synth::NoteDesign& d, std::initializer_list<int> ks)
{
    const auto x = synth::renderNote(d, synth::Quality::quick);
    const long start = analysis::detectOnset(x, d.sampleRate) + static_cast<long>(0.02 * d.sampleRate);
    const long length = static_cast<long>(0.06 * d.sampleRate);
    auto level = [&](int k)
    { return 20.0 * std::log10(analysis::hannMagnitudeAt(x, start, length, k * d.fundamental, d.sampleRate)); };
    std::vector<double> out;
    for (int k : ks)
        out.push_back(level(k) - level(1));
    return out;
}

// A plain string's note with only the gradual part of the release: no sharp separation, no
// slope, no noise, so the release's own spectrum shows.
synth::NoteDesign gradualRelease()
{
    auto d = synth::designNote(recording(synth::Guitar::nylon, 3, 12, 1));
    // The ramp's slope over 2 ms is half a sine: its spectrum has a null at 1.5 / 2 ms = 750 Hz,
    // where this note's second harmonic lies.
    d.fundamental = 375.0;
    d.inharmonicity = 0.0;
    d.excitation.releaseTime = 0.002;
    d.excitation.fastShare = 0.0;
    d.excitation.tiltDbPerOctave = 0.0;
    d.excitation.brightness = 20000.0;
    d.excitation.noiseLevelDb = -200.0;
    d.excitation.easing = 0.0;
    d.excitation.slowTiltDbPerOctave = 0.0;
    return d;
}
} // namespace

TEST(SampleSynthRender, AnEasedReleaseLeavesNoGapWhereTheRampCancelsAPartial)
{
    auto d = gradualRelease();
    const double ramp = harmonicsOverFundamental(d, {2})[0];
    d.excitation.easing = 1.0;
    const double eased = harmonicsOverFundamental(d, {2})[0];
    // The raised-cosine ramp cancels the second harmonic; easing off has no such null.
    EXPECT_LT(ramp, -25.0);
    EXPECT_GT(eased, ramp + 15.0);
    EXPECT_GT(eased, -15.0);
    // Halfway between the two the gap is partly filled.
    d.excitation.easing = 0.5;
    const double half = harmonicsOverFundamental(d, {2})[0];
    EXPECT_GT(half, ramp + 10.0);
    EXPECT_LT(half, eased + 1.0);
}

TEST(SampleSynthRender, TheSlowPartsSlopeDarkensTheGradualReleaseAndSparesTheSharpEdge)
{
    auto d = gradualRelease();
    d.fundamental = 220.0;
    d.excitation.easing = 1.0; // no null among the harmonics compared
    const auto plain = harmonicsOverFundamental(d, {4, 8});
    d.excitation.slowTiltDbPerOctave = -4.0;
    const auto darker = harmonicsOverFundamental(d, {4, 8});
    // About 4 dB per octave: some 8 dB at the fourth harmonic, 12 dB at the eighth.
    EXPECT_NEAR(darker[0] - plain[0], -8.0, 2.5);
    EXPECT_NEAR(darker[1] - plain[1], -12.0, 3.0);
    // When the whole release happens at the final separation the slope has nothing to act on.
    d.excitation.fastShare = 1.0;
    const auto edge = synth::renderNote(d, synth::Quality::quick);
    d.excitation.slowTiltDbPerOctave = 0.0;
    EXPECT_EQ(edge, synth::renderNote(d, synth::Quality::quick));
}

TEST(SampleSynthModel, AStringsPolarisationSplitDetunesOnlyThatString)
{
    double* split = tunableValue(synth::Guitar::steel, 5, "polarisation split");
    ASSERT_NE(split, nullptr);
    const double kept = *split;
    auto detune = [](int string) { return synth::designNote(recording(synth::Guitar::steel, string, 7, 1)); };
    const auto before = detune(5), neighbour = detune(4);
    *split = kept * 0.5;
    const auto after = detune(5), neighbourAfter = detune(4);
    *split = kept;
    // The horizontal polarisation moves halfway towards the vertical one; the string beside it keeps its own.
    EXPECT_GT(before.horizontal.detuneCents, 0.0);
    EXPECT_NEAR(after.horizontal.detuneCents, 0.5 * before.horizontal.detuneCents, 1e-12);
    EXPECT_EQ(after.vertical.detuneCents, before.vertical.detuneCents);
    EXPECT_EQ(neighbourAfter.horizontal.detuneCents, neighbour.horizontal.detuneCents);
    // Nothing else about the note changes.
    EXPECT_EQ(after.horizontal.decayAtZero, before.horizontal.decayAtZero);
    EXPECT_EQ(after.fundamental, before.fundamental);
}

TEST(SampleSynthModel, OnlyTheHardestPickStrokeTakesTheHardEasing)
{
    double* hardEasing = tunableValue(synth::Guitar::nylon, 4, "hard easing");
    ASSERT_NE(hardEasing, nullptr);
    const double kept = *hardEasing;
    auto easing = [](int layer) { return synth::designNote(recording(synth::Guitar::nylon, 4, 7, layer)).excitation.easing; };
    const double before[3] = {easing(0), easing(1), easing(2)};
    *hardEasing = kept + 0.25;
    const double after[3] = {easing(0), easing(1), easing(2)};
    *hardEasing = kept;
    // The flesh stroke slides anyway and the middle pick stroke leaves at the edge as before.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NEAR(after[2] - before[2], 0.25, 1e-12);
}

TEST(SampleSynthModel, OnlyTheSlidingStrokeSqueaksLongerOnAString)
{
    double* squeak = tunableValue(synth::Guitar::nylon, 1, "slide noise time");
    ASSERT_NE(squeak, nullptr);
    const double kept = *squeak;
    auto decay = [](int string, int layer)
    { return synth::designNote(recording(synth::Guitar::nylon, string, 3, layer)).excitation.noiseDecay; };
    const double before[3] = {decay(1, 0), decay(1, 1), decay(1, 2)};
    const double neighbour = decay(0, 0);
    *squeak = kept + 0.01;
    const double after[3] = {decay(1, 0), decay(1, 1), decay(1, 2)};
    const double neighbourAfter = decay(0, 0);
    *squeak = kept;
    // The flesh slides along the winding for 10 ms more; the plectrum strokes click as before, and so does
    // the string beside it.
    EXPECT_NEAR(after[0] - before[0], 0.01, 1e-12);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(neighbourAfter, neighbour);
}

TEST(SampleSynthRender, ASnapHalfwayThroughTheReleaseFillsTheGapWhereTheEdgeCancelsTheSlide)
{
    auto d = gradualRelease();
    // Over 2 ms the slide's spectrum at 500 Hz is a third of a step's, and a step at its end lags its middle by
    // half a period there: with a quarter of the release at the edge the two cancel at the fourth harmonic.
    d.fundamental = 125.0;
    d.excitation.fastShare = 0.25;
    d.excitation.fastCutoff = 20000.0;
    const double atEnd = harmonicsOverFundamental(d, {4})[0];
    d.excitation.snapTiming = 0.5;
    const double halfway = harmonicsOverFundamental(d, {4})[0];
    EXPECT_GT(halfway, atEnd + 15.0);
    // Without a sharp part there is nothing to move.
    d.excitation.fastShare = 0.0;
    const auto slideOnly = synth::renderNote(d, synth::Quality::quick);
    d.excitation.snapTiming = 1.0;
    EXPECT_EQ(slideOnly, synth::renderNote(d, synth::Quality::quick));
}

TEST(SampleSynthRender, AHighCutTakesOffThePartialsAboveItsCornerAndSparesThoseBelow)
{
    auto d = gradualRelease();
    d.fundamental = 220.0;
    d.excitation.easing = 1.0; // no null among the harmonics compared
    const auto plain = harmonicsOverFundamental(d, {2, 16});
    d.excitation.highCut = 1000.0;
    const auto cut = harmonicsOverFundamental(d, {2, 16});
    // A first-order corner at 1 kHz: under 1 dB at 440 Hz, some 11 dB at 3.5 kHz (both against 220 Hz).
    EXPECT_NEAR(cut[0] - plain[0], -0.6, 1.0);
    EXPECT_NEAR(cut[1] - plain[1], -11.0, 2.5);
}

TEST(SampleSynthModel, AStringsHighCutFollowsItsFrettedLengthAndStaysOffElsewhere)
{
    double* highCut = tunableValue(synth::Guitar::nylon, 2, "high cut");
    ASSERT_NE(highCut, nullptr);
    const double kept = *highCut;
    auto corner = [](int string, int fret)
    { return synth::designNote(recording(synth::Guitar::nylon, string, fret, 1)).excitation; };
    const auto neighbour = corner(3, 12);
    *highCut = 600.0;
    const auto open = corner(2, 0), octave = corner(2, 12), neighbourAfter = corner(3, 12);
    *highCut = 0.0;
    const auto none = corner(2, 12);
    *highCut = kept;
    // Like the string's brightness, the corner rises as the fret shortens the string: an octave at the twelfth.
    EXPECT_NEAR(open.highCut, 600.0, 1e-9);
    EXPECT_NEAR(octave.highCut / open.highCut, octave.brightness / open.brightness, 1e-9);
    EXPECT_GT(octave.highCut, 1100.0);
    EXPECT_EQ(neighbourAfter.highCut, neighbour.highCut);
    EXPECT_EQ(none.highCut, 0.0); // without a corner of its own the string has none at any fret
}

TEST(SampleSynthModel, EachBodyHasItsAirResonanceNearAHundredHertzAndItsTopNearTwoHundred)
{
    // The two lowest resonances give a guitar its bass: the air in the sound hole and the top.
    // Fitting the low strings' spectra must not drift them towards another instrument's body.
    for (const auto guitar : {synth::Guitar::nylon, synth::Guitar::steel})
    {
        const auto body = synth::designNote(recording(guitar, 0, 0, 1)).body;
        auto hasModeIn = [&](double low, double high)
        {
            for (const auto& mode : body.modes)
                if (mode.frequency >= low && mode.frequency <= high)
                    return true;
            return false;
        };
        EXPECT_TRUE(hasModeIn(90.0, 110.0)) << "air resonance, guitar " << int(guitar);
        EXPECT_TRUE(hasModeIn(180.0, 220.0)) << "top resonance, guitar " << int(guitar);
        EXPECT_FALSE(hasModeIn(0.0, 90.0)) << "a resonance below the air's, guitar " << int(guitar);
    }
}
