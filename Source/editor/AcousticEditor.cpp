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
}

AcousticEditor::~AcousticEditor()
{
    // A menu that the window opened must not outlive it: JUCE closes a menu whose component has
    // gone only when the pointer next moves, so one left open would float on after the host closed
    // the window. Its callback then finds its owner gone and does nothing.
    juce::PopupMenu::dismissAllActiveMenus();
}

void AcousticEditor::resized()
{
    view.setBounds(0, 0, InstrumentView::width, InstrumentView::height);
    view.setTransform(juce::AffineTransform::scale(float(getWidth()) / float(InstrumentView::width),
                                                   float(getHeight()) / float(InstrumentView::height)));
}
} // namespace acoustic
