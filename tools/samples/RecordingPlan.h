#pragma once

#include "guitar/Neck.h"

#include <string>
#include <vector>

namespace acoustic::synth
{
// Numbered as guitar/Neck.h numbers them, whose recorded frets the plan holds.
enum class Guitar
{
    nylon = 0,
    steel = 1
};

// One recording of the set: which guitar, string (0 = low E .. 5 = high E), fret and layer
// (0..2), the MIDI note it sounds in standard tuning, and where it is written.
struct PlannedRecording
{
    Guitar guitar = Guitar::nylon;
    int string = 0;
    int fret = 0;
    int layer = 0;
    int note = 40;
    std::string folder;   // "meta-nylon-guitar" or "meta-steel-guitar"
    std::string fileName; // e.g. "INSGuitarNylon_StringA_Vel01Finger_A2_01.wav"
};

// The folder of a guitar inside the Samples folder.
const char* guitarFolder(Guitar guitar) noexcept;

// The note field of a file name: "E2", "As2", "C6".
std::string noteFieldName(int midiNote);

// Every recording of one guitar (348 nylon, 375 steel) in a fixed order: string, fret, layer.
std::vector<PlannedRecording> recordingPlan(Guitar guitar);

// Both guitars, nylon first: the 723 recordings.
std::vector<PlannedRecording> fullRecordingPlan();

// The recording of that guitar, string, fret and layer, if the set has one.
bool findRecording(Guitar guitar, int string, int fret, int layer, PlannedRecording& out);
} // namespace acoustic::synth
