// The fretboard's repaint at the instrument view's size (1272 x 250) into an image on the calling
// thread: with the neck picture's resampled copy warm, as the view repaints while strings sound,
// and with the copy rebuilt every time, as after a resize or a change of display scale; and the
// repaint of one sounding note's areas alone.
#include "editor/Fretboard.h"
#include "plugin/Processor.h"

#include <benchmark/benchmark.h>

namespace
{
struct Board
{
    juce::TemporaryFile presetFolder;
    acoustic::AcousticProcessor processor{presetFolder.getFile()};
    acoustic::Fretboard board{processor};
    juce::Image image{juce::Image::ARGB, 1272, 250, true, juce::SoftwareImageType()};

    Board()
    {
        board.setBounds(0, 0, 1272, 250);
        processor.setParameter("root", 4.0f);
        processor.setParameter("capo", 2.0f);
        processor.engineForTests().frets[3].store(4);
    }

    void paint()
    {
        juce::Graphics g(image);
        board.paintEntireComponent(g, false);
    }
};

void fretboardRepaintWarm(benchmark::State& state)
{
    Board b;
    b.paint();
    for (auto _ : state)
    {
        b.paint();
        benchmark::DoNotOptimize(b.image.getPixelAt(600, 120));
    }
    state.counters["rebuilds"] = b.board.neckPicture().rebuilds();
}
BENCHMARK(fretboardRepaintWarm)->Unit(benchmark::kMillisecond);

void fretboardRepaintRebuildingNeck(benchmark::State& state)
{
    Board b;
    for (auto _ : state)
    {
        b.board.neckPicture().invalidate();
        b.paint();
        benchmark::DoNotOptimize(b.image.getPixelAt(600, 120));
    }
}
BENCHMARK(fretboardRepaintRebuildingNeck)->Unit(benchmark::kMillisecond);

// What a note that moves from one fret to another repaints while auto pick plays: the rings'
// areas at both frets, not the whole board.
void fretboardRepaintSoundingNote(benchmark::State& state)
{
    Board b;
    b.paint();
    juce::RectangleList<int> area{b.board.soundingArea(3, 4)};
    area.add(b.board.soundingArea(3, 7));
    for (auto _ : state)
    {
        juce::Graphics g(b.image);
        g.reduceClipRegion(area);
        b.board.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(b.image.getPixelAt(600, 120));
    }
}
BENCHMARK(fretboardRepaintSoundingNote)->Unit(benchmark::kMicrosecond);
} // namespace
