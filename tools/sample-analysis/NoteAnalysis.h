#pragma once

#include <string>
#include <vector>

namespace acoustic::analysis
{
// What the measurement tool and the tests measure on one recording (mono samples at fs).
// Times count from the onset, found by the same rule the plug-in's loader uses. A value that
// could not be measured (recording too short, partial too weak) is NaN.
struct NoteMeasures
{
    double onsetSeconds = 0.0;
    double t60 = 0.0;                     // s, from the slope of the envelope between -5 and -35 dB
    double levelAt1s = 0.0;               // dB, 20 ms RMS at 1 s relative to the largest 20 ms RMS
    double riseMs = 0.0;                  // ms, envelope (RMS over a period) from 10 % to 50 % of its peak in 0.5 s
    double centroidOnset = 0.0;           // Hz, 20-70 ms after the onset
    double centroidAt1s = 0.0;            // Hz, 1.00-1.05 s after the onset
    double tiltDbPerOctave = 0.0;         // slope of harmonics 1-8 (dB against log2 k) at 50 ms
    double fundamentalBelowSecond = 0.0;  // dB by which harmonic 2 exceeds harmonic 1 at 50 ms
    double decayRatio = 0.0;              // median over partials 1-8 of measured / expected decay rate
    double inharmonicity = 0.0;           // B fitted to the partial frequencies
    double fundamental = 0.0;             // Hz, partial 1 on the steady part
    std::vector<double> partialDecay;     // dB/s, partials 1-8 over the first 2 s (NaN if weak)
    std::vector<double> partialFrequency; // Hz of those partials
    double thirdHarmonicDb = 0.0;         // harmonic 3 at 50 ms relative to the strongest of 1-8
    double fourthHarmonicDb = 0.0;        // harmonic 4 likewise

    // The attack (AttackMeasures.cpp).
    double noiseShare = 0.0;     // share of the first 30 ms's energy that the note's partials do not explain
    double burstPeakMs = 0.0;    // ms after the onset at which that unexplained part peaks
    double lowBandDb = 0.0;      // dB of the first 100 ms's energy below the fundamental, relative to all
    double envelopePeakMs = 0.0; // ms after the onset at which the attack envelope peaks (first 0.5 s)
    double earlyPeakDb = 0.0;    // dB of the envelope's peak in the first 6 ms over its peak at 20-60 ms
    double ultrasonicDb = 0.0;   // dB of the first 20 ms's energy above 20 kHz, relative to all

    // The sustain (SustainMeasures.cpp).
    double midBandDecay = 0.0; // dB/s (negative) of the partials between 1.2 and 2.4 kHz, median, first 2 s
    double wobbleDb = 0.0;     // dB RMS of partials 1-6 about their straight decay, 0.1-2 s, median
    double endDb = 0.0;        // dB of the level just before the recording's end fade, relative to its peak
};

// Hz of partial k (from 1) of a measured note: the stiff-string series through the measured
// first partial, with the fitted inharmonicity or, where that was not measured, one fitted to
// partials 1-8.
double partialFrequencyAt(const NoteMeasures& m, int k);

// Fills the attack and sustain fields of m, whose onset, partial frequencies and inharmonicity
// are already measured.
void measureAttack(const std::vector<float>& x, double sampleRate, long onset, NoteMeasures& m);
void measureSustain(const std::vector<float>& x, double sampleRate, long onset, double nominalHz, NoteMeasures& m);

// The guitar a recording belongs to decides the expected partial decay rates.
struct DecayLaw
{
    double atZero; // dB/s
    double perKHz; // dB/s per kHz
};

// The onset frame by the loader's rule: the first frame among the first two seconds whose level
// exceeds max(0.004 x peak, 0.00008), the peak taken over every fourth frame.
long detectOnset(const std::vector<float>& x, double sampleRate);

// The fundamental (Hz) of a recording on its steady part: the peak of the spectrum within
// ±80 cents of the expected frequency, over up to one second starting 0.3 s after the onset
// (less for short recordings, never earlier than 0.1 s).
double measureFundamental(const std::vector<float>& x, double sampleRate, double expectedHz);

// Cents a recording must be shifted by to sound at nominalHz: positive when it is flat.
double pitchOffsetCents(const std::vector<float>& x, double sampleRate, double nominalHz);

// Everything in NoteMeasures, for a recording whose nominal fundamental is nominalHz. The
// inharmonicity needs 30 partials and is measured only when stiffness is true (else NaN).
NoteMeasures measureNote(const std::vector<float>& x, double sampleRate, double nominalHz,
                         const DecayLaw& law, bool stiffness = true);

// Reads a 16- or 24-bit PCM WAV file (mono, or the first channel of stereo). Returns false and
// sets error for anything else.
bool readWav(const std::string& path, std::vector<float>& samples, double& sampleRate, std::string& error);
} // namespace acoustic::analysis
