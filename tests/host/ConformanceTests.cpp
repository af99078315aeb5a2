#include "ConformancePlayer.h"
#include "HostSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <utility>

using namespace conformance;

namespace
{
constexpr const char* formats[] = {"VST3", "LV2"};

// Long enough for the first instance of a run to find and read the whole quick sample set, even
// under a sanitizer.
constexpr int loadTimeoutMs = 300000;

struct Conformance : testing::TestWithParam<const char*>
{
    host::LoadedFormat format{GetParam()};

    std::unique_ptr<juce::AudioPluginInstance> open(double rate, int block)
    {
        juce::String error;
        auto instance = format.instantiate(rate, block, error);
        EXPECT_NE(instance, nullptr) << GetParam() << ": " << error;
        if (instance != nullptr)
            ++figures().opened;
        return instance;
    }

    static void close(std::unique_ptr<juce::AudioPluginInstance>& instance)
    {
        if (instance == nullptr)
            return;
        instance.reset();
        ++figures().closed;
    }

    // An instance whose recordings have arrived, so every later block really plays.
    std::unique_ptr<juce::AudioPluginInstance> openSounding(double rate, int block)
    {
        auto instance = open(rate, block);
        if (instance != nullptr)
        {
            EXPECT_TRUE(waitUntilSounding(*instance, loadTimeoutMs)) << GetParam() << " never sounded";
        }
        return instance;
    }
};

// The longest run of characters that JUCE's binary-to-text encoding and base64 use: in the
// host's saved state, that is where the plug-in's own data is carried.
std::pair<size_t, size_t> longestEncodedRun(const juce::MemoryBlock& blob)
{
    const auto* bytes = static_cast<const char*>(blob.getData());
    size_t bestStart = 0, bestLength = 0;
    for (size_t i = 0; i < blob.getSize();)
    {
        size_t j = i;
        while (j < blob.getSize() &&
               (juce::CharacterFunctions::isLetterOrDigit(bytes[j]) || bytes[j] == '+' || bytes[j] == '/' ||
                bytes[j] == '.' || bytes[j] == '='))
            ++j;
        if (j - i > bestLength)
            bestStart = i, bestLength = j - i;
        i = j + 1;
    }
    return {bestStart, bestLength};
}

// Damaged copies of a saved state: the carried plug-in data altered or cut inside an otherwise
// intact wrapper, and, with `wholeBlob`, the host's own wrapper cut short, bytes flipped anywhere
// and plain garbage.
std::vector<juce::MemoryBlock> brokenCopies(const juce::MemoryBlock& valid, std::mt19937& random,
                                            bool wholeBlob)
{
    std::vector<juce::MemoryBlock> copies;
    const size_t size = valid.getSize();
    std::uniform_int_distribution<int> flips(1, 8);
    if (wholeBlob)
    {
        for (const size_t length :
             {size_t(0), size_t(1), size_t(2), size_t(3), size_t(4), size_t(7), size_t(8), size_t(9),
              size_t(16), size / 4, size / 2, size - 16, size - 2, size - 1})
            if (length < size)
                copies.emplace_back(valid.getData(), length);

        std::uniform_int_distribution<size_t> anywhere(0, size - 1);
        for (int n = 0; n < 60 * rounds(); ++n)
        {
            auto copy = valid;
            for (int f = flips(random); f > 0; --f)
                copy[anywhere(random)] ^= char(1 << std::uniform_int_distribution<int>(0, 7)(random));
            copies.push_back(std::move(copy));
        }
    }

    const auto [start, length] = longestEncodedRun(valid);
    if (length > 8)
    {
        static constexpr char alphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/.";
        std::uniform_int_distribution<size_t> inside(start, start + length - 1);
        for (int n = 0; n < 60 * rounds(); ++n)
        {
            auto copy = valid;
            for (int f = flips(random); f > 0; --f)
                copy[inside(random)] =
                    alphabet[std::uniform_int_distribution<size_t>(0, sizeof(alphabet) - 2)(random)];
            copies.push_back(std::move(copy));
        }
        for (int n = 0; n < 20 * rounds(); ++n)
        {
            // A stretch of the carried data goes missing; the wrapper around it is intact.
            auto copy = valid;
            const size_t from = inside(random);
            const size_t count = std::uniform_int_distribution<size_t>(1, start + length - from)(random);
            copy.removeSection(from, count);
            copies.push_back(std::move(copy));
        }
    }

    if (wholeBlob)
    {
        for (int n = 0; n < 20 * rounds(); ++n)
        {
            juce::MemoryBlock garbage(std::uniform_int_distribution<size_t>(1, 4096)(random));
            for (size_t i = 0; i < garbage.getSize(); ++i)
                garbage[i] = char(std::uniform_int_distribution<int>(0, 255)(random));
            copies.push_back(std::move(garbage));
        }
        // A valid start followed by a megabyte of noise.
        auto huge = valid;
        huge.setSize(size + (1u << 20), true);
        copies.push_back(std::move(huge));
    }
    return copies;
}

// Equal parameter for parameter, up to the last digits of a float that a host's own
// normalisation may move.
void expectSameValues(const std::map<juce::String, double>& actual,
                      const std::map<juce::String, double>& expected, const char* what)
{
    EXPECT_EQ(actual.size(), expected.size()) << what;
    for (const auto& [id, value] : expected)
    {
        const auto found = actual.find(id);
        ASSERT_NE(found, actual.end()) << what << ": " << id << " missing";
        EXPECT_NEAR(found->second, value, 1e-5 * std::max(1.0, std::abs(value))) << what << ": " << id;
    }
}
} // namespace

TEST_P(Conformance, OpensAndClosesFiftyTimes)
{
    // Hosts open and close plug-ins freely: to scan them, to load a project, when a track is
    // deleted. Some instances are closed at once (while the recordings may still be loading),
    // some without being released first.
    static constexpr double rates[] = {44100.0, 48000.0, 96000.0, 22050.0, 192000.0};
    static constexpr int blocks[] = {64, 512, 1024, 17};
    for (int n = 0; n < 50 * rounds(); ++n)
    {
        const double rate = rates[n % 5];
        const int block = blocks[n % 4];
        auto instance = open(rate, block);
        ASSERT_NE(instance, nullptr) << "opening " << n;
        if (n % 7 != 0)
        {
            Player player(*instance, seed() + std::uint32_t(n));
            ASSERT_TRUE(player.play(block, 3 * block)) << GetParam() << " instance " << n;
        }
        if (n % 2 == 0)
            instance->releaseResources();
        close(instance);
    }
}

TEST_P(Conformance, SeveralInstancesShareOneLoadOfTheRecordingsAndPlayAtOnce)
{
    // A project with several tracks of the instrument: the recordings are read once for all of
    // them, and the host renders the tracks on threads of its own at the same time.
    constexpr int count = 4;
    const auto before = bytesRead();
    ASSERT_GE(before, 0) << "no read count for this process";
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int k = 0; k < count; ++k)
    {
        instances.push_back(open(48000.0, 512));
        ASSERT_NE(instances.back(), nullptr);
    }
    for (auto& instance : instances)
        ASSERT_TRUE(waitUntilSounding(*instance, loadTimeoutMs)) << GetParam() << " never sounded";
    const double reads = double(bytesRead() - before) / double(sampleBytes());
    EXPECT_LT(reads, 1.5) << GetParam() << ": " << count << " instances read the recordings " << reads
                          << " times over";
    std::printf("%s: %d instances read the recordings %.2f times over\n", GetParam(), count, reads);

    std::vector<testing::AssertionResult> results(count, testing::AssertionSuccess());
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < count; ++k)
        threads.emplace_back(
            [&, k]
            {
                Player player(*instances[size_t(k)], seed() + 100u + std::uint32_t(k));
                results[size_t(k)] = player.play(512, 48000 * 4 * rounds());
                ++finished;
            });
    // The message thread keeps running meanwhile, as a DAW's does.
    while (finished.load() < count)
        host::settle(10);
    for (auto& t : threads)
        t.join();
    for (int k = 0; k < count; ++k)
        EXPECT_TRUE(results[size_t(k)]) << GetParam() << " instance " << k;
    for (auto& instance : instances)
        close(instance);
}

TEST_P(Conformance, PreparesAgainAtEveryRateAndBlockSize)
{
    // Hosts change the rate and the block size between prepare calls, and many hand over
    // blocks of any length up to the prepared size.
    static constexpr double rates[] = {22050.0, 32000.0, 44100.0,  48000.0,
                                       88200.0, 96000.0, 176400.0, 192000.0};
    static constexpr int blocks[] = {1, 2, 17, 64, 500, 1024, 4096, 8192};
    auto instance = openSounding(44100.0, 512);
    ASSERT_NE(instance, nullptr);
    Player player(*instance, seed() + 7u);
    std::vector<std::pair<double, int>> setups;
    for (const double rate : rates)
        for (const int block : blocks)
            setups.emplace_back(rate, block);
    for (int round = 0; round < rounds(); ++round)
    {
        std::shuffle(setups.begin(), setups.end(), player.random());
        for (const auto& [rate, block] : setups)
        {
            instance->releaseResources();
            instance->setRateAndBufferSizeDetails(rate, block);
            instance->prepareToPlay(rate, block);
            ASSERT_TRUE(player.play(block, std::max(3 * block, 1024))) << GetParam();
        }
    }
    instance->releaseResources();
    close(instance);
}

TEST_P(Conformance, AParameterTheHostSetsChangesTheSound)
{
    // The host's own parameter control, as a DAW's knob or an LV2 host's control port: the output
    // level from its default 0 dB down to -36 dB makes the same note about 63 times quieter, and
    // "Guitar" switched to the steel guitar plays other recordings.
    auto instance = openSounding(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    const auto note = [&]
    {
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer off;
        off.addEvent(juce::MidiMessage::allSoundOff(1), 0);
        host::render(*instance, buffer, 512, off, 0.0f);
        std::vector<float> heard;
        for (int b = 0; b < 24; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 52, 0.8f), 0);
            host::render(*instance, buffer, 512, midi, 0.0f);
            heard.insert(heard.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
        }
        return heard;
    };
    const auto peak = [](const std::vector<float>& x)
    {
        float p = 0.0f;
        for (const float v : x)
            p = std::max(p, std::abs(v));
        return p;
    };
    const auto params = host::instrumentParameters(*instance, format.isLv2(), {"output", "mode"});
    ASSERT_EQ(params.size(), 2u);

    const auto loud = note();
    ASSERT_GT(peak(loud), 1.0e-3f);
    params[0]->setValueNotifyingHost(0.0f);
    const auto quiet = note();
    // Over the second half of the note, once the output stage's smoothing has reached the new level.
    const auto secondHalf = [](const std::vector<float>& x)
    { return std::vector<float>(x.begin() + std::ptrdiff_t(x.size() / 2), x.end()); };
    EXPECT_NEAR(peak(secondHalf(quiet)) / peak(secondHalf(loud)), std::pow(10.0f, -36.0f / 20.0f), 0.004f)
        << GetParam();

    params[0]->setValueNotifyingHost(params[0]->getDefaultValue());
    params[1]->setValueNotifyingHost(1.0f);
    // The steel guitar's recordings may still be arriving (a sanitizer run is slow): the note is
    // played again until they are there.
    auto steel = note();
    for (const auto until = juce::Time::getMillisecondCounter() + juce::uint32(loadTimeoutMs);
         peak(steel) <= 1.0e-3f && juce::Time::getMillisecondCounter() < until;)
        steel = note();
    ASSERT_GT(peak(steel), 1.0e-3f);
    double difference = 0.0, level = 0.0;
    for (size_t i = 0; i < loud.size(); ++i)
    {
        difference += std::abs(double(steel[i]) - double(loud[i]));
        level += std::abs(double(loud[i]));
    }
    EXPECT_GT(difference, 0.1 * level) << GetParam();
    close(instance);
}

TEST_P(Conformance, SurvivesAutomationAndMidiAtEveryBlock)
{
    auto instance = openSounding(48000.0, 1024);
    ASSERT_NE(instance, nullptr);
    Player player(*instance, seed() + 11u);
    ASSERT_TRUE(player.play(1024, 48000 * 30 * rounds())) << GetParam();
    close(instance);
}

TEST_P(Conformance, SavesAndRestoresStateWhileRendering)
{
    // A host saves the project, or recalls an earlier version of the track, while it plays.
    auto instance = openSounding(48000.0, 256);
    ASSERT_NE(instance, nullptr);
    std::atomic<bool> stop{false};
    testing::AssertionResult result = testing::AssertionSuccess();
    // LV2 puts a plug-in's state calls in its instantiation threading class: a host keeps them
    // out of the audio callback, so the LV2 saves and restores are made between blocks here,
    // under the callback lock every block is rendered with (JUCE's LV2 host also reads the control
    // ports its own block preparation writes while it saves and restores). A VST3 save and
    // restore run beside the blocks.
    const bool betweenBlocksOnly = format.isLv2();
    std::thread audio(
        [&]
        {
            Player player(*instance, seed() + 13u);
            while (!stop.load())
                if (auto r = player.block(std::uniform_int_distribution<int>(1, 256)(player.random())); !r)
                {
                    result = r;
                    return;
                }
        });

    std::mt19937 random(seed() + 17u);
    std::vector<juce::MemoryBlock> saved;
    for (int n = 0; n < 40 * rounds(); ++n)
    {
        juce::MemoryBlock state;
        if (betweenBlocksOnly)
        {
            const juce::ScopedLock betweenBlocks(instance->getCallbackLock());
            instance->getStateInformation(state);
        }
        else
            instance->getStateInformation(state);
        ++figures().stateSaves;
        EXPECT_GT(state.getSize(), 0u);
        saved.push_back(std::move(state));
        const auto& earlier = saved[std::uniform_int_distribution<size_t>(0, saved.size() - 1)(random)];
        if (betweenBlocksOnly)
        {
            const juce::ScopedLock betweenBlocks(instance->getCallbackLock());
            instance->setStateInformation(earlier.getData(), int(earlier.getSize()));
        }
        else
            instance->setStateInformation(earlier.getData(), int(earlier.getSize()));
        ++figures().stateRestores;
        host::settle(std::uniform_int_distribution<int>(0, 20)(random));
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(result) << GetParam();
    close(instance);
}

TEST_P(Conformance, BrokenStatesChangeNothingHarmfulAndAGoodOneStillRestores)
{
    auto instance = openSounding(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    Player player(*instance, seed() + 19u);
    // Move the parameters away from their defaults first, so the good state is worth restoring.
    ASSERT_TRUE(player.play(512, 48000));
    host::settle();
    juce::MidiBuffer none;
    juce::AudioBuffer<float> buffer;
    const auto saveAfterRestoring = [&](const juce::MemoryBlock& state)
    {
        instance->setStateInformation(state.getData(), int(state.getSize()));
        ++figures().stateRestores;
        host::render(*instance, buffer, 512, none);
        host::settle();
        juce::MemoryBlock again;
        instance->getStateInformation(again);
        ++figures().stateSaves;
        return again;
    };
    juce::MemoryBlock played;
    instance->getStateInformation(played);
    ASSERT_GT(played.getSize(), 16u);
    // The good state as a restore leaves it (a host that wrote 0.7 to a switch shows 0.7 until
    // then).
    const auto valid = saveAfterRestoring(played);
    const auto validValues = host::savedValues(valid, format.isLv2());
    ASSERT_EQ(validValues.size(), 89u) << GetParam() << ": no instrument document in the saved state";
    expectSameValues(host::savedValues(saveAfterRestoring(valid), format.isLv2()), validValues,
                     "a state does not survive its own restore");

    std::mt19937 random(seed() + 23u);
    // JUCE's LV2 host reads its own wrapper (the state as RDF text) with the LV2 libraries it
    // carries, which fault on some damaged texts; a DAW reads its project with its own. Only the
    // plug-in's data inside it is damaged there. JUCE's VST3 host reads its wrapper safely.
    const auto copies = brokenCopies(valid, random, !format.isLv2());
    for (size_t n = 0; n < copies.size(); ++n)
    {
        instance->setStateInformation(copies[n].getData(), int(copies[n].getSize()));
        ++figures().brokenRestores;
        ASSERT_TRUE(player.block(512)) << GetParam() << " after broken state " << n;
        if (n % 16 == 0)
            host::settle(1);
    }

    // Still an instrument that takes a good state, and all of it. No automation from here on,
    // only the host's restore.
    expectSameValues(host::savedValues(saveAfterRestoring(valid), format.isLv2()), validValues,
                     "the good state did not come back whole");
    close(instance);
}

INSTANTIATE_TEST_SUITE_P(Formats, Conformance, testing::ValuesIn(formats),
                         [](const testing::TestParamInfo<const char*>& format)
                         { return std::string(format.param); });
