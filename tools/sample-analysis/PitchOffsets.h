#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace acoustic::analysis
{
// The pitch offsets document: one JSON object, a member per recording (file name with ".wav")
// whose value is its offset in cents with four decimals, one member per line in the order given.
std::string formatPitchOffsets(const std::vector<std::pair<std::string, double>>& offsets);

// Writes formatPitchOffsets to a file. Returns an empty string, or what failed.
std::string writePitchOffsets(const std::string& path,
                              const std::vector<std::pair<std::string, double>>& offsets);

// Reads a document in that format back (names and numbers only; enough for checking the
// committed file). Returns false for text that is not such an object.
bool parsePitchOffsets(const std::string& text, std::map<std::string, double>& offsets);
} // namespace acoustic::analysis
