// Rendering in runs: the same output, bit for bit, and the same engine state as one tick per
// sample, through a dense performance that touches everything a run must stop for or carry.
#include "support/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace engine_test;
using acoustic::GuitarEngine;

namespace
{
std::uint32_t bitsOf(float x)
{
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

std::uint64_t bitsOf(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Short recordings in every format the reader knows (24 and 16 bits, stereo and mono), some at
// 44.1 kHz so that the read position does not move one frame per sample. Their lengths differ
// by fret, so some end while the performance goes on.
std::unique_ptr<acoustic::GuitarSample> makeFormatted(int note, int frames, int rate, int channels, int bits)
{
    juce::AudioBuffer<float> audio(channels, frames);
    const double w = 2.0 * juce::MathConstants<double>::pi * midiHz(note) / rate;
    for (int i = 0; i < frames; ++i)
    {
        const double decay = std::exp(-3.0 * i / frames);
        audio.setSample(0, i, (float)(decay * (0.5 * std::sin(w * i) + 0.2 * std::sin(2.0 * w * i + 0.4))));
        if (channels == 2)
            audio.setSample(1, i,
                            (float)(decay * (0.45 * std::sin(w * i + 0.3) + 0.15 * std::sin(3.0 * w * i))));
    }
    auto recording = std::make_unique<acoustic::GuitarSample>();
    if (!recording->loadFromMemory(acoustic::encodePcmWav(audio, rate, bits)))
        return nullptr;
    return recording;
}

const acoustic::SampleSet& mixedSet()
{
    static const auto set = []
    {
        struct Format
        {
            int rate, channels, bits;
        };
        const Format formats[6] = {{48000, 2, 24}, {48000, 1, 24}, {44100, 2, 16},
                                   {48000, 1, 16}, {44100, 2, 24}, {48000, 2, 24}};
        auto s = std::make_unique<acoustic::SampleSet>();
        for (int string = 0; string < 6; ++string)
            for (int layer = 0; layer < 3; ++layer)
                for (int fret = 0; fret <= 20; ++fret)
                {
                    const int note = pitchOf(string, fret);
                    const auto& f = formats[string];
                    s->add(
                        string, layer, note,
                        makeFormatted(note, 3000 + 1500 * ((fret + layer) % 7), f.rate, f.channels, f.bits));
                }
        return s;
    }();
    return *set;
}

// One thing done to the engine at a sample time, before that sample is rendered.
struct Action
{
    std::int64_t time;
    std::function<void(GuitarEngine&)> act;
};

EngineSettings settingsForBlock(int block)
{
    auto s = plainSettings();
    s.human = 0.5f;
    s.release = 300.0f;
    if (block >= 100 && block < 200)
    {
        s.palm = 0.6f;
        s.ring = block >= 150;
    }
    else if (block >= 200 && block < 350)
    {
        s.midiMode = 1;
        s.arp = block >= 250;
        s.tempo = 240.0;
        s.division = 2 + block % 2; // "1/16", then "1/8 triplet": steps off the sample grid
        s.pattern = (block / 25) % 4;
        s.stroke = (block / 30) % 3;
    }
    else if (block >= 350 && block < 450)
    {
        s.midiMode = 1;
        s.human = 1.0f;
        s.palm = 0.3f;
        s.strum = 120.0f;
        s.strings = block >= 400 ? 0x3Bu : 0x3Fu;
    }
    else if (block >= 450)
    {
        s.mode = 1;
        s.human = 0.2f;
        s.release = 60.0f;
    }
    return s;
}

// About five seconds of playing, in blocks of 480 samples with the settings taken over at the
// start of each, as the processor does.
std::vector<Action> performance(double rate)
{
    std::vector<Action> a;
    const auto at = [&](double seconds) { return (std::int64_t)(seconds * rate); };
    const auto midi = [&](std::int64_t time, juce::MidiMessage m) {
        a.push_back({time, [m](GuitarEngine& e) { e.handle(m); }});
    };

    const int blocks = 500;
    for (int b = 0; b < blocks; ++b)
        a.push_back({(std::int64_t)b * 480, [b](GuitarEngine& e)
                     {
                         e.setSettings(settingsForBlock(b));
                         e.setBank(&mixedSet());
                     }});

    // "Notes" mode: single notes on two channels, a three-note batch, a pedal, a zero-length
    // note under it, the wheel, modulation, channel and key pressure.
    for (int k = 0; k < 30; ++k)
    {
        const int note = 40 + (k * 7) % 40;
        const int channel = 1 + k % 2;
        midi(at(0.03 * k), noteOn(note, 30 + (k * 13) % 97, channel));
        midi(at(0.03 * k + 0.07), noteOff(note, channel));
    }
    for (int note : {40, 47, 52})
        midi(at(0.25), noteOn(note, 100));
    midi(at(0.1), juce::MidiMessage::controllerEvent(1, 1, 100));
    midi(at(0.15), juce::MidiMessage::controllerEvent(1, 7, 100));
    midi(at(0.2), juce::MidiMessage::controllerEvent(2, 11, 90));
    midi(at(0.12), juce::MidiMessage::pitchWheel(1, 12000));
    midi(at(0.12) + 1, juce::MidiMessage::pitchWheel(1, 3000));
    midi(at(0.2), juce::MidiMessage::channelPressureChange(2, 90));
    midi(at(0.3), juce::MidiMessage::aftertouchChange(1, 47, 110));
    midi(at(0.4), juce::MidiMessage::controllerEvent(1, 64, 127));
    midi(at(0.45), noteOn(64, 90));
    midi(at(0.45), noteOff(64));
    midi(at(0.55), juce::MidiMessage::controllerEvent(1, 64, 0));
    midi(at(0.6), juce::MidiMessage::channelPressureChange(2, 0)); // the smoothing then decays
    midi(at(0.7), juce::MidiMessage::controllerEvent(1, 1, 0));
    midi(at(0.7), juce::MidiMessage::pitchWheel(1, 8192));

    // More notes than voices in a few milliseconds: the oldest are taken over.
    for (int k = 0; k < 70; ++k)
        a.push_back({at(0.8) + 4 * k, [k](GuitarEngine& e) { e.pluck(k % 6, (k * 5) % 15, 0.9f); }});

    // Palm damping, then "Let notes ring" holding notes until it is switched off at block 200.
    for (int k = 0; k < 20; ++k)
    {
        const int note = 45 + (k * 5) % 30;
        midi(at(1.0 + 0.05 * k), noteOn(note, 60 + k));
        midi(at(1.03 + 0.05 * k), noteOff(note));
    }

    // "Chord keys": legato changes, overlapping and with short gaps, key switches, an editor
    // strum, then auto-pick from block 250 with its chord changing under it, stopped by key 29.
    const int keys[] = {60, 62, 64, 57, 52, 48, 60, 64};
    for (int k = 0; k < 8; ++k)
    {
        const double on = 2.0 + 0.12 * k;
        midi(at(on), noteOn(keys[k], 70 + 5 * k));
        midi(at(on + (k % 2 == 0 ? 0.13 : 0.09)), noteOff(keys[k]));
    }
    midi(at(2.1), juce::MidiMessage::controllerEvent(1, 7, 110));
    midi(at(2.3), noteOn(24, 100));
    midi(at(2.35), noteOn(26, 100));
    midi(at(2.4), noteOn(28, 100));
    a.push_back({at(2.42), [](GuitarEngine& e) { e.playChord(-1, false, -1, 1, 0); }});
    for (int k = 0; k < 6; ++k)
    {
        const double on = 2.5 + 0.15 * k;
        midi(at(on), noteOn(keys[k], 90, 1 + k % 2));
        midi(at(on + 0.16), noteOff(keys[k], 1 + k % 2));
    }
    midi(at(2.7), juce::MidiMessage::channelPressureChange(1, 127));
    midi(at(2.9), juce::MidiMessage::controllerEvent(1, 121, 0));
    midi(at(3.3), noteOn(29, 100));
    midi(at(3.32), noteOn(60, 80));

    // Human feel at its fullest, strums of every stroke, a string disabled at block 400.
    midi(at(3.45), juce::MidiMessage::controllerEvent(1, 11, 70));
    for (int k = 0; k < 10; ++k)
    {
        const double on = 3.5 + 0.09 * k;
        midi(at(on), noteOn(keys[k % 8] + 12 * (k % 2), 100));
        midi(at(on + 0.05), noteOff(keys[k % 8] + 12 * (k % 2)));
        a.push_back({at(on + 0.02),
                     [k](GuitarEngine& e) { e.playChord(k % 2 == 0 ? 1 : -1, k % 3 == 0, -1, 1, 0); }});
    }

    // The steel guitar from block 450: a few notes, a hard stop, notes again, all notes off.
    for (int k = 0; k < 8; ++k)
        midi(at(4.55 + 0.03 * k), noteOn(50 + 3 * k, 100));
    a.push_back({at(4.75), [](GuitarEngine& e) { e.stop(); }});
    for (int k = 0; k < 4; ++k)
        midi(at(4.78 + 0.01 * k), noteOn(55 + 4 * k, 110));
    midi(at(4.9), juce::MidiMessage::allNotesOff(1));

    std::stable_sort(a.begin(), a.end(), [](const Action& x, const Action& y) { return x.time < y.time; });
    return a;
}

constexpr double seconds = 5.0;

// What an engine produced and was left with at each action's time.
struct Take
{
    std::vector<float> left, right;
    std::vector<std::string> mismatches;
};

struct Witness
{
    int mostVoices = 0;
    bool pressure = false;
    bool autoPick = false;
    int recordingsEnded = 0;
};

// Everything a run could get wrong, compared field by field and bit for bit.
void compareState(const GuitarEngine& a, const GuitarEngine& b, std::int64_t time,
                  std::vector<std::string>& out)
{
    const auto note = [&](const std::string& what)
    {
        if (out.size() < 20)
            out.push_back("at " + std::to_string(time) + ": " + what);
    };
    if (a.now() != b.now())
        note("clock");
    if (a.activeVoices.load() != b.activeVoices.load())
        note("activeVoices " + std::to_string(a.activeVoices.load()) + " vs " +
             std::to_string(b.activeVoices.load()));
    if (a.voiceLimit() != b.voiceLimit())
        note("voiceCount");
    if (a.queuedEvents() != b.queuedEvents())
        note("queued events");
    if (a.autoPickStep() != b.autoPickStep() || bitsOf(a.nextAutoPickTime()) != bitsOf(b.nextAutoPickTime()))
        note("auto-pick");
    for (int s = 0; s < 6; ++s)
        if (a.frets[(size_t)s].load() != b.frets[(size_t)s].load() ||
            a.stringVoiceIndex(s) != b.stringVoiceIndex(s))
            note("string " + std::to_string(s));
    for (int i = 0; i < GuitarEngine::maxVoices; ++i)
    {
        const auto& x = a.voice(i);
        const auto& y = b.voice(i);
        if (x.sample != y.sample)
        {
            note("voice " + std::to_string(i) + " recording");
            continue;
        }
        if (x.sample == nullptr)
            continue;
        if (bitsOf(x.position) != bitsOf(y.position) || bitsOf(x.gate) != bitsOf(y.gate) ||
            bitsOf(x.gateProgress) != bitsOf(y.gateProgress) || bitsOf(x.envelope) != bitsOf(y.envelope) ||
            bitsOf(x.pressure) != bitsOf(y.pressure) || bitsOf(x.lowpass[0]) != bitsOf(y.lowpass[0]) ||
            bitsOf(x.lowpass[1]) != bitsOf(y.lowpass[1]) || x.serial != y.serial ||
            x.releasing != y.releasing || x.echo.left != y.echo.left)
            note("voice " + std::to_string(i) + " state");
    }
}

struct RunCase
{
    const char* name;
    double rate;
    std::vector<int> runs; // run lengths, used in turn
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderRunTest : public testing::TestWithParam<RunCase>
{
};

TEST_P(RenderRunTest, RunsOfAnyLengthMatchOneTickPerSampleBitForBit)
{
    const auto& c = GetParam();
    const auto actions = performance(c.rate);
    const auto total = (std::int64_t)(seconds * c.rate);

    GuitarEngine ticked(smallChords()), rendered(smallChords());
    ticked.prepare(c.rate);
    rendered.prepare(c.rate);

    std::vector<float> tickL((size_t)total), tickR((size_t)total), runL((size_t)total), runR((size_t)total);
    std::vector<std::string> mismatches;
    Witness seen;
    std::vector<const acoustic::GuitarSample*> lastSounding(GuitarEngine::maxVoices, nullptr);
    std::vector<double> lastPosition(GuitarEngine::maxVoices, 0.0);

    size_t next = 0;
    size_t run = 0;
    std::int64_t t = 0;
    while (t < total)
    {
        while (next < actions.size() && actions[next].time <= t)
        {
            compareState(ticked, rendered, t, mismatches);
            actions[next].act(ticked);
            actions[next].act(rendered);
            ++next;
        }
        const std::int64_t until = next < actions.size() ? std::min(total, actions[next].time) : total;

        for (std::int64_t i = t; i < until; ++i)
        {
            ticked.tick(tickL[(size_t)i], tickR[(size_t)i]);
            int sounding = 0;
            for (int v = 0; v < GuitarEngine::maxVoices; ++v)
            {
                const auto& voice = ticked.voice(v);
                if (voice.sample == nullptr)
                {
                    // Freed at two frames before its end: the recording ran out.
                    if (lastSounding[(size_t)v] != nullptr &&
                        lastPosition[(size_t)v] >= voice.frameCount - 2.0)
                        ++seen.recordingsEnded;
                    lastSounding[(size_t)v] = nullptr;
                    continue;
                }
                ++sounding;
                seen.pressure = seen.pressure || voice.pressure > 0.0f;
                lastSounding[(size_t)v] = voice.sample;
                lastPosition[(size_t)v] = voice.position;
            }
            seen.mostVoices = std::max(seen.mostVoices, sounding);
            seen.autoPick = seen.autoPick || ticked.autoPickStep() > 0;
        }

        for (std::int64_t i = t; i < until;)
        {
            const int n = (int)std::min<std::int64_t>(until - i, c.runs[run++ % c.runs.size()]);
            rendered.render(runL.data() + i, runR.data() + i, n);
            i += n;
        }
        t = until;
    }
    compareState(ticked, rendered, t, mismatches);

    // The performance really did what it is meant to test.
    EXPECT_EQ(seen.mostVoices, GuitarEngine::maxVoices);
    EXPECT_TRUE(seen.pressure);
    EXPECT_TRUE(seen.autoPick);
    EXPECT_GT(seen.recordingsEnded, 0);
    float loudest = 0.0f;
    for (float x : tickL)
        loudest = std::max(loudest, std::abs(x));
    EXPECT_GT(loudest, 0.1f);

    std::int64_t firstDifference = -1;
    int differences = 0;
    for (std::int64_t i = 0; i < total; ++i)
        if (bitsOf(tickL[(size_t)i]) != bitsOf(runL[(size_t)i]) ||
            bitsOf(tickR[(size_t)i]) != bitsOf(runR[(size_t)i]))
        {
            if (firstDifference < 0)
                firstDifference = i;
            ++differences;
        }
    EXPECT_EQ(differences, 0) << "first at sample " << firstDifference;
    for (const auto& m : mismatches)
        ADD_FAILURE() << m;
}

INSTANTIATE_TEST_SUITE_P(Runs, RenderRunTest,
                         testing::Values(RunCase{"Single", 48000.0, {1}}, RunCase{"Three", 48000.0, {3}},
                                         RunCase{"Seventeen", 48000.0, {17}},
                                         RunCase{"Block", 48000.0, {512}},
                                         RunCase{"Mixed", 48000.0, {1, 3, 17, 64, 65, 512, 1000, 2, 129}},
                                         RunCase{"MixedAt44k", 44100.0, {512, 7, 1, 300, 64}}),
                         [](const testing::TestParamInfo<RunCase>& param)
                         { return std::string(param.param.name); });

// Long recordings all in one format, so that neighbouring steady voices render side by side
// once past their attacks.
std::unique_ptr<acoustic::SampleSet> uniformSet(int channels, int bits)
{
    auto set = std::make_unique<acoustic::SampleSet>();
    for (int string = 0; string < 6; ++string)
        for (int layer = 0; layer < 3; ++layer)
            for (int fret = 0; fret <= 3; ++fret)
            {
                const int note = pitchOf(string, fret);
                set->add(string, layer, note, makeFormatted(note, 48000, 48000, channels, bits));
            }
    return set;
}

struct PairFormat
{
    const char* name;
    int channels, bits;
};

void PrintTo(const PairFormat& f, std::ostream* os)
{
    *os << f.name;
}

// One engine ticked sample by sample beside one rendered in runs of the given lengths (used in
// turn from the first at every play), acting and playing alike; check compares their state and every sample, bit for bit.
struct TickedBesideRendered
{
    explicit TickedBesideRendered(std::vector<int> runLengths)
        : ticked(smallChords()), rendered(smallChords()), runs(std::move(runLengths))
    {
    }

    void both(const std::function<void(GuitarEngine&)>& act)
    {
        act(ticked);
        act(rendered);
    }

    void play(int samples)
    {
        for (int i = 0; i < samples; ++i)
        {
            float l = 0.0f, r = 0.0f;
            ticked.tick(l, r);
            tickL.push_back(l);
            tickR.push_back(r);
        }
        for (size_t i = 0, k = 0; i < (size_t)samples; ++k)
        {
            const int n = std::min(samples - (int)i, runs[k % runs.size()]);
            float l[512], r[512];
            rendered.render(l, r, n);
            runL.insert(runL.end(), l, l + n);
            runR.insert(runR.end(), r, r + n);
            i += (size_t)n;
        }
    }

    void check()
    {
        std::vector<std::string> mismatches;
        compareState(ticked, rendered, ticked.now(), mismatches);
        for (const auto& m : mismatches)
            ADD_FAILURE() << m;
        int differences = 0;
        float loudest = 0.0f;
        for (size_t i = 0; i < tickL.size(); ++i)
        {
            differences += bitsOf(tickL[i]) != bitsOf(runL[i]) || bitsOf(tickR[i]) != bitsOf(runR[i]);
            loudest = std::max(loudest, std::abs(tickL[i]));
        }
        EXPECT_EQ(differences, 0);
        EXPECT_GT(loudest, 0.1f);
    }

    GuitarEngine ticked, rendered;
    std::vector<int> runs;
    std::vector<float> tickL, tickR, runL, runR;
};

class PairedRenderTest : public testing::TestWithParam<PairFormat>
{
};

// Six steady voices of one format in the middle of their recordings render two by two, each
// pair adding into a mix that already holds the voices before it, so the order of the sums
// counts. The channel's volume and palm damping make every factor of level and tone count, and
// strings played again fade their old voices while those render in pairs.
TEST_P(PairedRenderTest, VoicesSideBySideMatchOneTickPerSampleBitForBit)
{
    const auto set = uniformSet(GetParam().channels, GetParam().bits);
    TickedBesideRendered engines({512, 37, 64, 1, 200});
    auto& ticked = engines.ticked;
    const auto both = [&](const std::function<void(GuitarEngine&)>& act) { engines.both(act); };
    const auto play = [&](int samples) { engines.play(samples); };
    both(
        [&](GuitarEngine& e)
        {
            e.prepare(48000.0);
            auto s = plainSettings();
            s.palm = 0.3f;
            s.human = 0.5f;
            e.setSettings(s);
            e.setBank(set.get());
            e.handle(juce::MidiMessage::controllerEvent(1, 7, 90));
        });

    for (int string = 0; string < 6; ++string)
    {
        both([string](GuitarEngine& e) { e.pluck(string, string % 4, 0.4f + 0.1f * (float)string); });
        play(97);
    }
    play(4800); // past every pick attack
    EXPECT_EQ(ticked.activeVoices.load(), 6);
    // Strings played again: the old voice of string 3 fades as the second of a pair, that of
    // string 4 as the first of the next.
    both([](GuitarEngine& e) { e.pluck(3, 2, 0.7f); });
    play(150);
    both([](GuitarEngine& e) { e.pluck(4, 1, 0.7f); });
    play(9600);
    EXPECT_EQ(ticked.activeVoices.load(), 6); // the old voices have faded

    engines.check();
}

INSTANTIATE_TEST_SUITE_P(Formats, PairedRenderTest,
                         testing::Values(PairFormat{"Stereo24", 2, 24}, PairFormat{"Mono24", 1, 24},
                                         PairFormat{"Stereo16", 2, 16}, PairFormat{"Mono16", 1, 16}),
                         [](const testing::TestParamInfo<PairFormat>& param)
                         { return std::string(param.param.name); });

class MonoGroupRenderTest : public testing::TestWithParam<PairFormat>
{
};

// Fourteen mono voices held ringing render four by four (one voice per lane) from the end of
// their fade-in, through the pick's attack and into the middle, with two left over for a pair.
// The human feel detunes each voice, so the lanes' read positions drift apart and some steps
// move a voice by no frame or by two, and gives each pluck its echo, which a group renders for
// the voices in which it sounds; a pitch bend changes every step at once; a voice fading
// out leaves its group at the sample its level runs out; and the gate moves while the group
// renders; at last each voice leaves its group where its fade-out begins. Every sample and the
// engine's state match one tick per sample, bit for bit.
TEST_P(MonoGroupRenderTest, ManyVoicesFourBySideMatchOneTickPerSampleBitForBit)
{
    const auto set = uniformSet(1, GetParam().bits);
    TickedBesideRendered engines({64, 23, 512, 3, 130});
    auto& ticked = engines.ticked;
    const auto both = [&](const std::function<void(GuitarEngine&)>& act) { engines.both(act); };
    const auto play = [&](int samples) { engines.play(samples); };
    both(
        [&](GuitarEngine& e)
        {
            e.prepare(48000.0);
            auto s = plainSettings();
            s.palm = 0.3f;
            s.human = 0.8f;
            e.setSettings(s);
            e.setBank(set.get());
        });
    // A string played again releases its old voice; moving the gate back to full keeps it.
    const auto holdAll = [](GuitarEngine& e)
    {
        for (int i = 0; i < GuitarEngine::maxVoices; ++i)
            if (e.voice(i).sample != nullptr)
                e.moveGate(const_cast<GuitarEngine::Voice&>(e.voice(i)), 1.0f, 0.5f);
    };

    constexpr int voices = 14;
    for (int n = 0; n < voices; ++n)
    {
        both(
            [&](GuitarEngine& e)
            {
                e.pluck(n % 6, (n / 6) % 4, 0.3f + 0.05f * (float)(n % 7));
                holdAll(e);
            });
        play(29);
    }
    EXPECT_EQ(ticked.activeVoices.load(), voices);
    play(2000); // some still in the pick's attack, some past it
    both([](GuitarEngine& e) { e.handle(juce::MidiMessage::pitchWheel(1, 9300)); });
    play(3000);
    // The fifth voice fades out as the first of its group; the others go on.
    both([](GuitarEngine& e) { e.release(const_cast<GuitarEngine::Voice&>(e.voice(4)), 3.0f); });
    play(1500);
    EXPECT_EQ(ticked.activeVoices.load(), voices - 1);
    both([](GuitarEngine& e) { e.moveGate(const_cast<GuitarEngine::Voice&>(e.voice(9)), 0.4f, 20.0f); });
    play(2000);
    // On to the ends of the recordings: each voice leaves its group for its fade-out.
    play(40000);
    EXPECT_EQ(ticked.activeVoices.load(), 0);

    engines.check();
}

INSTANTIATE_TEST_SUITE_P(Formats, MonoGroupRenderTest,
                         testing::Values(PairFormat{"Mono24", 1, 24}, PairFormat{"Mono16", 1, 16}),
                         [](const testing::TestParamInfo<PairFormat>& param)
                         { return std::string(param.param.name); });

// A run of no samples changes nothing.
TEST(RenderRunEdgeTest, AnEmptyRunLeavesTheEngineAlone)
{
    GuitarEngine engine(smallChords());
    engine.prepare(48000.0);
    engine.setSettings(plainSettings());
    engine.setBank(&mixedSet());
    engine.pluck(2, 3, 0.8f);
    float l[4] = {1.0f, 1.0f, 1.0f, 1.0f}, r[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    engine.render(l, r, 0);
    EXPECT_EQ(engine.now(), 0);
    EXPECT_EQ(engine.queuedEvents(), 1);
    EXPECT_EQ(l[0], 1.0f);
    engine.render(l, r, 4);
    EXPECT_EQ(engine.now(), 4);
    EXPECT_EQ(engine.queuedEvents(), 0);
    EXPECT_EQ(engine.activeVoices.load(), 1);
}
} // namespace
