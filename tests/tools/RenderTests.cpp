// Offline renders through the whole instrument with the generated quick sample set: notes sound
// at their MIDI times under a changing tempo, the transport's tempo reaches the processor, the
// length is the song plus its tail, and the same input gives the same output.
#include "MidiTimeline.h"
#include "OfflineRender.h"
#include "support/RenderTestSupport.h"
#include "support/SampleTestSupport.h"

#include "plugin/Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace acoustic;
using namespace acoustic::render;
using namespace render_test;

namespace
{
struct Rendered
{
    std::vector<float> left, right;
    RenderResult result;
    double hostTempo = 0.0;
};

class Render : public testing::Test
{
protected:
    void SetUp() override
    {
        root = sample_test::generatedQuickSet();
        if (root == juce::File())
            GTEST_SKIP() << "no generated sample set in this run";
        home = juce::File::createTempFile("render-home");
        home.createDirectory();
        homeVariable = std::make_unique<sample_test::ScopedEnvironment>("HOME", home.getFullPathName());
        samplesVariable = std::make_unique<sample_test::ScopedEnvironment>("KELMO_ACOUSTIC_SAMPLES",
                                                                           root.getFullPathName());
    }
    void TearDown() override
    {
        samplesVariable.reset();
        homeVariable.reset();
        home.deleteRecursively();
    }

    Rendered render(const juce::MidiFile& file, int blockSize, std::optional<double> tail = {},
                    const std::function<void(AcousticProcessor&)>& settings = {})
    {
        MidiTimeline timeline;
        EXPECT_EQ(timeline.build(file, 120.0), juce::String());
        AcousticProcessor processor(home.getChildFile("presets"));
        auto& library = processor.sampleLibrary();
        if (!library.waitUntilReady(120000) || library.root() != root)
        {
            library.requestRoot(root, false);
            library.waitUntilReady(120000);
        }
        EXPECT_NE(library.set(0), nullptr) << library.status();
        if (settings)
            settings(processor);
        Rendered out;
        RenderRequest request;
        request.blockSize = blockSize;
        request.tailSeconds = tail;
        out.result = renderOffline(processor, timeline, request,
                                   [&](const float* l, const float* r, int n)
                                   {
                                       out.left.insert(out.left.end(), l, l + n);
                                       out.right.insert(out.right.end(), r, r + n);
                                       return true;
                                   });
        out.hostTempo = processor.currentTempo();
        return out;
    }

    juce::File root, home;
    std::unique_ptr<sample_test::ScopedEnvironment> homeVariable, samplesVariable;
};

// The first sample near `seconds` where the signal rises clearly above what rang just before it.
double onsetNear(const Rendered& r, double seconds, double searchAfter)
{
    const auto at = [](double s) { return size_t(std::max(0.0, s) * 48000.0); };
    // The search starts where the reference for the ringing of earlier notes starts: a decaying
    // note is louder further back, which would read as an early onset.
    const size_t from = at(seconds - 0.012), to = std::min(r.left.size(), at(seconds + searchAfter));
    float peak = 0.0f;
    for (size_t i = at(seconds - 0.002); i < to; ++i)
        peak = std::max({peak, std::abs(r.left[i]), std::abs(r.right[i])});
    // Earlier notes may still ring: the onset is where the level first rises clearly above
    // what rang just before the note.
    float ringing = 0.0f;
    for (size_t i = at(seconds - 0.012); i < at(seconds - 0.002); ++i)
        ringing = std::max({ringing, std::abs(r.left[i]), std::abs(r.right[i])});
    for (size_t i = from; i < to; ++i)
        if (std::max(std::abs(r.left[i]), std::abs(r.right[i])) >= ringing + 0.01f * peak)
            return double(i) / 48000.0;
    return -1.0;
}

// Six single notes, a beat apart, across a tempo change from 120 to 80 bpm at beat 4.
juce::MidiFile tempoChangeSong()
{
    return midiFile({tempoTrack({{0, 120}, {4, 80}}),
                     noteTrack({{1, 0.25, 52}, {2, 0.25, 57}, {3, 0.25, 62}, {4, 0.25, 55}, {5, 0.25, 59},
                                {6, 0.25, 64}})});
}
const double tempoChangeTimes[] = {0.5, 1.0, 1.5, 2.0, 2.75, 3.5};
} // namespace

TEST_F(Render, NotesSoundAtTheirTimesAcrossTheTempoMap)
{
    // A block size that divides nothing, so events fall at every offset inside a block.
    const auto r = render(tempoChangeSong(), 97, 0.5);
    const double latency = r.result.latencySamples / 48000.0;
    // Playback starts 2 ms before a recording's onset; the first clear rise then follows
    // within a millisecond.
    const double attack = 0.002 + 0.001;
    for (double t : tempoChangeTimes)
    {
        const double onset = onsetNear(r, t, 0.1 + latency);
        EXPECT_GE(onset, t - 0.002) << "note at " << t << " s";
        EXPECT_LE(onset, t + attack + latency) << "note at " << t << " s";
    }
    // Nothing sounds before the first note.
    float early = 0.0f;
    for (size_t i = 0; i < size_t(0.45 * 48000); ++i)
        early = std::max(early, std::abs(r.left[i]));
    EXPECT_LT(early, 1e-6f);
    // The transport's tempo reached the instrument: 80 bpm at the end.
    EXPECT_DOUBLE_EQ(r.hostTempo, 80.0);
}

TEST_F(Render, TheLengthIsTheSongAndItsTail)
{
    const auto given = render(tempoChangeSong(), 512, 1.25);
    // Last event: the note-off at beat 6.25, 3.5 s + 0.25 beat at 80 bpm.
    const auto songEnd = std::llround((3.5 + 0.25 * 0.75) * 48000.0) + 1;
    EXPECT_EQ(juce::int64(given.left.size()), songEnd + 60000);
    EXPECT_EQ(given.result.frames, songEnd + 60000);

}

namespace
{
// Seconds at the end of the render where both channels stay below -100 dBFS.
double trailingSilence(const Rendered& r)
{
    size_t n = r.left.size();
    while (n > 0 && std::abs(r.left[n - 1]) < 1e-5f && std::abs(r.right[n - 1]) < 1e-5f)
        --n;
    return double(r.left.size() - n) / 48000.0;
}

float peakFrom(const Rendered& r, size_t from)
{
    float peak = 0.0f;
    for (size_t i = from; i < r.left.size(); ++i)
        peak = std::max({peak, std::abs(r.left[i]), std::abs(r.right[i])});
    return peak;
}
} // namespace

TEST_F(Render, WithoutATailADrySoundEndsHalfASecondAfterItFellSilent)
{
    const auto dry = [](AcousticProcessor& p) { p.setParameter("reverb", 0.0f); };
    const auto r = render(tempoChangeSong(), 512, {}, dry);
    const auto songEnd = std::llround((3.5 + 0.25 * 0.75) * 48000.0) + 1;
    EXPECT_GE(r.result.frames, songEnd);
    EXPECT_EQ(juce::int64(r.left.size()), r.result.frames);
    EXPECT_NEAR(r.result.tailSeconds, double(r.result.frames - songEnd) / 48000.0, 1e-9);
    // The digital silence at the end is the half second waited for, not the worst case of the
    // sound's tail.
    EXPECT_GE(trailingSilence(r), 0.5 - 1e-9);
    EXPECT_LT(trailingSilence(r), 0.6);
    // The last note still rang when it was let go, so the song's end was not already silent.
    EXPECT_GT(r.result.tailSeconds, 0.5);
}

TEST_F(Render, WithoutATailALongReverbRingsOut)
{
    const auto hall = [](AcousticProcessor& p)
    {
        p.setParameter("reverb", 100.0f);
        p.setParameter("reverbDecay", 12.0f);
        p.setParameter("room", 100.0f);
    };
    const auto own = render(tempoChangeSong(), 512, {}, hall);
    const auto dry = render(tempoChangeSong(), 512, {}, [](AcousticProcessor& p) { p.setParameter("reverb", 0.0f); });
    EXPECT_GT(own.result.tailSeconds, dry.result.tailSeconds + 2.0);
    EXPECT_LT(trailingSilence(own), 0.6);

    // Rendered on for a minute more, the same song is the same up to the cut and stays below
    // -100 dBFS after it: the reverb was not cut while it still sounded.
    const auto longer = render(tempoChangeSong(), 512, own.result.tailSeconds + 60.0, hall);
    ASSERT_GT(longer.left.size(), own.left.size());
    EXPECT_TRUE(std::equal(own.left.begin(), own.left.end(), longer.left.begin()));
    EXPECT_TRUE(std::equal(own.right.begin(), own.right.end(), longer.right.begin()));
    EXPECT_LT(peakFrom(longer, own.left.size()), 1e-5f);
}

TEST_F(Render, WithoutATailADelaysRepeatsAfterASilenceLongerThanHalfASecondAreKept)
{
    // A short note into a slow echo: between the repeats the output falls silent for longer than
    // the half second a dry sound is given, yet the repeats are part of the sound.
    const auto echo = [](AcousticProcessor& p)
    {
        p.setParameter("reverb", 0.0f);
        p.setParameter("delay", 60.0f);
        p.setParameter("delayTime", 1500.0f);
        p.setParameter("feedback", 40.0f);
    };
    const auto song = midiFile({tempoTrack({{0, 120}}), noteTrack({{1, 0.25, 64}})});
    const auto own = render(song, 512, {}, echo);
    const auto longer = render(song, 512, own.result.tailSeconds + 30.0, echo);
    ASSERT_GT(longer.left.size(), own.left.size());
    EXPECT_TRUE(std::equal(own.left.begin(), own.left.end(), longer.left.begin()));
    EXPECT_LT(peakFrom(longer, own.left.size()), 1e-5f) << "a repeat came after the cut";
    EXPECT_GT(own.result.tailSeconds, 3.0) << "at least two repeats";
}

TEST_F(Render, TheSameInputGivesTheSameOutput)
{
    // A strummed chord part with humanized timing, so the random generator is heard.
    auto track = noteTrack({{0, 2, 48}, {2, 2, 53}, {4, 2, 55}});
    track.addEvent(juce::MidiMessage::noteOn(1, 24, 0.9f), 1 * ticksPerQuarter);
    track.addEvent(juce::MidiMessage::noteOn(1, 26, 0.6f), 3.5 * ticksPerQuarter);
    track.sort();
    auto file = midiFile({tempoTrack({{0, 100}}), track});
    const auto first = render(file, 256, 1.0);
    const auto second = render(file, 256, 1.0);
    ASSERT_EQ(first.left.size(), second.left.size());
    float peak = 0.0f;
    for (auto v : first.left)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.01f);
    EXPECT_TRUE(first.left == second.left);
    EXPECT_TRUE(first.right == second.right);
}
