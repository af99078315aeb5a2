// Name rules, state validation and preset file reading of the preset store.
#include "support/PresetFixture.h"
#include "documents/XmlScreen.h"
#include "support/HostileFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using acoustic::GuitarPresets;
using presetfixture::Processor;
using presetfixture::TempFolder;

namespace
{
// The PARAM children of the fixture's first `count` parameters at their defaults, leaving out
// the identifiers in `skip`.
juce::String paramsXml(Processor& p, int count, const std::set<juce::String>& skip = {})
{
    // Builds the text by plain concatenation, without escaping, so it suits parameter IDs that
    // need none. The result has no parent element; callers put it inside bareState, often after
    // adding an element of their own.
    juce::String xml;
    int index = 0;
    // Walks the parameters in layout order, which the schema cases rely on: the first 28 are what
    // version 1 requires and the first 30 what version 3 requires, so a count alone can describe
    // an older state.
    for (auto* parameter : p.getParameters())
    {
        // A skipped parameter still uses up its place in the count. With count 32 and "strum" in
        // the skip set, 31 elements come out, and the caller supplies the thirty-second itself.
        if (index++ >= count)
            break;
        // The stored ID and the conversion to real units both come from RangedAudioParameter, so
        // the helper depends on the processor having only parameters of that class.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto id = ranged->getParameterID();
        // getDefaultValue is normalised to 0..1, while a state stores values in the parameter's
        // own units. Without convertFrom0to1, a default of 70 would be written as a fraction.
        if (skip.count(id) == 0)
            xml << "<PARAM id=\"" << id << "\" value=\"" << ranged->convertFrom0to1(ranged->getDefaultValue())
                << "\"/>";
    }
    return xml;
}

// The attributes follow the tag name directly, so a non-empty string must bring its own leading
// space, as in " schema=\"4\"". An empty one gives a state without a schema, which strict and
// lenient validation treat differently.
juce::String bareState(const juce::String& attributes, const juce::String& children)
{
    return "<KelmoAcousticState" + attributes + ">" + children + "</KelmoAcousticState>";
}

// Kept apart from the documents so that cases can leave it out, repeat it or put it behind other
// markup. Its place matters: two in a row are refused, and so is one that follows another
// processing instruction.
const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// As in bareState, the attributes need a leading space. The inner text goes in unchecked, which
// lets cases build wrappers with no child, two children or loose text.
juce::String wrapped(const juce::String& wrapperAttributes, const juce::String& inner)
{
    return "<KelmoAcousticStatePreset" + wrapperAttributes + ">" + inner + "</KelmoAcousticStatePreset>";
}

// `depth` elements, each inside the one before.
juce::String nested(int depth)
{
    // Opening tags come first and closing tags after them, so nested(3) gives
    // <a><a><a></a></a></a>, with three elements open at the deepest point.
    return juce::String::repeatedString("<a>", depth) + juce::String::repeatedString("</a>", depth);
}

// `count` elements side by side in one.
juce::String beside(int count)
{
    // The outer element is part of the count, hence count - 1 children: beside(3) gives
    // <a><b/><b/></a>, three elements at a depth of two.
    return "<a>" + juce::String::repeatedString("<b/>", count - 1) + "</a>";
}

// getNumBytesAsUTF8 leaves out the terminating zero, so the block holds the text alone. A case
// that wants a zero byte has to add it with bytes({0}).
juce::MemoryBlock utf8(const juce::String& text)
{
    return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Builds the layout that JUCE's copyXmlToBinary uses: a four-byte tag, a little-endian 32-bit
// length, then the text. The declared length is independent of the real size so that cases can
// make the two disagree.
juce::MemoryBlock capture(const juce::MemoryBlock& text, juce::uint32 declaredLength)
{
    juce::MemoryOutputStream out;
    out.write("VC2!", 4);
    // The cast keeps the bit pattern, so 0xffffffff goes out as four 0xff bytes. A reader that
    // takes it for a signed number sees -1, which must be refused just like a length that is too
    // large.
    out.writeInt(static_cast<int>(declaredLength));
    out.write(text.getData(), text.getSize());
    return out.getMemoryBlock();
}

// Joins raw blocks rather than strings, so that malformed UTF-8 and zero bytes can sit at an exact
// place between pieces of valid text and reach the file unchanged.
juce::MemoryBlock concat(std::initializer_list<juce::MemoryBlock> parts)
{
    juce::MemoryBlock all;
    for (const auto& part : parts)
        all.append(part.getData(), part.getSize());
    return all;
}

// Takes int so that values such as 0x80 can be written without a narrowing error; the cast below
// keeps the low eight bits of each.
juce::MemoryBlock bytes(std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
    {
        const auto byte = static_cast<juce::uint8>(v);
        block.append(&byte, 1);
    }
    return block;
}

// Member order matters here. The folder must exist before the processor is built from it, and
// presets refers into the processor. Destruction runs in reverse, so the processor is gone before
// the folder object.
struct Fixture
{
    TempFolder temp;
    Processor processor{temp.folder};
    GuitarPresets& presets = processor.presets;

    // Replaces what an earlier call wrote under the same name, so a loop can reuse one path. For
    // an empty block, JUCE's replaceWithData deletes the file instead of writing one of zero
    // length.
    juce::File write(const juce::String& fileName, const juce::MemoryBlock& content)
    {
        auto file = temp.folder.getChildFile(fileName);
        file.replaceWithData(content.getData(), content.getSize());
        return file;
    }

    juce::Result read(const juce::File& file, GuitarPresets::Entry& entry, juce::ValueTree& tree)
    {
        return presets.read(file, entry, tree);
    }
};

// An ID that is not in the tree gives an empty string, and getFloatValue turns that into 0. An
// expected value of 0 therefore doesn't prove that the parameter is there; the child count does.
juce::String valueOf(const juce::ValueTree& tree, const juce::String& id)
{
    return tree.getChildWithProperty("id", id).getProperty("value").toString();
}
} // namespace

// A name has 1 to 48 characters, with no space or tab at its ends, no final dot, no control
// characters and none of the characters Windows forbids in file names. Windows device names are
// refused in either case.
TEST(PresetNames, Rules)
{
    struct Case
    {
        juce::String name;
        bool valid;
    };
    // For device names the part before the first dot decides: "NUL.backup" fails but "CONx"
    // passes. COM and LPT are reserved with the digits 1 to 9, so "COM0" and "COM10" are valid.
    // The German name is split into two literals because its "e" is a hex digit and would
    // otherwise extend the \x9f escape.
    const Case cases[] = {
        {juce::String::repeatedString("a", 48), true},
        {juce::String::repeatedString("a", 49), false},
        {"", false},
        {"Warm", true},
        {"Wide & Airy", true},
        {juce::String(juce::CharPointer_UTF8("Gr\xc3\xb6\xc3\x9f"
                                             "e Gitarre")),
         true},
        {" Lead", false},
        {"Lead ", false},
        {"Lead\t", false},
        {"Lead.", false},
        {"My.Lead", true},
        {"a/b", false},
        {"a\\b", false},
        {"a<b", false},
        {"a>b", false},
        {"a:b", false},
        {"a\"b", false},
        {"a|b", false},
        {"a?b", false},
        {"a*b", false},
        {"a\x01z", false},
        {"a\x1fz", false},
        {"CON", false},
        {"con", false},
        {"Prn", false},
        {"aux", false},
        {"NUL.backup", false},
        {"com1.kick", false},
        {"COM9", false},
        {"LPT1", false},
        {"lpt5.x", false},
        {"COM0", true},
        {"LPT0", true},
        {"COM10", true},
        {"Console", true},
        {"CONx", true},
        {".hidden", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(GuitarPresets::validName(c.name), c.valid);
    }
    // Length counts characters, not UTF-8 bytes.
    EXPECT_TRUE(GuitarPresets::validName(
        juce::String::repeatedString(juce::String(juce::CharPointer_UTF8("\xc3\xa9")), 48)));
}

// Checks the exact error text for each state. Strict mode wants a schema and a value for each
// parameter given; lenient mode reads a missing schema as 1 and accepts a PARAM without a value.
TEST(PresetValidate, Messages)
{
    TempFolder temp;
    Processor p(temp.folder);

    struct Case
    {
        const char* what;
        juce::String xml;
        bool lenient;
        juce::String message; // empty: succeeds
    };
    // Unknown and duplicate cases add an element to this complete set. Value cases instead skip
    // one ID and supply it again with the value under test, so that value is the only thing that
    // can fail.
    const auto all = paramsXml(p, presetfixture::parameterCount);
    // The schema is matched as text, so "04", "4.0" and " 4" fail although they read as 4. Range
    // ends are included. Whole-number parameters allow a small tolerance: 3.00005 passes and 1.5
    // fails. "7,5" is refused rather than read as 7. With 27 parameters, version 1 misses the
    // 28th, output; with 29, version 3 misses the 30th, legato; with 31, version 4 misses the
    // 32nd, capo.
    const Case cases[] = {
        {"complete, strict", bareState(" schema=\"4\"", all), false, {}},
        {"other type", "<OtherSynthState schema=\"4\">" + all + "</OtherSynthState>", false,
         "This preset belongs to another instrument."},
        {"no schema, strict", bareState("", all), false, "Unsupported instrument state version."},
        {"no schema, lenient reads as 1", bareState("", all), true, {}},
        {"schema 5", bareState(" schema=\"5\"", all), false, "Unsupported instrument state version."},
        {"schema 0", bareState(" schema=\"0\"", all), false, "Unsupported instrument state version."},
        {"schema 04", bareState(" schema=\"04\"", all), false, "Unsupported instrument state version."},
        {"schema 4.0", bareState(" schema=\"4.0\"", all), false, "Unsupported instrument state version."},
        {"schema with space", bareState(" schema=\" 4\"", all), false,
         "Unsupported instrument state version."},
        {"schema huge", bareState(" schema=\"99999999999999999999\"", all), false,
         "Unsupported instrument state version."},
        {"not a PARAM", bareState(" schema=\"4\"", all + "<EXTRA id=\"capo\"/>"), false,
         "Unknown or duplicate parameter: capo"},
        {"unknown id", bareState(" schema=\"4\"", all + "<PARAM id=\"wobble\" value=\"1\"/>"), false,
         "Unknown or duplicate parameter: wobble"},
        {"no id", bareState(" schema=\"4\"", all + "<PARAM value=\"1\"/>"), false,
         "Unknown or duplicate parameter: "},
        {"duplicate", bareState(" schema=\"4\"", all + "<PARAM id=\"strum\" value=\"10\"/>"), false,
         "Unknown or duplicate parameter: strum"},
        {"not a number",
         bareState(" schema=\"4\"", paramsXml(p, 32, {"strum"}) + "<PARAM id=\"strum\" value=\"abc\"/>"),
         false, "Invalid parameter value: strum"},
        {"comma number",
         bareState(" schema=\"4\"", paramsXml(p, 32, {"strum"}) + "<PARAM id=\"strum\" value=\"7,5\"/>"),
         false, "Invalid parameter value: strum"},
        {"above range",
         bareState(" schema=\"4\"", paramsXml(p, 32, {"strum"}) + "<PARAM id=\"strum\" value=\"250.5\"/>"),
         false, "Invalid parameter value: strum"},
        {"below range",
         bareState(" schema=\"4\"", paramsXml(p, 32, {"output"}) + "<PARAM id=\"output\" value=\"-36.01\"/>"),
         false, "Invalid parameter value: output"},
        {"range ends",
         bareState(" schema=\"4\"",
                   paramsXml(p, 32, {"output", "strum"}) +
                       "<PARAM id=\"output\" value=\"-36\"/><PARAM id=\"strum\" value=\"250\"/>"),
         false,
         {}},
        {"integer step",
         bareState(" schema=\"4\"", paramsXml(p, 32, {"capo"}) + "<PARAM id=\"capo\" value=\"1.5\"/>"), false,
         "Invalid parameter value: capo"},
        {"integer near step",
         bareState(" schema=\"4\"", paramsXml(p, 32, {"capo"}) + "<PARAM id=\"capo\" value=\"3.00005\"/>"),
         false,
         {}},
        {"choice beyond list",
         bareState(" schema=\"4\"", paramsXml(p, 32, {"mode"}) + "<PARAM id=\"mode\" value=\"2\"/>"), false,
         "Invalid parameter value: mode"},
        {"switch half way",
         bareState(" schema=\"4\"", paramsXml(p, 32, {"ring"}) + "<PARAM id=\"ring\" value=\"0.5\"/>"), false,
         "Invalid parameter value: ring"},
        {"no value, strict", bareState(" schema=\"4\"", paramsXml(p, 32, {"air"}) + "<PARAM id=\"air\"/>"),
         false, "Invalid parameter value: air"},
        {"no value, lenient",
         bareState(" schema=\"4\"", paramsXml(p, 32, {"air"}) + "<PARAM id=\"air\"/>"),
         true,
         {}},
        {"version 4 missing last", bareState(" schema=\"4\"", paramsXml(p, 31)), false,
         "Missing parameter: capo"},
        {"version 2 missing stroke", bareState(" schema=\"2\"", paramsXml(p, 32, {"stroke"})), false,
         "Missing parameter: stroke"},
        {"version 2 missing a later one", bareState(" schema=\"2\"", paramsXml(p, 32, {"air"})), false, {}},
        {"version 1 with 27", bareState(" schema=\"1\"", paramsXml(p, 27)), false,
         "Missing parameter: output"},
        {"version 3 with 30", bareState(" schema=\"3\"", paramsXml(p, 30)), false, {}},
        {"version 3 with 29", bareState(" schema=\"3\"", paramsXml(p, 29)), false,
         "Missing parameter: legato"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto xml = juce::parseXML(c.xml);
        // The XML of each row must parse, since these cases test validate and not the parser. The
        // assertion also keeps the next line from dereferencing null.
        ASSERT_NE(xml, nullptr);
        // Each row gets its own tree, because validate changes the tree it is given by adding
        // missing parameters.
        auto tree = juce::ValueTree::fromXml(*xml);
        const auto result = p.presets.validate(tree, c.lenient);
        EXPECT_EQ(result.getErrorMessage(), c.message);
        EXPECT_EQ(result.wasOk(), c.message.isEmpty());
    }
}

// A version 1 state must come out of validation with the full parameter set, filled from fixed
// values and not from what the processor currently holds.
TEST(PresetValidate, CompletesOlderStates)
{
    TempFolder temp;
    Processor p(temp.folder);
    // The live values differ from the defaults, so a completed value can only come from the default.
    p.set("air", -5.0f);
    // Legato is set to on, which is also its default. The 0 expected below can then come from
    // neither the live value nor the default.
    p.set("legato", 1.0f);
    p.set("capo", 7.0f);

    // The first 28 parameters are exactly what version 1 requires, so strict validation passes and
    // the four later ones have to be filled in.
    auto xml = juce::parseXML(bareState(" schema=\"1\"", paramsXml(p, 28)));
    auto tree = juce::ValueTree::fromXml(*xml);
    ASSERT_TRUE(p.presets.validate(tree, false).wasOk());

    // The count shows that the four were really added: two of the values checked below are 0,
    // which valueOf would also give for a missing parameter.
    EXPECT_EQ(tree.getNumChildren(), presetfixture::parameterCount);
    EXPECT_EQ(valueOf(tree, "stroke").getFloatValue(), 0.0f);
    EXPECT_EQ(valueOf(tree, "legato").getFloatValue(), 0.0f)
        << "legato restores off, though its default is on";
    // Here 2 is the default, against a live value of -5.
    EXPECT_EQ(valueOf(tree, "air").getFloatValue(), 2.0f);
    EXPECT_EQ(valueOf(tree, "capo").getFloatValue(), 0.0f);
    // Appended in layout order after the existing ones.
    EXPECT_EQ(tree.getChild(28).getProperty("id").toString(), "stroke");
    // Children 0 to 27 came from the state, so the added ones take 28 to 31: stroke, legato, air
    // and capo.
    EXPECT_EQ(tree.getChild(31).getProperty("id").toString(), "capo");
}

// Writes each document to disk and reads it back through the whole chain: size, capture header,
// encoding, markup screening, end tags, parsing, wrapper, name and state. A wrapped state is
// validated strictly, a bare one leniently.
TEST(PresetRead, Messages)
{
    Fixture f;
    auto& p = f.processor;
    const auto all = paramsXml(p, presetfixture::parameterCount);
    // Must stay ASCII, because the rows below use its length() as a byte count. Padding it with
    // 262144 - length() spaces gives a file of exactly 256 KiB, which is accepted, and one space
    // more is refused. The capture rows likewise declare length() or length() + 1 bytes, and the
    // latter is valid only if a zero byte really follows.
    const auto goodWrapped = wrapped(" format=\"1\" name=\"Warm\"", bareState(" schema=\"4\"", all));
    // The version 1 set of 28, with strum moved to the end and left without a value. Read bare it
    // succeeds; inside a wrapper it fails, first for the missing schema and, once that is given,
    // for the missing value.
    const auto first28 = paramsXml(p, 28, {"strum"}) + "<PARAM id=\"strum\"/>";

    struct Case
    {
        const char* what;
        // Holds bytes and not a string because many rows are not valid text. Encoding is checked
        // up to the first zero byte: 0xff and 0xfe after a zero are ignored, but 0xe2 directly
        // before one is a cut sequence and fails.
        juce::MemoryBlock content;
        // The earliest check that fails decides the text. "<a b=1>" has an unquoted value, yet its
        // 7 bytes bring the size message. Documents exactly at the element or depth limit get past
        // screening and fail later, on their root tag, which shows that both limits are inclusive.
        juce::String message; // empty: succeeds
        // Expected entry name, compared for successful rows only: the wrapper's name attribute
        // with its references resolved, or the file name without extension for a bare state.
        juce::String name = {};
    };
    // Markup inside comments is still screened, so an entity declaration or 600 small elements
    // hidden there are refused. The split at 26 puts the byte-order mark right after
    // "<KelmoAcousticStatePreset ", inside the tag; at the very start of the file it is accepted.
    // The base64:value row counts as a repeated attribute because ValueTree stores such an
    // attribute, decoded, under the name value. The wrapper tag may be in another case, but an end
    // tag must match its start tag exactly.
    const Case cases[] = {
        {"wrapped preset", utf8(goodWrapped), {}, "Warm"},
        {"bare state takes the file name", utf8(declaration + bareState(" schema=\"4\"", all)), {}, "Case"},
        {"declared wrapped preset", utf8(declaration + goodWrapped), {}, "Warm"},
        {"7 bytes", utf8("<a b=1>"), "Cannot read the preset file, or it exceeds 256 KiB."},
        {"empty", juce::MemoryBlock(), "Cannot read the preset file, or it exceeds 256 KiB."},
        {"262145 bytes", utf8(goodWrapped + juce::String::repeatedString(" ", 262145 - goodWrapped.length())),
         "Cannot read the preset file, or it exceeds 256 KiB."},
        {"262144 bytes",
         utf8(goodWrapped + juce::String::repeatedString(" ", 262144 - goodWrapped.length())),
         {},
         "Warm"},
        {"capture of a preset",
         capture(utf8(goodWrapped), static_cast<juce::uint32>(goodWrapped.length())),
         {},
         "Warm"},
        {"capture with terminator",
         capture(concat({utf8(goodWrapped), bytes({0})}),
                 static_cast<juce::uint32>(goodWrapped.length() + 1)),
         {},
         "Warm"},
        {"capture of length 0", capture(utf8(goodWrapped), 0), "Invalid state capture."},
        {"capture longer than the file",
         capture(utf8(goodWrapped), static_cast<juce::uint32>(goodWrapped.length() + 1)),
         "Invalid state capture."},
        {"capture of huge length", capture(utf8(goodWrapped), 0xffffffffu), "Invalid state capture."},
        {"capture of garbage", capture(utf8("not xml at all"), 14), "Invalid preset file."},
        {"text ends at a zero byte", concat({utf8(goodWrapped), bytes({0, 0xff, 0xfe})}), {}, "Warm"},
        {"two-byte character",
         utf8(wrapped(juce::String(juce::CharPointer_UTF8(" format=\"1\" name=\"Caf\xc3\xa9\"")),
                      bareState(" schema=\"4\"", all))),
         {},
         juce::String(juce::CharPointer_UTF8("Caf\xc3\xa9"))},
        {"four-byte character",
         utf8(juce::String(juce::CharPointer_UTF8("<!-- \xf0\x9f\x8e\xb8 -->")) + goodWrapped),
         {},
         "Warm"},
        {"lone continuation byte", concat({utf8("<!-- "), bytes({0x80}), utf8(" -->" + goodWrapped)}),
         "Invalid preset encoding."},
        {"overlong two-byte", concat({utf8("<!-- "), bytes({0xc0, 0x80}), utf8(" -->" + goodWrapped)}),
         "Invalid preset encoding."},
        {"overlong C1", concat({utf8("<!-- "), bytes({0xc1, 0xbf}), utf8(" -->" + goodWrapped)}),
         "Invalid preset encoding."},
        {"overlong three-byte",
         concat({utf8("<!-- "), bytes({0xe0, 0x9f, 0xbf}), utf8(" -->" + goodWrapped)}),
         "Invalid preset encoding."},
        {"surrogate", concat({utf8("<!-- "), bytes({0xed, 0xa0, 0x80}), utf8(" -->" + goodWrapped)}),
         "Invalid preset encoding."},
        {"above U+10FFFF",
         concat({utf8("<!-- "), bytes({0xf4, 0x90, 0x80, 0x80}), utf8(" -->" + goodWrapped)}),
         "Invalid preset encoding."},
        {"overlong four-byte",
         concat({utf8("<!-- "), bytes({0xf0, 0x8f, 0xbf, 0xbf}), utf8(" -->" + goodWrapped)}),
         "Invalid preset encoding."},
        {"lead above F4",
         concat({utf8("<!-- "), bytes({0xf5, 0x80, 0x80, 0x80}), utf8(" -->" + goodWrapped)}),
         "Invalid preset encoding."},
        {"bad continuation", concat({utf8("<!-- "), bytes({0xc3, 0x41}), utf8(" -->" + goodWrapped)}),
         "Invalid preset encoding."},
        {"sequence past the end", concat({utf8(goodWrapped), bytes({0xe2, 0x82})}),
         "Invalid preset encoding."},
        {"sequence cut by a zero byte", concat({utf8(goodWrapped), bytes({0xe2, 0x00, 0x82})}),
         "Invalid preset encoding."},
        {"lower-case doctype", utf8("<!doctype x>" + goodWrapped), "Unsupported preset document."},
        {"DOCTYPE", utf8(declaration + "<!DOCTYPE KelmoAcousticStatePreset>" + goodWrapped),
         "Unsupported preset document."},
        {"entity declaration", utf8("<!-- <!EnTiTy a \"b\"> -->" + goodWrapped),
         "Unsupported preset document."},
        {"processing instruction before text",
         utf8("<KelmoAcousticStatePreset format=\"1\" name=\"x\"><?p?>b</KelmoAcousticStatePreset>"),
         "Unsupported preset document."},
        {"processing instruction after the root", utf8(goodWrapped + "<?p?>"),
         "Unsupported preset document."},
        // The parser reads on after the fault at 1 and takes the rest of the value for text.
        {"processing instruction behind a fault in a tag",
         utf8(wrapped(" format=\"1\" name=\"x\"", "<a b=\"c\" 1\" d=\"><?p?>b\"/>")),
         "Unsupported preset document."},
        {"value without quotes", utf8(wrapped(" format=\"1\" name=\"x\"", "<a b=c/>")),
         "Unsupported preset document."},
        {"second declaration", utf8(declaration + declaration + goodWrapped), "Unsupported preset document."},
        {"unterminated declaration", utf8("<?xml version=\"1.0\"" + goodWrapped),
         "Unsupported preset document."},
        {"character reference cut by the end", utf8("<KelmoAcousticState>9.&#x0"),
         "Unsupported preset document."},
        {"bare ampersand",
         utf8(wrapped(" format=\"1\" name=\"Rock & Roll\"", bareState(" schema=\"4\"", all))),
         "Unsupported preset document."},
        {"escaped ampersand",
         utf8(wrapped(" format=\"1\" name=\"Rock &amp; Roll\"", bareState(" schema=\"4\"", all))),
         {},
         "Rock & Roll"},
        {"numeric references",
         utf8(wrapped(" format=\"1\" name=\"&#x52;ock&#32;2\"", bareState(" schema=\"4\"", all))),
         {},
         "Rock 2"},
        {"elements up to the limit", utf8(beside(acoustic::maximumXmlElements)),
         "Unsupported preset for Kelmo Acoustic."},
        {"elements beyond the limit", utf8(beside(acoustic::maximumXmlElements + 1)),
         "Unsupported preset document."},
        {"nested up to the limit", utf8(nested(acoustic::maximumXmlDepth)),
         "Unsupported preset for Kelmo Acoustic."},
        {"nested beyond the limit", utf8(nested(acoustic::maximumXmlDepth + 1)),
         "Unsupported preset document."},
        {"byte-order mark", concat({bytes({0xef, 0xbb, 0xbf}), utf8(declaration + goodWrapped)}), {}, "Warm"},
        {"byte-order mark, no declaration",
         concat({bytes({0xef, 0xbb, 0xbf}), utf8(goodWrapped)}),
         {},
         "Warm"},
        {"byte-order mark inside a tag",
         concat({utf8(goodWrapped.substring(0, 26)), bytes({0xef, 0xbb, 0xbf}),
                 utf8(goodWrapped.substring(26))}),
         "Unsupported preset document."},
        {"processing instructions before the root",
         utf8(declaration + "<?xml-stylesheet type=\"text/xsl\" href=\"p.xsl\"?>\n<!-- c --><?editor x?>" +
              goodWrapped),
         {},
         "Warm"},
        {"declaration after a processing instruction", utf8("<?p?>" + declaration + goodWrapped),
         "Unsupported preset document."},
        {"mismatched end tag", utf8(goodWrapped.replace("</KelmoAcousticState>", "</KelmoAcousticStat>")),
         "Mismatched end tag in the preset file."},
        {"end tag in other case",
         utf8(goodWrapped.replace("</KelmoAcousticStatePreset>", "</kelmoacousticstatepreset>")),
         "Mismatched end tag in the preset file."},
        {"end tag with junk", utf8(goodWrapped.replace("</KelmoAcousticState>", "</KelmoAcousticState x>")),
         "Mismatched end tag in the preset file."},
        {"end tag with nothing open", utf8(goodWrapped + "</KelmoAcousticStatePreset>"),
         "Mismatched end tag in the preset file."},
        {"white space and comments after the root", utf8(goodWrapped + "\n <!-- saved --> \r\n"), {}, "Warm"},
        {"junk after the root", utf8(goodWrapped + "\njunk"), "Text after the end of the preset document."},
        {"CDATA after the root", utf8(goodWrapped + "<![CDATA[x]]>"),
         "Text after the end of the preset document."},
        {"second root", utf8(goodWrapped + goodWrapped), "Second root element in the preset file."},
        {"empty second root", utf8(goodWrapped + "<Other/>"), "Second root element in the preset file."},
        {"elements beyond the limit side by side",
         utf8(wrapped(" format=\"1\" name=\"Warm\"",
                      bareState(" schema=\"4\"", all + juce::String::repeatedString("<!-- <x/> -->", 600)))),
         "Unsupported preset document."},
        {"not XML", utf8("this is not a preset"), "Invalid preset file."},
        {"attribute given twice",
         utf8(wrapped(" format=\"1\" name=\"Warm\"",
                      bareState(" schema=\"4\"", paramsXml(p, 32, {"strum"}) +
                                                     "<PARAM id=\"strum\" value=\"10\" value=\"900\"/>"))),
         "Invalid preset file."},
        {"attribute given twice, once in base64",
         utf8(wrapped(" format=\"1\" name=\"Warm\"",
                      bareState(" schema=\"4\"", paramsXml(p, 32, {"strum"}) +
                                                     "<PARAM id=\"strum\" value=\"10\" base64:value=\"" +
                                                     juce::MemoryBlock("900", 3).toBase64Encoding() +
                                                     "\"/>"))),
         "Invalid preset file."},
        {"unclosed element", utf8(goodWrapped.substring(0, goodWrapped.length() / 2)),
         "Invalid preset file."},
        {"other root", utf8("<SomethingElse format=\"1\" name=\"Warm\"/>"),
         "Unsupported preset for Kelmo Acoustic."},
        {"format 2", utf8(wrapped(" format=\"2\" name=\"Warm\"", bareState(" schema=\"4\"", all))),
         "Unsupported preset for Kelmo Acoustic."},
        {"no format", utf8(wrapped(" name=\"Warm\"", bareState(" schema=\"4\"", all))),
         "Unsupported preset for Kelmo Acoustic."},
        {"two children",
         utf8(wrapped(" format=\"1\" name=\"Warm\"", bareState(" schema=\"4\"", all) + "<Extra/>")),
         "Unsupported preset for Kelmo Acoustic."},
        {"no child", utf8(wrapped(" format=\"1\" name=\"Warm\"", {})),
         "Unsupported preset for Kelmo Acoustic."},
        {"text beside the child", utf8(wrapped(" format=\"1\" name=\"Warm\"", "hello")),
         "Unsupported preset for Kelmo Acoustic."},
        {"wrapper tag in other case",
         utf8("<kelmoacousticstatepreset format=\"1\" name=\"Warm\">" + bareState(" schema=\"4\"", all) +
              "</kelmoacousticstatepreset>"),
         {},
         "Warm"},
        {"invalid name in the wrapper",
         utf8(wrapped(" format=\"1\" name=\"a/b\"", bareState(" schema=\"4\"", all))),
         "Invalid preset name."},
        {"no name in the wrapper", utf8(wrapped(" format=\"1\"", bareState(" schema=\"4\"", all))),
         "Invalid preset name."},
        {"wrapped state of another instrument",
         utf8(wrapped(" format=\"1\" name=\"Warm\"", "<OtherState schema=\"4\"/>")),
         "This preset belongs to another instrument."},
        {"bare, no schema, one value missing", utf8(bareState("", first28)), {}, "Case"},
        {"wrapped, no schema", utf8(wrapped(" format=\"1\" name=\"Warm\"", bareState("", first28))),
         "Unsupported instrument state version."},
        {"wrapped, value missing",
         utf8(wrapped(" format=\"1\" name=\"Warm\"", bareState(" schema=\"1\"", first28))),
         "Invalid parameter value: strum"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The name is the same for each row, and its stem "Case" is what the rows with a bare
        // state expect as the entry name.
        const auto file = f.write("Case.kacoustic", c.content);
        // Entry and tree are new for each row, so results left by an earlier success cannot
        // satisfy the checks of a later one.
        GuitarPresets::Entry entry;
        juce::ValueTree tree;
        const auto result = f.read(file, entry, tree);
        EXPECT_EQ(result.getErrorMessage(), c.message);
        // The outputs are compared only after success; for a failed read the test makes no claim
        // about what they hold.
        if (c.message.isEmpty())
        {
            EXPECT_EQ(entry.name, c.name);
            EXPECT_EQ(entry.file, file);
            // For a wrapped preset too, the tree handed back is the state itself, with the wrapper
            // removed.
            EXPECT_TRUE(tree.hasType("KelmoAcousticState"));
            // Holds even for the row that supplies only 28 parameters, so read returns the state
            // after validation has completed it.
            EXPECT_EQ(tree.getNumChildren(), presetfixture::parameterCount);
        }
    }
}

// A path that does not exist and a directory both give the size-or-access message, so a caller
// cannot tell them apart by the text.
TEST(PresetRead, FilesThatCannotBeRead)
{
    Fixture f;
    GuitarPresets::Entry entry;
    juce::ValueTree tree;
    const juce::String message = "Cannot read the preset file, or it exceeds 256 KiB.";
    EXPECT_EQ(f.read(f.temp.folder.getChildFile("missing.kacoustic"), entry, tree).getErrorMessage(),
              message);
    // The directory carries the preset extension, which shows that the name alone does not make a
    // path readable as a preset.
    auto directory = f.temp.folder.getChildFile("folder.kacoustic");
    ASSERT_TRUE(directory.createDirectory().wasOk());
    EXPECT_EQ(f.read(directory, entry, tree).getErrorMessage(), message);
}

// Opening a FIFO for reading normally blocks until something writes to it, and a device may never
// end. These must be turned away without waiting, by read, load and list alike.
TEST(PresetRead, AFifoOrADeviceAsAPresetIsRefusedAtOnce)
{
    // Each is named like a preset, so the preset bar's listing meets it as well as a load does.
    for (const auto kind : {hostile::Kind::fifo, hostile::Kind::deviceLink, hostile::Kind::hugeLine})
    {
        // A new folder for each kind leaves the hostile file as the only entry that the listing
        // can find.
        Fixture f;
        const auto what = hostile::describe(kind);
        const auto file = f.temp.folder.getChildFile("Hostile.kacoustic");
        ASSERT_TRUE(hostile::make(kind, file)) << what;
        // Created before the first access and alive until the end of the loop body, so it covers
        // read, load and list together.
        const hostile::Watchdog watchdog(std::string("reading ") + what + " as a preset");
        GuitarPresets::Entry entry;
        juce::ValueTree tree;
        EXPECT_EQ(f.read(file, entry, tree).getErrorMessage(), "Cannot read the preset file, or it exceeds 256 KiB.")
            << what;
        // load returns the error text itself, not a juce::Result, and must give the same message
        // as read.
        EXPECT_EQ(f.presets.load(file), "Cannot read the preset file, or it exceeds 256 KiB.") << what;
        std::vector<GuitarPresets::Entry> listed;
        // One unreadable preset makes the listing report failure instead of passing over the file
        // silently, and no entry is returned for it.
        EXPECT_TRUE(f.presets.list(listed).failed()) << what;
        EXPECT_TRUE(listed.empty()) << what;
    }
}

// Covers a file that passes the size check but then yields fewer bytes than announced. That has a
// message of its own, different from the one for size or access.
TEST(PresetRead, FileShorterThanItsReportedLength)
{
    // Kernel attribute files report a whole page as their size but deliver a few bytes.
    const char* candidates[] = {"/sys/kernel/mm/transparent_hugepage/enabled",
                                "/sys/devices/system/cpu/online", "/sys/kernel/profiling",
                                "/sys/power/state"};
    for (const auto* path : candidates)
    {
        const juce::File file(path);
        // The reported size must lie within the limits that read accepts, from 8 bytes up to the
        // maximum. Otherwise the size check would refuse the file first and the short read would
        // not be reached.
        if (!file.existsAsFile() || file.getSize() < 8 || file.getSize() > GuitarPresets::maximumFileSize)
            continue;
        juce::MemoryBlock content;
        juce::FileInputStream in(file);
        // Reads the candidate once beforehand to confirm that it is short. A file that reports
        // 4096 bytes and delivers 20 qualifies; one that delivers its full size is passed over.
        if (!in.openedOk() || static_cast<juce::int64>(in.readIntoMemoryBlock(content)) >= file.getSize())
            continue;

        Fixture f;
        GuitarPresets::Entry entry;
        juce::ValueTree tree;
        EXPECT_EQ(f.read(file, entry, tree).getErrorMessage(), "Incomplete preset file.");
        // One qualifying file is enough, so the remaining candidates are not tried.
        return;
    }
    // Reached when no candidate qualifies, as on systems without /sys. Skipping makes it visible
    // that nothing was tested.
    GTEST_SKIP() << "no file here reports more bytes than it delivers";
}

// Follows a bare state without a schema from file to tree: it is read as version 1, its empty
// strum gets the default, and the parameters of later versions are added.
TEST(PresetRead, BareVersionOneStateGainsLaterParametersAtDefaults)
{
    Fixture f;
    auto& p = f.processor;
    // The live values are moved off the defaults, 200 against 70 for strum and 5 against 0 for
    // capo, so that a value taken from the processor would show in the checks below.
    p.set("strum", 200.0f);
    p.set("capo", 5.0f);
    const auto file = f.write("Old Song.kacoustic",
                              utf8(bareState("", paramsXml(p, 28, {"strum"}) + "<PARAM id=\"strum\"/>")));
    GuitarPresets::Entry entry;
    juce::ValueTree tree;
    ASSERT_TRUE(f.read(file, entry, tree).wasOk());
    // A bare state has no name of its own, so the file name without its extension serves,
    // including the space.
    EXPECT_EQ(entry.name, "Old Song");
    EXPECT_FLOAT_EQ(valueOf(tree, "strum").getFloatValue(), 70.0f);
    // Legato is filled in as off, as in direct validation, and not with its default of on.
    EXPECT_FLOAT_EQ(valueOf(tree, "legato").getFloatValue(), 0.0f);
    EXPECT_FLOAT_EQ(valueOf(tree, "capo").getFloatValue(), 0.0f);
    EXPECT_FLOAT_EQ(valueOf(tree, "air").getFloatValue(), 2.0f);
}
