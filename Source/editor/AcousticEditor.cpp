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

AcousticEditor::~AcousticEditor() = default;

void AcousticEditor::resized()
{
    view.setBounds(0, 0, InstrumentView::width, InstrumentView::height);
    view.setTransform(juce::AffineTransform::scale(float(getWidth()) / float(InstrumentView::width),
                                                   float(getHeight()) / float(InstrumentView::height)));
}
} // namespace acoustic
