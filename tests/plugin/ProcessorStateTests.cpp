// Host state of the instrument: save and restore with a project, completion of older documents,
// what a restore ignores, and the host's program interface.
#include "support/PresetFixture.h"
#include "plugin/Processor.h"
#include "support/SoundingProcessor.h"
#include "documents/XmlScreen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <utility>
#include <thread>

using acoustic::AcousticProcessor;
using presetfixture::TempFolder;

namespace
{
// Saves the state of one processor, often after editing the saved XML or its raw bytes, restores
// it into another and compares parameters, pages and the selected sound. The helpers at the top
// form the path: scramble moves the parameters, stateOf saves, xmlOf and the capture functions
// convert between binary and text, and restore hands the result back. A listener playing the host
// and a block run under the callback lock check how a restore behaves beside the audio thread.
// Restores that are accepted raise a reset flag, which the next block acts on by starting from
// silence.
std::vector<juce::RangedAudioParameter*> rangedParameters(AcousticProcessor& p)
{
    std::vector<juce::RangedAudioParameter*> list;
    // The order is the processor's own, so one index names the same parameter in source and
    // target.
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            list.push_back(ranged);
    return list;
}

// JUCE keeps the default normalised from 0 to 1; this converts it to the parameter's own units, as
// value() and setParameter use them.
float defaultOf(juce::RangedAudioParameter* p)
{
    return p->convertFrom0to1(p->getDefaultValue());
}

// Moves every parameter to a value of its own, away from its default.
void scramble(AcousticProcessor& p, float position = 0.37f)
{
    int i = 0;
    for (auto* parameter : rangedParameters(p))
    {
        // Neighbours get different positions, wrapped into 0 to 1: from 0.37 the first gets 0.37,
        // the second 0.48 and the seventh 1.03, which becomes 0.03.
        const float normalised = std::fmod(position + 0.11f * static_cast<float>(i++), 1.0f);
        float value = parameter->convertFrom0to1(normalised);
        // Stepped parameters snap to their steps and can land on the default: a 0/1 switch that is
        // off by default turns 0.37 into 0, while the mirrored 0.63 gives 1.
        if (std::abs(value - defaultOf(parameter)) < 1.0e-3f)
            value = parameter->convertFrom0to1(1.0f - normalised);
        // The mirrored value can snap to the default too. With steps 0, 1, 2 and default 1, both
        // 0.48 and 0.52 give 1; the end of the range farther from the default is then taken, here
        // 0.
        if (std::abs(value - defaultOf(parameter)) < 1.0e-3f)
            value = parameter->convertFrom0to1(parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
        p.setParameter(juce::StringRef(parameter->getParameterID()), value);
    }
}

juce::MemoryBlock stateOf(AcousticProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

// Null if the block lacks JUCE's header or its text does not parse. Most callers use the result
// unchecked, as they pass a state just saved.
std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

// The inverse of xmlOf, for documents that are still well-formed XML after editing.
juce::MemoryBlock capture(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

// Writes the header by hand, so text that is no XML at all can be wrapped as well. writeInt stores
// the low byte first, which puts the four letters in reading order. The length includes the
// closing zero: the 18 bytes of "definitely not xml" are announced as 19.
juce::MemoryBlock captureText(const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356); // "VC2!"
    out.writeInt(static_cast<int>(text.getNumBytesAsUTF8() + 1));
    out.write(text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}

// A capture of raw text bytes, whatever their encoding, with the terminating zero.
juce::MemoryBlock captureBytes(const juce::MemoryBlock& text)
{
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356); // "VC2!"
    out.writeInt(static_cast<int>(text.getSize() + 1));
    out.write(text.getData(), text.getSize());
    out.writeByte(0);
    return out.getMemoryBlock();
}

// Builds text around bytes that are not valid UTF-8 and so cannot be passed through a
// juce::String. No closing zero is added here; captureBytes does that.
juce::MemoryBlock withBytes(const juce::String& before, std::initializer_list<int> bytes,
                            const juce::String& after)
{
    juce::MemoryBlock block(before.toRawUTF8(), before.getNumBytesAsUTF8());
    for (const int b : bytes)
    {
        const auto byte = static_cast<juce::uint8>(b);
        block.append(&byte, 1);
    }
    block.append(after.toRawUTF8(), after.getNumBytesAsUTF8());
    return block;
}

void restore(AcousticProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// Same order as rangedParameters and in plain units, so the lists of two processors can be
// compared entry by entry.
std::vector<float> valuesOf(AcousticProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : rangedParameters(p))
        values.push_back(p.value(parameter->getParameterID()));
    return values;
}

// The member order matters: the folder is made before the two processors that keep their presets
// in it and is destroyed after them. Sharing it lets the target load what the source saved.
struct StateTest : testing::Test
{
    TempFolder temp;
    AcousticProcessor source{temp.folder.getChildFile("Presets")};
    AcousticProcessor target{temp.folder.getChildFile("Presets")};
};
} // namespace

TEST_F(StateTest, RoundTripIntoAFreshInstance)
{
    // TheDocument expects the same number of saved entries, so both change when a parameter is
    // added or removed.
    ASSERT_EQ(rangedParameters(source).size(), 89u);
    scramble(source);
    source.setEffectsPage(5);
    source.setInstrumentPage(1);
    // Taken after scramble, so that it matches the live values except for the one entry changed
    // next.
    auto baseline = source.presetStore().values(source.presetStore().snapshot());
    baseline[4] += 1.0f; // the saved sound differs from the live one in one value: it shows edited
    source.presetStore().remember({"Night Set", "Night Set.kacoustic", -1, false}, baseline);

    const auto expected = valuesOf(source);
    // A parameter still at its default would look restored even if the state had been ignored.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NE(expected[i], defaultOf(rangedParameters(target)[i]))
            << "parameter " << i << " was not moved";

    restore(target, stateOf(source));
    const auto restored = valuesOf(target);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(restored[i], expected[i]) << rangedParameters(target)[i]->getParameterID();
    EXPECT_EQ(target.effectsPage(), 5);
    EXPECT_EQ(target.instrumentPage(), 1);
    const auto selection = target.presetStore().selection();
    EXPECT_EQ(selection.name, "Night Set");
    EXPECT_EQ(selection.file, "Night Set.kacoustic");
    EXPECT_EQ(selection.factory, -1);
    EXPECT_TRUE(selection.edited) << "the baseline travels with the state";
    EXPECT_TRUE(target.resetFlagForTests().load()) << "the next block starts from silence";

    // A factory sound as the current sound comes back as well.
    source.loadPreset(3);
    // The target still holds "Night Set" from the first restore, so the empty name below shows
    // that a factory selection replaces the user sound's name.
    restore(target, stateOf(source));
    EXPECT_EQ(target.presetStore().selection().factory, 3);
    EXPECT_EQ(target.presetStore().selection().name, "");
}

namespace
{
// The host's side of a restore: JUCE's wrappers pass every parameter change of the instrument to
// the host, which may take locks of its own and expects its audio thread never to wait for them.
// This stand-in records each change and whether the instrument's audio callback lock was held at
// that moment (asked from a second thread, since the lock is re-entrant for the one holding it).
struct HostStandIn : juce::AudioProcessorListener
{
    // Must be declared after the processor it listens to, so that it is removed while that
    // processor still exists.
    explicit HostStandIn(AcousticProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostStandIn() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override
    {
        ++changes;
        bool free = false;
        std::thread probe(
            [&]
            {
                // The lock belongs to the thread that entered it, so the probe has to leave it
                // itself before it ends.
                free = processor.getCallbackLock().tryEnter();
                if (free)
                    processor.getCallbackLock().exit();
            });
        // Waiting for the probe makes its result ready to read and keeps the captured locals alive
        // while it runs.
        probe.join();
        if (!free)
            ++changesUnderLock;
        // Emptied before it is called, so a further parameter change, even one caused by the call
        // itself, does not run it again.
        if (duringChange)
            std::exchange(duringChange, nullptr)();
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    AcousticProcessor& processor;
    int changes = 0;
    int changesUnderLock = 0;
    // Runs once, inside the first parameter change: while the restore is half done.
    std::function<void()> duringChange;
};

// One block as a host's audio thread runs it: under the processor's callback lock.
void hostBlock(AcousticProcessor& p)
{
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    // A restore that held this lock while telling the host would make the block wait here; the
    // test of blocks during a restore relies on that.
    const juce::ScopedLock lock(p.getCallbackLock());
    p.processBlock(buffer, midi);
}
} // namespace

TEST_F(StateTest, ARestoreTellsTheHostOfEachChangeWithoutHoldingTheAudioLock)
{
    scramble(source, 0.64f);
    const auto expected = valuesOf(source);
    HostStandIn host(target);
    restore(target, stateOf(source));
    // The limit leaves room for up to nine of the 89 parameters to send no change.
    EXPECT_GE(host.changes, 80) << "nearly every parameter moved";
    EXPECT_EQ(host.changesUnderLock, 0);
    EXPECT_EQ(valuesOf(target), expected);
    EXPECT_TRUE(target.resetFlagForTests().load());
}

TEST_F(StateTest, BlocksDuringARestoreKeepTheSettingsTheyHadAndTheNextStartsFromTheNewState)
{
    scramble(source, 0.64f);
    // If source and target agreed on these two, the old settings could not be told from the new
    // ones.
    ASSERT_NE(source.value("strum"), target.value("strum"));
    ASSERT_NE(source.value("capo"), target.value("capo"));
    target.prepareToPlay(48000.0, 256);
    // One block before the restore gives the engine settings of its own to compare with.
    hostBlock(target);
    const auto before = target.engineForTests().currentSettings();

    // The audio thread renders a block while the restore is half done; it must neither wait for
    // the restore nor take the part of the new state that has arrived so far.
    HostStandIn host(target);
    // Declared outside the callback on purpose: the future of std::async waits in its destructor.
    // Inside, the restore would wait for the block, and a block waiting for the restore would lock
    // both up.
    std::future<void> block;
    // launch::async demands a thread of its own; a deferred task would not run until it was asked
    // for, and wait_for below would not report it ready.
    host.duringChange = [&] { block = std::async(std::launch::async, [&] { hostBlock(target); }); };
    restore(target, stateOf(source));
    // Valid only if a parameter change reached the listener and started the block.
    ASSERT_TRUE(block.valid());
    ASSERT_EQ(block.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the block waited";
    const auto during = target.engineForTests().currentSettings();
    EXPECT_EQ(during.strum, before.strum);
    EXPECT_EQ(during.setup.capo, before.setup.capo);
    EXPECT_EQ(during.setup.tuning, before.setup.tuning);
    EXPECT_EQ(during.quality, before.quality);

    hostBlock(target);
    const auto after = target.engineForTests().currentSettings();
    EXPECT_FLOAT_EQ(after.strum, source.value("strum"));
    EXPECT_EQ(after.setup.capo, static_cast<int>(source.value("capo")));
    // The restore raises the flag and the block that acts on it lowers it.
    EXPECT_FALSE(target.resetFlagForTests().load()) << "the block after the restore started from silence";
}

TEST_F(StateTest, TheDocument)
{
    source.setEffectsPage(2);
    const auto xml = xmlOf(stateOf(source));
    ASSERT_NE(xml, nullptr);
    // A restore ignores any other root name, even one that differs just in letter case, so
    // renaming the tag would make saved projects load without effect.
    EXPECT_EQ(xml->getTagName(), "KelmoAcousticState");
    EXPECT_EQ(xml->getStringAttribute("schema"), "4");
    EXPECT_EQ(xml->getStringAttribute("fxPage"), "2");
    EXPECT_EQ(xml->getStringAttribute("performancePage"), "0");
    // -1 stands for no factory sound, as in the selection's factory field.
    EXPECT_EQ(xml->getStringAttribute("soundPreset"), "-1");
    EXPECT_TRUE(xml->hasAttribute("userPresetName"));
    EXPECT_TRUE(xml->hasAttribute("userPresetBaseline"));
    EXPECT_EQ(xml->getNumChildElements(), 89);
    for (const auto* child : xml->getChildIterator())
    {
        EXPECT_EQ(child->getTagName(), "PARAM");
        EXPECT_TRUE(child->hasAttribute("id"));
        EXPECT_TRUE(child->hasAttribute("value"));
    }
}

TEST_F(StateTest, OlderDocumentsAreCompleted)
{
    // Moved off their defaults first, so that a value merely left alone cannot pass for one that
    // was completed: the capo has to go from 5 back to 0.
    target.setParameter("legato", 1.0f);
    target.setParameter("capo", 5.0f);
    target.setParameter("tuneLowE", 30.0f);
    auto xml = xmlOf(stateOf(source));
    for (const auto* id : {"legato", "capo", "tuneLowE"})
        xml->removeChildElement(xml->getChildByAttribute("id", id), true);
    xml->removeAttribute("fxPage");
    xml->removeAttribute("performancePage");
    target.setEffectsPage(3);
    target.setInstrumentPage(1);

    restore(target, capture(*xml));
    EXPECT_EQ(target.value("legato"), 0.0f)
        << "a document from before smooth chord changes restores them off";
    EXPECT_EQ(target.value("capo"), 0.0f);
    EXPECT_EQ(target.value("tuneLowE"), 40.0f);
    // Missing page attributes mean the first page, not the pages 3 and 1 the target was showing.
    EXPECT_EQ(target.effectsPage(), 0);
    EXPECT_EQ(target.instrumentPage(), 0);
}

TEST_F(StateTest, PagesAndValuesAreKeptInRange)
{
    struct Case
    {
        const char* fxPage;
        const char* performancePage;
        int expectedFx;
        int expectedPerformance;
    };
    // Effects pages run from 0 to 6 and instrument pages from 0 to 1. Numbers outside go to the
    // nearer end, even those too large for an integer, text that is no number gives 0, and 0.5
    // loses its fraction.
    const Case cases[] = {
        {"9", "-3", 6, 0},
        {"-1", "2", 0, 1},
        {"abc", "1", 0, 1},
        {"3", "0.5", 3, 0},
        {"99999999999999999999", "1e30", 6, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fxPage);
        auto xml = xmlOf(stateOf(source));
        xml->setAttribute("fxPage", c.fxPage);
        xml->setAttribute("performancePage", c.performancePage);
        restore(target, capture(*xml));
        EXPECT_EQ(target.effectsPage(), c.expectedFx);
        EXPECT_EQ(target.instrumentPage(), c.expectedPerformance);
    }

    // Values that are no numbers count as missing; numbers beyond the range are clamped.
    auto xml = xmlOf(stateOf(source));
    xml->getChildByAttribute("id", "strum")->setAttribute("value", "nan");
    xml->getChildByAttribute("id", "tone")->setAttribute("value", "inf");
    xml->getChildByAttribute("id", "release")->setAttribute("value", "fast");
    // Beyond the largest float, about 3.4e38, so it is treated as missing and gives the default 30
    // rather than the upper end of the range.
    xml->getChildByAttribute("id", "human")->setAttribute("value", "1e39");
    xml->getChildByAttribute("id", "capo")->setAttribute("value", "40");
    // The restores above left strum at its default of 70, so without this step the check below
    // would pass even if nothing were set.
    target.setParameter("strum", 10.0f);
    restore(target, capture(*xml));
    EXPECT_FLOAT_EQ(target.value("strum"), 70.0f);
    EXPECT_FLOAT_EQ(target.value("tone"), 72.0f);
    EXPECT_FLOAT_EQ(target.value("release"), 180.0f);
    EXPECT_FLOAT_EQ(target.value("human"), 30.0f);
    EXPECT_FLOAT_EQ(target.value("capo"), 12.0f);

    // A second entry for a parameter, damaged, is dropped: the first one's value holds and the
    // saved state again has one entry per parameter.
    xml = xmlOf(stateOf(source));
    // The document takes ownership in addChildElement, so there is no delete here. It is added at
    // the end, which makes it the second entry for its id.
    auto* second = new juce::XmlElement(*xml->getChildByAttribute("id", "bodyFreq"));
    second->setAttribute("value", "nan.0000152587891");
    xml->addChildElement(second);
    restore(target, capture(*xml));
    EXPECT_FLOAT_EQ(target.value("bodyFreq"), source.value("bodyFreq"));
    const auto saved = xmlOf(stateOf(target));
    int entries = 0;
    for (auto* child : saved->getChildIterator())
        entries += child->getStringAttribute("id") == "bodyFreq" ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

TEST_F(StateTest, WhatARestoreIgnores)
{
    // Makes the document differ from the target, so taking over any part of a refused state would
    // show in the values.
    scramble(source, 0.81f);
    auto valid = xmlOf(stateOf(source));
    const auto validText = valid->toString();

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };
    // Works on a copy, since the cases below go on using the valid document.
    auto renamed = [&](const juce::String& tag)
    {
        auto copy = std::make_unique<juce::XmlElement>(*valid);
        copy->setTagName(tag);
        return capture(*copy);
    };
    // Several cases start from the valid text and spoil one thing, so that the spoiled part is
    // what the refusal rests on. Where something must stand before the root, the XML declaration
    // is cut off first by keeping what follows "?>". The cut capture keeps 40 bytes: the 8-byte
    // header and 32 bytes of text.
    const Case cases[] = {
        {"foreign root", renamed("OtherSynthState")},
        {"root in other letter case", renamed("kelmoacousticstate")},
        {"not a capture", juce::MemoryBlock(validText.toRawUTF8(), validText.getNumBytesAsUTF8())},
        {"empty", juce::MemoryBlock()},
        {"cut capture", juce::MemoryBlock(capture(*valid).getData(), 40)},
        {"not XML", captureText("definitely not xml")},
        {"document type", captureText("<!DOCTYPE x>" + validText.fromFirstOccurrenceOf("?>", false, false))},
        {"processing instruction in content",
         captureText("<KelmoAcousticState><?p?>text</KelmoAcousticState>")},
        {"cut character reference", captureText("<KelmoAcousticState>&#x4")},
        // Text that is no UTF-8 is no XML; JUCE would take most of it and read past the end of
        // some.
        {"overlong sequence in a comment",
         captureBytes(
             withBytes("<!-- ", {0xc0, 0x80}, " -->" + validText.fromFirstOccurrenceOf("?>", false, false)))},
        {"lead byte at the end", captureBytes(withBytes(validText, {0xf4}, {}))},
        {"sequence cut by the zero byte", captureBytes(withBytes(validText + "<!-- ", {0xe2, 0x82}, {}))},
        {"deep nesting", captureText("<KelmoAcousticState>" +
                                     juce::String::repeatedString("<a>", acoustic::maximumXmlElements) +
                                     juce::String::repeatedString("</a>", acoustic::maximumXmlElements) +
                                     "</KelmoAcousticState>")},
        {"a value given twice", captureText(validText.replace("<PARAM id=\"strum\" value=",
                                                              "<PARAM id=\"strum\" value=\"9\" value="))},
        {"bytes FF", captureBytes(withBytes(validText.upToLastOccurrenceOf("/>", true, false),
                                            {0xff, 0xff, 0xff}, "</KelmoAcousticState>"))},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto before = valuesOf(target);
        // Page 1, factory sound 2 and a lowered flag all differ from what accepting the document
        // would leave: page 0, no factory sound and a raised flag.
        target.setEffectsPage(1);
        target.presetStore().factorySelected(2);
        target.resetFlagForTests().store(false);
        restore(target, c.data);
        EXPECT_EQ(valuesOf(target), before);
        EXPECT_EQ(target.effectsPage(), 1);
        EXPECT_EQ(target.presetStore().selection().factory, 2);
        EXPECT_FALSE(target.resetFlagForTests().load());
    }
    // A host may have nothing saved; null with size 0 must simply return.
    target.setStateInformation(nullptr, 0);
}

TEST_F(StateTest, UnknownParametersAreCarriedWithoutEffect)
{
    auto xml = xmlOf(stateOf(source));
    // The new element belongs to xml, which deletes it.
    auto* extra = xml->createNewChildElement("PARAM");
    extra->setAttribute("id", "wobble");
    extra->setAttribute("value", 3);
    restore(target, capture(*xml));
    // An unknown id must neither get the whole document refused nor disturb the known parameters.
    EXPECT_EQ(valuesOf(target), valuesOf(source));
}

TEST(ProcessorPrograms, OneDefaultProgram)
{
    TempFolder temp;
    AcousticProcessor p(temp.folder);
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    // Selecting or renaming a program has no effect, and an index out of range still gets the one
    // name. The factory sounds are offered through presetNames, not as host programs.
    p.setCurrentProgram(3);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "Default");
    EXPECT_EQ(p.getProgramName(5), "Default");
    p.changeProgramName(0, "Other");
    EXPECT_EQ(p.getProgramName(0), "Default");
    EXPECT_EQ(p.presetNames(), presetfixture::factoryNames());
}

TEST_F(StateTest, PresetFilesLoadThroughTheRestore)
{
    scramble(source, 0.52f);
    ASSERT_TRUE(source.presetStore().save("Stage", source.presetStore().snapshot(), false).wasOk());
    const auto expected = valuesOf(source);

    // load answers with a text, which is empty when the file was taken.
    EXPECT_EQ(target.presetStore().load(temp.folder.getChildFile("Presets/Stage.kacoustic")), "");
    EXPECT_EQ(valuesOf(target), expected);
    // The raised flag shows that a preset file, like a project, makes the next block start from
    // silence.
    EXPECT_TRUE(target.resetFlagForTests().load());
    const auto selection = target.presetStore().selection();
    EXPECT_EQ(selection.name, "Stage");
    EXPECT_EQ(selection.file, "Stage.kacoustic");
    EXPECT_FALSE(selection.edited);
}

// A project restored while the guitar sounds: the next block stops every voice and clears the
// effects' tails, then the instrument plays with the restored settings.
TEST(StateDuringPlay, TheBlockAfterARestoreStartsFromSilence)
{
    const auto sounding = soundingprocessor::make();
    if (sounding == nullptr)
        GTEST_SKIP() << "no generated sample set in this run";
    ASSERT_TRUE(sounding->ready()) << sounding->processor.sampleLibrary().status();
    auto& p = sounding->processor;
    p.loadPreset(8); // long delay and reverb tails
    const auto saved = stateOf(p);
    // A different sound is chosen after saving, so the restore has settings to bring back while
    // the strum rings.
    p.loadPreset(1);

    p.enqueue({acoustic::GuitarCommand::StrumDown, 0, 0, 0.8f});
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block)
        peak = std::max(peak, sounding->block());
    ASSERT_GT(peak, 0.01f);
    ASSERT_GT(p.activeVoices(), 0);

    restore(p, saved);
    // Exact zero, although the restored sound has long tails itself: anything left in a voice, the
    // delay or the reverb would show in this block.
    EXPECT_EQ(sounding->block(), 0.0f);
    EXPECT_EQ(p.activeVoices(), 0);
    EXPECT_FLOAT_EQ(p.value("reverb"), 53.0f);

    p.enqueue({acoustic::GuitarCommand::StrumDown, 0, 0, 0.8f});
    // Cleared so that the loud strum from before the restore cannot satisfy the last check.
    peak = 0.0f;
    for (int block = 0; block < 20; ++block)
        peak = std::max(peak, sounding->block());
    EXPECT_GT(peak, 0.01f) << "it plays again after the restore";
}
