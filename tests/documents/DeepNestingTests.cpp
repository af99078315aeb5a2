// Deeply nested documents of every kind the instrument reads, read on a thread with a smaller
// stack than any host gives the thread that loads a plug-in: nesting up to the screens' bound is
// read, deeper nesting is refused as each reader refuses a damaged document, without the
// recursive parsers ever seeing it.
#include "documents/JsonScreen.h"
#include "documents/XmlScreen.h"
#include "guitar/ChordLibrary.h"
#include "guitar/Tunings.h"
#include "plugin/Processor.h"
#include "support/PresetFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// No case expects the last value, so a result that is neither a proper read nor a proper refusal
// fails.
enum class Outcome
{
    read,
    refused,
    other,
};

constexpr size_t smallStack = 256 * 1024;

// Runs a stored function once on a thread whose stack size is passed to the JUCE base class, which
// takes it at construction.
class SmallStackThread : public juce::Thread
{
public:
    explicit SmallStackThread(std::function<void()> w)
        : juce::Thread("small stack", smallStack), work(std::move(w))
    {
    }
    void run() override { work(); }

private:
    std::function<void()> work;
};

// Waits without a time limit until the work has ended, so the work may refer to the caller's local
// variables. A failed assertion leaves this function alone, not the test that called it.
void onSmallStack(std::function<void()> work)
{
    SmallStackThread thread(std::move(work));
    ASSERT_TRUE(thread.startThread());
    ASSERT_TRUE(thread.waitForThreadToExit(-1));
}

juce::String repeated(const char* text, int count)
{
    return juce::String::repeatedString(text, count);
}

// JSON arrays: `depth` levels in all, the outer `outside` of them written by the caller.
juce::String jsonArrays(int depth, int outside)
{
    // With depth 5 and two levels outside, this gives [[[]]]. The depth must not be less than the
    // levels outside.
    return repeated("[", depth - outside) + repeated("]", depth - outside);
}

juce::String xmlElements(int depth, int outside)
{
    return repeated("<a>", depth - outside) + repeated("</a>", depth - outside);
}

// Pairs a builder of nested documents with a reader that sorts the result into an outcome. The
// bound is the deepest nesting that must still be read; one level more must be refused.
struct Kind
{
    const char* what;
    int bound;
    // The document, nested `depth` levels.
    std::function<juce::String(int depth)> document;
    std::function<Outcome(const juce::String&)> read;
};

// The random identifier keeps test runs at the same time out of each other's files. The caller
// deletes the folder.
juce::File freshFolder()
{
    auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                      .getChildFile("kelmo-deep-nesting-" + juce::Uuid().toString());
    folder.createDirectory();
    return folder;
}
} // namespace

TEST(DeepNesting, EachReaderReadsUpToTheBoundAndRefusesDeeperOnASmallStack)
{
    const auto folder = freshFolder();
    presetfixture::Processor presetProcessor{folder.getChildFile("Presets")};
    acoustic::AcousticProcessor source{folder.getChildFile("StatePresets")};
    acoustic::AcousticProcessor target{folder.getChildFile("StatePresets")};
    auto* sourceGain = dynamic_cast<juce::RangedAudioParameter*>(source.getParameters()[0]);
    auto* targetGain = dynamic_cast<juce::RangedAudioParameter*>(target.getParameters()[0]);
    // Jumps to the other half of the range, so the source differs from the untouched target even
    // if the parameter has just two steps. A restored state can then be told from a refused one.
    sourceGain->setValueNotifyingHost(sourceGain->getValue() < 0.5f ? 0.9f : 0.1f);
    juce::MemoryBlock saved;
    source.getStateInformation(saved);
    const auto stateText = juce::AudioProcessor::getXmlFromBinary(saved.getData(), int(saved.getSize()))
                               ->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    // The last closing tag is the root's, so elements inserted in front of it become children of
    // the root.
    const auto rootEnd = stateText.lastIndexOf("</");

    // Left open so that the nested elements go inside it; the loop below skips "strum" to avoid
    // giving it twice.
    const juce::String param = "<PARAM id=\"strum\" value=\"70\">";
    juce::String params;
    for (auto* parameter : presetProcessor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
            ranged->getParameterID() != "strum")
            params << "<PARAM id=\"" << ranged->getParameterID() << "\" value=\""
                   << ranged->convertFrom0to1(ranged->getDefaultValue()) << "\"/>";

    const Kind kinds[] = {
        {"tunings file", acoustic::maximumJsonDepth,
         [](int depth) {
             // The outer array and the object are the two levels counted as outside.
             return R"([{"name": "Deep", "notes": [40, 45, 50, 55, 59, 64], "more": )" +
                    jsonArrays(depth, 2) + "}]";
         },
         [&](const juce::String& text)
         {
             const auto file = folder.getChildFile("tunings.json");
             file.replaceWithText(text);
             acoustic::TuningLibrary library(file);
             const auto count = library.presets.size();
             if (count == size_t(acoustic::TuningLibrary::builtInCount + 1) &&
                 library.presets.back().name == "Deep")
                 return Outcome::read;
             // An unreadable file is kept aside when a save replaces it.
             const auto copy = folder.getChildFile("tunings-unreadable.json");
             // Saving is tried just when the built-in tunings alone were loaded. The copy must
             // match the input exactly to count as a refusal.
             const bool keptAside = count == size_t(acoustic::TuningLibrary::builtInCount) &&
                                    library.save("Mine", acoustic::standardTuning) &&
                                    copy.loadFileAsString() == text;
             // Removed so that a later case can't find this copy and take it for its own.
             copy.deleteFile();
             return keptAside ? Outcome::refused : Outcome::other;
         }},
        {"chord document", acoustic::maximumJsonDepth,
         [](int depth)
         {
             return R"({"qualities": [{"name": "Major", "suffix": "", "intervals": [0, 4, 7], "group": "Triads",
                 "roots": [[[-1, 3, 2, 0, 1, 0]]], "more": )" +
                    jsonArrays(depth, 3) + "}]}";
         },
         [](const juce::String& text)
         {
             const acoustic::ChordLibrary library(text);
             return library.qualities.size() == 1 && library.shapeCount == 1 ? Outcome::read
                    : library.qualities.empty()                              ? Outcome::refused
                                                                             : Outcome::other;
         }},
        {"preset file", acoustic::maximumXmlDepth,
         [&](int depth)
         {
             // Three elements enclose the nested ones. At depth 100000 those would take 99997 * 7
             // = 699979 characters, so the cut at 256000 falls among the opening tags.
             const auto text =
                 "<KelmoAcousticStatePreset format=\"1\" name=\"Deep\"><KelmoAcousticState schema=\"4\">" +
                 params + param + xmlElements(depth, 3) +
                 "</PARAM></KelmoAcousticState></KelmoAcousticStatePreset>";
             // The reader takes at most 256 KiB: a deeper preset only opens its elements, as a
             // hostile file would.
             return text.length() > 256 * 1024 ? text.substring(0, 250 * 1024) : text;
         },
         [&](const juce::String& text)
         {
             const auto file = folder.getChildFile("Deep.kacoustic");
             file.replaceWithText(text);
             acoustic::GuitarPresets::Entry entry;
             juce::ValueTree tree;
             const auto result = presetProcessor.presets.read(file, entry, tree);
             return result.wasOk() && entry.name == "Deep"                       ? Outcome::read
                    : result.getErrorMessage() == "Unsupported preset document." ? Outcome::refused
                                                                                 : Outcome::other;
         }},
        {"host state", acoustic::maximumXmlDepth,
         [&](int depth)
         { return stateText.substring(0, rootEnd) + xmlElements(depth, 1) + stateText.substring(rootEnd); },
         [&](const juce::String& text)
         {
             const auto before = targetGain->getValue();
             // Puts the edited text back into the binary form it was taken from: a marker, a byte
             // count and the text. The count includes the closing zero byte, hence the + 1.
             juce::MemoryOutputStream out;
             out.writeInt(0x21324356); // "VC2!"
             out.writeInt(static_cast<int>(text.getNumBytesAsUTF8() + 1));
             out.write(text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
             target.setStateInformation(out.getData(), static_cast<int>(out.getDataSize()));
             const auto after = targetGain->getValue();
             // Puts the old value back for the next case. If the source's value stayed after a
             // successful read, a refused document would look like one that was read.
             targetGain->setValueNotifyingHost(before);
             return after == sourceGain->getValue() ? Outcome::read
                    : after == before               ? Outcome::refused
                                                    : Outcome::other;
         }},
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.what);
        const struct
        {
            int depth;
            Outcome expected;
        } cases[] = {
            {kind.bound, Outcome::read}, {kind.bound + 1, Outcome::refused}, {100000, Outcome::refused}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.depth);
            const auto text = kind.document(c.depth);
            // Starts as a failing value, so a thread that never ran the reader can't pass.
            Outcome outcome = Outcome::other;
            onSmallStack([&] { outcome = kind.read(text); });
            EXPECT_EQ(outcome, c.expected);
        }
    }
    folder.deleteRecursively();
}
