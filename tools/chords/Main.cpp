// kelmo-chords: generates the chord fingering library.
//
//   kelmo-chords <output.json>
//
// Writes the document to a temporary file beside the output and renames it into place, so an
// interrupted run never leaves a truncated library behind. Prints a per-quality summary.

#include "ChordJson.h"
#include "Fingerings.h"
#include "Qualities.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace
{
bool writeReplacing(const std::filesystem::path& target, const std::string& text, std::string& error)
{
    // The temporary name is the target's own path plus a suffix, so both lie in one directory and
    // the rename need not cross file systems.
    const auto temporary = target.string() + ".tmp";
    {
        // Binary mode stops line ends from being translated, so the file holds exactly the bytes
        // of text.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            error = "cannot create " + temporary;
            return false;
        }
        out.write(text.data(), (std::streamsize)text.size());
        // Closing before the test flushes the buffer, so a late failure such as a full disk is
        // still caught. It also releases the file before the rename.
        out.close();
        if (!out)
        {
            error = "cannot write " + temporary;
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing, so the temporary
    // file can be removed and a message returned.
    std::filesystem::rename(temporary, target, ec);
    if (ec)
    {
        error = "cannot replace " + target.string() + ": " + ec.message();
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // A leading dash is refused so that an option such as --help prints the usage instead of
    // becoming a file name.
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-')
    {
        std::cerr << "usage: kelmo-chords <output.json>\n"
                     "Writes the chord fingering library (all qualities, all twelve roots).\n";
        return 2;
    }

    std::vector<chordgen::QualityShapes> library;
    size_t total = 0;
    for (const auto& quality : chordgen::qualities())
    {
        chordgen::QualityShapes entry;
        // Only the address is kept. It stays valid because qualities() returns a reference to a
        // static table and the loop variable refers into it.
        entry.quality = &quality;
        // fewest starts at the largest value so that the first root's count replaces it.
        size_t all = 0, fewest = SIZE_MAX, most = 0;
        for (int root = 0; root < 12; ++root)
        {
            entry.roots[(size_t)root] = chordgen::fingerings(root, quality.intervals);
            const size_t n = entry.roots[(size_t)root].size();
            all += n;
            fewest = std::min(fewest, n);
            most = std::max(most, n);
        }
        total += all;
        std::cout << quality.name << ": " << all << " shapes, " << fewest << "-" << most << " per root\n";
        library.push_back(std::move(entry));
    }

    const std::string document = chordgen::chordDocument(library);
    std::string error;
    // The whole document exists in memory before the disk is touched, and a failure leaves through
    // exit code 1.
    if (!writeReplacing(argv[1], document, error))
    {
        std::cerr << "kelmo-chords: " << error << "\n";
        return 1;
    }
    std::cout << total << " shapes in " << library.size() << " qualities, " << document.size()
              << " bytes written to " << argv[1] << "\n";
    return 0;
}
