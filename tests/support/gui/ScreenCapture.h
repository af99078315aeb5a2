#pragma once

#include <juce_graphics/juce_graphics.h>

// A picture of a component, read in the component's own coordinates: at() gives the colour of
// the pixels that cover the component's unit square at a point, whatever the display's scale.
struct ScreenCapture
{
    juce::Image image;
    juce::Point<float> origin; // the component's top left in the image, in component units
    float scale = 1.0f;        // image pixels per component unit

    juce::Colour at(juce::Point<int> point) const;
    // The largest difference of one channel (red, green, blue, alpha) between at(point) and the colour.
    int distance(juce::Point<int> point, juce::Colour expected) const;
    // Writes the whole image as PNG (for screenshots under docs/); false when it cannot be written.
    bool savePng(const juce::File& file) const;
};
