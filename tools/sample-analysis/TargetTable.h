#pragma once

#include "NoteAnalysis.h"

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace acoustic::analysis
{
// Where a measured recording belongs.
struct NoteKey
{
    int guitar = 0; // 0 nylon, 1 steel
    int string = 0;
    int fret = 0;
    int layer = 0;

    bool operator<(const NoteKey& o) const
    {
        return std::tie(guitar, string, fret, layer) < std::tie(o.guitar, o.string, o.fret, o.layer);
    }
};

using MeasuredSet = std::map<NoteKey, NoteMeasures>;

// The partial decay law measured on real nylon and steel guitar notes.
DecayLaw decayLaw(int guitar);

// One target: a measured quantity, the recordings it applies to and, per guitar and string,
// its range. A value of NaN counts as outside.
struct TargetRow
{
    std::string name;
    std::string rangeText[2]; // as printed, per guitar
    // For one recording: whether the row applies, and if so the value and its range.
    std::function<bool(const NoteKey&, const MeasuredSet&, double& value, double& low, double& high)>
        evaluate;
};

// Every row of the target table.
const std::vector<TargetRow>& targetRows();

// The row's value and range for one recording; false when the row does not apply to it or a
// partner recording it compares with (another layer or fret) is not in the set.
bool rowValue(const TargetRow& row, const NoteKey& key, const MeasuredSet& set, double& value, double& low,
              double& high);

struct RowResult
{
    int applicable = 0;
    int inside = 0;
    double median = 0.0;
    std::vector<std::string> outside; // a few of the recordings that miss, for the report
};

// Evaluates one row on one guitar of a measured set.
RowResult evaluateRow(const TargetRow& row, const MeasuredSet& set, int guitar);

// Every recording's value for every row that applies to it, one CSV line each:
// row,guitar,string,fret,layer,value,low,high,inside. Returns false and sets error when the file
// cannot be written.
bool writeNoteTable(const MeasuredSet& set, const std::string& path, std::string& error);

// The table as text: every row, its ranges, the share of recordings inside and the median.
// passes is set to whether every row has at least 90 % of its recordings inside.
std::string formatTable(const MeasuredSet& set, bool& passes, bool verbose);
} // namespace acoustic::analysis
