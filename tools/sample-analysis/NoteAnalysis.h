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
};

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
