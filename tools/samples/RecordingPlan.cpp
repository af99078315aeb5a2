#include "RecordingPlan.h"

namespace acoustic::synth
{
namespace
{
const char* const stringFields[6] = {"StringLowE", "StringA", "StringD", "StringG", "StringB", "StringHighE"};
const char* const nylonLayerFields[3] = {"Vel01Finger", "Vel02Pick", "Vel03Pick"};
const char* const steelLayerFields[3] = {"Vel01", "Vel02", "Vel03"};

// Highest fret recorded on a string. The nylon guitar's outer strings reach one fret further
// than its inner ones; the steel guitar has twenty frets on every string.
int lastFret(Guitar guitar, int string) noexcept
{
    if (guitar == Guitar::steel)
        return 20;
    return (string == 0 || string == 5) ? 19 : 18;
}

// The steel guitar's low E string has no B2 recording (the A string's fret 2 covers it).
bool recorded(Guitar guitar, int string, int fret) noexcept
{
    return !(guitar == Guitar::steel && string == 0 && openNotes[0] + fret == 47);
}
} // namespace

const char* guitarFolder(Guitar guitar) noexcept
{
    return guitar == Guitar::nylon ? "meta-nylon-guitar" : "meta-steel-guitar";
}

std::string noteFieldName(int midiNote)
{
    static const char* const names[12] = {"C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "B"};
    const int pitchClass = ((midiNote % 12) + 12) % 12;
    const int octave = (midiNote - pitchClass) / 12 - 1;
    return std::string(names[pitchClass]) + std::to_string(octave);
}

std::vector<PlannedRecording> recordingPlan(Guitar guitar)
{
    std::vector<PlannedRecording> plan;
    const bool nylon = guitar == Guitar::nylon;
    for (int string = 0; string < 6; ++string)
        for (int fret = 0; fret <= lastFret(guitar, string); ++fret)
        {
            if (!recorded(guitar, string, fret))
                continue;
            for (int layer = 0; layer < 3; ++layer)
            {
                PlannedRecording planned;
                planned.guitar = guitar;
                planned.string = string;
                planned.fret = fret;
                planned.layer = layer;
                planned.note = openNotes[string] + fret;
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
