#include "support/PresetSaveWorker.h"
#include "support/gui/TestDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstring>

// JUCE objects that post messages or use timers need the message manager to exist; windows
// need the display chosen before JUCE first connects to it.
int main(int argc, char** argv)
{
    adoptTestDisplay();
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc > 1 && std::strcmp(argv[1], "--preset-save-worker") == 0)
        return presetSaveWorker(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
