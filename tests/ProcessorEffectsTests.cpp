/*
 * Prepares one processor at three sample rates in turn and checks that its reported latency is
 * above zero and equals the effect chain's.
 */
#include "Processor.h"

#include <gtest/gtest.h>

using namespace acoustic;

TEST(ProcessorEffects, ReportsTheChainLatencyAtEveryRate)
{
    juce::TemporaryFile presetFolder;
    AcousticProcessor processor{presetFolder.getFile()};
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        processor.prepareToPlay(rate, 256);
        EXPECT_GT(processor.getLatencySamples(), 0);
        EXPECT_EQ(processor.getLatencySamples(), processor.effects.latency());
    }
}
