// The effects panel at its design size (470 x 326): a full repaint into an image on the calling
// thread, with the look installed as the instrument view installs it, and the 20 Hz timer's work
// when nothing changed (the page shown is the stored one, the chosen preset still matches), which
// runs for the life of the window.
#include "editor/EffectsPanel.h"
#include "editor/Look.h"
#include "plugin/Processor.h"

#include <benchmark/benchmark.h>

namespace
{
struct Panel
{
    juce::TemporaryFile presetFolder;
    acoustic::AcousticProcessor processor{presetFolder.getFile()};
    acoustic::AcousticLook look;
    acoustic::EffectsPanel panel{processor};
    juce::Image image{juce::Image::ARGB, acoustic::EffectsPanel::width, acoustic::EffectsPanel::height, true,
                      juce::SoftwareImageType()};

    explicit Panel(acoustic::FxPage page)
    {
        panel.setLookAndFeel(&look);
        panel.stopTimer(); // the benchmark calls it itself
        panel.showPage(page);
    }
    ~Panel() { panel.setLookAndFeel(nullptr); }

    void paint()
    {
        juce::Graphics g(image);
        panel.paintEntireComponent(g, false);
    }
};

void effectsPanelRepaint(benchmark::State& state)
{
    Panel p(static_cast<acoustic::FxPage>(state.range(0)));
    p.paint();
    for (auto _ : state)
    {
        p.paint();
        benchmark::DoNotOptimize(p.image.getPixelAt(235, 160));
    }
}
// Delay: eight dials and the style box; Output: six dials, no style box.
BENCHMARK(effectsPanelRepaint)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);

// The Delay page with a chosen preset is the timer's longest path: the time dial's state and
// all ten of the page's values compared with the preset's.
void effectsPanelTimerUnchanged(benchmark::State& state)
{
    Panel p(acoustic::FxPage::Delay);
    auto* presets = dynamic_cast<juce::ComboBox*>(p.panel.findChildWithID("fx-preset"));
    presets->setSelectedId(2, juce::sendNotificationSync); // "Tape echo", as a user chooses it
    p.panel.timerCallback();
    if (presets->getText() != "Tape echo")
        state.SkipWithError("the preset did not stay chosen");
    for (auto _ : state)
        p.panel.timerCallback();
}
BENCHMARK(effectsPanelTimerUnchanged)->Unit(benchmark::kMicrosecond);
} // namespace
