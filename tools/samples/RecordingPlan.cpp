/*
 * Walks strings, frets and layers in nested loops and derives each recording's note, folder and
 * file name from those indices. The neck's own functions decide which frets appear. Nothing is
 * cached: a lookup rebuilds one guitar's plan and scans it, so its result equals the entry in the
 * list.
 */
#include "RecordingPlan.h"

namespace acoustic::synth
{
// The guitar's enum value is passed to the neck functions as a plain int, so differing numbering
// would select the wrong frets; this stops the build instead.
static_assert(int(Guitar::nylon) == nylonGuitar && int(Guitar::steel) == steelGuitar);

namespace
{
const char* const stringFields[6] = {"StringLowE", "StringA", "StringD", "StringG", "StringB", "StringHighE"};
const char* const nylonLayerFields[3] = {"Vel01Finger", "Vel02Pick", "Vel03Pick"};
const char* const steelLayerFields[3] = {"Vel01", "Vel02", "Vel03"};
} // namespace

const char* guitarFolder(Guitar guitar) noexcept
{
    return guitar == Guitar::nylon ? "meta-nylon-guitar" : "meta-steel-guitar";
}

std::string noteFieldName(int midiNote)
{
    static const char* const names[12] = {"C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "B"};
    // C++ remainders keep the sign, so -1 % 12 is -1; adding 12 brings it to 11, a valid index.
    const int pitchClass = ((midiNote % 12) + 12) % 12;
    // Taking the pitch class off first makes the division exact, also below zero: 46 gives (46 -
    // 10) / 12 - 1 = 2, hence "As2".
    const int octave = (midiNote - pitchClass) / 12 - 1;
    return std::string(names[pitchClass]) + std::to_string(octave);
}

std::vector<PlannedRecording> recordingPlan(Guitar guitar)
{
    std::vector<PlannedRecording> plan;
    const bool nylon = guitar == Guitar::nylon;
    for (int string = 0; string < 6; ++string)
        for (int fret = 0; fret <= highestFret(int(guitar), string); ++fret)
        {
            // Skipped frets leave gaps, so an entry's position cannot be computed from string and
            // fret.
            if (!isRecordedFret(int(guitar), string, fret))
                continue;
            for (int layer = 0; layer < 3; ++layer)
            {
                PlannedRecording planned;
                planned.guitar = guitar;
                planned.string = string;
                planned.fret = fret;
                planned.layer = layer;
                planned.note = standardTuning[(size_t)string] + fret;
                planned.folder = guitarFolder(guitar);
                planned.fileName = std::string(nylon ? "INSGuitarNylon" : "INSGuitarSteel") + "_" +
                                   stringFields[string] + "_" +
                                   (nylon ? nylonLayerFields[layer] : steelLayerFields[layer]) + "_" +
                                   noteFieldName(planned.note) + "_01.wav";
                plan.push_back(planned);
            }
        }
    return plan;
}

std::vector<PlannedRecording> fullRecordingPlan()
{
    auto plan = recordingPlan(Guitar::nylon);
    auto steel = recordingPlan(Guitar::steel);
    plan.insert(plan.end(), steel.begin(), steel.end());
    return plan;
}

// Leaves out untouched when nothing matches, which includes indices out of range.
bool findRecording(Guitar guitar, int string, int fret, int layer, PlannedRecording& out)
{
    for (const auto& planned : recordingPlan(guitar))
        if (planned.string == string && planned.fret == fret && planned.layer == layer)
        {
            out = planned;
            return true;
        }
    return false;
}
} // namespace acoustic::synth
