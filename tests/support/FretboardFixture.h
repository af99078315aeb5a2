#pragma once

// A fretboard at the instrument view's size on a processor of its own, with a flat grey neck
// picture so that what the tests see does not depend on the picture's content.

#include "editor/Fretboard.h"
#include "plugin/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace fretboardtest
{
inline const juce::Colour neckGrey{0xFF808080};

inline juce::Image flatPicture(juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, 2172, 724, false, juce::SoftwareImageType());
    image.clear(image.getBounds(), colour);
    return image;
}

// A mouse event at a point of the component; the gestures read only its position.
inline juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> p)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1,
                            false);
}

inline void makeBoard(acoustic::AcousticProcessor& processor, std::unique_ptr<acoustic::Fretboard>& board)
{
    board = std::make_unique<acoustic::Fretboard>(processor);
    board->neckPicture() = acoustic::NeckPicture(flatPicture(neckGrey));
    board->setBounds(0, 0, 1272, 250);
}
} // namespace fretboardtest
