// The preset store's data side: construction, the name rules, and the strict reading and checking
// of preset files and state trees. The folder, saving, loading and selection live in
// GuitarPresetsStore.cpp.
#include "presets/GuitarPresets.h"

#include "kelmo/FileRead.h"
#include "kelmo/PresetNumber.h"
#include "documents/XmlScreen.h"
#include "presets/StateTree.h"

#include <cmath>
#include <cstring>

namespace acoustic
{
namespace
{
using stateTree::idProperty;
using stateTree::paramType;
using stateTree::schemaProperty;
using stateTree::valueProperty;

// Only composes the path; nothing is created on disk here. The instrument's name keeps the presets
// of different instruments apart.
juce::File defaultFolder(const juce::String& instrument)
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Kelmo Audio")
        .getChildFile(instrument)
        .getChildFile("Presets");
}

// Windows reserves these names whatever extension follows, so only the part before the first dot
// counts, in any case: "con.old" is refused, "Console" is not.
bool reservedDeviceName(const juce::String& name)
{
    const auto stem = name.upToFirstOccurrenceOf(".", false, false).toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    // COM1..COM9 and LPT1..LPT9 name devices on Windows; COM0 and LPT0 do not.
    return stem.length() == 4 && (stem.startsWith("COM") || stem.startsWith("LPT")) && stem[3] >= '1' &&
           stem[3] <= '9';
}

// The schema version when `text` is an integer in canonical decimal form, else 0. Only short
// digit strings are converted, so no text can overflow the conversion.
int canonicalVersion(const juce::String& text)
{
    // Refusing a leading zero leaves one spelling per version and also rejects "0" itself: "4"
    // gives 4, while "04", "+4" and "4.0" give 0.
    if (text.isEmpty() || text.length() > 6 || !text.containsOnly("0123456789") || text.startsWithChar('0'))
        return 0;
    return text.getIntValue();
}
} // namespace

// Members are initialised in the order the header declares them, so `instrument` must stay
// declared before `folder`, whose default path uses it. The state and its processor must outlive
// this object, which keeps a reference and raw pointers.
GuitarPresets::GuitarPresets(juce::AudioProcessorValueTreeState& stateToUse, juce::String extensionToUse,
                             juce::StringArray factorySoundNames, std::vector<int> earlierSchemaCounts,
                             juce::File presetFolder)
    : instrument(stateToUse.processor.getName()), extension(std::move(extensionToUse)),
      factoryNames(std::move(factorySoundNames)),
      folder(presetFolder == juce::File() ? defaultFolder(instrument) : presetFolder), state(stateToUse),
      stateType(stateToUse.state.getType()), schemaCounts(std::move(earlierSchemaCounts))
{
    for (auto* parameter : state.processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
        {
            // Both vectors grow together, so one index serves both. It can differ from the
            // processor's own index, because parameters that are not ranged are skipped.
            parameters.push_back(ranged);
            rawValues.push_back(state.getRawParameterValue(ranged->getParameterID()));
        }
    }
}

// Serves names taken from files as well as names stored inside presets, since read() applies it to
// both.
bool GuitarPresets::validName(const juce::String& name)
{
    const int length = name.length();
    if (length < 1 || length > 48)
        return false;
    if (juce::CharacterFunctions::isWhitespace(name[0]) ||
        juce::CharacterFunctions::isWhitespace(name.getLastCharacter()))
        return false;
    if (name.endsWithChar('.'))
        return false;

    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        // The test for c < 0x80 must come before strchr, which narrows its argument to a char:
        // U+012A would become 0x2A, the asterisk, and a legitimate letter would be refused.
        if (c < 0x20 || (c < 0x80 && std::strchr("<>:\"/\\|?*", static_cast<int>(c)) != nullptr))
            return false;
    }
    return !reservedDeviceName(name);
}

// The match is exact and case-sensitive. The result is a position in layout order, which validate
// compares with a version's parameter count.
int GuitarPresets::indexOf(const juce::String& id) const
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getParameterID() == id)
            return static_cast<int>(i);
    return -1;
}

float GuitarPresets::defaultValue(int index) const
{
    const auto* parameter = parameters[static_cast<size_t>(index)];
    // JUCE reports defaults on the 0 to 1 scale, while preset trees hold real units: "tempo"
    // reports 0.3, which becomes 40 + 0.3 * 200 = 100. The index must be valid, as it is not
    // checked.
    return parameter->convertFrom0to1(parameter->getDefaultValue());
}

// Checks the type, then the version, then each child, then completeness. A failure can leave the
// tree partly changed, because lenient defaults are written along the way.
juce::Result GuitarPresets::validate(juce::ValueTree& tree, bool lenient) const
{
    if (!tree.hasType(stateType))
        return juce::Result::fail("This preset belongs to another instrument.");

    // Three earlier counts make the current version 4, so the list given to the constructor has to
    // grow together with the stateSchema that ProcessorState.cpp writes.
    const int current = static_cast<int>(schemaCounts.size()) + 1;
    // Without a version, a lenient document counts as version 1, while a strict one gets "0",
    // which canonicalVersion turns into a refusal.
    const int version = canonicalVersion(tree.getProperty(schemaProperty, lenient ? "1" : "0").toString());
    if (version < 1 || version > current)
        return juce::Result::fail("Unsupported instrument state version.");
    const int required = version < current ? schemaCounts[static_cast<size_t>(version - 1)]
                                           : static_cast<int>(parameters.size());

    std::vector<bool> seen(parameters.size(), false);

    for (int c = 0; c < tree.getNumChildren(); ++c)
    {
        auto child = tree.getChild(c);
        const auto id = child.getProperty(idProperty).toString();
        // Children of another type get -1 just like unknown identifiers. That case must be tested
        // first below, before the index is used on `seen`.
        const int index = child.hasType(paramType) ? indexOf(id) : -1;
        if (index < 0 || seen[static_cast<size_t>(index)])
            return juce::Result::fail("Unknown or duplicate parameter: " + id);
        seen[static_cast<size_t>(index)] = true;

        // Has to precede the reading of the value, so that the filled-in default passes through
        // the same checks.
        if (lenient && !child.hasProperty(valueProperty))
            child.setProperty(valueProperty, defaultValue(index), nullptr);

        const auto value = kelmo::readPresetNumber(child.getProperty(valueProperty).toString());
        const auto& range = parameters[static_cast<size_t>(index)]->getNormalisableRange();
        // Snapping catches values between steps: 1.5 for a choice lies half a step from an entry
        // and fails, while 1.00005 is within the tolerance and passes.
        if (!value || *value < range.start || *value > range.end ||
            std::abs(range.snapToLegalValue(*value) - *value) > 0.0001f)
            return juce::Result::fail("Invalid parameter value: " + id);
    }

    // Only parameters below the version's count are demanded. With a count of 28, "stroke" at
    // index 28 may be absent.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (!seen[i] && static_cast<int>(i) < required)
            return juce::Result::fail("Missing parameter: " + parameters[i]->getParameterID());
    // Comes last, since filling the gaps earlier would hide a missing required parameter.
    addMissingParameters(tree);
    return juce::Result::ok();
}

// Children already present are left as they are, even with a bad value, so setStateInformation
// repairs values before calling this.
void GuitarPresets::addMissingParameters(juce::ValueTree& tree) const
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto id = parameters[i]->getParameterID();
        if (tree.getChildWithProperty(idProperty, id).isValid())
            continue;
        // A document saved before "Smooth chord changes" existed sounded without it.
        juce::ValueTree child(paramType);
        child.setProperty(idProperty, id, nullptr);
        child.setProperty(valueProperty, id == "legato" ? 0.0f : defaultValue(static_cast<int>(i)), nullptr);
        tree.appendChild(child, nullptr);
    }
}

// Works in stages that each rely on the one before: size, capture header, encoding, XML screening,
// parsing, name, and finally validate. `entry` is filled before the last checks, hence its
// contents count only on success.
juce::Result GuitarPresets::read(const juce::File& file, Entry& entry, juce::ValueTree& tree) const
{
    const auto cannotRead = juce::Result::fail("Cannot read the preset file, or it exceeds 256 KiB.");
    juce::MemoryBlock bytes;
    juce::String problem;
    const auto outcome = kelmo::readRegularFile(file, maximumFileSize, bytes, problem);
    if (outcome == kelmo::FileRead::incomplete)
        return juce::Result::fail("Incomplete preset file.");
    const auto length = static_cast<juce::int64>(bytes.getSize());
    // Eight bytes is the size of a capture header, so the tag and length can be read below without
    // running past the data.
    if (outcome != kelmo::FileRead::ok || length < 8)
        return cannotRead;

    const auto* data = static_cast<const std::uint8_t*>(bytes.getData());
    const auto* text = data;
    auto textSize = static_cast<size_t>(length);

    if (std::memcmp(data, "VC2!", 4) == 0)
    {
        const auto n = juce::ByteOrder::littleEndianInt(data + 4);
        // The subtraction cannot wrap because length is at least 8 here. In a file of 100 bytes, n
        // may be 1 to 92; bytes after the declared text are ignored.
        if (n < 1 || n > static_cast<juce::uint64>(length) - 8)
            return juce::Result::fail("Invalid state capture.");
        text = data + 8;
        textSize = n;
    }

    // A zero byte ends the text, as it ends the binary state capture's string.
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(text, 0, textSize));
    if (zero != nullptr)
        textSize = static_cast<size_t>(zero - text);
    if (!validUtf8(text, textSize))
        return juce::Result::fail("Invalid preset encoding.");
    // Editors may begin a UTF-8 file with a byte-order mark, which the parser would take for text.
    if (textSize >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
    {
        text += 3;
        textSize -= 3;
    }

    const auto document =
        juce::String::fromUTF8(reinterpret_cast<const char*>(text), static_cast<int>(textSize));
    // Document type declarations can define entities that expand without bound or name outside
    // files, a processing instruction inside an element hangs JUCE's parser and deep nesting
    // overflows its stack; no preset ever holds any of these, so they are not parsed. Nor is a
    // document the parser would read without noticing its faults.
    switch (screenXml(document))
    {
    // There is no default case: a new XmlFault value without its own case would fall through to
    // the parser.
    case XmlFault::none:
        break;
    case XmlFault::unsafe:
        return juce::Result::fail("Unsupported preset document.");
    case XmlFault::mismatchedEndTag:
        return juce::Result::fail("Mismatched end tag in the preset file.");
    case XmlFault::textAfterRoot:
        return juce::Result::fail("Text after the end of the preset document.");
    case XmlFault::secondRoot:
        return juce::Result::fail("Second root element in the preset file.");
    }

    const auto xml = juce::parseXML(document);
    if (xml == nullptr)
        return juce::Result::fail("Invalid preset file.");

    const auto type = stateType.toString();
    // Points into `xml`, which must therefore stay alive until fromXml has built the tree.
    const juce::XmlElement* stateXml = nullptr;
    bool lenient = false;

    if (xml->getTagName().equalsIgnoreCase(type))
    {
        // A bare state document carries no preset name, so the file name supplies it, and the
        // document is read leniently.
        stateXml = xml.get();
        entry.name = file.getFileNameWithoutExtension();
        lenient = true;
    }
    else if (xml->getTagName().equalsIgnoreCase(type + "Preset") &&
             xml->getStringAttribute("format") == "1" && xml->getNumChildElements() == 1 &&
             !xml->getFirstChildElement()->isTextElement())
    {
        // A wrapped preset brings its own name, whatever the file is called, and stays strict: its
        // version and all values must be present.
        stateXml = xml->getFirstChildElement();
        entry.name = xml->getStringAttribute("name");
    }
    else
    {
        return juce::Result::fail("Unsupported preset for " + instrument + ".");
    }

    entry.file = file;
    // A wrapper without a name attribute gives an empty name, which fails here.
    if (!validName(entry.name))
        return juce::Result::fail("Invalid preset name.");

    tree = juce::ValueTree::fromXml(*stateXml);
    if (!uniquePropertyNames(tree))
        return juce::Result::fail("Invalid preset file.");
    return validate(tree, lenient);
}
} // namespace acoustic
