#include "samples/SampleData.h"
#include "samples/VoiceReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
struct Format
{
    int channels;
    int bits;
};

class VoiceReaderTest : public testing::TestWithParam<Format>
{
};

// The voice loop's reader must give exactly what interpolate gives, everywhere in the recording.
TEST_P(VoiceReaderTest, MatchesInterpolateBitForBit)
{
    const auto [channels, bits] = GetParam();
    constexpr int frames = 300;
    juce::AudioBuffer<float> audio(channels, frames);
    std::mt19937 noise(7);
    std::uniform_real_distribution<float> level(-1.0f, 1.0f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample(c, i, level(noise));
    audio.setSample(0, 5, 1.0f); // full scale both ways
    audio.setSample(0, 6, -1.0f);

    acoustic::GuitarSample recording;
    ASSERT_TRUE(recording.loadFromMemory(acoustic::encodePcmWav(audio, 48000, bits)));
    ASSERT_EQ(recording.frames, frames);

    // Playback as a voice does it: steps of a fraction of a frame up to a few frames, from before
    // the start to beyond the end, now and then jumping somewhere else.
    std::uniform_real_distribution<double> step(0.0, 4.5), where(-4.0, frames + 4.0);
    std::uniform_int_distribution<int> jump(0, 99);
    acoustic::voice_reader::Taps taps;
    double position = -3.0;
    for (int n = 0; n < 50000; ++n)
    {
        float l = 0.0f, r = 0.0f;
        acoustic::readStereo(recording, position, taps, l, r);
        ASSERT_EQ(l, recording.interpolate(0, position)) << position;
        ASSERT_EQ(r, recording.interpolate(1, position)) << position;
        position = jump(noise) == 0 ? where(noise) : position + step(noise);
        if (position > frames + 4.0)
            position = -3.0;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, VoiceReaderTest,
                         testing::Values(Format{2, 24}, Format{1, 24}, Format{2, 16}, Format{1, 16}),
                         [](const auto& p) {
                             return (p.param.channels == 2 ? "Stereo" : "Mono") +
                                    std::to_string(p.param.bits) + "Bit";
                         });
} // namespace
