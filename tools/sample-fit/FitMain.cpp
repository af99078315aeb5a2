// kelmo-sample-fit: a deterministic coordinate search over the synthesizer's per-string tables
// that brings the target table of one guitar inside its ranges.
//
//   kelmo-sample-fit --guitar nylon|steel [--jobs N] [--minutes M] [--stride N] [--only TEXT]
//                    [--scope all|guitar|strings] [--step S] [--save FILE] [--protect TEXT|TEXT...]
//                    [--strings LIST] [--hold] [--set STRING:NAME=VALUE]... [--notes CSV]
//   kelmo-sample-fit --guitar nylon|steel --print
//
// Each trial changes one constant of one string (or of the whole guitar: a layer, the losses,
// the body), renders the recordings it acts on again in memory (every recording of the string:
// the layer and fret ratios need their partners; with --stride N only every N-th fret), measures
// them and scores the table: for every row, the shortfall from a 93 % share inside (a margin
// over the 90 % the full set must show), plus a small pull of the row's median towards the
// centre of its range, plus a penalty when the open A string and the low E string's fifth fret
// come too close in sound. A step that lowers the score is kept; a sweep over all constants that
// keeps none halves the steps. --only fits the constants whose name contains TEXT (or one of several
// texts separated by '|'), --scope only the
// guitar-wide or only the per-string ones; --print prints the
// tables as they are. --step sets the first relative step of the scaled constants (0.15; the
// dB/octave ones start at 1 dB/octave); --save writes the tables to FILE after every kept step,
// so a search stopped early loses nothing; --protect weighs the rows whose names contain one of
// the '|'-separated texts five times, so that a search does not trade a held row for others; --strings
// (e.g. 0,1,2) renders, scores and fits only those strings' recordings and constants (the guitar-wide
// constants are left out then: they act on the other strings too); --hold makes every miss beyond a
// row's count at the start cost as much as a third of a row, so a search lowers the misses of some
// rows without adding any to the others (those of the tables as written, before --set); --set
// changes a constant before the search (repeatable; with --minutes 0 it just measures a candidate);
// --notes writes every recording's value for every row at the end, as kelmo-sample-measure --notes
// does. The fitted tables are printed, exactly, as source lines for tools/samples/GuitarModel.cpp.

#include "GuitarModel.h"
#include "NoteAnalysis.h"
#include "NoteRenderer.h"
#include "RecordingPlan.h"
#include "TargetTable.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace acoustic;

namespace
{
struct Fit
{
    synth::Guitar guitar = synth::Guitar::nylon;
    int jobs = 4;
    int stride = 1;
    bool strings[6] = {true, true, true, true, true, true};
    std::vector<synth::PlannedRecording> plan;
    analysis::MeasuredSet set;

    int guitarIndex() const { return guitar == synth::Guitar::nylon ? 0 : 1; }

    bool wanted(const synth::PlannedRecording& planned) const
    {
        // Open strings and frets 5 and 12 always: the stiffness rows compare them.
        return strings[planned.string] &&
               (planned.fret % stride == 0 || planned.fret == 0 || planned.fret == 5 || planned.fret == 12);
    }

    // Renders and measures the recordings of one string (or every string for -1) into out.
    void measure(int string, analysis::MeasuredSet& out) const
    {
        std::vector<const synth::PlannedRecording*> todo;
        for (const auto& planned : plan)
            if ((string < 0 || planned.string == string) && wanted(planned))
                todo.push_back(&planned);
        std::mutex lock;
        std::atomic<size_t> next{0};
        auto worker = [&]
        {
            for (;;)
            {
                const size_t i = next.fetch_add(1);
                if (i >= todo.size())
                    return;
                const auto& planned = *todo[i];
                const auto x = synth::renderRecording(planned, synth::Quality::full);
                auto m = analysis::measureNote(
                    x, 48000.0, synth::nominalFrequency(planned.note), analysis::decayLaw(guitarIndex()),
                    planned.layer == 1 && (planned.fret == 0 || planned.fret == 5 || planned.fret == 12));
                std::lock_guard<std::mutex> g(lock);
                out[{guitarIndex(), planned.string, planned.fret, planned.layer}] = std::move(m);
            }
        };
        std::vector<std::thread> threads;
        for (int j = 0; j < jobs; ++j)
            threads.emplace_back(worker);
        for (auto& t : threads)
            t.join();
    }
};

// Distance of a median from the centre of a row's range, in half-widths; ranges are judged
// on a log scale when both ends are positive and far apart (times, ratios, frequencies).
double medianPull(const analysis::TargetRow& row, const analysis::MeasuredSet& set, int guitar, double median)
{
    for (const auto& [key, m] : set)
    {
        if (key.guitar != guitar)
            continue;
        double value = 0, low = 0, high = 0;
        if (!analysis::rowValue(row, key, set, value, low, high))
            continue;
        if (low > 0 && high > 0)
            return std::abs(std::log(median / std::sqrt(low * high))) / (0.5 * std::log(high / low));
        return std::abs(median - 0.5 * (low + high)) / (0.5 * (high - low));
    }
    return 0.0;
}

// The same pitch on two strings must keep sounding different: the open A string against the
// low E string at its fifth fret (middle layer), by their partials' decay rates and their T60.
double twoStringsPenalty(const analysis::MeasuredSet& set, int guitar)
{
    const auto a = set.find({guitar, 1, 0, 1});
    const auto b = set.find({guitar, 0, 5, 1});
    if (a == set.end() || b == set.end())
        return 0.0;
    double difference = 0.0;
    int compared = 0;
    for (size_t k = 0; k < 8 && k < a->second.partialDecay.size() && k < b->second.partialDecay.size(); ++k)
        if (std::isfinite(a->second.partialDecay[k]) && std::isfinite(b->second.partialDecay[k]))
        {
            difference += std::abs(a->second.partialDecay[k] - b->second.partialDecay[k]) / a->second.partialDecay[k];
            ++compared;
        }
    const double decay = compared > 0 ? difference / compared : 0.0;
    const double t60 = std::abs(a->second.t60 - b->second.t60) / a->second.t60;
    // Margins over what the synthesizer's own test demands (10 % and 5 %).
    return 10.0 * (std::max(0.0, 0.13 - decay) + std::max(0.0, 0.08 - t60));
}

// Rows whose name contains one of these texts weigh five times as much: rows that hold already
// and must not be traded away for others.
std::vector<std::string> protectedRows;

// The texts of a '|'-separated list (row names hold commas), empty ones left out.
std::vector<std::string> splitTexts(const std::string& list)
{
    std::vector<std::string> texts;
    for (size_t at = 0; at <= list.size();)
    {
        const size_t bar = std::min(list.find('|', at), list.size());
        if (bar > at)
            texts.push_back(list.substr(at, bar - at));
        at = bar + 1;
    }
    return texts;
}

bool containsAny(const std::string& name, const std::vector<std::string>& texts)
{
    for (const auto& text : texts)
        if (name.find(text) != std::string::npos)
            return true;
    return false;
}

bool isProtected(const std::string& name)
{
    return containsAny(name, protectedRows);
}

// With --hold: each row's misses at the start, which a kept step must not exceed.
bool holdMisses = false;
std::map<std::string, int> startMisses;

double score(const analysis::MeasuredSet& set, int guitar, bool print)
{
    double total = twoStringsPenalty(set, guitar);
    int held = 0, rows = 0;
    const bool first = holdMisses && startMisses.empty();
    for (const auto& row : analysis::targetRows())
    {
        const auto r = analysis::evaluateRow(row, set, guitar);
        if (r.applicable == 0)
            continue;
        ++rows;
        const double share = static_cast<double>(r.inside) / r.applicable;
        if (share >= 0.9)
            ++held;
        const double pull = std::isfinite(r.median) ? medianPull(row, set, guitar, r.median) : 2.0;
        const double weight = isProtected(row.name) ? 50.0 : 10.0;
        total += weight * std::max(0.0, 0.93 - share) + 0.05 * std::min(pull, 3.0);
        const int misses = r.applicable - r.inside;
        if (first)
            startMisses[row.name] = misses;
        if (holdMisses)
        {
            // Every miss counts (a protected row's more), not only those under the 93 % margin; those
            // beyond the start cost most.
            total += weight * misses / r.applicable + 3.0 * std::max(0, misses - startMisses[row.name]);
        }
        if (print)
            std::printf("  %-62s %5.1f %%  %3d of %3d miss  median %.4g\n", row.name.c_str(), 100.0 * share,
                        misses, r.applicable, r.median);
    }
    if (print)
        std::printf("  %d of %d rows hold\n", held, rows);
    return total;
}

// Writes the tables beside the file first, then moves them over it: a reader never sees half.
void saveTables(const std::string& path, synth::Guitar guitar)
{
    const std::string part = path + ".part";
    std::FILE* file = std::fopen(part.c_str(), "w");
    if (file == nullptr)
    {
        std::fprintf(stderr, "kelmo-sample-fit: cannot write %s\n", part.c_str());
        return;
    }
    const std::string text = synth::guitarTableSource(guitar);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written || std::rename(part.c_str(), path.c_str()) != 0)
        std::fprintf(stderr, "kelmo-sample-fit: cannot write %s\n", path.c_str());
}
} // namespace

int main(int argc, char** argv)
{
    Fit fit;
    double minutes = 20.0;
    std::string only;
    bool printOnly = false;
    std::string scope = "all";
    std::string savePath;
    double firstStep = 0.15;
    bool allStrings = true;
    std::vector<std::string> settings;
    std::string notesPath;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--guitar" && i + 1 < argc)
            fit.guitar = std::string(argv[++i]) == "steel" ? synth::Guitar::steel : synth::Guitar::nylon;
        else if (arg == "--jobs" && i + 1 < argc)
            fit.jobs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--minutes" && i + 1 < argc)
            minutes = std::atof(argv[++i]);
        else if (arg == "--stride" && i + 1 < argc)
            fit.stride = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--scope" && i + 1 < argc)
            scope = argv[++i];
        else if (arg == "--step" && i + 1 < argc)
            firstStep = std::atof(argv[++i]);
        else if (arg == "--protect" && i + 1 < argc)
        {
            for (auto& text : splitTexts(argv[++i]))
                protectedRows.push_back(std::move(text));
        }
        else if (arg == "--strings" && i + 1 < argc)
        {
            const std::string list = argv[++i];
            bool any = false, bad = false;
            for (bool& s : fit.strings)
                s = false;
            for (char c : list)
                if (c >= '0' && c <= '5')
                    fit.strings[c - '0'] = any = true;
                else if (c != ',')
                    bad = true;
            if (!any || bad)
            {
                std::fprintf(stderr, "kelmo-sample-fit: --strings needs string numbers 0-5 separated by commas, not '%s'\n",
                             list.c_str());
                return 1;
            }
            allStrings = false;
        }
        else if (arg == "--save" && i + 1 < argc)
            savePath = argv[++i];
        else if (arg == "--print")
            printOnly = true;
        else if (arg == "--notes" && i + 1 < argc)
            notesPath = argv[++i];
        else if (arg == "--hold")
            holdMisses = true;
        else if (arg == "--set" && i + 1 < argc)
            settings.push_back(argv[++i]);
        else
        {
            std::printf("Usage: kelmo-sample-fit --guitar nylon|steel [--jobs N] [--minutes M] [--stride N] "
                        "[--only TEXT|TEXT...] [--scope all|guitar|strings] [--step S] [--save FILE]\n"
                        "                        [--protect TEXT|TEXT...] [--strings LIST] [--hold] "
                        "[--set STRING:NAME=VALUE]... [--notes CSV]\n");
            return arg == "--help" || arg == "-h" ? 0 : 1;
        }
    }
    // STRING:NAME=VALUE, STRING -1 for a guitar-wide constant.
    auto applySettings = [&]
    {
        for (const auto& setting : settings)
        {
            const size_t colon = setting.find(':'), equals = setting.rfind('=');
            bool found = false;
            if (colon != std::string::npos && equals != std::string::npos && equals > colon)
            {
                const int string = std::atoi(setting.substr(0, colon).c_str());
                const std::string name = setting.substr(colon + 1, equals - colon - 1);
                for (const auto& p : synth::tunableParameters())
                    if (p.guitar == fit.guitar && p.string == string && name == p.name)
                    {
                        *p.value = std::strtod(setting.c_str() + equals + 1, nullptr);
                        found = true;
                    }
            }
            if (!found)
            {
                std::fprintf(stderr, "kelmo-sample-fit: no constant '%s' (STRING:NAME=VALUE)\n", setting.c_str());
                return false;
            }
        }
        return true;
    };
    if (printOnly)
    {
        if (!applySettings())
            return 1;
        std::printf("%s", synth::guitarTableSource(fit.guitar).c_str());
        return 0;
    }
    fit.plan = synth::recordingPlan(fit.guitar);
    const int g = fit.guitarIndex();

    // No --only list names every constant.
    const std::vector<std::string> onlyTexts = splitTexts(only);
    std::vector<synth::TunableParameter> parameters;
    for (const auto& p : synth::tunableParameters())
        if (p.guitar == fit.guitar && (onlyTexts.empty() || containsAny(p.name, onlyTexts)) &&
            (scope == "all" || (scope == "guitar") == (p.string < 0)) &&
            (allStrings ? true : p.string >= 0 && fit.strings[p.string]))
            parameters.push_back(p);
    std::vector<double> steps(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i)
        steps[i] = parameters[i].additive ? 1.0 : firstStep;

    const auto start = std::chrono::steady_clock::now();
    auto elapsedMinutes = [&]
    { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60.0; };

    if (holdMisses && !settings.empty())
    {
        // The misses to hold are those of the tables as written, before --set changes them.
        fit.measure(-1, fit.set);
        std::printf("as written:\n");
        score(fit.set, g, true);
    }
    if (!applySettings())
        return 1;
    fit.measure(-1, fit.set);
    double best = score(fit.set, g, true);
    std::printf("start: score %.4f\n", best);
    std::fflush(stdout);

    bool timeUp = minutes <= 0.0; // --minutes 0: measure the tables as they are
    for (int sweep = 0; !timeUp; ++sweep)
    {
        int kept = 0;
        for (size_t i = 0; i < parameters.size() && !timeUp; ++i)
        {
            auto& p = parameters[i];
            const double original = *p.value;
            bool improved = false;
            for (int direction : {+1, -1})
            {
                *p.value = p.additive ? original + direction * steps[i] : original * (1.0 + direction * steps[i]);
                analysis::MeasuredSet trial = fit.set;
                fit.measure(p.string, trial);
                const double s = score(trial, g, false);
                if (s < best - 1e-9)
                {
                    std::printf("[%5.1f min] sweep %d  string %2d %-22s %.6g -> %.6g  score %.4f -> %.4f\n",
                                elapsedMinutes(), sweep, p.string, p.name, original, *p.value, best, s);
                    std::fflush(stdout);
                    if (!savePath.empty())
                        saveTables(savePath, fit.guitar);
                    best = s;
                    fit.set = std::move(trial);
                    improved = true;
                    ++kept;
                    break;
                }
                if (elapsedMinutes() > minutes)
                {
                    timeUp = true;
                    break;
                }
            }
            if (!improved)
                *p.value = original;
        }
        if (kept == 0)
            for (auto& s : steps)
                s *= 0.5;
        std::printf("sweep %d done: %d steps kept, score %.4f\n", sweep, kept, best);
        score(fit.set, g, true);
        std::printf("%s", synth::guitarTableSource(fit.guitar).c_str());
        std::fflush(stdout);
    }
    std::printf("final score %.4f\n", best);
    std::string error;
    if (!notesPath.empty() && !analysis::writeNoteTable(fit.set, notesPath, error))
        std::fprintf(stderr, "kelmo-sample-fit: %s\n", error.c_str());
    score(fit.set, g, true);
    std::printf("%s", synth::guitarTableSource(fit.guitar).c_str());
    return 0;
}
