// The guitar engine as the host hears it: MIDI through AcousticProcessor::processBlock with the
// generated quick sample set, measured on the rendered output.
#include "support/AllocationCounter.h"
#include "effects/FxModel.h"
#include "plugin/ParameterIds.h"
#include "plugin/Processor.h"
#include "samples/SampleLibrary.h"
#include "support/SampleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

using namespace acoustic;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

// Magnitude of the Blackman-Harris windowed spectrum of x at one frequency.
double magnitudeAt(const std::vector<float>& x, const std::vector<double>& window, double hz)
{
    const std::complex<double> step = std::polar(1.0, -twoPi * hz / rate);
    std::complex<double> phasor = 1.0, sum = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        sum += window[n] * (double)x[n] * phasor;
        phasor *= step;
        if ((n & 1023) == 1023)
            phasor /= std::abs(phasor);
    }
    return std::abs(sum);
}

// Frequency of the strongest spectral peak within +-80 cents of nominalHz: a 2-cent grid,
// then a golden-section search around the best cell.
double fundamental(const std::vector<float>& x, double nominalHz)
{
    std::vector<double> window(x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double p = twoPi * (double)n / (double)(x.size() - 1);
        window[n] = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
    }
    const auto at = [&](double cents)
    { return magnitudeAt(x, window, nominalHz * std::pow(2.0, cents / 1200.0)); };
    double best = 0.0, bestValue = -1.0;
    for (double c = -80.0; c <= 80.0; c += 2.0)
        if (const double v = at(c); v > bestValue)
        {
            bestValue = v;
            best = c;
        }
    double lo = best - 2.0, hi = best + 2.0;
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo), fa = at(a), fb = at(b);
    while (hi - lo > 0.001)
    {
        if (fa > fb)
        {
            hi = b;
            b = a;
            fb = fa;
            a = hi - g * (hi - lo);
            fa = at(a);
        }
        else
        {
            lo = a;
            a = b;
            fa = fb;
            b = lo + g * (hi - lo);
            fb = at(b);
        }
    }
    return nominalHz * std::pow(2.0, 0.5 * (lo + hi) / 1200.0);
}

class ProcessorEngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        root = sample_test::generatedQuickSet();
        if (root == juce::File())
            GTEST_SKIP() << "no generated sample set in this run";
        home = juce::File::createTempFile("engine-home");
        home.createDirectory();
        homeVariable = std::make_unique<sample_test::ScopedEnvironment>("HOME", home.getFullPathName());
        samplesVariable = std::make_unique<sample_test::ScopedEnvironment>(SampleLibrary::environmentVariable,
                                                                           root.getFullPathName());
        processor = std::make_unique<AcousticProcessor>(home.getChildFile("presets"));
        auto& library = processor->sampleLibrary();
        library.waitUntilReady(120000);
        if (library.set(0) == nullptr || library.set(1) == nullptr)
        {
            library.requestRoot(root, false);
            library.waitUntilReady(120000);
        }
        ASSERT_NE(library.set(0), nullptr) << library.status();
        ASSERT_NE(library.set(1), nullptr) << library.status();

        processor->setPlayConfigDetails(0, 2, rate, blockSize);
        processor->prepareToPlay(rate, blockSize);
        // A dry, steady instrument: no effects, no humanizing.
        for (int page = 0; page < fxPageCount; ++page)
            processor->setParameter(fxEnableId((FxPage)page), 0.0f);
        processor->setParameter("human", 0.0f);
        buffer.setSize(2, blockSize);
    }

    void TearDown() override
    {
        processor.reset();
        samplesVariable.reset();
        homeVariable.reset();
        if (home != juce::File())
            home.deleteRecursively();
    }

    // Renders n blocks; the MIDI is delivered in the first one. Returns the left channel.
    std::vector<float> render(int blocks, juce::MidiBuffer first = {})
    {
        std::vector<float> out;
        out.reserve((size_t)(blocks * blockSize));
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi = first;
            processor->processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        return out;
    }

    juce::File root, home;
    std::unique_ptr<sample_test::ScopedEnvironment> homeVariable, samplesVariable;
    std::unique_ptr<AcousticProcessor> processor;
    juce::AudioBuffer<float> buffer;
};

struct GuitarRange
{
    const char* name;
    int mode;
    int lowest, highest;
};

class NotesModePitchTest : public ProcessorEngineTest, public testing::WithParamInterface<GuitarRange>
{
};

// Every note of the guitar's range, played as a "Notes" mode MIDI note, sounds within 3 cents of
// its nominal pitch once the recordings' pitch corrections are applied.
TEST_P(NotesModePitchTest, EveryNoteSoundsWithinThreeCentsOfItsPitch)
{
    const auto& g = GetParam();
    processor->setParameter("mode", (float)g.mode);
    processor->setParameter("midiMode", 0.0f);
    render(1);

    int measured = 0;
    double worst = 0.0;
    for (int note = g.lowest; note <= g.highest; ++note)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::allSoundOff(1), 0);
        midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0);
        const auto out = render(45, midi); // 480 ms: a whole quick recording
        // The part after the attack, up to the recording's final fade.
        const std::vector<float> steady(out.begin() + (int)(0.08 * rate), out.begin() + (int)(0.44 * rate));
        float peak = 0.0f;
        for (float x : steady)
            peak = std::max(peak, std::abs(x));
        ASSERT_GT(peak, 0.001f) << "note " << note << " is silent";
        const double nominal = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        const double cents = 1200.0 * std::log2(fundamental(steady, nominal) / nominal);
        EXPECT_LE(std::abs(cents), 3.0) << g.name << " note " << note << " sounds " << cents << " cents off";
        worst = std::max(worst, std::abs(cents));
        ++measured;
    }
    EXPECT_EQ(measured, g.highest - g.lowest + 1);
    std::cout << g.name << ": " << measured << " notes, worst " << worst << " cents" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Guitars, NotesModePitchTest,
                         testing::Values(GuitarRange{"Nylon", 0, 40, 83}, GuitarRange{"Steel", 1, 40, 84}),
                         [](const auto& p) { return std::string(p.param.name); });

struct ChordKeyCase
{
    const char* name;
    int quality;
};

class ChordKeyTest : public ProcessorEngineTest, public testing::WithParamInterface<ChordKeyCase>
{
};

// Key 62 in "Chord keys" mode strums the D chord of the selected quality on the strings of its
// fingering, low to high.
TEST_P(ChordKeyTest, KeySixtyTwoStrumsTheDChordOnItsShapesStrings)
{
    const auto& c = GetParam();
    processor->setParameter("midiMode", 1.0f);
    processor->setParameter("quality", (float)c.quality);
    processor->setParameter("stroke", 0.0f);
    render(1);

    const auto shape = processor->chordLibrary().midiShape(62, c.quality, 0, -1, processor->guitarSetup());
    ASSERT_GT(shape.voices(), 0);
    // The fingering is a D chord of that quality: the root sounds, and nothing outside the chord.
    ASSERT_LT((size_t)c.quality, processor->chordLibrary().qualities.size());
    const auto* quality = &processor->chordLibrary().qualities[(size_t)c.quality];
    bool rootSounds = false;
    for (int s = 0; s < 6; ++s)
    {
        if (shape.frets[(size_t)s] < 0)
            continue;
        const int pitchClass = (shape.frets[(size_t)s] + shape.tuning[(size_t)s]) % 12;
        rootSounds = rootSounds || pitchClass == 2;
        const bool inChord = std::any_of(quality->intervals.begin(), quality->intervals.end(),
                                         [&](int interval) { return (2 + interval) % 12 == pitchClass; });
        EXPECT_TRUE(inChord) << "string " << s << " sounds pitch class " << pitchClass;
    }
    EXPECT_TRUE(rootSounds);

    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 62, (juce::uint8)100), 0);
    std::array<int, 6> firstBlock{-1, -1, -1, -1, -1, -1}; // block in which each string began
    std::vector<float> out;
    for (int b = 0; b < 20; ++b)
    {
        juce::MidiBuffer m;
        if (b == 0)
            m = midi;
        processor->processBlock(buffer, m);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        for (int s = 0; s < 6; ++s)
            if (firstBlock[(size_t)s] < 0 && processor->soundingFret(s) >= 0)
                firstBlock[(size_t)s] = b;
    }

    EXPECT_EQ(processor->liveChordRoot(), 2);
    EXPECT_EQ(processor->liveChordNote(), 62);
    EXPECT_EQ(processor->selectedShape().frets, shape.frets);
    EXPECT_TRUE(processor->chordName().startsWith("D"));
    int previous = -1;
    for (int s = 0; s < 6; ++s)
    {
        SCOPED_TRACE(s);
        EXPECT_EQ(processor->soundingFret(s), shape.frets[(size_t)s]);
        if (shape.frets[(size_t)s] >= 0)
        {
            EXPECT_GE(firstBlock[(size_t)s], previous); // a down strum: low strings first
            previous = firstBlock[(size_t)s];
        }
        else
        {
            EXPECT_EQ(firstBlock[(size_t)s], -1);
        }
    }
    float peak = 0.0f;
    for (float x : out)
        peak = std::max(peak, std::abs(x));
    EXPECT_GT(peak, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Qualities, ChordKeyTest,
                         testing::Values(ChordKeyCase{"Major", 0}, ChordKeyCase{"Minor", 1},
                                         ChordKeyCase{"MinorSeventh", 9}, ChordKeyCase{"Sus4", 3}),
                         [](const auto& p) { return std::string(p.param.name); });

// A dense minute of playing through processBlock: strums, picks, auto-pick, chord changes,
// notes, pedal, wheel and pressure, then the silence in which the effects fall asleep and the
// note that wakes them. After the first block nothing is allocated or freed.
TEST_F(ProcessorEngineTest, ADenseMinuteOfMidiNeverAllocatesInProcessBlock)
{
    processor->setParameter("arp", 1.0f);
    processor->setParameter("human", 30.0f);
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);
    const int blocks = (int)(60.0 * rate / blockSize);
    testing_support::AllocationCounts inside;
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        const int phase = b % 64;
        const int channel = 1 + b % 3;
        if (b % 400 == 200)
        {
            // Switch MIDI mode and guitar now and then, as a user would between takes.
            processor->setParameter("midiMode", (float)((b / 400) % 2));
            processor->setParameter("mode", (float)((b / 800) % 2));
        }
        midi.addEvent(juce::MidiMessage::noteOn(channel, 48 + (b * 5) % 24, (juce::uint8)(40 + b % 80)), 3);
        midi.addEvent(juce::MidiMessage::noteOff(channel, 48 + ((b - 3) * 5) % 24), 100);
        midi.addEvent(juce::MidiMessage::noteOn(channel, 40 + (b * 7) % 40, (juce::uint8)90), 150);
        midi.addEvent(juce::MidiMessage::noteOn(channel, 45 + (b * 3) % 30, (juce::uint8)70), 150);
        midi.addEvent(juce::MidiMessage::noteOff(channel, 40 + ((b - 2) * 7) % 40), 200);
        midi.addEvent(juce::MidiMessage::pitchWheel(channel, (b * 977) % 16384), 250);
        midi.addEvent(juce::MidiMessage::channelPressureChange(channel, b % 128), 260);
        midi.addEvent(juce::MidiMessage::aftertouchChange(channel, 52, (b * 3) % 128), 270);
        midi.addEvent(juce::MidiMessage::controllerEvent(channel, 1, b % 128), 280);
        midi.addEvent(juce::MidiMessage::controllerEvent(channel, 11, 64 + b % 64), 290);
        if (phase == 10)
            midi.addEvent(juce::MidiMessage::controllerEvent(channel, 64, 127), 300);
        if (phase == 40)
            midi.addEvent(juce::MidiMessage::controllerEvent(channel, 64, 0), 300);
        if (phase % 8 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 24 + 2 * ((b / 8) % 3), (juce::uint8)100), 400);
        if (phase == 63)
            midi.addEvent(juce::MidiMessage::controllerEvent(channel, 121, 0), 500);
        if (b % 1000 == 999)
            midi.addEvent(juce::MidiMessage::noteOn(1, 29, (juce::uint8)100), 511);
        if (b % 50 == 25)
            processor->enqueue({GuitarCommand::Pluck, b % 6, b % 12, 0.7f});
        if (b % 90 == 45)
            processor->enqueue({GuitarCommand::StrumUp, 0, 0, 0.8f});

        if (b == 0)
        {
            processor->processBlock(block, midi);
            continue;
        }
        testing_support::ScopedAllocationCounter counter;
        processor->processBlock(block, midi);
        const auto c = counter.counts();
        inside.allocations += c.allocations;
        inside.frees += c.frees;
    }

    // Then the stop key and silence until the effects fall asleep, and a note that wakes them.
    const auto counted = [&]
    {
        testing_support::ScopedAllocationCounter counter;
        processor->processBlock(block, midi);
        const auto c = counter.counts();
        inside.allocations += c.allocations;
        inside.frees += c.frees;
    };
    midi.clear();
    midi.addEvent(juce::MidiMessage::noteOn(1, 29, (juce::uint8)100), 0);
    counted();
    midi.clear();
    for (int b = 0; b < (int)(20.0 * rate / blockSize) && !processor->effectsForTests().isWaitingForSound(); ++b)
        counted();
    EXPECT_TRUE(processor->effectsForTests().isWaitingForSound());
    processor->setParameter("midiMode", 0.0f);
    midi.addEvent(juce::MidiMessage::noteOn(1, 52, (juce::uint8)100), 200);
    counted();
    EXPECT_FALSE(processor->effectsForTests().isWaitingForSound());
    EXPECT_GT(block.getMagnitude(0, 0, blockSize), 0.0f);

    EXPECT_EQ(inside.allocations, 0u);
    EXPECT_EQ(inside.frees, 0u);
}
} // namespace

namespace
{
// A MIDI event reaches the engine at its own sample: a note at sample 100 starts exactly 100
// samples later than the same note at sample 0; an event beyond the block is never played.
TEST_F(ProcessorEngineTest, MidiIsHandledAtTheSampleOfEachEvent)
{
    processor->setParameter("midiMode", 0.0f);
    render(1);
    const auto play = [&](int position)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::allSoundOff(1), 0);
        midi.addEvent(juce::MidiMessage::noteOn(1, 57, (juce::uint8)100), position);
        return render(3, midi);
    };
    const auto onset = [](const std::vector<float>& x)
    {
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i] != 0.0f)
                return (int)i;
        return -1;
    };
    const auto atZero = play(0);
    const auto atHundred = play(100);
    ASSERT_GE(onset(atZero), 0);
    EXPECT_EQ(onset(atHundred), onset(atZero) + 100);

    const auto beyond = play(blockSize + 10);
    for (float x : beyond)
        ASSERT_EQ(x, 0.0f);
}

struct CommandCase
{
    const char* name;
    GuitarCommand command;
    std::array<int, 6> frets; // published after a quarter of a second
    bool upwards;             // the high strings start first
};

class CommandTest : public ProcessorEngineTest, public testing::WithParamInterface<CommandCase>
{
};

// Editor commands run on the engine at the start of the next block.
TEST_P(CommandTest, EditorCommandsPlayOnTheNextBlock)
{
    const auto& c = GetParam();
    processor->setParameter("root", 4.0f); // the editor's chord: E major
    processor->setParameter("strum", 200.0f);
    render(1);
    const auto shape = processor->selectedShape();
    ASSERT_TRUE(processor->enqueue(c.command));
    std::array<int, 6> began{};
    began.fill(-1);
    for (int b = 0; b < 24; ++b)
    {
        render(1);
        for (int s = 0; s < 6; ++s)
            if (began[(size_t)s] < 0 && processor->soundingFret(s) >= 0)
                began[(size_t)s] = b;
    }
    for (int s = 0; s < 6; ++s)
    {
        const int expected = c.frets[(size_t)s] == 99 ? shape.frets[(size_t)s] : c.frets[(size_t)s];
        EXPECT_EQ(processor->soundingFret(s), expected) << s;
    }
    if (c.command.kind == GuitarCommand::StrumDown || c.command.kind == GuitarCommand::StrumUp)
    {
        EXPECT_EQ(began[0] < began[5], !c.upwards);
        EXPECT_EQ(began[0] > began[5], c.upwards);
    }
}

constexpr int chord = 99; // "the selected chord's fret"
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTest,
    testing::Values(
        CommandCase{"Pluck", {GuitarCommand::Pluck, 2, 5, 0.8f}, {-1, -1, 5, -1, -1, -1}, false},
        CommandCase{"StrumDown",
                    {GuitarCommand::StrumDown, 0, 0, 0.8f},
                    {chord, chord, chord, chord, chord, chord},
                    false},
        CommandCase{"StrumUp",
                    {GuitarCommand::StrumUp, 0, 0, 0.8f},
                    {chord, chord, chord, chord, chord, chord},
                    true},
        // At 100 bpm in eighths only the first note of the pick falls within the quarter second.
        CommandCase{"PickChord", {GuitarCommand::PickChord, 0, 0, 0.8f}, {chord, -1, -1, -1, -1, -1}, false},
        CommandCase{"Stop", {GuitarCommand::Stop, 0, 0, 0.8f}, {-1, -1, -1, -1, -1, -1}, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ProcessorEngineTest, AStopThroughAFullQueueSilencesTheEngineAndDropsTheQueue)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 52, (juce::uint8)100), 0);
    render(4, midi);
    ASSERT_GT(processor->activeVoices(), 0);
    while (processor->enqueue({GuitarCommand::Pluck, 1, 3, 0.8f}))
    {
    }
    EXPECT_TRUE(processor->enqueue({GuitarCommand::Stop, 0, 0, 0.8f}));
    const auto out = render(2);
    EXPECT_EQ(processor->activeVoices(), 0);
    for (float x : out)
        ASSERT_EQ(x, 0.0f); // the queued plucks were discarded with the stop
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(processor->soundingFret(s), -1);
}
} // namespace
