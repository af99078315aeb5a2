// Voice rendering: recordings and layers, rate and level, stealing, gates, palm damping and fades.
#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <complex>

using namespace engine_test;
using acoustic::GuitarEngine;

namespace
{
class VoiceTest : public EngineFixture
{
protected:
    // Plucks and starts one note; returns its voice.
    const GuitarEngine::Voice& pluckNow(int string, int fret, float velocity)
    {
        engine.pluck(string, fret, velocity);
        run(engine, 1);
        const int index = engine.stringVoiceIndex(string);
        EXPECT_GE(index, 0);
        return engine.voice(std::max(0, index));
    }
};

struct LayerCase
{
    int mode;
    int style;
    float velocity;
    int layer;
};

class LayerTest : public VoiceTest, public testing::WithParamInterface<LayerCase>
{
};

TEST_P(LayerTest, VelocityAndStyleChooseTheRecordingLayer)
{
    const auto& c = GetParam();
    auto s = plainSettings();
    s.mode = c.mode;
    s.style = c.style;
    apply(s);
    const auto& v = pluckNow(2, 5, c.velocity);
    EXPECT_EQ(v.sample, constantSet().at(2, c.layer, 55));
}

// "3_NylonPickLayer1": the cases differ in velocity, which the index stands for.
std::string layerCaseName(const testing::TestParamInfo<LayerCase>& info)
{
    const char* const styles[] = {"Auto", "Finger", "Pick"};
    return std::to_string(info.index) + "_" + (info.param.mode == 0 ? "Nylon" : "Steel") +
           styles[info.param.style] + "Layer" + std::to_string(info.param.layer);
}

const float justAbove48 = std::nextafter(48.0f / 127.0f, 1.0f);
const float justAbove96 = std::nextafter(96.0f / 127.0f, 1.0f);

INSTANTIATE_TEST_SUITE_P(Thresholds, LayerTest,
                         testing::Values(LayerCase{0, 1, 1.0f, 0},  // nylon, finger: always the finger layer
                                         LayerCase{0, 1, 0.1f, 0},  //
                                         LayerCase{0, 2, 0.74f, 2}, // nylon, pick
                                         LayerCase{0, 2, std::nextafter(0.74f, 0.0f), 1},
                                         LayerCase{0, 2, 0.01f, 1},          //
                                         LayerCase{0, 0, 0.3f, 0},           // nylon, auto dynamics
                                         LayerCase{0, 0, 0.5f, 1},           //
                                         LayerCase{0, 0, 0.9f, 2},           //
                                         LayerCase{1, 0, 48.0f / 127.0f, 0}, // steel
                                         LayerCase{1, 0, justAbove48, 1},    //
                                         LayerCase{1, 0, 96.0f / 127.0f, 1}, //
                                         LayerCase{1, 0, justAbove96, 2},    //
                                         LayerCase{1, 1, 0.1f, 0},           // style does not apply to steel
                                         LayerCase{1, 2, 0.1f, 0}),
                         layerCaseName);

TEST_F(VoiceTest, LevelFollowsVelocityToThePower0_9WithAFloor)
{
    auto s = plainSettings();
    s.style = 1; // one layer for all velocities
    apply(s);
    const auto& rec = *constantSet().at(1, 0, 50);
    for (float velocity : {0.5f, 0.6f, 0.008f, 0.004f})
    {
        const auto& v = pluckNow(1, 5, velocity);
        ASSERT_EQ(v.sample, &rec);
        const float expected = 0.7f * rec.gain * std::pow(std::max(velocity, 0.008f), 0.9f);
        EXPECT_NEAR(v.gain, expected, 1e-7f) << velocity;
    }
}

TEST_F(VoiceTest, RateTransposesToThePitchOfARetunedStringAndNeighbourRecording)
{
    // A set with recordings for every other fret only, one at 44.1 kHz with a pitch offset.
    SampleSet sparse;
    for (int s = 0; s < 6; ++s)
        for (int layer = 0; layer < 3; ++layer)
            for (int fret = 0; fret <= 20; fret += 4)
                sparse.add(s, layer, pitchOf(s, fret),
                           makeRecording(Signal::constant, pitchOf(s, fret), 2000));
    {
        juce::AudioBuffer<float> audio(1, 2000);
        audio.clear();
        audio.setSample(0, 0, 0.5f);
        auto odd = acoustic::GuitarSample::fromAudio(audio, 44100);
        odd->pitchRatio = 1.01;
        sparse.add(3, 0, 57, std::move(odd)); // G string, fret 2
    }
    engine.setBank(&sparse);

    struct Case
    {
        int tuneG; // open pitch of the G string
        int fret;
        double increment;
    } cases[] = {
        {55, 4, 1.0},                        // recorded note, recorded rate
        {55, 5, std::pow(2.0, 1.0 / 12.0)},  // one above fret 4: transposed up
        {55, 6, std::pow(2.0, 2.0 / 12.0)},  // n, n-1, n+1 missing: n-2 (fret 4) comes first
        {53, 4, std::pow(2.0, -2.0 / 12.0)}, // G tuned down a tone: fret 4 recording, 2 lower
        {55, 2, 44100.0 / 48000.0 * 1.01},   // the odd recording: its rate and offset apply
    };
    for (const auto& c : cases)
    {
        auto s = plainSettings();
        s.style = 1;
        s.setup.tuning[3] = c.tuneG;
        apply(s);
        const auto& v = pluckNow(3, c.fret, 0.5f);
        EXPECT_NEAR(v.increment, c.increment, 1e-12) << c.tuneG << " " << c.fret;
        EXPECT_EQ(v.pitch, c.tuneG + c.fret);
        EXPECT_EQ(engine.frets[3].load(), c.fret);
        run(engine, 1000);
    }
}

TEST_F(VoiceTest, HumanizeDetunesByAtMostTwoAndAHalfCentsAndNotAtAllAtZero)
{
    const auto& a = pluckNow(2, 3, 0.5f);
    const double rate = a.increment;
    const float brightness = a.brightness;
    run(engine, 100);
    const auto& b = pluckNow(2, 3, 0.5f);
    EXPECT_EQ(b.increment, rate);
    EXPECT_EQ(b.brightness, brightness);

    auto s = plainSettings();
    s.human = 1.0f;
    apply(s);
    double lowest = 1e9, highest = -1e9;
    for (int i = 0; i < 400; ++i)
    {
        const auto& v = pluckNow(2, 3, 0.5f);
        const double cents = 1200.0 * std::log2(v.increment);
        lowest = std::min(lowest, cents);
        highest = std::max(highest, cents);
        EXPECT_LE(std::abs(v.brightness), 0.1f + 1e-6f);
    }
    EXPECT_GE(lowest, -2.5 - 1e-9);
    EXPECT_LE(highest, 2.5 + 1e-9);
    EXPECT_LT(lowest, -2.0); // the spread is really used
    EXPECT_GT(highest, 2.0);
}

TEST_F(VoiceTest, ANewNoteOnAStringFadesTheOldOneOver9ms)
{
    const int first = (pluckNow(4, 1, 0.5f), engine.stringVoiceIndex(4));
    run(engine, 10);
    pluckNow(4, 3, 0.5f);
    const auto& old = engine.voice(first);
    EXPECT_NE(engine.stringVoiceIndex(4), first);
    EXPECT_TRUE(old.releasing);
    int samples = 1; // the start tick already moved the gate once
    while (engine.voice(first).sample != nullptr && samples < 2000)
    {
        run(engine, 1);
        ++samples;
    }
    EXPECT_NEAR(samples, 432, 2); // 9 ms
    EXPECT_EQ(engine.frets[4].load(), 3);
}

TEST_F(VoiceTest, WhenAllVoicesSoundTheOldestIsTakenOverAtOnce)
{
    // One note on the high E string, then 47 more on the others; released notes still sound.
    pluckNow(5, 0, 0.5f);
    const int oldest = engine.stringVoiceIndex(5);
    for (int i = 0; i < 47; ++i)
        pluckNow(i % 5, i % 10, 0.5f);
    ASSERT_EQ(soundingVoices(engine), 48);
    engine.pluck(0, 12, 0.5f);
    run(engine, 1);
    EXPECT_EQ(soundingVoices(engine), 48);
    EXPECT_EQ(engine.stringVoiceIndex(0), oldest);
    EXPECT_EQ(engine.voice(oldest).string, 0);
    EXPECT_FALSE(engine.voice(oldest).releasing);
    // The stolen note's string is silent now.
    EXPECT_EQ(engine.stringVoiceIndex(5), -1);
    EXPECT_EQ(engine.frets[5].load(), -1);
}

struct ReleaseCase
{
    float first;
    float second;
    int endsWithin; // samples after the second release
};

class ReleaseTest : public VoiceTest, public testing::WithParamInterface<ReleaseCase>
{
};

TEST_P(ReleaseTest, AReleaseIsShortenedButNeverLengthened)
{
    const auto& c = GetParam();
    const int index = (pluckNow(2, 2, 0.5f), engine.stringVoiceIndex(2));
    auto& voice = const_cast<GuitarEngine::Voice&>(engine.voice(index));
    engine.release(voice, c.first);
    run(engine, 48);
    engine.release(voice, c.second);
    int samples = 0;
    while (engine.voice(index).sample != nullptr && samples < 100000)
    {
        run(engine, 1);
        ++samples;
    }
    EXPECT_LE(samples, c.endsWithin);
    EXPECT_GE(samples, c.endsWithin - 60);
}

INSTANTIATE_TEST_SUITE_P(
    Releases, ReleaseTest,
    testing::Values(ReleaseCase{1600.0f, 9.0f, 432 + 1},      // shortened to 9 ms
                    ReleaseCase{9.0f, 1600.0f, 432 - 48 + 1}, // the 9 ms fade keeps running
                    ReleaseCase{100.0f, 200.0f, 4800 - 48 + 1}),
    [](const auto& p)
    { return std::to_string(int(p.param.first)) + "msThen" + std::to_string(int(p.param.second)) + "ms"; });

TEST_F(VoiceTest, PalmDampingDecaysWithA62_5msTimeConstantAndDarkensTheTone)
{
    auto s = plainSettings();
    s.palm = 1.0f;
    apply(s);
    EXPECT_NEAR(engine.filterCoefficient(),
                std::exp(-2.0 * juce::MathConstants<double>::pi * 1800.0 / 48000.0), 1e-6);
    const int index = (pluckNow(1, 3, 0.5f), engine.stringVoiceIndex(1));
    run(engine, 2999); // 3000 samples = 62.5 ms of envelope
    EXPECT_NEAR(engine.voice(index).envelope, std::exp(-1.0f), 1e-4f);

    s.palm = 0.0f;
    apply(s);
    EXPECT_NEAR(engine.filterCoefficient(),
                std::exp(-2.0 * juce::MathConstants<double>::pi * 7800.0 / 48000.0), 1e-6);
    const int open = (pluckNow(2, 3, 0.5f), engine.stringVoiceIndex(2));
    run(engine, 2999);
    EXPECT_FLOAT_EQ(engine.voice(open).envelope, 1.0f);
}

// Amplitude of a sine of known frequency in x[from, to), fitted by least squares on its sine
// and cosine parts.
double sineAmplitude(const std::vector<double>& x, double hz, int from, int to)
{
    double a = 0.0, b = 0.0;
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / 48000.0;
    for (int n = from; n < to; ++n)
    {
        a += x[(size_t)n] * std::sin(w * n);
        b += x[(size_t)n] * std::cos(w * n);
    }
    return 2.0 * std::hypot(a, b) / (to - from);
}

// Heard at the output: full palm damping lets a note fall by 1/e every 62.5 ms and passes it
// through the one-pole tone filter 1 + k (1 - lowpass), k = -0.82, with its corner at 1800 Hz.
TEST_F(VoiceTest, PalmDampingIsHeardAsADecayAndADarkerTone)
{
    static const auto sines = makeSet(Signal::sine, 12000);
    engine.setBank(sines.get());
    const int note = pitchOf(5, 19); // B5, 987.8 Hz: well inside the filter's slope
    const double hz = midiHz(note);

    const auto render = [&](float palm)
    {
        auto s = plainSettings();
        s.style = 1;
        s.palm = palm;
        apply(s);
        engine.stop();
        engine.pluck(5, 19, 0.5f);
        const auto out = run(engine, 6000);
        return std::vector<double>(out.begin(), out.end());
    };
    const auto open = render(0.0f);
    auto damped = render(1.0f);

    // The decay: the damped note against the open one, over ten cycles (486 samples) each.
    const double early = sineAmplitude(damped, hz, 1000, 1486) / sineAmplitude(open, hz, 1000, 1486);
    const double later = sineAmplitude(damped, hz, 4000, 4486) / sineAmplitude(open, hz, 4000, 4486);
    EXPECT_NEAR(later / early, std::exp(-1.0), 0.002); // 3000 samples apart

    // The tone: with the decay taken out, what is left is the filter's response at that pitch.
    const double decay = std::exp(-16.0 / 48000.0);
    for (size_t n = 0; n < damped.size(); ++n)
        damped[n] /= std::pow(decay, (double)n);
    const double c = std::exp(-2.0 * juce::MathConstants<double>::pi * 1800.0 / 48000.0);
    const std::complex<double> z = std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * hz / 48000.0);
    const std::complex<double> lowpass = (1.0 - c) / (1.0 - c * z);
    const double response = std::abs(1.0 - 0.82 * (1.0 - lowpass));
    ASSERT_LT(response, 0.9); // the check below tells a darker tone from an unfiltered one
    EXPECT_NEAR(sineAmplitude(damped, hz, 500, 5500) / sineAmplitude(open, hz, 500, 5500), response, 0.002);
}

TEST_F(VoiceTest, ARecordingFadesOverItsLast8msAndEndsTwoFramesBeforeTheEnd)
{
    constexpr int frames = 4800;
    SampleSet one;
    one.add(1, 0, 45, makeRecording(Signal::constant, 45, frames));
    engine.setBank(&one);
    const auto& rec = *one.at(1, 0, 45);
    ASSERT_EQ(rec.startFrame, 0);

    engine.pluck(1, 0, 0.3f);
    const auto out = run(engine, frames + 10);
    const double full = 0.5 * 0.7 * rec.gain * std::pow(0.3, 0.9);
    for (int p = 0; p < frames + 10; ++p)
    {
        double expected = 0.0;
        if (p < frames - 2)
            expected = full * std::min(1.0, p / 14.4) * juce::jlimit(0.0, 1.0, (frames - p) / 384.0);
        ASSERT_NEAR(out[(size_t)p], expected, 2e-6) << p;
    }
    EXPECT_EQ(engine.stringVoiceIndex(1), -1);
    EXPECT_EQ(engine.frets[1].load(), -1);
    EXPECT_EQ(engine.activeVoices.load(), 0);
}

TEST_F(VoiceTest, NothingSoundsWithoutABankOrWithoutARecordingNearby)
{
    engine.setBank(nullptr);
    engine.pluck(0, 3, 0.5f);
    EXPECT_TRUE(runAndCollect(engine, 10).empty());
    EXPECT_EQ(engine.frets[0].load(), -1);

    SampleSet far;
    far.add(0, 0, 40, makeRecording(Signal::constant, 40, 2000));
    engine.setBank(&far);
    engine.pluck(0, 0, 0.3f);
    run(engine, 10);
    const int open = engine.stringVoiceIndex(0);
    ASSERT_GE(open, 0);
    engine.pluck(0, 3, 0.3f); // three semitones from the only recording
    run(engine, 10);
    EXPECT_EQ(engine.stringVoiceIndex(0), open);
    EXPECT_FALSE(engine.voice(open).releasing); // a note that cannot start releases nothing
}

TEST_F(VoiceTest, StopSilencesEverythingAtOnceButKeepsTheControllers)
{
    engine.handle(juce::MidiMessage::controllerEvent(1, 7, 64));
    engine.handle(juce::MidiMessage::pitchWheel(1, 0));
    engine.handle(juce::MidiMessage::controllerEvent(1, 64, 127));
    for (int s = 0; s < 6; ++s)
        engine.pluck(s, 2, 0.5f);
    engine.playChord(1, false, -1, 1, 0);
    run(engine, 10);
    engine.stop();
    EXPECT_EQ(soundingVoices(engine), 0);
    EXPECT_EQ(engine.voiceLimit(), 0);
    EXPECT_EQ(engine.queuedEvents(), 0);
    EXPECT_EQ(engine.activeVoices.load(), 0);
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(engine.frets[(size_t)s].load(), -1);
    float l = 1.0f, r = 1.0f;
    engine.tick(l, r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
    EXPECT_NEAR(engine.channelVolume(1), 64.0f / 127.0f, 1e-7f);
    EXPECT_NEAR(engine.channelPitchBend(1), std::pow(2.0f, -2.0f / 12.0f), 1e-6f);
    EXPECT_TRUE(engine.sustainHeld(1));
}

TEST_F(VoiceTest, ChannelVolumeScalesTheOutput)
{
    engine.pluck(2, 0, 0.5f);
    run(engine, 100);
    float before = 0.0f, r = 0.0f;
    engine.tick(before, r);
    engine.handle(juce::MidiMessage::controllerEvent(1, 11, 32)); // expression
    float after = 0.0f;
    engine.tick(after, r);
    EXPECT_NEAR(after, before * 32.0f / 127.0f, 1e-6f);
}
} // namespace
