#include "editor/AcousticEditor.h"

#include "plugin/Processor.h"

namespace acoustic
{
AcousticEditor::AcousticEditor(AcousticProcessor& instrument)
    : juce::AudioProcessorEditor(instrument), view(instrument)
{
    addAndMakeVisible(view);
    setResizable(true, true);
    setResizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio(aspectRatio);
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
