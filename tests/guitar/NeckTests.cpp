// The recorded frets every layer takes from guitar/Neck.h: the plug-in's sample lookup, the
// engine's string choice and plucks, the chord library and both generators.
#include "guitar/Neck.h"

#include <gtest/gtest.h>

using namespace acoustic;

TEST(Neck, RecordedFretsOfEachGuitarAndString)
{
    // The cases sit on the edges of the recorded ranges. Steel has a gap at fret 7 of string 0,
    // between recorded 6 and 8, so a range check alone would not do. Guitars, strings and frets
    // outside their ranges must answer false.
    struct Case
    {
        int guitar, string, fret;
        bool recorded;
    } cases[] = {
        {nylonGuitar, 0, 0, true},   {nylonGuitar, 0, 19, true},  {nylonGuitar, 0, 20, false},
        {nylonGuitar, 5, 19, true},  {nylonGuitar, 5, 20, false}, {nylonGuitar, 1, 18, true},
        {nylonGuitar, 1, 19, false}, {nylonGuitar, 4, 18, true},  {nylonGuitar, 4, 19, false},
        {nylonGuitar, 0, 7, true},   {steelGuitar, 0, 7, false},  {steelGuitar, 0, 6, true},
        {steelGuitar, 0, 8, true},   {steelGuitar, 1, 7, true},   {steelGuitar, 0, 20, true},
        {steelGuitar, 3, 20, true},  {steelGuitar, 3, 21, false}, {nylonGuitar, 2, -1, false},
        {nylonGuitar, -1, 3, false}, {nylonGuitar, 6, 3, false},  {2, 3, 3, false},
        {-1, 3, 3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isRecordedFret(c.guitar, c.string, c.fret), c.recorded)
            << c.guitar << " " << c.string << " " << c.fret;
}

TEST(Neck, ChordsKeepToTheFretsOfBothGuitarsAndPlucksReachTheLongestString)
{
    // The steel gap at fret 7 lies below string 0's limit of 19, so the highest common fret does
    // not promise that the frets beneath it are recorded on both guitars.
    const int onBoth[6] = {19, 18, 18, 18, 18, 19};
    for (int s = 0; s < 6; ++s)
    {
        EXPECT_EQ(highestFretOnBoth(s), onBoth[s]) << s;
        EXPECT_TRUE(isRecordedFret(nylonGuitar, s, onBoth[s]) && isRecordedFret(steelGuitar, s, onBoth[s]));
    }
    // The longest string decides: nylon gives 19 although its string 1 ends at 18.
    EXPECT_EQ(highestFretOfAnyString(nylonGuitar), 19);
    EXPECT_EQ(highestFretOfAnyString(steelGuitar), 20);
}
