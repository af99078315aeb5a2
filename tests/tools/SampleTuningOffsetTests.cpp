#include "NoteAnalysis.h"
#include "NoteRenderer.h"
#include "PitchOffsets.h"
#include "RecordingPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace acoustic;

namespace
{
std::map<std::string, double> committedOffsets()
{
    std::ifstream in(std::string(KELMO_SOURCE_DIR) + "/Resources/tuning.json");
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, double> offsets;
    EXPECT_TRUE(analysis::parsePitchOffsets(text.str(), offsets)) << "Resources/tuning.json does not parse";
    return offsets;
}
} // namespace

// The committed pitch offsets belong to the generator in this tree: regenerating a few
// recordings in full quality and measuring them again gives the committed numbers.
TEST(SampleTuningOffsets, CommittedOffsetsMatchRegeneratedRecordings)
{
    const auto offsets = committedOffsets();
    struct Pick
    {
        synth::Guitar guitar;
        int string, fret, layer;
    };
    // Open and fretted, low and high, every layer, both guitars.
    const Pick picks[] = {{synth::Guitar::nylon, 0, 0, 0},  {synth::Guitar::nylon, 2, 9, 1},
                          {synth::Guitar::nylon, 5, 19, 2}, {synth::Guitar::steel, 0, 3, 1},
                          {synth::Guitar::steel, 3, 12, 2}, {synth::Guitar::steel, 5, 20, 0}};
    for (const auto& p : picks)
    {
        synth::PlannedRecording planned;
        ASSERT_TRUE(synth::findRecording(p.guitar, p.string, p.fret, p.layer, planned));
        const auto samples = synth::renderRecording(planned, synth::Quality::full);
        const double cents =
            analysis::pitchOffsetCents(samples, 48000.0, synth::nominalFrequency(planned.note));
        const auto committed = offsets.find(planned.fileName);
        ASSERT_NE(committed, offsets.end()) << planned.fileName << " has no committed offset";
        // Four decimals are written; the generator is deterministic, so only the rounding differs.
        EXPECT_NEAR(cents, committed->second, 0.0001) << planned.fileName;
    }
}

TEST(SampleTuningOffsets, CommittedDocumentNamesEveryRecordingOnce)
{
    const auto offsets = committedOffsets();
    std::set<std::string> expected;
    for (const auto& planned : synth::fullRecordingPlan())
        expected.insert(planned.fileName);
    ASSERT_EQ(expected.size(), 723u);
    EXPECT_EQ(offsets.size(), expected.size());
    for (const auto& name : expected)
    {
        const auto it = offsets.find(name);
        ASSERT_NE(it, offsets.end()) << name;
        // Inside the range the loader applies without clamping.
        EXPECT_LT(std::abs(it->second), 50.0) << name;
    }
}

TEST(SampleTuningOffsets, DocumentFormat)
{
    // Four decimals, one member per line, a rounded zero without its sign; read back exactly.
    const std::vector<std::pair<std::string, double>> offsets = {
        {"a.wav", -2.64049}, {"b.wav", 38.55114}, {"c.wav", -0.00001}, {"d.wav", 7.0}};
    const std::string text = analysis::formatPitchOffsets(offsets);
    EXPECT_EQ(text, "{\n  \"a.wav\": -2.6405,\n  \"b.wav\": 38.5511,\n  \"c.wav\": 0.0000,\n  \"d.wav\": 7.0000\n}\n");
    std::map<std::string, double> back;
    ASSERT_TRUE(analysis::parsePitchOffsets(text, back));
    ASSERT_EQ(back.size(), 4u);
    EXPECT_DOUBLE_EQ(back["a.wav"], -2.6405);
    EXPECT_DOUBLE_EQ(back["b.wav"], 38.5511);
    EXPECT_DOUBLE_EQ(back["c.wav"], 0.0);
    for (const char* bad : {"", "[1, 2]", "{\"a.wav\": }", "{\"a.wav\" 1}"})
    {
        std::map<std::string, double> ignored;
        EXPECT_FALSE(analysis::parsePitchOffsets(bad, ignored)) << bad;
    }
}
