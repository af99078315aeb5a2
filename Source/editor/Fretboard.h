#pragma once

#include "editor/NeckPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace acoustic
{
class AcousticProcessor;

// The playable guitar neck: the neck picture with frets, inlays and strings, the selected chord
// shape, the strings sounding now, the capo and the note under the mouse. Clicks and drags on the
// neck pluck single notes; a drag through the STRUM zone at the right end strums the chord string
// by string. Plucks reach the audio thread only as commands through the processor's queue.
// Message thread.
class Fretboard : public juce::Component
{
public:
    // A string (0 low E .. 5 high E) and an absolute fret (capo included); both -1 for none.
    struct Position
    {
        int string = -1;
        int fret = -1;
        bool operator==(const Position& o) const noexcept { return string == o.string && fret == o.fret; }
        bool operator!=(const Position& o) const noexcept { return !(*this == o); }
    };

    explicit Fretboard(AcousticProcessor& processor);

    // The x of a fret wire (0 = the nut), the y of a string and where a note is drawn (the open
    // column for the fret the capo sits on, else the middle of the fret space).
    float fretX(int fret) const;
    float stringY(int string) const;
    juce::Point<float> notePoint(int string, int fret) const;
    // Frets of the selected guitar: 19 on nylon, 20 on steel.
    int fretCount() const;
    // The pixels a string's sounding ring covers at a fret, empty where no ring is drawn: all that
    // changes on the board when the string starts or stops sounding there, so a note repaints
    // two small squares instead of the whole neck.
    juce::Rectangle<int> soundingArea(int string, int fret) const;

    // What a click at p plays; none above, below and right of the neck, in the gap before the nut
    // and behind the capo.
    Position positionAt(juce::Point<float> p) const;
    // Plucks what lies under p: a new note of a normal gesture, or the chord's strings crossed
    // since the last point of a strum gesture.
    void playAt(juce::Point<float> p);

    void paint(juce::Graphics&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    // The neck picture with its resampled copy, for the drawing's tests and benchmarks.
    NeckPicture& neckPicture() noexcept { return neck; }

private:
    AcousticProcessor& processor;
    NeckPicture neck;
    Position hover;
    Position lastPlayed;
    std::uint32_t strummed = 0;
    bool strumming = false;

    // The string under a height of the play area.
    static int stringAt(float y);
    void pluck(int string, int fret);

    void paintFrets(juce::Graphics&) const;
    void paintStrings(juce::Graphics&) const;
    void paintCapo(juce::Graphics&) const;
    void paintHover(juce::Graphics&) const;
    void paintStrumZone(juce::Graphics&) const;
};
} // namespace acoustic
