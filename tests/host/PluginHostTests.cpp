#include "HostSupport.h"
#include "support/ParameterTable.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <random>

using parametertable::Kind;

namespace
{
constexpr const char* formats[] = {"VST3", "LV2"};

// The quality names of the chord library the instrument embeds, read from the document itself.
juce::StringArray qualityNames()
{
    juce::StringArray names;
    const auto document =
        juce::JSON::parse(juce::File(KELMO_SOURCE_DIR).getChildFile("Resources/chords.json"));
    if (const auto* qualities = document["qualities"].getArray())
        for (const auto& q : *qualities)
            names.add(q["name"].toString());
    return names;
}

// The normalised value a host uses for a value in a parameter's own units. A VST3 host sees the
// plug-in's own (possibly skewed) normalisation; an LV2 host normalises linearly over the
// published minimum and maximum.
float normalised(const parametertable::Row& row, float value, bool linear)
{
    if (linear || row.kind != Kind::Float)
        return (value - row.minimum) / (row.maximum - row.minimum);
    return juce::NormalisableRange<float>(row.minimum, row.maximum, 0.0f, row.skew).convertTo0to1(value);
}

// The whole-sample latency of the effects chain's 4x half-band IIR oversampler, worked out here
// with the same framework class.
int oversamplerLatency(int blockSize)
{
    juce::dsp::Oversampling<float> oversampler(
        2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
    oversampler.initProcessing(size_t(blockSize));
    return juce::roundToInt(oversampler.getLatencyInSamples());
}

struct HostedPlugin : testing::TestWithParam<const char*>
{
    host::LoadedFormat format{GetParam()};

    std::unique_ptr<juce::AudioPluginInstance> load(double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = format.instantiate(rate, block, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }
};
} // namespace

TEST_P(HostedPlugin, ScannerReportsTheInstrument)
{
    const auto& d = format.description();
    ASSERT_EQ(d.name, "Kelmo Acoustic") << "no plug-in found in the built bundle";
    EXPECT_EQ(d.pluginFormatName, GetParam());
    EXPECT_EQ(d.manufacturerName, "Kelmo Audio");
    EXPECT_TRUE(d.isInstrument);
    EXPECT_EQ(d.numInputChannels, 0);
    EXPECT_EQ(d.numOutputChannels, 2);
    if (format.isLv2())
    {
        EXPECT_EQ(d.fileOrIdentifier, KELMO_LV2_URI);
        EXPECT_EQ(d.category, "Instrument Plugin"); // the label of lv2:InstrumentPlugin
        // LV2 hosts read the version from the plug-in's description in the bundle.
        const auto ttl = host::lv2Bundle().getChildFile("dsp.ttl").loadFileAsString();
        EXPECT_TRUE(ttl.contains("doap:revision \"5.2.0\"")) << "release 5.2.0 not described";
        EXPECT_TRUE(ttl.contains("lv2:minorVersion 2 ;")) << "LV2 minor version";
        EXPECT_TRUE(ttl.contains("lv2:microVersion 0 ;")) << "LV2 micro version";
    }
    else
    {
        EXPECT_EQ(d.version, "5.2.0");
        EXPECT_EQ(d.category, "Instrument|Sampler");
        EXPECT_EQ(juce::File(d.fileOrIdentifier), host::vst3Bundle());
    }
}

TEST_P(HostedPlugin, OneStereoOutputNoInputAndMidiIn)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getName(), "Kelmo Acoustic");
    EXPECT_EQ(plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ(plugin->getTotalNumOutputChannels(), 2);
    ASSERT_EQ(plugin->getBusCount(false), 1);
    EXPECT_EQ(plugin->getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    if (!format.isLv2())
    {
        EXPECT_EQ(plugin->getBus(false, 0)->getName(), "Stereo");
    }
    EXPECT_EQ(plugin->getBusCount(true), 0);
    EXPECT_TRUE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());
}

TEST_P(HostedPlugin, ParametersInOrderWithNamesRangesAndDefaults)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    const auto rows = parametertable::rows();
    const auto& all = plugin->getParameters();

    if (format.isLv2())
    {
        // The instrument's parameters and the host's own bypass (the plug-in's "enabled" port).
        ASSERT_EQ(all.size(), int(rows.size()) + 1);
        ASSERT_NE(plugin->getBypassParameter(), nullptr);
        // An LV2 host lists the control ports in port order (after the bypass it makes of the
        // "enabled" port), which is the instrument's order.
        std::vector<juce::AudioProcessorParameter*> ports;
        for (auto* p : all)
            if (p != plugin->getBypassParameter())
                ports.push_back(p);
        ASSERT_EQ(ports.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*>(ports[i]);
            ASSERT_NE(withId, nullptr);
            EXPECT_EQ(withId->getParameterID(), "sym:" + juce::String(rows[i].id)) << "#" << (i + 1);
        }
    }
    else
    {
        // Then the wrapper's bypass switch and its stand-ins for MIDI controllers (VST3 carries
        // controllers as parameters); only the bypass is automatable.
        ASSERT_GT(all.size(), int(rows.size()));
        EXPECT_EQ(all[int(rows.size())], plugin->getBypassParameter());
        for (int i = int(rows.size()) + 1; i < all.size(); ++i)
            EXPECT_FALSE(all[i]->isAutomatable()) << all[i]->getName(64);
    }

    std::vector<std::string> ids;
    for (const auto& row : rows)
        ids.push_back(row.id);
    const auto params = host::instrumentParameters(*plugin, format.isLv2(), ids);
    ASSERT_EQ(params.size(), rows.size());

    const auto qualities = qualityNames();
    ASSERT_EQ(qualities.size(), parametertable::qualityCount);
    const bool linear = format.isLv2();

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        auto* p = params[i];
        SCOPED_TRACE(testing::Message() << GetParam() << " #" << (i + 1) << " " << row.id);
        EXPECT_EQ(p->getName(128), juce::String(row.name));
        EXPECT_TRUE(p->isAutomatable());
        EXPECT_NEAR(p->getDefaultValue(), normalised(row, row.defaultValue, linear), 1e-5);
        // What the host shows as the current value is the default.
        EXPECT_NEAR(p->getValue(), normalised(row, row.defaultValue, linear), 1e-5);

        switch (row.kind)
        {
        case Kind::Float:
            EXPECT_NEAR(p->getText(0.0f, 64).getDoubleValue(), row.minimum,
                        1e-4 * std::max(1.0f, std::abs(row.minimum)));
            EXPECT_NEAR(p->getText(1.0f, 64).getDoubleValue(), row.maximum,
                        1e-4 * std::max(1.0f, std::abs(row.maximum)));
            break;
        case Kind::Integer:
            // Each step shows its own value (the open-string tunings are picked by note number).
            for (int v = int(row.minimum); v <= int(row.maximum);
                 v += row.maximum - row.minimum > 24 ? 89 : 1)
                EXPECT_EQ(p->getText(normalised(row, float(v), linear), 64).getIntValue(), v) << v;
            EXPECT_EQ(p->getText(1.0f, 64).getIntValue(), int(row.maximum));
            // The host steps it, one step per whole number, rather than sliding over it.
            EXPECT_TRUE(p->isDiscrete());
            EXPECT_EQ(p->getNumSteps(), int(row.maximum - row.minimum) + 1);
            break;
        case Kind::Choice:
        {
            const juce::StringArray texts = row.id == "quality" ? qualities
                                                                : [&]
            {
                juce::StringArray a;
                for (const auto& t : row.choices)
                    a.add(t);
                return a;
            }();
            ASSERT_EQ(int(row.maximum) + 1, texts.size());
            EXPECT_EQ(p->getNumSteps(), texts.size());
            for (int k = 0; k < texts.size(); ++k)
                EXPECT_EQ(p->getText(normalised(row, float(k), linear), 128), texts[k]) << k;
            break;
        }
        case Kind::Switch:
            EXPECT_EQ(p->getNumSteps(), 2);
            EXPECT_EQ(p->getText(0.0f, 16), "Off");
            EXPECT_EQ(p->getText(1.0f, 16), "On");
            break;
        }
    }
}

TEST_P(HostedPlugin, SwitchWrittenInBetweenReadsBackCleanAfterReload)
{
    // A host may write any normalised value to a switch, 0.7 from a drawn automation line for
    // instance. What it reads back once the project is reloaded is a clean 1 or 0.
    std::vector<std::string> switches;
    for (const auto& row : parametertable::rows())
        if (row.kind == Kind::Switch)
            switches.push_back(row.id);
    ASSERT_EQ(switches.size(), 16u);

    juce::MemoryBlock saved;
    {
        auto plugin = load();
        ASSERT_NE(plugin, nullptr);
        const auto params = host::instrumentParameters(*plugin, format.isLv2(), switches);
        ASSERT_EQ(params.size(), switches.size());
        for (size_t n = 0; n < switches.size(); ++n)
            params[n]->setValueNotifyingHost(n % 2 == 0 ? 0.7f : 0.3f);
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        host::render(*plugin, buffer, 512, midi);
        // JUCE's hosts answer getValue from their own cache of what they last wrote, so the
        // plug-in's answer shows in what it saves.
        plugin->getStateInformation(saved);
        plugin->releaseResources();
    }
    ASSERT_GT(saved.getSize(), 0u);

    auto reloaded = load();
    ASSERT_NE(reloaded, nullptr);
    reloaded->setStateInformation(saved.getData(), int(saved.getSize()));
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    host::render(*reloaded, buffer, 512, midi);
    host::settle();
    if (format.isLv2())
    {
        // An LV2 host owns its control ports and gives back what it wrote; what the instrument
        // took from them, and saves again, is clean.
        juce::MemoryBlock again;
        reloaded->getStateInformation(again);
        const auto values = host::savedValues(again, true);
        for (size_t n = 0; n < switches.size(); ++n)
        {
            const auto found = values.find(switches[n]);
            ASSERT_NE(found, values.end()) << switches[n];
            EXPECT_EQ(found->second, n % 2 == 0 ? 1.0 : 0.0) << switches[n];
        }
        return;
    }
    const auto params = host::instrumentParameters(*reloaded, format.isLv2(), switches);
    ASSERT_EQ(params.size(), switches.size());
    for (size_t n = 0; n < switches.size(); ++n)
        EXPECT_EQ(params[n]->getValue(), n % 2 == 0 ? 1.0f : 0.0f) << GetParam() << " " << switches[n];
}

TEST_P(HostedPlugin, LatencyAndTailAreReported)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        auto plugin = load(rate, 512);
        ASSERT_NE(plugin, nullptr);
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        // An LV2 plug-in reports its latency through an output port, written while it runs.
        host::render(*plugin, buffer, 512, midi);
        host::settle();
        EXPECT_EQ(plugin->getLatencySamples(), oversamplerLatency(512)) << GetParam() << " at " << rate;
        EXPECT_GT(plugin->getLatencySamples(), 0);

        if (!format.isLv2())
        {
            // Nylon in standard tuning rings 14 s; the default reverb adds 1.8 s x 1.5 + 12 ms.
            // VST3 passes the tail as whole samples.
            EXPECT_NEAR(plugin->getTailLengthSeconds(), 14.0 + 1.8 * 1.5 + 0.012, 1.0 / rate) << rate;
        }
        // LV2 has no way to report a tail; hosts rely on the latency and silence detection.
    }
}

TEST_P(HostedPlugin, EveryBlockSizeAndRateRendersFiniteSilence)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        auto plugin = load(rate, 4096);
        ASSERT_NE(plugin, nullptr);
        for (const int length : {1, 17, 512, 4096})
        {
            juce::AudioBuffer<float> buffer;
            for (int repeat = 0; repeat < 3; ++repeat)
            {
                juce::MidiBuffer midi;
                host::render(*plugin, buffer, length, midi);
                EXPECT_LE(host::peakOrInfinity(buffer, length), 1.0e-6f)
                    << GetParam() << " " << rate << " Hz, " << length << " samples";
            }
        }
        plugin->releaseResources();
    }
}

// A value for every parameter that differs from its default and is one the parameter can hold
// exactly (a step of a choice, integer or switch), as the host normalises it.
static float storedElsewhere(const parametertable::Row& row, std::mt19937& random, bool linear)
{
    const float def = normalised(row, row.defaultValue, linear);
    switch (row.kind)
    {
    case Kind::Switch:
        return def > 0.5f ? 0.0f : 1.0f;
    case Kind::Choice:
    case Kind::Integer:
    {
        const int steps = int(row.maximum - row.minimum);
        int v = int(row.defaultValue);
        while (v == int(row.defaultValue))
            v = int(row.minimum) + std::uniform_int_distribution<int>(0, steps)(random);
        return normalised(row, float(v), linear);
    }
    case Kind::Float:
        break;
    }
    float x = def;
    while (std::abs(x - def) < 0.05f)
        x = std::uniform_real_distribution<float>(0.02f, 0.98f)(random);
    return x;
}

TEST_P(HostedPlugin, StateSavedFromOneInstanceRestoresEveryParameterInAnother)
{
    const auto rows = parametertable::rows();
    std::vector<std::string> ids;
    for (const auto& row : rows)
        ids.push_back(row.id);
    std::mt19937 random(89);
    std::vector<float> written;
    for (const auto& row : rows)
        written.push_back(storedElsewhere(row, random, format.isLv2()));

    juce::MemoryBlock saved;
    {
        auto first = load();
        ASSERT_NE(first, nullptr);
        const auto params = host::instrumentParameters(*first, format.isLv2(), ids);
        ASSERT_EQ(params.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            params[i]->setValueNotifyingHost(written[i]);
        // The values reach the plug-in with the next block, as automation does.
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        host::render(*first, buffer, 256, midi);
        host::settle();
        first->getStateInformation(saved);
        first->releaseResources();
    }
    ASSERT_GT(saved.getSize(), 0u);

    auto second = load();
    ASSERT_NE(second, nullptr);
    const auto params = host::instrumentParameters(*second, format.isLv2(), ids);
    ASSERT_EQ(params.size(), rows.size());
    second->setStateInformation(saved.getData(), int(saved.getSize()));
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    host::render(*second, buffer, 256, midi);
    host::settle();
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_NEAR(params[i]->getValue(), written[i], 1e-5f)
            << GetParam() << " #" << (i + 1) << " " << rows[i].id;
}

TEST(HostedVst3, AStateWithADamagedWrapperTrailerChangesNothing)
{
    // JUCE's VST3 wrapper ends the plug-in's data with a trailer: eight zero bytes, a small
    // block holding its bypass switch, the block's length in eight bytes and "JUCEPrivateData".
    // A damaged project may carry any length or block there.
    host::LoadedFormat format("VST3");
    juce::String error;
    auto source = format.instantiate(48000.0, 512, error);
    ASSERT_NE(source, nullptr) << error;
    source->getParameters()[0]->setValueNotifyingHost(1.0f); // steel
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    host::render(*source, buffer, 512, midi);
    juce::MemoryBlock saved;
    source->getStateInformation(saved);

    const auto wrapper = juce::AudioProcessor::getXmlFromBinary(saved.getData(), int(saved.getSize()));
    ASSERT_NE(wrapper, nullptr);
    auto* component = wrapper->getChildByName("IComponent");
    ASSERT_NE(component, nullptr);
    juce::MemoryBlock data;
    ASSERT_TRUE(data.fromBase64Encoding(component->getAllSubText()));
    const juce::String marker("JUCEPrivateData");
    const size_t lengthAt = data.getSize() - size_t(marker.length()) - 8;
    ASSERT_EQ(
        juce::String::fromUTF8(static_cast<const char*>(data.getData()) + lengthAt + 8, marker.length()),
        marker);
    std::uint64_t blockLength = 0;
    data.copyTo(&blockLength, int(lengthAt), 8);
    ASSERT_GT(blockLength, 0u);
    ASSERT_LT(blockLength, lengthAt);

    const auto damaged = [&](const std::function<void(juce::MemoryBlock&)>& damage)
    {
        auto copy = data;
        damage(copy);
        auto xml = std::make_unique<juce::XmlElement>(*wrapper);
        auto* part = xml->getChildByName("IComponent");
        part->deleteAllTextElements();
        part->addTextElement(copy.toBase64Encoding());
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary(*xml, state);
        return state;
    };
    const auto setLength = [&](std::uint64_t length)
    { return [=](juce::MemoryBlock& m) { m.copyFrom(&length, int(lengthAt), 8); }; };
    // A length that does not fit leaves the whole state unread; a damaged bypass block only
    // the bypass, which stays off: the instrument's own data before it is intact.
    const struct
    {
        const char* what;
        juce::MemoryBlock state;
        float modeAfter;
    } cases[] = {
        {"length beyond all memory", damaged(setLength(0x00007fffffffffffull)), 0.0f},
        {"length of the whole data", damaged(setLength(data.getSize())), 0.0f},
        {"length one past the data before it", damaged(setLength(lengthAt - 7)), 0.0f},
        // The bypass block's count of properties read as some two billion.
        {"bypass block with a huge count",
         damaged(
             [&](juce::MemoryBlock& m)
             {
                 const size_t block = lengthAt - size_t(blockLength);
                 const size_t count = block + size_t(marker.length()) + 1; // after the type name
                 const std::uint8_t huge[] = {4, 0xff, 0xff, 0xff, 0x7f};
                 m.copyFrom(huge, int(count), juce::jmin<size_t>(sizeof(huge), lengthAt - count));
             }),
         1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto target = format.instantiate(48000.0, 512, error);
        ASSERT_NE(target, nullptr) << error;
        target->setStateInformation(c.state.getData(), int(c.state.getSize()));
        host::render(*target, buffer, 512, midi);
        host::settle();
        EXPECT_EQ(target->getParameters()[0]->getValue(), c.modeAfter);
        EXPECT_EQ(target->getBypassParameter()->getValue(), 0.0f);
        EXPECT_LE(host::peakOrInfinity(buffer, 512), 1.0f);
        // The undamaged state still restores.
        target->setStateInformation(saved.getData(), int(saved.getSize()));
        host::render(*target, buffer, 512, midi);
        host::settle();
        EXPECT_EQ(target->getParameters()[0]->getValue(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedPlugin, testing::ValuesIn(formats),
                         [](const testing::TestParamInfo<const char*>& format)
                         { return std::string(format.param); });

namespace
{
// One control port as lilv, the library under Ardour's and jalv's LV2 support, reads it from
// the bundle: what `lv2info` prints of it.
struct LilvPort
{
    juce::String name;
    double minimum = NAN, maximum = NAN, defaultValue = NAN;
    juce::StringArray properties;
    std::map<double, juce::String> labels;
};

std::map<juce::String, LilvPort> lilvPorts(const juce::String& report)
{
    std::map<juce::String, LilvPort> ports;
    auto rest = report;
    while (rest.contains("\tPort "))
    {
        rest = rest.fromFirstOccurrenceOf("\tPort ", false, false);
        const auto text = rest.upToFirstOccurrenceOf("\tPort ", false, false);
        LilvPort port;
        juce::String symbol, field;
        for (auto line : juce::StringArray::fromLines(text))
        {
            line = line.trim();
            if (line.isEmpty())
                continue;
            if (line.contains(":") && !line.startsWith("http") && !line.containsChar('='))
            {
                field = line.upToFirstOccurrenceOf(":", false, false);
                line = line.fromFirstOccurrenceOf(":", false, false).trim();
            }
            if (field == "Symbol")
                symbol = line;
            else if (field == "Name")
                port.name = line;
            else if (field == "Minimum")
                port.minimum = line.getDoubleValue();
            else if (field == "Maximum")
                port.maximum = line.getDoubleValue();
            else if (field == "Default")
                port.defaultValue = line.getDoubleValue();
            else if (field == "Properties" && line.isNotEmpty())
                port.properties.add(line.fromLastOccurrenceOf("#", false, false));
            else if (field == "Scale Points" && line.containsChar('='))
                port.labels[line.upToFirstOccurrenceOf("=", false, false).trim().getDoubleValue()] =
                    line.fromFirstOccurrenceOf("=", false, false).trim().unquoted();
        }
        if (symbol.isNotEmpty())
            ports[symbol] = port;
    }
    return ports;
}
} // namespace

TEST(HostedLv2, LilvReadsEveryParameterWithItsDefaultRangeLabelsAndKind)
{
    // What Ardour and jalv see before anything runs: each parameter a control port with its real
    // default and range, choices as enumerations with one label per choice, switches as toggles,
    // whole numbers as integers.
    const host::LoadedFormat lv2("LV2"); // installs the bundle where lilv looks (~/.lv2)
    juce::ChildProcess lv2info;
    ASSERT_TRUE(lv2info.start(juce::StringArray{"lv2info", KELMO_LV2_URI}))
        << "lv2info (Debian lilv-utils, scripts/deps.sh) could not be started";
    const auto report = lv2info.readAllProcessOutput();
    ASSERT_EQ(lv2info.getExitCode(), 0u) << report;
    EXPECT_TRUE(report.contains("Author Email:      mailto:support@kelmo-audio.example")) << report;
    EXPECT_TRUE(report.contains("Author Homepage:   https://kelmo-audio.example")) << report;

    const auto ports = lilvPorts(report);
    const auto qualities = qualityNames();
    for (const auto& row : parametertable::rows())
    {
        SCOPED_TRACE(row.id);
        const auto found = ports.find(juce::String(row.id));
        ASSERT_NE(found, ports.end()) << "no control port";
        const auto& port = found->second;
        EXPECT_EQ(port.name, juce::String(row.name));
        EXPECT_NEAR(port.defaultValue, row.defaultValue, 1e-4 * std::max(1.0f, std::abs(row.defaultValue)));
        EXPECT_NEAR(port.minimum, row.minimum, 1e-4 * std::max(1.0f, std::abs(row.minimum)));
        EXPECT_NEAR(port.maximum, row.maximum, 1e-4 * std::max(1.0f, std::abs(row.maximum)));
        EXPECT_EQ(port.properties.contains("toggled"), row.kind == Kind::Switch);
        EXPECT_EQ(port.properties.contains("enumeration"), row.kind == Kind::Choice);
        EXPECT_EQ(port.properties.contains("integer"), row.kind == Kind::Choice || row.kind == Kind::Integer);
        if (row.kind == Kind::Choice)
        {
            const auto count = row.id == "quality" ? size_t(qualities.size()) : row.choices.size();
            ASSERT_EQ(port.labels.size(), count);
            for (size_t k = 0; k < count; ++k)
            {
                const auto label = port.labels.find(double(k));
                ASSERT_NE(label, port.labels.end()) << k;
                const auto expected = row.id == "quality" ? qualities[int(k)] : juce::String(row.choices[k]);
                EXPECT_EQ(label->second, expected);
            }
        }
        else
            EXPECT_TRUE(port.labels.empty());
    }
}
