#include "NoteAnalysis.h"
#include "NoteRenderer.h"
#include "RecordingPlan.h"
#include "TargetTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>

using namespace acoustic;

// A handful of recordings rendered in full quality and measured as the measurement tool measures
// the whole set, checked against the ranges measured on real nylon and steel guitars.
TEST(SampleSynthTargets, ASampleOfNotesIsInsideTheRanges)
{
    struct Place
    {
        int string, fret, layer;
    };
    // Open bass and treble strings, a middle fret, the high frets, and all three layers of one note.
    const Place places[] = {{0, 0, 1}, {1, 0, 1}, {3, 0, 1}, {5, 0, 0}, {5, 0, 1},
                            {5, 0, 2}, {2, 7, 1}, {5, 5, 1}, {4, 13, 1}, {5, 12, 1}, {3, 15, 1}, {4, 17, 1}};
    analysis::MeasuredSet set;
    for (int guitar = 0; guitar < 2; ++guitar)
        for (const auto& p : places)
        {
            synth::PlannedRecording planned;
            ASSERT_TRUE(synth::findRecording(guitar == 0 ? synth::Guitar::nylon : synth::Guitar::steel,
                                             p.string, p.fret, p.layer, planned));
            const auto x = synth::renderRecording(planned, synth::Quality::full);
            set[{guitar, p.string, p.fret, p.layer}] = analysis::measureNote(
                x, 48000.0, synth::nominalFrequency(planned.note), analysis::decayLaw(guitar),
                p.layer == 1 && (p.fret == 0 || p.fret == 5 || p.fret == 12));
        }

    // The rows the generated set holds for at least 90 % of its recordings, per guitar (the
    // measurement tool prints the whole table). The sample leans on open strings and the ends of
    // the neck, where the misses of a row gather, so each row must hold for 70 % of it.
    const std::set<std::string> held[2] = {
        {"T60 (T30 slope), open bass strings", "T60, open treble strings", "T60, frets 12-17 on treble strings",
         "level at 1 s, bass (strings E A D, frets 0-11)", "level at 1 s, treble (strings G B E, frets 0-11)",
         "level at 1 s, high frets (12-17, treble)", "rise time 10-50 %, bass strings",
         "rise time 10-50 %, treble strings", "centroid 20-70 ms, middle layer, bass",
         "centroid 20-70 ms, middle layer, treble", "centroid 20-70 ms, middle layer, high frets",
         "centroid at 1 s / centroid at onset",
         "partial decay, first 2 s: measured / law (median of 1-8)", "inharmonicity B, open strings, middle layer",
         "B at fret 5 / B open, middle layer", "B at fret 12 / B open, middle layer",
         "onset centroid soft / middle layer", "onset centroid hard / middle layer",
         "harmonic tilt 1-8 at 50 ms, middle layer",
         "harmonic 2 over fundamental at onset, E and A strings, frets 0-11, middle layer"},
        {"T60 (T30 slope), open bass strings", "T60, open treble strings", "T60, frets 12-17 on treble strings",
         "level at 1 s, bass (strings E A D, frets 0-11)", "level at 1 s, treble (strings G B E, frets 0-11)",
         "level at 1 s, high frets (12-17, treble)", "rise time 10-50 %, bass strings",
         "rise time 10-50 %, treble strings", "centroid 20-70 ms, middle layer, bass",
         "centroid 20-70 ms, middle layer, treble", "centroid 20-70 ms, middle layer, high frets",
         "centroid at 1 s / centroid at onset", "partial decay, first 2 s: measured / law (median of 1-8)",
         "inharmonicity B, open strings, middle layer", "B at fret 5 / B open, middle layer",
         "B at fret 12 / B open, middle layer", "onset centroid soft / middle layer",
         "onset centroid hard / middle layer", "harmonic tilt 1-8 at 50 ms, middle layer",
         "harmonic 2 over fundamental at onset, E and A strings, frets 0-11, middle layer"}};
    std::set<std::string> known;
    for (const auto& row : analysis::targetRows())
        known.insert(row.name);
    int checked[2] = {};
    for (int guitar = 0; guitar < 2; ++guitar)
    {
        for (const auto& name : held[guitar])
            EXPECT_TRUE(known.count(name)) << "no row named " << name;
        for (const auto& row : analysis::targetRows())
        {
            if (!held[guitar].count(row.name))
                continue;
            int applied = 0, inside = 0;
            std::string misses;
            for (const auto& [key, measures] : set)
            {
                if (key.guitar != guitar)
                    continue;
                double value = 0.0, low = 0.0, high = 0.0;
                if (!analysis::rowValue(row, key, set, value, low, high))
                    continue; // not this row's, or its partner recording is not in the sample
                ++applied;
                if (value >= low && value <= high)
                    ++inside;
                else
                    misses += " string " + std::to_string(key.string) + " fret " + std::to_string(key.fret) +
                              " layer " + std::to_string(key.layer) + ": " + std::to_string(value) + ";";
            }
            EXPECT_GT(applied, 0) << row.name << ": the sample has no recording it applies to";
            EXPECT_GE(inside, 0.7 * applied) << row.name << (guitar == 0 ? " [nylon]" : " [steel]") << ": " << inside
                                             << "/" << applied << " inside; outside:" << misses;
            checked[guitar] += applied;
        }
    }
    EXPECT_GT(checked[0], 20);
    EXPECT_GT(checked[1], 20);
}
