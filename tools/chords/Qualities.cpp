/*
 * Holds the fixed table of chord qualities from which the library is generated. The generator
 * walks it in order, passes each interval list to fingerings() for twelve roots, and the names,
 * suffixes and groups go into the document as written. Row order is therefore output order, and a
 * changed interval list changes the shapes found.
 */
#include "Qualities.h"

namespace chordgen
{
// The table is built on the first call and lives until the program ends, so callers may keep
// pointers to its rows, as the generator does.
const std::vector<Quality>& qualities()
{
    // Intervals are semitones above the root, ascending from 0 and folded into one octave: a ninth
    // is 2, an eleventh 5, a thirteenth 9. A fingering must sound exactly these pitch classes, so
    // a tone that may be left out has to be absent from the row, as the fifth is in the
    // thirteenths. On root 9, {0, 3, 7, 10} gives classes 9, 0, 4 and 7, the same set as {0, 4, 7,
    // 9} on root 0, so two qualities can share shapes. Rows of one group need not be adjacent: the
    // last two return to Extensions after Altered.
    static const std::vector<Quality> table{
        {"Major", "", {0, 4, 7}, "Triads"},
        {"Minor", "m", {0, 3, 7}, "Triads"},
        {"Suspended 2", "sus2", {0, 2, 7}, "Triads"},
        {"Suspended 4", "sus4", {0, 5, 7}, "Triads"},
        {"Diminished", "dim", {0, 3, 6}, "Triads"},
        {"Augmented", "aug", {0, 4, 8}, "Triads"},
        {"Power fifth", "5", {0, 7}, "Triads"},
        {"Dominant seventh", "7", {0, 4, 7, 10}, "Sevenths"},
        {"Major seventh", "maj7", {0, 4, 7, 11}, "Sevenths"},
        {"Minor seventh", "m7", {0, 3, 7, 10}, "Sevenths"},
        {"Minor major seventh", "mMaj7", {0, 3, 7, 11}, "Sevenths"},
        {"Half diminished", "m7b5", {0, 3, 6, 10}, "Sevenths"},
        {"Diminished seventh", "dim7", {0, 3, 6, 9}, "Sevenths"},
        {"Augmented seventh", "7#5", {0, 4, 8, 10}, "Sevenths"},
        {"Augmented major seventh", "maj7#5", {0, 4, 8, 11}, "Sevenths"},
        {"Seventh suspended 4", "7sus4", {0, 5, 7, 10}, "Sevenths"},
        {"Seventh suspended 2", "7sus2", {0, 2, 7, 10}, "Sevenths"},
        {"Major sixth", "6", {0, 4, 7, 9}, "Sixths & added tones"},
        {"Minor sixth", "m6", {0, 3, 7, 9}, "Sixths & added tones"},
        {"Add ninth", "add9", {0, 2, 4, 7}, "Sixths & added tones"},
        {"Minor add ninth", "madd9", {0, 2, 3, 7}, "Sixths & added tones"},
        {"Add eleventh", "add11", {0, 4, 5, 7}, "Sixths & added tones"},
        {"Minor add eleventh", "madd11", {0, 3, 5, 7}, "Sixths & added tones"},
        {"Six nine", "6/9", {0, 2, 4, 7, 9}, "Sixths & added tones"},
        {"Minor six nine", "m6/9", {0, 2, 3, 7, 9}, "Sixths & added tones"},
        {"Dominant ninth", "9", {0, 2, 4, 7, 10}, "Extensions"},
        {"Major ninth", "maj9", {0, 2, 4, 7, 11}, "Extensions"},
        {"Minor ninth", "m9", {0, 2, 3, 7, 10}, "Extensions"},
        {"Minor major ninth", "mMaj9", {0, 2, 3, 7, 11}, "Extensions"},
        {"Ninth suspended 4", "9sus4", {0, 2, 5, 7, 10}, "Extensions"},
        {"Dominant eleventh", "11", {0, 2, 4, 5, 7, 10}, "Extensions"},
        {"Minor eleventh", "m11", {0, 2, 3, 5, 7, 10}, "Extensions"},
        {"Dominant thirteen (no 5, 11)", "13", {0, 2, 4, 9, 10}, "Extensions"},
        {"Major thirteen (no 5, 11)", "maj13", {0, 2, 4, 9, 11}, "Extensions"},
        {"Minor thirteen (no 5, 11)", "m13", {0, 2, 3, 9, 10}, "Extensions"},
        {"Seventh flat ninth", "7b9", {0, 1, 4, 7, 10}, "Altered"},
        {"Seventh sharp ninth", "7#9", {0, 3, 4, 7, 10}, "Altered"},
        {"Seventh flat fifth", "7b5", {0, 4, 6, 10}, "Altered"},
        {"Seventh sharp eleventh", "7#11", {0, 4, 6, 7, 10}, "Altered"},
        {"Seventh flat thirteen", "7b13", {0, 4, 7, 8, 10}, "Altered"},
        {"Major seventh sharp eleventh", "maj7#11", {0, 4, 6, 7, 11}, "Altered"},
        {"Ninth flat fifth", "9b5", {0, 2, 4, 6, 10}, "Altered"},
        {"Ninth sharp fifth", "9#5", {0, 2, 4, 8, 10}, "Altered"},
        {"Seventh flat ninth sharp fifth", "7b9#5", {0, 1, 4, 8, 10}, "Altered"},
        {"Seventh sharp ninth sharp fifth", "7#9#5", {0, 3, 4, 8, 10}, "Altered"},
        {"Major seventh flat fifth", "maj7b5", {0, 4, 6, 11}, "Altered"},
        {"Minor seventh add eleventh", "m7add11", {0, 3, 5, 7, 10}, "Extensions"},
        {"Major seventh add thirteenth", "maj7add13", {0, 4, 7, 9, 11}, "Extensions"},
    };
    return table;
}

} // namespace chordgen
