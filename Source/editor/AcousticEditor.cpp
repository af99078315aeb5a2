#include "editor/AcousticEditor.h"

#include "plugin/Processor.h"

namespace acoustic
{
AcousticEditor::AcousticEditor(AcousticProcessor& instrument)
    : juce::AudioProcessorEditor(instrument), view(instrument)
{
    addAndMakeVisible(view);
    setConstrainer(&limits);
    setResizable(true, true);
    setSize(InstrumentView::width, InstrumentView::height);
    addMouseListener(this, true);
}

AcousticEditor::~AcousticEditor()
{
    // A menu that the window opened must not outlive it: JUCE closes a menu whose component has
    // gone only when the pointer next moves, so one left open would float on after the host closed
    // the window. Its callback then finds its owner gone and does nothing.
    juce::PopupMenu::dismissAllActiveMenus();
    cancelPendingUpdate();
    removeMouseListener(this);
}

void AcousticEditor::mouseEnter(const juce::MouseEvent&)
{
    triggerAsyncUpdate();
}

// Moving from one control to the next leaves one before it enters the other: where the pointer
// is counts only once both events are through.
void AcousticEditor::mouseExit(const juce::MouseEvent&)
{
    triggerAsyncUpdate();
}

void AcousticEditor::handleAsyncUpdate()
{
    const bool over = isMouseOver(true);
    if (over && tooltips == nullptr)
        tooltips = std::make_unique<juce::TooltipWindow>(this, tooltipDelayMs);
    else if (!over)
        tooltips.reset();
}

void AcousticEditor::resized()
{
    view.setBounds(0, 0, InstrumentView::width, InstrumentView::height);
    view.setTransform(juce::AffineTransform::scale(float(getWidth()) / float(InstrumentView::width),
                                                   float(getHeight()) / float(InstrumentView::height)));
}
} // namespace acoustic
