// Fuzzes the chord document loader (ChordLibrary from document text) and the queries over what
// it loaded: any text must give a library whose counts agree with its lists and whose queries,
// for every root, stay in bounds and return shapes that obey the adaptation rules.
#include "guitar/ChordLibrary.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkLoaded(const acoustic::ChordShape& shape)
{
    check(shape.bass >= 0 && shape.bass < 12);
    for (const int fret : shape.frets)
        check(fret >= -1 && fret <= 127);
}

void checkAdapted(const acoustic::ChordShape& shape, const acoustic::GuitarSetup& setup)
{
    check(shape.tuning == setup.tuning);
    check(shape.bass >= 0 && shape.bass < 12);
    for (int s = 0; s < 6; ++s)
    {
        const int fret = shape.frets[size_t(s)];
        check(fret == -1 || (fret >= setup.capo && fret <= acoustic::highestFretOnBoth(s)));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const acoustic::ChordLibrary library(
        juce::String::fromUTF8(reinterpret_cast<const char*>(data), int(size)));

    int total = 0;
    for (const auto& quality : library.qualities)
        for (const auto& list : quality.roots)
            total += int(list.size());
    check(total == library.shapeCount);

    acoustic::GuitarSetup dropD;
    dropD.tuning[0] = 38;
    acoustic::GuitarSetup capo;
    capo.capo = 3;
    const int qualities = int(library.qualities.size());
    // Every quality of a small document; the first few and the clamped ends of a large one.
    for (int q = -1; q <= qualities && q < 6; ++q)
        for (int root = -1; root <= 12; ++root)
        {
            const auto& list = library.shapes(root, q);
            const int n = library.count(root, q, -1);
            check(n == int(list.size()));
            check(library.count(root, q, 4) <= n);
            for (int index : {0, 1, -1, 1000})
            {
                const auto stored = library.shape(root, q, index, -1);
                check(n > 0 || stored.voices() == 0);
                checkLoaded(stored);
                for (const auto& setup : {acoustic::GuitarSetup{}, dropD, capo})
                {
                    const int playable = library.playableCount(root, q, -1, setup);
                    check(playable >= 0 && playable <= n);
                    const auto shape = library.playableShape(root, q, index, -1, setup);
                    if (setup.isStandard())
                        checkLoaded(shape);
                    else
                        checkAdapted(shape, setup);
                    check(playable > 0 || shape.voices() == 0);
                    // In standard tuning stored shapes are trusted as they are (the delivered
                    // document follows the neck's range), so only the loader's bound holds there.
                    for (int key : {0, 36, 48, 60, 127})
                    {
                        const auto keyShape = library.midiShape(key, q, index, -1, setup);
                        if (setup.isStandard())
                            checkLoaded(keyShape);
                        else
                            checkAdapted(keyShape, setup);
                    }
                }
                library.symbol(root, q, &stored);
            }
        }
    return 0;
}
