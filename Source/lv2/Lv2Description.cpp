/*
 * Renders a processor's ports, parameters and defaults as the four Turtle files of an LV2 bundle
 * and writes them to a folder. writeBundle() checks the parameters before it calls the functions
 * that render them, because those rely on each one having a range and a usable symbol. The
 * manifest names the plugin, its UI and one preset, and points to the other three files for the
 * details. The files refer to each other through addresses built on identity.uri and through port
 * symbols, so both must come out the same wherever they appear.
 */
#include "lv2/Lv2Description.h"

#include "lv2/Lv2Ports.h"

#include <cmath>

namespace acoustic::lv2
{
namespace
{
// A Turtle string literal.
juce::String quoted(const juce::String& text)
{
    // Backslashes go first. Done after the quotes, that step would double the backslash just added
    // in front of a quote, and the literal would end early.
    return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n") + "\"";
}

// A Turtle decimal: always with a point, never with an exponent, so every host reads a number of
// the same type.
juce::String decimal(double value)
{
    // Six places, then the spare zeros go: 0.5 gives 0.500000 and then 0.5, while 440 is cut down
    // to "440." and gets one zero back as 440.0.
    auto text = juce::String(value, 6);
    if (text.containsChar('.'))
        text = text.trimCharactersAtEnd("0");
    if (text.endsWithChar('.'))
        text << "0";
    if (text == "-0.0")
        text = "0.0";
    return text;
}

// Gives an empty text for a parameter without an identifier; isPortSymbol() refuses that, so
// writeBundle() stops there.
juce::String parameterSymbol(const juce::AudioProcessorParameter& p)
{
    if (const auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*>(&p))
        return withId->getParameterID();
    return {};
}

// A prefixed name needs its line here to parse. The few terms without one, such as those of
// port-groups, are written as full addresses instead.
const char* prefixes()
{
    return "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
           "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
           "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
           "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
           "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .\n"
           "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
           "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
           "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
           "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
           "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
           "\n";
}

// A space cannot stand in a Turtle address, so a file called A B.so is written as A%20B.so.
juce::String binaryReference(const Identity& identity)
{
    return "<" + juce::URL::addEscapeChars(identity.binary, false) + ">";
}

// Writes only the inside of a port's block; dspTtl() adds the brackets. The parameter must be a
// ranged one, which writeBundle() checks beforehand. The last fixed property has no semicolon, so
// that the optional part below can begin with its own.
juce::String parameterPortTtl(const juce::AudioProcessorParameter& p, int index)
{
    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(&p);
    jassert(ranged != nullptr);
    const auto& range = ranged->getNormalisableRange();
    juce::String ttl;
    ttl << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << int(parameterPort(index)) << " ;\n"
        << "\t\tlv2:symbol " << quoted(parameterSymbol(p)) << " ;\n"
        << "\t\tlv2:name " << quoted(p.getName(1024)) << " ;\n"
        << "\t\tlv2:default " << decimal(defaultInUnits(*ranged)) << " ;\n"
        << "\t\tlv2:minimum " << decimal(range.start) << " ;\n"
        << "\t\tlv2:maximum " << decimal(range.end);
    // The order matters: a choice also reports itself as discrete, so it has to be caught before
    // the general test, or its labels would be lost. A parameter that is none of these stays
    // continuous.
    if (p.isBoolean())
        ttl << " ;\n\t\tlv2:portProperty lv2:toggled";
    else if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(&p))
    {
        ttl << " ;\n\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\t\tlv2:scalePoint ";
        for (int k = 0; k < choice->choices.size(); ++k)
            ttl << (k == 0 ? "" : " , ") << "[\n\t\t\trdfs:label " << quoted(choice->choices[k])
                << " ;\n\t\t\trdf:value " << decimal(k) << "\n\t\t]";
    }
    else if (p.isDiscrete())
        ttl << " ;\n\t\tlv2:portProperty lv2:integer";
    return ttl << "\n";
}
} // namespace

// Finds the shortest decimal that still stands for the default. A stored 0.3 in a plain 0 to 1
// range comes back as about 0.30000001: no places gives 0, which does not match, one place gives
// 0.3, which does. The comparison is exact, so a match leads back to the very same normalised
// value.
double defaultInUnits(const juce::RangedAudioParameter& p)
{
    const float normalised = p.getDefaultValue();
    const double value = p.convertFrom0to1(normalised);
    for (int places = 0; places <= 6; ++places)
    {
        const double scale = std::pow(10.0, places);
        const double candidate = std::round(value * scale) / scale;
        if (p.convertTo0to1(float(candidate)) == normalised)
            return candidate;
    }
    // No short form matches; decimal() rounds this to six places when it is written.
    return value;
}

// The values are matched by position, so their order must follow Identity's. The library has to
// lie in the bundle under the name built in the last entry.
Identity pluginIdentity()
{
    return {KELMO_LV2_URI,
            JucePlugin_Name,
            JucePlugin_Desc,
            JucePlugin_Manufacturer,
            JucePlugin_ManufacturerWebsite,
            JucePlugin_ManufacturerEmail,
            JucePlugin_VersionString,
            "https://spdx.org/licenses/GPL-3.0-or-later",
            juce::String(JucePlugin_Name) + ".so"};
}

// gain_2 passes; 2gain fails for its leading digit and low-cut for its hyphen.
bool isPortSymbol(const juce::String& text)
{
    if (text.isEmpty() || juce::CharacterFunctions::isDigit(text[0]))
        return false;
    return text.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

// Hosts read this file first to learn what the bundle holds, and follow rdfs:seeAlso when they
// need more. The plugin and its UI name the same binary.
juce::String manifestTtl(const Identity& identity)
{
    juce::String ttl(prefixes());
    ttl << "<" << identity.uri << ">\n"
        << "\ta lv2:Plugin ;\n"
        << "\tlv2:binary " << binaryReference(identity) << " ;\n"
        << "\trdfs:seeAlso <dsp.ttl> .\n\n"
        << "<" << identity.uri << uiSuffix << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:binary " << binaryReference(identity) << " ;\n"
        << "\trdfs:seeAlso <ui.ttl> .\n\n"
        // The earlier build published its one program under this address; sessions may name it.
        << "<" << identity.uri << ":preset1>\n"
        << "\ta pset:Preset ;\n"
        << "\tlv2:appliesTo <" << identity.uri << "> ;\n"
        << "\trdfs:label \"Default\" ;\n"
        << "\trdfs:seeAlso <presets.ttl> .\n";
    return ttl;
}

juce::String dspTtl(const Identity& identity, juce::AudioProcessor& processor)
{
    // LV2 has no field for the major number: 1.4.2 gives minor 4 and micro 2. A missing part reads
    // as an empty text and so as 0.
    const auto versionParts = juce::StringArray::fromTokens(identity.version, ".", "");
    juce::String ttl(prefixes());
    // A host lacking one of the required features must not load the plugin. The fixed ports take
    // their indices from named constants, so renumbering those changes this text too.
    ttl << "<" << identity.uri << ">\n"
        << "\ta lv2:InstrumentPlugin , doap:Project ;\n"
        << "\tdoap:name " << quoted(identity.name) << " ;\n"
        << "\trdfs:comment " << quoted(identity.description) << " ;\n"
        << "\tdoap:license <" << identity.license << "> ;\n"
        << "\tdoap:homepage <" << identity.homepage << "> ;\n"
        << "\tdoap:maintainer [\n"
        << "\t\ta foaf:Organization ;\n"
        << "\t\tfoaf:name " << quoted(identity.maintainer) << " ;\n"
        << "\t\tfoaf:homepage <" << identity.homepage << "> ;\n"
        << "\t\tfoaf:mbox <mailto:" << identity.email << ">\n"
        << "\t] ;\n"
        << "\tdoap:release [\n"
        << "\t\tdoap:revision " << quoted(identity.version) << "\n"
        << "\t] ;\n"
        << "\tlv2:minorVersion " << versionParts[1].getIntValue() << " ;\n"
        << "\tlv2:microVersion " << versionParts[2].getIntValue() << " ;\n"
        << "\tlv2:requiredFeature urid:map , opts:options , bufs:boundedBlockLength ;\n"
        << "\tlv2:optionalFeature lv2:hardRTCapable ;\n"
        << "\tlv2:extensionData state:interface ;\n"
        << "\tui:ui <" << identity.uri << uiSuffix << "> ;\n"
        << "\tlv2:port [\n"
        << "\t\ta lv2:OutputPort , lv2:AudioPort ;\n"
        << "\t\tlv2:index " << int(audioOutLeft) << " ;\n"
        << "\t\tlv2:symbol \"audio_out_1\" ;\n"
        << "\t\tlv2:name \"Audio Out 1\" ;\n"
        << "\t\tlv2:designation <http://lv2plug.in/ns/ext/port-groups#left>\n"
        << "\t] , [\n"
        << "\t\ta lv2:OutputPort , lv2:AudioPort ;\n"
        << "\t\tlv2:index " << int(audioOutRight) << " ;\n"
        << "\t\tlv2:symbol \"audio_out_2\" ;\n"
        << "\t\tlv2:name \"Audio Out 2\" ;\n"
        << "\t\tlv2:designation <http://lv2plug.in/ns/ext/port-groups#right>\n"
        << "\t] , [\n"
        << "\t\ta lv2:InputPort , atom:AtomPort ;\n"
        << "\t\tatom:bufferType atom:Sequence ;\n"
        << "\t\tatom:supports midi:MidiEvent , time:Position ;\n"
        << "\t\tlv2:designation lv2:control ;\n"
        << "\t\tlv2:index " << int(events) << " ;\n"
        << "\t\tlv2:symbol \"in\" ;\n"
        << "\t\tlv2:name \"In\"\n"
        << "\t] , [\n"
        << "\t\ta lv2:OutputPort , atom:AtomPort ;\n"
        << "\t\tatom:bufferType atom:Sequence ;\n"
        << "\t\tlv2:designation lv2:control ;\n"
        << "\t\tlv2:index " << int(notifications) << " ;\n"
        << "\t\tlv2:symbol \"out\" ;\n"
        << "\t\tlv2:name \"Out\"\n"
        << "\t] , [\n"
        << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:designation lv2:latency ;\n"
        << "\t\tlv2:index " << int(latency) << " ;\n"
        << "\t\tlv2:symbol \"latency\" ;\n"
        << "\t\tlv2:name \"Latency\" ;\n"
        << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI "
           ";\n"
        << "\t\tunits:unit units:frame\n"
        << "\t] , [\n"
        << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:designation lv2:freeWheeling ;\n"
        << "\t\tlv2:index " << int(freeWheeling) << " ;\n"
        << "\t\tlv2:symbol \"freeWheeling\" ;\n"
        << "\t\tlv2:name \"Free Wheeling\" ;\n"
        << "\t\tlv2:default 0.0 ;\n"
        << "\t\tlv2:minimum 0.0 ;\n"
        << "\t\tlv2:maximum 1.0 ;\n"
        << "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI\n"
        << "\t] , [\n"
        << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:designation lv2:enabled ;\n"
        << "\t\tlv2:index " << int(enabled) << " ;\n"
        << "\t\tlv2:symbol \"enabled\" ;\n"
        << "\t\tlv2:name \"Enabled\" ;\n"
        << "\t\tlv2:default 1.0 ;\n"
        << "\t\tlv2:minimum 0.0 ;\n"
        << "\t\tlv2:maximum 1.0 ;\n"
        << "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI\n";
    const auto& parameters = processor.getParameters();
    // The block of the enabled port is still open here. Each turn closes the block before it and
    // opens its own, and the line after the loop closes the last. A parameter's position in the
    // list decides its port index.
    for (int i = 0; i < parameters.size(); ++i)
        ttl << "\t] , [\n" << parameterPortTtl(*parameters[i], i);
    ttl << "\t] .\n";
    return ttl;
}

// instance-access hands the UI a pointer to the running plugin, so it needs a host that keeps both
// in one process. The host calls the idle interface regularly to give the UI time for its events.
juce::String uiTtl(const Identity& identity)
{
    juce::String ttl(prefixes());
    ttl << "<" << identity.uri << uiSuffix << ">\n"
        << "\ta ui:X11UI ;\n"
        << "\tlv2:requiredFeature ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "\tlv2:optionalFeature ui:resize ;\n"
        << "\tlv2:extensionData ui:idleInterface .\n";
    return ttl;
}

// Uses the same symbols and defaultInUnits() as the port descriptions, so the preset agrees with
// the stated defaults. Its address must equal the preset entry in the manifest.
juce::String presetsTtl(const Identity& identity, juce::AudioProcessor& processor)
{
    juce::String ttl(prefixes());
    ttl << "<" << identity.uri << ":preset1>\n"
        << "\ta pset:Preset ;\n"
        << "\tlv2:appliesTo <" << identity.uri << "> ;\n"
        << "\trdfs:label \"Default\" ;\n"
        << "\tlv2:port ";
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameters[i]);
        ttl << (i == 0 ? "" : " , ") << "[\n\t\tlv2:symbol " << quoted(parameterSymbol(*parameters[i]))
            << " ;\n\t\tpset:value " << decimal(defaultInUnits(*ranged)) << "\n\t]";
    }
    ttl << " .\n";
    return ttl;
}

// Nothing touches the disk until all parameters have passed and all four texts exist, so a refused
// parameter leaves an existing bundle as it was.
juce::Result writeBundle(const Identity& identity, juce::AudioProcessor& processor, const juce::File& bundle)
{
    for (const auto* p : processor.getParameters())
    {
        if (dynamic_cast<const juce::RangedAudioParameter*>(p) == nullptr)
            return juce::Result::fail("Parameter \"" + p->getName(100) + "\" has no range");
        if (!isPortSymbol(parameterSymbol(*p)))
            return juce::Result::fail("Parameter identifier \"" + parameterSymbol(*p) +
                                      "\" cannot be an LV2 port symbol");
    }
    const std::pair<const char*, juce::String> files[] = {{"manifest.ttl", manifestTtl(identity)},
                                                          {"dsp.ttl", dspTtl(identity, processor)},
                                                          {"ui.ttl", uiTtl(identity)},
                                                          {"presets.ttl", presetsTtl(identity, processor)}};
    if (!bundle.createDirectory())
        return juce::Result::fail("Cannot create the bundle folder " + bundle.getFullPathName());
    // Written as UTF-8 without a byte order mark. The first failure ends the loop, and the files
    // before it stay written.
    for (const auto& [name, text] : files)
        if (!bundle.getChildFile(name).replaceWithText(text, false, false, "\n"))
            return juce::Result::fail("Cannot write " + bundle.getChildFile(name).getFullPathName());
    return juce::Result::ok();
}
} // namespace acoustic::lv2
