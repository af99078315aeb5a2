/*
 * Judges measured notes against target ranges for a nylon and a steel guitar. makeRows builds the
 * list of rows, each pairing a name and two range texts with a function that picks the notes it
 * applies to and gives a value with its limits. rowValue runs that function and turns the lookup
 * of an absent note into "does not apply"; evaluateRow and writeNoteTable both go through it.
 * evaluateRow condenses one row for one guitar, and formatTable prints those results and decides
 * the pass. The limits sit in the functions and the texts are for display, so the two must be
 * changed together.
 */
#include "TargetTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace acoustic::analysis
{
namespace
{
// Strings count from 0 at the lowest, so this takes in E, A and D.
bool bass(const NoteKey& k)
{
    return k.string <= 2;
}
bool treble(const NoteKey& k)
{
    return k.string >= 3;
}
bool lowFrets(const NoteKey& k)
{
    return k.fret <= 11;
}
// Not the complement of lowFrets: frets 12 and up on the bass strings, and frets above 17
// anywhere, belong to neither group.
bool highFrets(const NoteKey& k)
{
    return k.string >= 3 && k.fret >= 12 && k.fret <= 17;
}

// Notes from B3 (MIDI 59) up, whatever string and fret play them.
bool fromB3(const NoteKey& k)
{
    // MIDI numbers of the open strings, E2 to E4. The sum reaches 59 at fret 19 on string 0, at
    // fret 4 on string 3, and at the open string on strings 4 and 5.
    static const int open[6] = {40, 45, 50, 55, 59, 64};
    return open[k.string] + k.fret >= 59;
}

using Getter = double NoteMeasures::*;

// A row whose value is one measure of the recording itself.
TargetRow simpleRow(std::string name, std::function<bool(const NoteKey&)> applies, Getter getter,
                    double nylonLow, double nylonHigh, double steelLow, double steelHigh,
                    std::string nylonText, std::string steelText)
{
    TargetRow row;
    row.name = std::move(name);
    row.rangeText[0] = std::move(nylonText);
    row.rangeText[1] = std::move(steelText);
    // Captures by value because the function is stored in the row and runs long after simpleRow
    // has returned.
    row.evaluate = [=](const NoteKey& k, const MeasuredSet& set, double& value, double& low, double& high)
    {
        if (!applies(k))
            return false;
        // at() throws when the key is absent; rowValue relies on that instead of a check in each
        // row.
        value = set.at(k).*getter;
        low = k.guitar == 0 ? nylonLow : steelLow;
        high = k.guitar == 0 ? nylonHigh : steelHigh;
        return true;
    };
    return row;
}

// The order of the push_back calls is the order of the lines in both the printed table and the CSV
// file.
std::vector<TargetRow> makeRows()
{
    std::vector<TargetRow> rows;
    // Layer 1 is the middle one, between soft (0) and hard (2). The rows below copy this lambda,
    // since it is a local that ends with makeRows.
    auto middle = [](const NoteKey& k) { return k.layer == 1; };

    // The four numbers are nylon low and high, then steel low and high; the two texts repeat them
    // for the reader and are not parsed.
    rows.push_back(simpleRow(
        "T60 (T30 slope), open bass strings", [](const NoteKey& k) { return k.fret == 0 && bass(k); },
        &NoteMeasures::t60, 6, 14, 8, 18, "6-14 s", "8-18 s"));
    rows.push_back(simpleRow(
        "T60, open treble strings", [](const NoteKey& k) { return k.fret == 0 && treble(k); },
        &NoteMeasures::t60, 2.5, 6, 4, 9, "2.5-6 s", "4-9 s"));
    rows.push_back(simpleRow("T60, frets 12-17 on treble strings", highFrets, &NoteMeasures::t60, 1.5, 3, 2.5,
                             4.5, "1.5-3 s", "2.5-4.5 s"));
    rows.push_back(simpleRow(
        "level at 1 s, bass (strings E A D, frets 0-11)",
        [](const NoteKey& k) { return bass(k) && lowFrets(k); }, &NoteMeasures::levelAt1s, -11, -2, -15, -4,
        "-11..-2 dB", "-15..-4 dB"));
    rows.push_back(simpleRow(
        "level at 1 s, treble (strings G B E, frets 0-11)",
        [](const NoteKey& k) { return treble(k) && lowFrets(k); }, &NoteMeasures::levelAt1s, -22, -8, -20,
        -10, "-22..-8 dB", "-20..-10 dB"));
    rows.push_back(simpleRow("level at 1 s, high frets (12-17, treble)", highFrets, &NoteMeasures::levelAt1s,
                             -32, -20, -22, -17, "-32..-20 dB", "-22..-17 dB"));
    rows.push_back(simpleRow(
        "rise time 10-50 %, bass strings", [](const NoteKey& k) { return bass(k); }, &NoteMeasures::riseMs, 1,
        10, 0.5, 3, "1-10 ms", "0.5-3 ms"));
    rows.push_back(simpleRow(
        "rise time 10-50 %, treble strings", [](const NoteKey& k) { return treble(k); },
        &NoteMeasures::riseMs, 1, 5, 0.5, 3, "1-5 ms", "0.5-3 ms"));
    rows.push_back(simpleRow(
        "centroid 20-70 ms, middle layer, bass",
        [=](const NoteKey& k) { return middle(k) && bass(k) && lowFrets(k); }, &NoteMeasures::centroidOnset,
        420, 830, 1500, 2800, "420-830 Hz", "1.5-2.8 kHz"));
    rows.push_back(simpleRow(
        "centroid 20-70 ms, middle layer, treble",
        [=](const NoteKey& k) { return middle(k) && treble(k) && lowFrets(k); }, &NoteMeasures::centroidOnset,
        800, 2900, 2000, 3500, "0.8-2.9 kHz", "2.0-3.5 kHz"));
    rows.push_back(simpleRow(
        "centroid 20-70 ms, middle layer, high frets",
        [=](const NoteKey& k) { return middle(k) && highFrets(k); }, &NoteMeasures::centroidOnset, 2600, 3900,
        3300, 4900, "2.6-3.9 kHz", "3.3-4.9 kHz"));

    {
        TargetRow row;
        row.name = "centroid at 1 s / centroid at onset";
        row.rangeText[0] = "0.3-0.5";
        row.rangeText[1] = "0.25-0.45";
        row.evaluate = [](const NoteKey& k, const MeasuredSet& set, double& value, double& low, double& high)
        {
            const auto& m = set.at(k);
            // A recording without a measured centroid at 1 s gives NaN here. The row still applies
            // to it, and evaluateRow counts it as not inside.
            value = m.centroidAt1s / m.centroidOnset;
            low = k.guitar == 0 ? 0.3 : 0.25;
            high = k.guitar == 0 ? 0.5 : 0.45;
            return true;
        };
        rows.push_back(row);
    }
    {
        TargetRow row;
        row.name = "harmonic tilt 1-8 at 50 ms, middle layer";
        row.rangeText[0] = "-11..-7 dB/oct";
        row.rangeText[1] = "bass -10..-4, treble -5..-2";
        row.evaluate = [=](const NoteKey& k, const MeasuredSet& set, double& value, double& low, double& high)
        {
            if (!middle(k))
                return false;
            value = set.at(k).tiltDbPerOctave;
            if (k.guitar == 0)
            {
                low = -11;
                high = -7;
            }
            else
            {
                // The steel limits depend on the string, which is why the steel text above names
                // two ranges while the nylon text has one.
                low = bass(k) ? -10 : -5;
                high = bass(k) ? -4 : -2;
            }
            return true;
        };
        rows.push_back(row);
    }
    {
        TargetRow row;
        row.name = "partial decay, first 2 s: measured / law (median of 1-8)";
        row.rangeText[0] = "0.67-1.5 x (8+9 f/kHz)";
        row.rangeText[1] = "0.67-1.5 x (8.5+6 f/kHz)";
        row.evaluate = [](const NoteKey& k, const MeasuredSet& set, double& value, double& low, double& high)
        {
            // The measured rate was already divided by the expected one when the note was
            // measured, so both guitars share the same limits. The texts above quote the constants
            // of decayLaw and must follow them.
            value = set.at(k).decayRatio;
            low = 0.67;
            high = 1.5;
            return true;
        };
        rows.push_back(row);
    }
    {
        TargetRow row;
        row.name = "inharmonicity B, open strings, middle layer";
        row.rangeText[0] = "1e-5..1e-4";
        row.rangeText[1] = "E2 1e-4, A2 4e-5, D3 3e-5..1.2e-4, G3 3-7e-5, B3 6e-5, E4 2e-5 (x/÷1.4)";
        row.evaluate = [=](const NoteKey& k, const MeasuredSet& set, double& value, double& low, double& high)
        {
            if (!middle(k) || k.fret != 0)
                return false;
            value = set.at(k).inharmonicity;
            if (k.guitar == 0)
            {
                low = 1e-5;
                high = 1e-4;
                return true;
            }
            // Centre values for the steel strings. The zeros at strings 2 and 3 are never read,
            // because those strings have explicit limits in the branches below. String 0 gets 1e-4
            // / 1.4 to 1e-4 x 1.4, about 7.1e-5 to 1.4e-4.
            static const double centre[6] = {1e-4, 4e-5, 0.0, 0.0, 6e-5, 2e-5};
            if (k.string == 2)
            {
                low = 3e-5;
                high = 1.2e-4;
            }
            else if (k.string == 3)
            {
                low = 3e-5;
                high = 7e-5;
            }
            else
            {
                low = centre[k.string] / 1.4;
                high = centre[k.string] * 1.4;
            }
            return true;
        };
        rows.push_back(row);
    }
    // Shortening a string raises B by the inverse square of its length. Fret 5 gives 2^(10/12),
    // about 1.8, and fret 12 halves the length and gives 4. With the tolerance of 1.3 the limits
    // are about 1.38 to 2.34 and 3.08 to 5.2.
    for (int fret : {5, 12})
    {
        TargetRow row;
        const double factor = fret == 5 ? 1.8 : 4.0;
        row.name = "B at fret " + std::to_string(fret) + " / B open, middle layer";
        row.rangeText[0] = row.rangeText[1] = (fret == 5 ? "1.8" : "4") + std::string(" (x/÷1.3)");
        // fret and factor are captured by value; they belong to one pass of the loop, while the
        // function lives on in the row.
        row.evaluate = [=](const NoteKey& k, const MeasuredSet& set, double& value, double& low, double& high)
        {
            if (!middle(k) || k.fret != fret)
                return false;
            // The same string of the same guitar, open, on the middle layer. If the set lacks it,
            // at() throws and the fretted note drops out of this row instead of counting as a
            // miss.
            const NoteKey open{k.guitar, k.string, 0, 1};
            value = set.at(k).inharmonicity / set.at(open).inharmonicity;
            low = factor / 1.3;
            high = factor * 1.3;
            return true;
        };
        rows.push_back(row);
    }
    for (int layer : {0, 2})
    {
        TargetRow row;
        row.name = layer == 0 ? "onset centroid soft / middle layer" : "onset centroid hard / middle layer";
        row.rangeText[0] = row.rangeText[1] = layer == 0 ? "0.7 (0.6-0.8)" : "1.25 (1.1-1.4)";
        row.evaluate = [=](const NoteKey& k, const MeasuredSet& set, double& value, double& low, double& high)
        {
            if (k.layer != layer)
                return false;
            // The reference is the same note on the middle layer, so a soft or hard recording
            // counts here only when its middle partner is in the set.
            const NoteKey mid{k.guitar, k.string, k.fret, 1};
            value = set.at(k).centroidOnset / set.at(mid).centroidOnset;
            low = layer == 0 ? 0.6 : 1.1;
            high = layer == 0 ? 0.8 : 1.4;
            return true;
        };
        rows.push_back(row);
    }
    {
        TargetRow row;
        row.name = "harmonic 2 over fundamental at onset, E and A strings, frets 0-11, middle layer";
        row.rangeText[0] = row.rangeText[1] = "3-20 dB";
        row.evaluate = [=](const NoteKey& k, const MeasuredSet& set, double& value, double& low, double& high)
        {
            // Stricter than bass(): string 2 (D) is left out.
            if (!middle(k) || k.string > 1 || !lowFrets(k))
                return false;
            value = set.at(k).fundamentalBelowSecond;
            low = 3;
            high = 20;
            return true;
        };
        rows.push_back(row);
    }

    // The attack: the finger's or pick's noise, the body's knock, the build-up.
    rows.push_back(simpleRow("noise-like share of the first 30 ms, middle layer", middle, &NoteMeasures::noiseShare,
                             0.05, 0.5, 0.06, 0.45, "0.05-0.5", "0.06-0.45"));
    rows.push_back(simpleRow("time of that burst's peak after the onset", middle, &NoteMeasures::burstPeakMs, 2, 15,
                             2, 15, "2-15 ms", "2-15 ms"));
    rows.push_back(simpleRow("energy below the fundamental, first 100 ms, B3 and up", fromB3,
                             &NoteMeasures::lowBandDb, -26, -10, -38, -15, "-26..-10 dB", "-38..-15 dB"));
    const auto everyNote = [](const NoteKey&) { return true; };
    rows.push_back(simpleRow("time of the envelope peak after the onset", everyNote, &NoteMeasures::envelopePeakMs,
                             8, 40, 5, 30, "8-40 ms", "5-30 ms"));
    // The lower limit of -1e9 stands for "no lower limit" and keeps the two-sided comparison in
    // evaluateRow usable for one-sided targets.
    rows.push_back(simpleRow("envelope peak in the first 6 ms over the peak at 20-60 ms", everyNote,
                             &NoteMeasures::earlyPeakDb, -1e9, 1, -1e9, 1, "at most +1 dB", "at most +1 dB"));
    rows.push_back(simpleRow("energy above 20 kHz in the first 20 ms", everyNote, &NoteMeasures::ultrasonicDb,
                             -1e9, -35, -1e9, -35, "below -35 dB", "below -35 dB"));

    // The decay across the register.
    rows.push_back(simpleRow("T60, notes B3 and up (all frets)", fromB3, &NoteMeasures::t60, 1.7, 4.0, 2.7, 6,
                             "1.7-4.0 s", "2.7-6 s"));
    rows.push_back(simpleRow("level at 1 s, notes B3 and up", fromB3, &NoteMeasures::levelAt1s, -32, -16, -22, -10,
                             "-32..-16 dB", "-22..-10 dB"));
    {
        TargetRow row;
        row.name = "T60, open bass strings, median over the strings";
        row.rangeText[0] = "9.5-13 s";
        row.rangeText[1] = "8.5-13 s";
        row.evaluate = [](const NoteKey& k, const MeasuredSet& set, double& value, double& low, double& high)
        {
            if (k.fret != 0 || !bass(k))
                return false;
            std::vector<double> t60s;
            // Each open bass note of a guitar and layer yields this same median, so one layer adds
            // three equal entries to the counts. All three strings must be in the set, otherwise
            // at() throws and none of them counts.
            for (int string = 0; string <= 2; ++string)
                t60s.push_back(set.at({k.guitar, string, 0, k.layer}).t60);
            std::sort(t60s.begin(), t60s.end());
            value = t60s[1];
            low = k.guitar == 0 ? 9.5 : 8.5;
            high = 13;
            return true;
        };
        rows.push_back(row);
    }

    // The spectrum.
    rows.push_back(simpleRow("third harmonic relative to the strongest at 50 ms, middle layer", middle,
                             &NoteMeasures::thirdHarmonicDb, -25, -8, -20, -5, "-25..-8 dB", "-20..-5 dB"));
    {
        TargetRow row;
        row.name = "fourth harmonic relative to the strongest, bass strings";
        row.rangeText[0] = "-";
        row.rangeText[1] = "-25..-6 dB";
        row.evaluate = [](const NoteKey& k, const MeasuredSet& set, double& value, double& low, double& high)
        {
            // Nylon notes never apply, so the nylon cells of this row print as "-".
            if (k.guitar != 1 || !bass(k))
                return false;
            value = set.at(k).fourthHarmonicDb;
            low = -25;
            high = -6;
            return true;
        };
        rows.push_back(row);
    }
    {
        TargetRow row;
        row.name = "inharmonicity B, notes B3 and up, middle layer";
        row.rangeText[0] = "4e-5..1.5e-4";
        row.rangeText[1] = "2e-5..1.4e-4";
        row.evaluate = [=](const NoteKey& k, const MeasuredSet& set, double& value, double& low, double& high)
        {
            // Stiffness is measured on the middle layer's open, fifth and twelfth frets only.
            if (!middle(k) || !fromB3(k) || (k.fret != 0 && k.fret != 5 && k.fret != 12))
                return false;
            value = set.at(k).inharmonicity;
            low = k.guitar == 0 ? 4e-5 : 2e-5;
            high = k.guitar == 0 ? 1.5e-4 : 1.4e-4;
            return true;
        };
        rows.push_back(row);
    }
    rows.push_back(simpleRow("decay rate of partials between 1.2 and 2.4 kHz", everyNote,
                             &NoteMeasures::midBandDecay, -40, -20, -30, -15, "-40..-20 dB/s", "-30..-15 dB/s"));

    // The sustain and the end.
    rows.push_back(simpleRow("wobble of partials 1-6 about their decay, 0.1-2 s, bass strings",
                             [](const NoteKey& k) { return bass(k); }, &NoteMeasures::wobbleDb, 0.5, 2.5, 0.3, 3,
                             "0.5-2.5 dB", "0.3-3 dB"));
    rows.push_back(simpleRow("end of the recording relative to its peak", everyNote, &NoteMeasures::endDb, -1e9,
                             -66, -1e9, -66, "at least 66 dB down", "at least 66 dB down"));
    return rows;
}
} // namespace

// Guitar 0 is nylon and any other value counts as steel. A partial at 1 kHz is expected to fall by
// 8 + 9 = 17 dB/s on nylon and by 8.5 + 6 = 14.5 dB/s on steel.
DecayLaw decayLaw(int guitar)
{
    return guitar == 0 ? DecayLaw{8.0, 9.0} : DecayLaw{8.5, 6.0};
}

// The rows are built on the first call and kept until the program ends, so the returned reference
// stays valid and the callers see one order.
const std::vector<TargetRow>& targetRows()
{
    static const std::vector<TargetRow> rows = makeRows();
    return rows;
}

// False means either that the row does not apply to the note or that a note it needs is not in the
// set; the outputs are then not to be used. True does not promise a number, since value may be
// NaN.
bool rowValue(const TargetRow& row, const NoteKey& key, const MeasuredSet& set, double& value, double& low,
              double& high)
{
    try
    {
        return row.evaluate(key, set, value, low, high);
    }
    catch (const std::out_of_range&)
    {
        return false;
    }
}

RowResult evaluateRow(const TargetRow& row, const MeasuredSet& set, int guitar)
{
    RowResult result;
    std::vector<double> values;
    for (const auto& [key, measures] : set)
    {
        if (key.guitar != guitar)
            continue;
        double value = 0, low = 0, high = 0;
        if (!rowValue(row, key, set, value, low, high))
            continue;
        ++result.applicable;
        // A value that could not be measured stays out of the median, where NaN would upset the
        // sort, but it has already been counted as applicable and so lowers the share inside.
        if (!std::isnan(value))
            values.push_back(value);
        // Both limits belong to the range. Comparisons with NaN are false, so an unmeasured value
        // goes to the outside branch, which keeps the first six examples in the set's order.
        if (value >= low && value <= high)
            ++result.inside;
        else if (result.outside.size() < 6)
        {
            char text[160];
            std::snprintf(text, sizeof text, "s%d f%d l%d: %.4g", key.string, key.fret, key.layer, value);
            result.outside.push_back(text);
        }
    }
    if (!values.empty())
    {
        std::sort(values.begin(), values.end());
        // For an even count this takes the upper of the two middle values: with four values, the
        // third smallest. If no value was measured, the median keeps the initial value from
        // RowResult.
        result.median = values[values.size() / 2];
    }
    return result;
}

bool writeNoteTable(const MeasuredSet& set, const std::string& path, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
    {
        error = "cannot write " + path;
        return false;
    }
    std::fprintf(file, "row,guitar,string,fret,layer,value,low,high,inside\n");
    // One line per pair of row and note, so a note shows up once for each row that applies to it,
    // and pairs that do not apply are skipped.
    for (const auto& row : targetRows())
        for (const auto& [key, measures] : set)
        {
            double value = 0, low = 0, high = 0;
            if (!rowValue(row, key, set, value, low, high))
                continue;
            // Row names hold commas; quote them as CSV does.
            std::fprintf(file, "\"%s\",%s,%d,%d,%d,%.6g,%.6g,%.6g,%d\n", row.name.c_str(),
                         key.guitar == 0 ? "nylon" : "steel", key.string, key.fret, key.layer, value, low, high,
                         value >= low && value <= high ? 1 : 0);
        }
    // Buffered output is flushed here, so a write error may first appear when the file is closed.
    const bool ok = std::fclose(file) == 0;
    if (!ok)
        error = "cannot write " + path;
    return ok;
}

std::string formatTable(const MeasuredSet& set, bool& passes, bool verbose)
{
    // Starts true and is cleared by any row whose share falls below 90 % for either guitar. A row
    // without applicable notes leaves it alone, so an empty set passes.
    passes = true;
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line, "| %-62s | %-24s | %-17s | %-10s | %-26s | %-17s | %-10s |\n", "measure",
                  "nylon target", "nylon inside", "median", "steel target", "steel inside", "median");
    out += line;
    // Each run of dashes is two longer than its column's width in the format string, for the
    // blanks on both sides: 62 + 2 = 64. Changing a width means changing it in the header, here
    // and in the row format.
    out += "|" + std::string(64, '-') + "|" + std::string(26, '-') + "|" + std::string(19, '-') + "|" +
           std::string(12, '-') + "|" + std::string(28, '-') + "|" + std::string(19, '-') + "|" +
           std::string(12, '-') + "|\n";
    std::string misses;
    for (const auto& row : targetRows())
    {
        std::string cells[2], medians[2];
        for (int guitar = 0; guitar < 2; ++guitar)
        {
            const auto r = evaluateRow(row, set, guitar);
            char cell[64], med[32];
            if (r.applicable == 0)
            {
                std::snprintf(cell, sizeof cell, "-");
                std::snprintf(med, sizeof med, "-");
            }
            else
            {
                // The branch above guarantees a divisor above zero. 45 of 50 is exactly 90 % and
                // passes; 44 of 50 is 88 %, gets the " !" mark and clears passes.
                const double share = 100.0 * r.inside / r.applicable;
                std::snprintf(cell, sizeof cell, "%d/%d %5.1f%%%s", r.inside, r.applicable, share,
                              share >= 90.0 ? "" : " !");
                std::snprintf(med, sizeof med, "%.4g", r.median);
                if (share < 90.0)
                    passes = false;
            }
            cells[guitar] = cell;
            medians[guitar] = med;
            // Examples are gathered apart from the table and appended after it, so they do not
            // break up its lines.
            if (verbose && !r.outside.empty())
            {
                misses += row.name + (guitar == 0 ? " [nylon]:" : " [steel]:");
                for (const auto& o : r.outside)
                    misses += "  " + o;
                misses += "\n";
            }
        }
        // %-26s pads a short text but does not cut a long one, so the steel text is cut
        // beforehand; the per-string list for inharmonicity loses its tail here.
        std::snprintf(line, sizeof line, "| %-62s | %-24s | %-17s | %-10s | %-26s | %-17s | %-10s |\n",
                      row.name.c_str(), row.rangeText[0].c_str(), cells[0].c_str(), medians[0].c_str(),
                      row.rangeText[1].substr(0, 26).c_str(), cells[1].c_str(), medians[1].c_str());
        out += line;
    }
    if (verbose)
        out += "\nSome recordings outside their range:\n" + misses;
    return out;
}
} // namespace acoustic::analysis
