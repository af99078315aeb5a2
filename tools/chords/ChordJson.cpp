/*
 * Turns the generated fingerings into the JSON text of the library, held in one string for the
 * caller to write. Fixed keys and line breaks are appended by hand, while two helpers format the
 * strings and the integer arrays. Qualities and shapes keep the order in which they arrive.
 */
#include "ChordJson.h"

namespace chordgen
{
namespace
{
// Escapes quotes and backslashes only; other characters are copied unchanged.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string intList(const std::vector<int>& values)
{
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i)
        out += (i > 0 ? "," : "") + std::to_string(values[i]);
    return out + "]";
}

} // namespace

std::string chordDocument(const std::vector<QualityShapes>& library)
{
    std::string out;
    out += "{\n\"schema\": 1,\n";
    out += "\"tuning\": " + intList({standardTuning.begin(), standardTuning.end()}) + ",\n";
    out += "\"qualities\": [\n";
    for (size_t q = 0; q < library.size(); ++q)
    {
        // Each entry must point to a live Quality, since the pointer is followed without a check.
        const Quality& quality = *library[q].quality;
        out += "{\"name\": " + quoted(quality.name) + ", \"suffix\": " + quoted(quality.suffix) +
               ", \"intervals\": " + intList(quality.intervals) + ", \"group\": " + quoted(quality.group) +
               ", \"roots\": [\n";
        for (size_t r = 0; r < 12; ++r)
        {
            out += "[";
            const auto& shapes = library[q].roots[r];
            for (size_t i = 0; i < shapes.size(); ++i)
                out += (i > 0 ? "," : "") + intList({shapes[i].begin(), shapes[i].end()});
            // JSON allows no trailing comma, so the twelfth root list ends without one.
            out += r + 1 < 12 ? "],\n" : "]\n";
        }
        out += q + 1 < library.size() ? "]},\n" : "]}\n";
    }
    out += "]\n}\n";
    return out;
}

} // namespace chordgen
