// The instrument view's costs on the message thread: a full repaint of the page with every child
// into an image at the design size and at the largest window size, and one polling tick while
// nothing changed (what the view costs an idle editor 24 times a second).
#include "editor/InstrumentView.h"
#include "plugin/Processor.h"

#include <benchmark/benchmark.h>

namespace
{
struct View
{
    juce::TemporaryFile presetFolder;
    acoustic::AcousticProcessor processor{presetFolder.getFile()};
    acoustic::InstrumentView view{processor};

    View()
    {
        // A chord sounding on four strings, the meter lit: the header draws everything it has.
        processor.setParameter("root", 7.0f);
        for (int string : {1, 2, 3, 4})
            processor.engineForTests().frets[(size_t)string].store(2);
        processor.outputPeakForTests().store(0.5f);
        view.timerCallback();
    }
};

void paintView(benchmark::State& state, int width)
{
    View v;
    const float scale = (float)width / (float)acoustic::InstrumentView::width;
    juce::Image image(juce::Image::ARGB, width, juce::roundToInt(acoustic::InstrumentView::height * scale), true,
                      juce::SoftwareImageType());
    const auto paint = [&] {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        v.view.paintEntireComponent(g, false);
    };
    paint(); // the neck picture's copy at this scale
    for (auto _ : state)
    {
        paint();
        benchmark::DoNotOptimize(image.getPixelAt(600, 300));
    }
}

void instrumentViewPaintDesignSize(benchmark::State& state)
{
    paintView(state, acoustic::InstrumentView::width);
}
BENCHMARK(instrumentViewPaintDesignSize)->Unit(benchmark::kMillisecond);

void instrumentViewPaintLargestSize(benchmark::State& state)
{
    paintView(state, 1848);
}
BENCHMARK(instrumentViewPaintLargestSize)->Unit(benchmark::kMillisecond);

void instrumentViewIdleTick(benchmark::State& state)
{
    View v;
    v.view.timerCallback();
    for (auto _ : state)
        v.view.timerCallback();
}
BENCHMARK(instrumentViewIdleTick)->Unit(benchmark::kMicrosecond);
} // namespace
