#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE objects that post messages or use timers need the message manager to exist.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
