#pragma once

#include "RecordingPlan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace acoustic::synth
{
// One body resonance: frequency, quality and level relative to the body's direct radiation.
struct BodyMode
{
    double frequency;
    double q;
    double gainDb;
    // -1 for the air in the sound hole: like a bass-reflex port it moves against the top below its
    // resonance (the two cancel, the lowest notes lose their fundamental) and with it above, where
    // it fills the gap up to the top's own resonance instead of cutting a notch into it.
    double polarity = 1.0;
};

// The body of one guitar. Below a crossover the top radiates through its resonances only (air
// cavity, top plate, back, the plate modes above them), which ring up over the first
// milliseconds; above it the plate radiates broadband, coloured by its dense higher modes, then
// shaped by the microphone.
struct BodyDesign
{
    std::vector<BodyMode> modes;
    double radiationHighPass = 1500.0; // Hz, second order: where broadband radiation takes over
    double shelfFrequency = 2000.0;    // Hz
    double shelfGainDb = 0.0;
    double lowPass = 9000.0; // Hz, second order
    double directGain = 1.0;
    double cavityHighPass = 90.0; // Hz, second order: top and sound hole cancel below the air mode
    // Below the crossover the top also radiates a little between its resonances, rising with
    // frequency above lowRadiation (second-order high-pass): it fills the gaps between the low
    // modes and leaves a low string's fundamental weaker than its second harmonic.
    double lowRadiation = 200.0; // Hz
    double lowRadiationGain = 0.0;
    // The top radiates ever less efficiently at lower frequencies (first-order high-pass): a low
    // string's fundamental comes out weaker than its second harmonic.
    double radiationSlope = 400.0; // Hz
};

// How the string is set in motion.
struct ExcitationDesign
{
    double pluckPosition = 0.18;   // distance from the bridge over vibrating length
    double releaseTime = 0.002;    // s the string takes to slip off the finger or pick
    double fastShare = 0.3;        // part of the release that happens at the final separation
    double fastCutoff = 3000.0;    // Hz: how sharp that separation is (one-pole)
    double tiltDbPerOctave = -3.0; // softness of flesh or plectrum: spectral slope added
    double brightness = 8000.0;    // Hz, first-order: how much of the highs the string itself carries
    double amplitude = 1.0;
    double noiseLevelDb = -34.0; // finger or pick noise relative to the note's peak
    double noiseFrequency = 3000.0;
    double noiseDecay = 0.0015; // s
    // How the string slips off over the release time: a raised-cosine ramp (flesh, which lets go
    // over a set length of the fingertip), or easing off exponentially (a plectrum's rounded edge:
    // the string slides along it and the force fades without a fixed duration). A ramp of fixed
    // length cancels the partials whose period it spans; the exponential leaves no such gap.
    bool exponentialRelease = false;
    // The steepest slope the stroke's tilt reaches, dB/octave. One first-order shelf per two
    // octaves tops out just under 6; beyond it the slope is split over cascaded shelves.
    double tiltReach = 5.9;
    // Share of the release that eases off exponentially although the guitar's strokes use the
    // ramp: a plectrum slides off a smooth plain string rather than letting go at a set point.
    double easing = 0.0;
    // dB/octave added to the gradual release only, not to the final separation: a broad, soft
    // contact on a thick plain string rounds the slow part of the stroke while the edge of the
    // nail or plectrum still lets go sharply.
    double slowTiltDbPerOctave = 0.0;
    // When the final separation comes, in release times after the string starts to slip: the
    // plectrum's edge lets go as the slide ends (1), earlier on a string that slides off a shorter
    // stretch of it, later where the edge holds on a little. Where the slide and the snap arrive
    // half a period apart, they cancel.
    double snapTiming = 1.0;
    // dB/octave of the stroke's own brightening, applied only from strokeCorner times the fundamental
    // up: how hard the string is struck changes how sharply it leaves the edge, which shows in the
    // upper partials, while the lowest ones follow the shape the plectrum pulled it into.
    double strokeTiltDbPerOctave = 0.0;
    double strokeCorner = 1.0;
    // Hz, first-order: a second corner above brightness where the string's highs fall off twice as
    // fast; 0 for none.
    double highCut = 0.0;
};

// One polarisation of the string's vibration.
struct PolarisationDesign
{
    double detuneCents = 0.0;
    double decayAtZero = 8.0; // dB/s
    double decayPerKHz = 9.0; // dB/s per kHz
    double decayPerKHz2 = 0.0; // dB/s per kHz squared
    double amplitude = 1.0;   // share of the excitation times coupling to the top
};

// What happens around the string's own vibration in the first tens of milliseconds, and what the
// microphone and converter leave of the highs (Transients.h).
struct TransientDesign
{
    // The note builds up as the top and the air in the body take up the string's motion: gain
    // 1 - onsetDepth exp(-t / onsetTime) taper(t / onsetEnd) from the onset on, the taper a raised
    // cosine from 1 to 0 that leaves the note at full level from onsetEnd on. Either time may be 0
    // for none: no exponential, or no end before the exponential has run out.
    double onsetDepth = 0.0;
    double onsetTime = 0.006; // s
    double onsetEnd = 0.0;    // s
    // The knock of the body's air and top modes that every pluck's force on the bridge sets
    // ringing, whatever the note: energy relative to the note's first 100 ms, in dB.
    double knockDb = -200.0;
    double airHz = 100.0, airDecay = 0.045; // Hz, s (amplitude time constant)
    double topHz = 210.0, topDecay = 0.03;
    double topShare = 0.7; // top mode's amplitude relative to the air mode's
    // The finger's or pick's noise as it rubs along and leaves the string: a band of noise that
    // swells to its peak burstPeak after the onset and is gone three times as late; energy
    // relative to the note's first 30 ms.
    double burstShare = 0.0;
    double burstPeak = 0.006; // s
    double burstLow = 1500.0, burstHigh = 9000.0; // Hz, its band
    // The microphone's and converter's roll-off above the audible band (fourth order).
    double outputLowPass = 17000.0; // Hz
};

// Everything the renderer needs for one recording.
struct NoteDesign
{
    double sampleRate = 48000.0;
    double fundamental = 110.0; // Hz as played, intonation error included
    double inharmonicity = 0.0;
    PolarisationDesign vertical, horizontal;
    ExcitationDesign excitation;
    BodyDesign body;
    TransientDesign transients;
    double peakLevel = 0.5;      // peak of the written recording, full scale 1
    double maximumSeconds = 6.0; // the register's cap
    double decayRangeDb = 70.0;  // recording stops when the note has decayed this far
    double preRollSeconds = 0.005;
    std::uint64_t seed = 0; // everything random about this recording (noise, dither)
};

// Nominal (equal-tempered, A4 = 440 Hz) frequency of a MIDI note.
double nominalFrequency(int midiNote) noexcept;

// The physical description of the string, fret and layer of one recording: string stiffness
// rising as the fret shortens it, pluck position relative to the shortened string, losses of
// the string and the fretting finger, the finger or pick, and the guitar's body.
NoteDesign designNote(const PlannedRecording& planned);

// A constant of the model (of one string, or of the whole guitar when string is -1) that the fitting program (kelmo-sample-fit) adjusts in
// memory to bring the set's measurements inside their targets; the fitted values are then
// written into the tables of GuitarModel.cpp. Change values only while nothing renders.
struct TunableParameter
{
    Guitar guitar;
    int string; // -1: acts on every string
    const char* name;
    double* value;
    bool additive; // stepped by adding (dB/octave) rather than by scaling
};

std::vector<TunableParameter> tunableParameters();

// The tables of a guitar with their current values, exactly (every value reads back as the same
// double), as the source lines of its table in GuitarModel.cpp.
std::string guitarTableSource(Guitar guitar);
} // namespace acoustic::synth
