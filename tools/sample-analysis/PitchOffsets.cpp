/*
 * Turns a list of recording names and cent offsets into a small JSON text, writes it to disk, and
 * reads such a text back. writePitchOffsets formats the whole text first and then swaps it into
 * place through a temporary file, while parsePitchOffsets scans for quoted names and numbers
 * without being a general JSON reader.
 */
#include "PitchOffsets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace acoustic::analysis
{
std::string formatPitchOffsets(const std::vector<std::pair<std::string, double>>& offsets)
{
    std::string out = "{\n";
    for (size_t i = 0; i < offsets.size(); ++i)
    {
        char value[32];
        // Round to four decimals; a rounded zero is written without a sign.
        double rounded = std::round(offsets[i].second * 10000.0) / 10000.0;
        // An offset of -0.00003 rounds to -0.0, which compares equal to 0.0 but would print as
        // "-0.0000".
        if (rounded == 0.0)
            rounded = 0.0;
        std::snprintf(value, sizeof value, "%.4f", rounded);
        out += "  \"" + offsets[i].first + "\": " + value + (i + 1 < offsets.size() ? ",\n" : "\n");
    }
    out += "}\n";
    return out;
}

std::string writePitchOffsets(const std::string& path,
                              const std::vector<std::pair<std::string, double>>& offsets)
{
    const std::string text = formatPitchOffsets(offsets);
    // The text goes to a neighbouring file first, so a failed write leaves the file at path as it
    // was.
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return "cannot create " + temporary;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write.
    if (std::fclose(file) != 0 || !ok)
    {
        std::remove(temporary.c_str());
        return "cannot write " + temporary;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return "cannot replace " + path;
    }
    return {};
}

bool parsePitchOffsets(const std::string& text, std::map<std::string, double>& offsets)
{
    size_t pos = text.find('{');
    if (pos == std::string::npos)
        return false;
    ++pos;
    for (;;)
    {
        // Commas are skipped like white space, so separators are not checked.
        const size_t open = text.find_first_not_of(" \t\r\n,", pos);
        if (open == std::string::npos)
            return false;
        if (text[open] == '}')
            return true;
        if (text[open] != '"')
            return false;
        const size_t close = text.find('"', open + 1);
        const size_t colon = close == std::string::npos ? close : text.find(':', close);
        if (colon == std::string::npos)
            return false;
        const char* start = text.c_str() + colon + 1;
        char* end = nullptr;
        const double value = std::strtod(start, &end);
        if (end == start)
            return false;
        // A name that occurs twice keeps its last value.
        offsets[text.substr(open + 1, close - open - 1)] = value;
        pos = static_cast<size_t>(end - text.c_str());
    }
}
} // namespace acoustic::analysis
