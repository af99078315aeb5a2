#pragma once

#include "editor/CanvasConstrainer.h"
#include "editor/InstrumentView.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace acoustic
{
class AcousticProcessor;

// The plug-in's window as the host sees it. The instrument view is laid out once on its fixed
// canvas and only scaled to the window, so every control keeps its place at any size; the window
// keeps the canvas's aspect ratio within the limits below; a host that asks for a size gets the
// largest that fits inside it. Message thread.
class AcousticEditor : public juce::AudioProcessorEditor, private juce::AsyncUpdater
{
public:
    static constexpr int minWidth = 1100, minHeight = 708;
    static constexpr int maxWidth = 1848, maxHeight = 1190;
    static constexpr int tooltipDelayMs = 650;
    // Width over height of the canvas, which the window keeps.
    static constexpr double aspectRatio = double(InstrumentView::width) / double(InstrumentView::height);

    explicit AcousticEditor(AcousticProcessor& instrument);
    // Closes the menus the window opened; its dialogs and overlay go with the view.
    ~AcousticEditor() override;

    // Scales the canvas by the window's width and height over the canvas's.
    void resized() override;

    // The pointer entering or leaving the window or any control in it (the editor listens to all).
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;

private:
    // First, so it outlives the view and the corner resizer that use it.
    CanvasConstrainer limits{minWidth, minHeight, maxWidth, maxHeight, aspectRatio};
    InstrumentView view;
    // Outside the view (and its look), so tooltips draw with the default look. It exists only
    // while the pointer is over the window, the only place its tips show: it and the global mouse
    // listener it installs poll the pointer 18 times a second, each time asking the X server.
    std::unique_ptr<juce::TooltipWindow> tooltips;

    // Makes or drops the tooltip window once the pointer's new place is known.
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AcousticEditor)
};
} // namespace acoustic
