// kelmo-render's view of a MIDI file: merged tracks in playing order, the tempo map in seconds,
// the meter map and the transport position it reports to the instrument.
#include "MidiTimeline.h"
#include "support/HostileFiles.h"
#include "support/RenderTestSupport.h"
#include "TimelinePlayHead.h"

#include <gtest/gtest.h>

using namespace acoustic::render;
using namespace render_test;

namespace
{
MidiTimeline built(const juce::MidiFile& file, double fallbackBpm = 120.0)
{
    MidiTimeline timeline;
    EXPECT_EQ(timeline.build(file, fallbackBpm), juce::String());
    return timeline;
}

std::vector<double> noteOnTimes(const MidiTimeline& timeline)
{
    std::vector<double> times;
    for (const auto& e : timeline.events)
        if (e.message.isNoteOn())
            times.push_back(e.seconds);
    return times;
}
} // namespace

TEST(RenderTimeline, TempoChangesMoveEveryLaterEvent)
{
    // Two beats at 120, two at 60, then 240: beats fall at 0, .5, 1, 2, 3, 3.25.
    const auto timeline = built(midiFile({tempoTrack({{0, 120}, {2, 60}, {4, 240}}),
                                          noteTrack({{0, 0.5, 60}, {1, 0.5, 62}, {2, 0.5, 64}, {3, 0.5, 65},
                                                     {4, 0.5, 67}, {5, 0.5, 69}})}));
    const std::vector<double> expected{0.0, 0.5, 1.0, 2.0, 3.0, 3.25};
    const auto times = noteOnTimes(timeline);
    ASSERT_EQ(times.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(times[i], expected[i], 1e-9) << "note " << i;
    EXPECT_TRUE(timeline.hasTempo);
    EXPECT_NEAR(timeline.lengthSeconds, 3.375, 1e-9); // the last note-off, half a beat at 240

    ASSERT_EQ(timeline.tempos.size(), 3u);
    EXPECT_NEAR(timeline.positionAt(2.5).ppq, 3.5, 1e-9);
    EXPECT_NEAR(timeline.positionAt(2.5).bpm, 60.0, 1e-9);
    EXPECT_NEAR(timeline.positionAt(3.125).ppq, 4.5, 1e-9);
    EXPECT_NEAR(timeline.positionAt(3.125).bpm, 240.0, 1e-9);
}

TEST(RenderTimeline, AFileWithoutTempoPlaysAtTheFallbackTempo)
{
    const auto file = midiFile({noteTrack({{0, 1, 60}, {2, 1, 62}})});
    EXPECT_NEAR(noteOnTimes(built(file, 90.0))[1], 2 * 60.0 / 90.0, 1e-9);
    EXPECT_FALSE(built(file, 90.0).hasTempo);
    EXPECT_NEAR(built(file, 90.0).positionAt(0.0).bpm, 90.0, 1e-9);
    // A file that has a tempo ignores the fallback; before its first tempo event it runs at 120.
    const auto late = built(midiFile({tempoTrack({{1, 60}}), noteTrack({{0, 1, 60}, {2, 1, 62}})}), 90.0);
    EXPECT_NEAR(noteOnTimes(late)[1], 0.5 + 1.0, 1e-9);
}

TEST(RenderTimeline, TracksAreMergedWithTheirChannels)
{
    const auto timeline = built(midiFile({noteTrack({{0, 1, 40, 1}, {2, 1, 43, 1}}),
                                          noteTrack({{1, 1, 64, 2}, {2, 1, 67, 3}})}));
    std::vector<std::pair<int, int>> ons; // key, channel in playing order
    for (const auto& e : timeline.events)
        if (e.message.isNoteOn())
            ons.emplace_back(e.message.getNoteNumber(), e.message.getChannel());
    const std::vector<std::pair<int, int>> expected{{40, 1}, {64, 2}, {43, 1}, {67, 3}};
    EXPECT_EQ(ons, expected);
}

TEST(RenderTimeline, OnlyTheChosenChannelsArePlayed)
{
    // A guitar part on channel 1 and General MIDI drums on channel 10, which go on longer.
    auto drums = noteTrack({{0, 1, 36, 10}, {1, 1, 38, 10}, {2, 4, 49, 10}});
    drums.addEvent(juce::MidiMessage::controllerEvent(10, 7, 100), 0);
    drums.sort();
    const auto file = midiFile({tempoTrack({{0, 120}, {2, 60}}), noteTrack({{0, 1, 40, 1}, {1, 1, 43, 1}}), drums});
    const auto all = built(file);

    MidiTimeline guitar;
    ASSERT_EQ(guitar.build(file, 120.0, ChannelSet(allChannels & ~(1u << 9))), juce::String());
    ASSERT_EQ(guitar.events.size(), 4u);
    for (const auto& e : guitar.events)
        EXPECT_EQ(e.message.getChannel(), 1);
    // The tempo map and the song's length stay the whole song's.
    EXPECT_EQ(guitar.tempos.size(), 2u);
    EXPECT_DOUBLE_EQ(guitar.lengthSeconds, all.lengthSeconds);
    EXPECT_DOUBLE_EQ(all.lengthSeconds, 1.0 + 4.0);
    EXPECT_EQ(all.events.size(), 11u);

    MidiTimeline drumsOnly;
    ASSERT_EQ(drumsOnly.build(file, 120.0, ChannelSet(1u << 9)), juce::String());
    EXPECT_EQ(drumsOnly.events.size(), 7u);

    MidiTimeline none;
    EXPECT_EQ(none.build(file, 120.0, ChannelSet(1u << 2)), "holds no notes on the chosen channels");
}

TEST(RenderTimeline, ANoteEndingWhereTheNextBeginsIsReleasedFirst)
{
    // The note-off of the first note and the note-on of the repeat are at the same tick, written
    // by two tracks in the wrong order for a player.
    juce::MidiMessageSequence ons, offs;
    ons.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    ons.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 480);
    offs.addEvent(juce::MidiMessage::noteOff(1, 60), 480);
    offs.addEvent(juce::MidiMessage::noteOff(1, 60), 960);
    const auto timeline = built(midiFile({ons, offs}));
    ASSERT_EQ(timeline.events.size(), 4u);
    EXPECT_TRUE(timeline.events[1].message.isNoteOff());
    EXPECT_TRUE(timeline.events[2].message.isNoteOn());
    EXPECT_DOUBLE_EQ(timeline.events[1].seconds, timeline.events[2].seconds);
}

TEST(RenderTimeline, MetaEventsAndSystemExclusiveAreNotPlayed)
{
    auto track = noteTrack({{0, 1, 60}});
    track.addEvent(juce::MidiMessage::textMetaEvent(1, "hello"), 10);
    const juce::uint8 sysex[] = {0x7e, 0x7f, 0x09, 0x01};
    track.addEvent(juce::MidiMessage::createSysExMessage(sysex, 4), 20);
    track.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 30);
    const auto timeline = built(midiFile({track}));
    ASSERT_EQ(timeline.events.size(), 3u); // note-on, sustain, note-off
    EXPECT_TRUE(timeline.events[1].message.isSustainPedalOn());
}

TEST(RenderTimeline, MeterChangesGiveBarStartsAndNumbers)
{
    auto conductor = tempoTrack({{0, 120}});
    conductor.addEvent(juce::MidiMessage::timeSignatureMetaEvent(3, 4), 0);
    conductor.addEvent(juce::MidiMessage::timeSignatureMetaEvent(6, 8), 6 * ticksPerQuarter); // after 2 bars
    const auto timeline = built(midiFile({conductor, noteTrack({{0, 12, 60}})}));

    const struct
    {
        double ppq;
        double barStart;
        juce::int64 bar;
        int numerator;
    } cases[] = {{0.0, 0.0, 0, 3}, {2.9, 0.0, 0, 3}, {3.0, 3.0, 1, 3}, {5.5, 3.0, 1, 3},
                 {6.0, 6.0, 2, 6}, {8.9, 6.0, 2, 6}, {9.0, 9.0, 3, 6}};
    for (const auto& c : cases)
    {
        const auto p = timeline.positionAt(c.ppq * 0.5); // 120 bpm: half a second per beat
        EXPECT_NEAR(p.lastBarStartPpq, c.barStart, 1e-9) << "at beat " << c.ppq;
        EXPECT_EQ(p.bar, c.bar) << "at beat " << c.ppq;
        EXPECT_EQ(p.numerator, c.numerator) << "at beat " << c.ppq;
    }
}

TEST(RenderTimeline, TimeCodeFilesCountInSeconds)
{
    juce::MidiFile file;
    // 25 frames of 40 ticks: 1000 ticks per second. The header's value is written directly, as
    // setSmpteTimeFormat shifts a negative number left, which is undefined before C++20.
    file.setTicksPerQuarterNote(-25 * 256 + 40);
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::tempoMetaEvent(1000000), 0); // 60 bpm: only the beat
    track.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 1500);
    track.addEvent(juce::MidiMessage::noteOff(1, 60), 2000);
    file.addTrack(track);
    const auto timeline = built(file);
    EXPECT_NEAR(noteOnTimes(timeline)[0], 1.5, 1e-9);
    EXPECT_NEAR(timeline.positionAt(1.5).ppq, 1.5, 1e-9);
}

TEST(RenderTimeline, UnusableFilesAreRefusedWithAReason)
{
    const auto folder = juce::File::createTempFile("render-midi");
    folder.createDirectory();
    MidiTimeline timeline;
    EXPECT_TRUE(timeline.read(folder.getChildFile("missing.mid"), 120).startsWith("cannot find the MIDI file"));
    EXPECT_TRUE(timeline.read(folder, 120).contains("is a folder"));

    const auto garbage = folder.getChildFile("garbage.mid");
    garbage.replaceWithText("MThd this is not a MIDI file at all");
    EXPECT_TRUE(timeline.read(garbage, 120).contains("not a readable Standard MIDI File"));

    // A good file cut short in the middle of its track.
    juce::MemoryOutputStream whole;
    midiFile({noteTrack({{0, 1, 60}, {1, 1, 62}})}).writeTo(whole);
    const auto cut = folder.getChildFile("cut.mid");
    cut.replaceWithData(whole.getData(), whole.getDataSize() - 6);
    EXPECT_TRUE(timeline.read(cut, 120).contains("not a readable Standard MIDI File"));

    const auto silent = folder.getChildFile("silent.mid");
    ASSERT_TRUE(writeMidi(midiFile({tempoTrack({{0, 100}})}), silent));
    EXPECT_TRUE(timeline.read(silent, 120).contains("holds no notes"));

    for (const auto kind : {hostile::Kind::fifo, hostile::Kind::deviceLink})
    {
        const auto file = folder.getChildFile(juce::String(int(kind)) + ".mid");
        ASSERT_TRUE(hostile::make(kind, file)) << hostile::describe(kind);
        const hostile::Watchdog watchdog(std::string("reading ") + hostile::describe(kind) + " as MIDI input");
        EXPECT_EQ(timeline.read(file, 120), file.getFullPathName() + " is not a regular file")
            << hostile::describe(kind);
    }
    folder.deleteRecursively();
}

TEST(RenderTimeline, ThePlayHeadReportsAPlayingTransportAtTheBlock)
{
    const auto timeline = built(midiFile({tempoTrack({{0, 120}, {4, 75}}), noteTrack({{0, 8, 60}})}));
    TimelinePlayHead head(timeline, 48000.0);
    head.moveTo(48000 * 3); // 3 s: one second past the change at beat 4
    const auto info = head.getPosition();
    ASSERT_TRUE(info.hasValue());
    EXPECT_TRUE(info->getIsPlaying());
    EXPECT_EQ(*info->getTimeInSamples(), 48000 * 3);
    EXPECT_NEAR(*info->getBpm(), 75.0, 1e-9);
    EXPECT_NEAR(*info->getPpqPosition(), 4.0 + 1.25, 1e-9);
    EXPECT_NEAR(*info->getPpqPositionOfLastBarStart(), 4.0, 1e-9);
    EXPECT_EQ(*info->getBarCount(), 1);
}
