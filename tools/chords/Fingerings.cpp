#include "Fingerings.h"

#include <algorithm>
#include <tuple>

namespace chordgen
{
namespace
{
constexpr int maxSpan = 3;       // highest minus lowest pressed fret
constexpr int firstPosition = 4; // open strings only while no pressed fret lies above this
constexpr int minStrings = 3;

// The library's fingerings play on either guitar.
int maxFret(int string)
{
    return acoustic::highestFretOnBoth(string);
}

// The lowest pressed fret of a fingering can be any fret some string reaches.
int highestBase()
{
    int highest = 0;
    for (int s = 0; s < 6; ++s)
        highest = std::max(highest, maxFret(s));
    return highest;
}

int pitchClassMask(const Frets& frets)
{
    int mask = 0;
    for (int s = 0; s < 6; ++s)
        if (frets[(size_t)s] >= 0)
            mask |= 1 << ((frets[(size_t)s] + standardTuning[(size_t)s]) % 12);
    return mask;
}

struct Summary
{
    int bass = -1;
    bool open = false;
    int lowest = 0;
    int highest = 0;
    int sum = 0;
    int voices = 0;
};

Summary summarise(const Frets& frets)
{
    Summary r;
    int lowest = 1000;
    for (int s = 0; s < 6; ++s)
    {
        const int f = frets[(size_t)s];
        if (f < 0)
            continue;
        if (r.bass < 0)
            r.bass = (f + standardTuning[(size_t)s]) % 12; // strings rise in pitch, so the lowest
                                                           // sounding string is the bass
        ++r.voices;
        if (f == 0)
        {
            r.open = true;
            continue;
        }
        lowest = std::min(lowest, f);
        r.highest = std::max(r.highest, f);
        r.sum += f;
    }
    r.lowest = r.highest > 0 ? lowest : 0;
    return r;
}

// Calls visit for every fret combination of the strings first..last (all sounding) whose pressed
// frets lie in [base, base + maxSpan] with base pressed, or that are all open when base is 0.
template <typename Visit> void forEachInWindow(int first, int last, int base, Visit&& visit)
{
    Frets frets{-1, -1, -1, -1, -1, -1};
    const auto recurse = [&](auto&& self, int s, bool basePressed) -> void
    {
        if (s > last)
        {
            if (base == 0 || basePressed)
                visit(frets);
            return;
        }
        frets[(size_t)s] = 0;
        self(self, s + 1, basePressed);
        if (base == 0)
            return;
        for (int f = base; f <= std::min(base + maxSpan, maxFret(s)); ++f)
        {
            frets[(size_t)s] = f;
            self(self, s + 1, basePressed || f == base);
        }
        frets[(size_t)s] = -1;
    };
    recurse(recurse, first, false);
}

// Every playable fingering of the neck with the pitch classes it sounds, found once.
const std::vector<std::pair<int, Frets>>& playableFingerings()
{
    static const std::vector<std::pair<int, Frets>> all = []
    {
        std::vector<std::pair<int, Frets>> found;
        for (int first = 0; first < 6; ++first)
            for (int last = first + minStrings - 1; last < 6; ++last)
                for (int base = 0; base <= highestBase(); ++base)
                    forEachInWindow(first, last, base,
                                    [&](const Frets& frets)
                                    {
                                        const Summary s = summarise(frets);
                                        if (!(s.open && s.highest > firstPosition))
                                            found.emplace_back(pitchClassMask(frets), frets);
                                    });
        return found;
    }();
    return all;
}

} // namespace

std::vector<Frets> fingerings(int root, const std::vector<int>& intervals)
{
    int target = 0;
    for (const int i : intervals)
        target |= 1 << (((root + i) % 12 + 12) % 12);

    std::vector<Frets> found;
    for (const auto& [mask, frets] : playableFingerings())
        if (mask == target)
            found.push_back(frets);

    // Each fingering has exactly one string range and one lowest pressed fret, so the windows
    // never produce the same frets twice; sorting and removing neighbours keeps that honest.
    const auto key = [root](const Frets& frets)
    {
        const Summary s = summarise(frets);
        return std::make_tuple(s.bass != ((root % 12) + 12) % 12, !s.open, s.lowest, -s.voices, s.highest,
                               s.sum, frets);
    };
    std::sort(found.begin(), found.end(), [&](const Frets& a, const Frets& b) { return key(a) < key(b); });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

} // namespace chordgen
