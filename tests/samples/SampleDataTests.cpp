/*
 * Checks how guitar recordings are decoded, analysed, read, filed and tuned. Decoding tests
 * assemble RIFF images from chunks, pass them to GuitarSample as memory blocks or files, and
 * compare the resulting fields; the shared bounds check then confirms that the frames of an
 * accepted image fit inside it. Analysis and reading tests start from float buffers through
 * fromAudio instead. The map tests file such samples by string, layer and note in a SampleSet, and
 * the last group ties file names and pitch offsets to the list of delivered recordings. Each test
 * builds its own objects, so they can run in any order.
 */
#include "support/AllocationCounter.h"
#include "samples/SampleData.h"
#include "support/HostileFiles.h"
#include "support/SampleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <unistd.h>

using namespace acoustic;
using namespace sample_test;

namespace
{
// Returns interleaved samples: the first channel rises by step per frame and the others carry the
// negated value. Two stereo frames give 0, 0, 0.01, -0.01, so swapped channels or a shifted read
// position change the numbers.
std::vector<float> ramp(int frames, int channels, float step = 0.01f)
{
    std::vector<float> v;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            v.push_back(float(f) * step * (c == 0 ? 1.0f : -1.0f));
    return v;
}

Chunk otherChunk(const char* id, size_t size)
{
    return Chunk{id, Bytes(size, 0x5a)};
}

// With the default 8 frames the data is 8 times 6, or 48 bytes, behind 44 bytes of headers, 92 in
// all. The truncation cases below rely on this layout.
Bytes good24Stereo(int frames = 8)
{
    return riff({fmtChunk(1, 2, 48000, 24), dataChunk(ramp(frames, 2), 24)});
}

// Uses a new sample for each image, so an earlier success cannot colour the answer.
bool accepts(const Bytes& b)
{
    GuitarSample s;
    return s.loadFromMemory(toBlock(b));
}

// Everything an accepted sample's reads touch lies inside its file image.
void expectInBounds(const GuitarSample& s)
{
    // Four frames are the smallest recording that is accepted. A fatal assertion leaves only this
    // helper, so the calling test carries on with its next image.
    ASSERT_GE(s.frames, 4);
    ASSERT_TRUE(s.channels == 1 || s.channels == 2);
    ASSERT_TRUE(s.bytesPerSample == 2 || s.bytesPerSample == 3);
    // The product is formed in 64 bits, so a huge frame count from a damaged header cannot wrap
    // around and pass as small.
    EXPECT_LE(s.dataOffset + std::uint64_t(s.frames) * std::uint64_t(s.channels * s.bytesPerSample),
              s.data.getSize());
    EXPECT_LT(s.startFrame, s.frames);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Decoding

TEST(SampleDecoding, AcceptsPcmAndDecodesFullScale)
{
    const Bytes b = riff({fmtChunk(1, 1, 44100, 24), dataChunk({1.0f, -1.0f, 0.5f, -0.25f, 0.0f}, 24)});
    GuitarSample s;
    ASSERT_TRUE(s.loadFromMemory(toBlock(b)));
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.sampleRate, 44100);
    EXPECT_EQ(s.bytesPerSample, 3);
    EXPECT_EQ(s.frames, 5);
    // The samples start after the RIFF header of 12 bytes, the fmt header of 8, its body of 16 and
    // the data header of 8, at byte 44.
    EXPECT_EQ(s.dataOffset, 12u + 8u + 16u + 8u);
    EXPECT_FLOAT_EQ(s.read(0, 0), 8388607.0f / 8388608.0f); // +1 clips to the largest code
    // Codes are divided by 8388608, the size of the negative range, so -1 is exact while the
    // largest positive code stays just below 1.
    EXPECT_FLOAT_EQ(s.read(0, 1), -1.0f);
    EXPECT_FLOAT_EQ(s.read(0, 2), 0.5f);
    EXPECT_FLOAT_EQ(s.read(0, 3), -0.25f);

    const Bytes b16 =
        riff({fmtChunk(1, 2, 48000, 16), dataChunk({-1.0f, 0.5f, 0.25f, -0.5f, 0, 0, 0, 0}, 16)});
    GuitarSample s16;
    ASSERT_TRUE(s16.loadFromMemory(toBlock(b16)));
    EXPECT_EQ(s16.bytesPerSample, 2);
    EXPECT_EQ(s16.frames, 4);
    // The arguments are channel, then frame. The first two values in the chunk are frame 0 of both
    // channels, so the 0.25 in third place is channel 0 of frame 1.
    EXPECT_FLOAT_EQ(s16.read(0, 0), -1.0f);
    EXPECT_FLOAT_EQ(s16.read(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(s16.read(0, 1), 0.25f);
    EXPECT_FLOAT_EQ(s16.read(1, 1), -0.5f);
}

// Each row is an unusual but readable image with the number of frames it must give, and each
// accepted sample also passes the bounds check.
TEST(SampleDecoding, AcceptsTheFormatsItShould)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        int frames;
    };
    // For the partial frame, the chunk has 34 bytes and a stereo 24-bit frame takes 6: five frames
    // use 30 and the last 4 bytes are dropped.
    const Case cases[] = {
        {"24-bit stereo", good24Stereo(), 8},
        {"odd chunk before data, pad skipped",
         riff({fmtChunk(1, 2, 48000, 24), otherChunk("LIST", 7), dataChunk(ramp(6, 2), 24)}), 6},
        {"extensible 24-bit PCM", riff({fmtChunk(0xFFFE, 1, 48000, 24, 40, 1), dataChunk(ramp(5, 1), 24)}),
         5},
        {"16-bit mono", riff({fmtChunk(1, 1, 48000, 16), dataChunk(ramp(9, 1), 16)}), 9},
        {"exactly four frames", riff({fmtChunk(1, 1, 48000, 24), dataChunk(ramp(4, 1), 24)}), 4},
        {"partial frame at the end rounds down",
         riff({fmtChunk(1, 2, 48000, 24), Chunk{"data", Bytes(6 * 5 + 4, 0)}}), 5},
        {"fmt chunk longer than 16 bytes", riff({fmtChunk(1, 1, 48000, 24, 18), dataChunk(ramp(4, 1), 24)}),
         4},
        {"short fmt ignored after a good one",
         riff({fmtChunk(1, 1, 48000, 24), Chunk{"fmt ", Bytes(10, 0)}, dataChunk(ramp(4, 1), 24)}), 4},
        {"later data chunk replaces earlier",
         riff({fmtChunk(1, 1, 48000, 24), dataChunk(ramp(4, 1), 24), dataChunk(ramp(7, 1), 24)}), 7},
        {"trailing bytes too short for a chunk header",
         []
         {
             auto b = riff({fmtChunk(1, 1, 48000, 24), dataChunk(ramp(4, 1), 24)});
             // Three bytes cannot hold the 8 bytes of a chunk header, so the chunk walk has to end
             // there without refusing the file.
             b.insert(b.end(), {1, 2, 3});
             return b;
         }(),
         4},
        {"odd last chunk without its pad byte",
         riff({fmtChunk(1, 1, 48000, 24), dataChunk(ramp(5, 1), 24), Chunk{"junk", Bytes(3, 1), -1, false}}),
         5},
    };
    for (const auto& c : cases)
    {
        GuitarSample s;
        ASSERT_TRUE(s.loadFromMemory(toBlock(c.bytes))) << c.what;
        EXPECT_EQ(s.frames, c.frames) << c.what;
        expectInBounds(s);
    }

    // The pad byte after the odd chunk really is skipped: the samples come out right.
    GuitarSample padded;
    // Picks the row with the odd chunk by its index, so a new row must not be inserted in front of
    // it. Frame 3 of the ramp is 0.03; a missed pad byte would shift every 24-bit code by one
    // byte.
    ASSERT_TRUE(padded.loadFromMemory(toBlock(cases[1].bytes)));
    EXPECT_NEAR(padded.read(0, 3), 0.03f, 1e-6f);
    EXPECT_NEAR(padded.read(1, 3), -0.03f, 1e-6f);
}

// Each row must be refused. Most rows differ from a good image in one respect and keep enough
// data, so the named reason is what decides.
TEST(SampleDecoding, RejectsMalformedFiles)
{
    // Both helpers take the image by value and change their own copy, so the good image stays
    // intact for the following rows.
    auto withByte = [](Bytes b, size_t at, std::uint8_t v)
    {
        b[at] = v;
        return b;
    };
    auto truncated = [](Bytes b, size_t keep)
    {
        b.resize(keep);
        return b;
    };
    const auto good = good24Stereo(8);
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // Two rows need arithmetic. Three channels at 24 bits take 9 bytes, so 72 bytes are eight full
    // frames and only the channel count is wrong. Four mono 16-bit frames are 8 bytes, which hold
    // just one 6-byte stereo frame once the later format applies, below the minimum of four.
    const Case cases[] = {
        {"empty", {}},
        {"shorter than 44 bytes", truncated(good, 43)},
        {"not RIFF", withByte(good, 0, 'X')},
        {"not WAVE", withByte(good, 8, 'X')},
        {"data before fmt", riff({dataChunk(ramp(8, 1), 24), fmtChunk(1, 1, 48000, 24)})},
        {"no data chunk", riff({fmtChunk(1, 1, 48000, 24), otherChunk("LIST", 40)})},
        {"no fmt chunk", riff({otherChunk("LIST", 16), dataChunk(ramp(8, 1), 24)})},
        {"8-bit", riff({fmtChunk(1, 1, 48000, 8), Chunk{"data", Bytes(32, 0x80)}})},
        {"32-bit", riff({fmtChunk(1, 1, 48000, 32), Chunk{"data", Bytes(64, 0)}})},
        {"three channels", riff({fmtChunk(1, 3, 48000, 24), Chunk{"data", Bytes(9 * 8, 0)}})},
        {"no channels", riff({fmtChunk(1, 0, 48000, 24), Chunk{"data", Bytes(48, 0)}})},
        {"IEEE float", riff({fmtChunk(3, 1, 48000, 32), Chunk{"data", Bytes(64, 0)}})},
        {"extensible float", riff({fmtChunk(0xFFFE, 1, 48000, 24, 40, 3), dataChunk(ramp(8, 1), 24)})},
        {"extensible chunk too short", riff({fmtChunk(0xFFFE, 1, 48000, 24, 24), dataChunk(ramp(8, 1), 24)})},
        {"sample rate 0", riff({fmtChunk(1, 1, 0, 24), dataChunk(ramp(8, 1), 24)})},
        {"sample rate beyond 31 bits", riff({fmtChunk(1, 1, 0x80000000u, 24), dataChunk(ramp(8, 1), 24)})},
        {"fmt shorter than 16 bytes only", riff({Chunk{"fmt ", Bytes(14, 1)}, dataChunk(ramp(8, 1), 24)})},
        {"three frames", riff({fmtChunk(1, 1, 48000, 24), dataChunk(ramp(3, 1), 24)})},
        {"data claims more than the file",
         riff({fmtChunk(1, 2, 48000, 24), Chunk{"data", Bytes(48, 0), 49}})},
        {"data size 0xFFFFFFFF", riff({fmtChunk(1, 2, 48000, 24), Chunk{"data", Bytes(48, 0), 0xFFFFFFFF}})},
        {"other chunk claims more than the file",
         riff(
             {fmtChunk(1, 1, 48000, 24), Chunk{"LIST", Bytes(4, 0), 0x7FFFFFF0}, dataChunk(ramp(8, 1), 24)})},
        {"fmt chunk size beyond the file", riff({Chunk{"fmt ", Bytes(16, 0), 0xFFFFFFF0}})},
        {"truncated inside data", truncated(good, good.size() - 5)},
        {"later fmt not accepted",
         riff({fmtChunk(1, 1, 48000, 24), dataChunk(ramp(8, 1), 24), fmtChunk(3, 1, 48000, 32)})},
        {"later fmt makes frames larger than the data",
         riff({fmtChunk(1, 1, 48000, 16), dataChunk(ramp(4, 1), 16), fmtChunk(1, 2, 48000, 24)})},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(accepts(c.bytes)) << c.what;
}

TEST(SampleDecoding, FrameCountFollowsTheFinalFormatSoReadsStayInside)
{
    // Mono 16-bit data of 24 bytes is 12 frames; a stereo 24-bit format declared after it turns
    // that into 4 frames. Counting with the earlier format would read 72 bytes from a 24-byte chunk.
    const auto b = riff({fmtChunk(1, 1, 48000, 16), Chunk{"data", Bytes(24, 0)}, fmtChunk(1, 2, 48000, 24)});
    GuitarSample s;
    // Accepted, not refused, because 24 bytes hold exactly the four frames that are the minimum;
    // with one byte less, only three whole frames would remain.
    ASSERT_TRUE(s.loadFromMemory(toBlock(b)));
    EXPECT_EQ(s.frames, 4);
    EXPECT_EQ(s.channels, 2);
    expectInBounds(s);
}

// Asserts nothing about which damaged images are accepted, because many stay readable. The rule
// under test is that acceptance implies frames inside the image.
TEST(SampleDecoding, NoPrefixOrCorruptionOfAValidFileReadsOutOfBounds)
{
    // Every truncation and every single-byte corruption of the header area either is rejected or
    // yields a sample whose frames lie inside the image.
    const auto good = riff({fmtChunk(1, 2, 48000, 24), otherChunk("LIST", 5), dataChunk(ramp(12, 2), 24)});
    // The upper end is included, so the undamaged file is tried as well.
    for (size_t keep = 0; keep <= good.size(); ++keep)
    {
        GuitarSample s;
        if (s.loadFromMemory(toBlock(Bytes(good.begin(), good.begin() + std::ptrdiff_t(keep)))))
            expectInBounds(s);
    }
    // The headers end at byte 58: 12 for RIFF, 24 for fmt, 14 for the padded LIST chunk and 8 for
    // the data header. Going up to 72 covers all of them plus the first few sample bytes.
    for (size_t at = 0; at < 72 && at < good.size(); ++at)
        for (const std::uint8_t v :
             {std::uint8_t(0x00), std::uint8_t(0x01), std::uint8_t(0x7f), std::uint8_t(0xff)})
        {
            auto b = good;
            b[at] = v;
            GuitarSample s;
            if (s.loadFromMemory(toBlock(b)))
            {
                expectInBounds(s);
                // Starts half a frame before the recording and ends half a frame behind it, so the
                // four-point window hangs over both edges. The values do not matter; the calls are
                // there to touch the memory.
                for (int f = -1; f <= s.frames; ++f)
                    (void)s.interpolate(1, f + 0.5);
            }
        }

    // Random corruptions of several bytes anywhere, sizes included, from a fixed seed.
    juce::Random rng(20240605);
    for (int round = 0; round < 3000; ++round)
    {
        auto b = good;
        // nextInt(4) gives 0 to 3, so one to four bytes are overwritten. The same position may be
        // hit twice.
        for (int k = 1 + rng.nextInt(4); k > 0; --k)
            b[size_t(rng.nextInt(int(b.size())))] = std::uint8_t(rng.nextInt(256));
        GuitarSample s;
        if (s.loadFromMemory(toBlock(b)))
            expectInBounds(s);
    }
}

TEST(SampleDecoding, LoadsFromFileAndFailsCleanly)
{
    juce::TemporaryFile temp(".wav");
    const auto b = good24Stereo(16);
    ASSERT_TRUE(temp.getFile().replaceWithData(b.data(), b.size()));
    GuitarSample s;
    ASSERT_TRUE(s.load(temp.getFile()));
    EXPECT_EQ(s.frames, 16);
    EXPECT_EQ(s.data.getSize(), b.size()); // the whole file is kept

    // A rejected load leaves nothing half-decoded behind.
    const auto junk = Bytes(100, 0x41);
    ASSERT_TRUE(temp.getFile().replaceWithData(junk.data(), junk.size()));
    // Reuses the sample that has just loaded 16 frames; the checks below show that a refusal
    // clears those and does not keep the old recording.
    EXPECT_FALSE(s.load(temp.getFile()));
    EXPECT_EQ(s.frames, 0);
    EXPECT_EQ(s.data.getSize(), 0u);
    EXPECT_EQ(s.read(0, 0), 0.0f);

    EXPECT_FALSE(s.load(temp.getFile().getSiblingFile("does-not-exist.wav")));
    // A directory exists but is not a regular file, so testing for existence alone would not be
    // enough.
    EXPECT_FALSE(s.load(temp.getFile().getParentDirectory()));
}

TEST(SampleDecoding, AFileFarTooLargeForARecordingIsRefusedUnread)
{
    // A valid header followed by a sparse hole: 300 MB on paper, nothing on disk. No guitar note
    // is that large, and reading it whole would take that much memory on the loader thread.
    juce::TemporaryFile temp(".wav");
    const auto header = good24Stereo(16);
    ASSERT_TRUE(temp.getFile().replaceWithData(header.data(), header.size()));
    const auto path = temp.getFile().getFullPathName();
    // Growing a file with truncate adds zeros without writing them, so this costs no time or disk
    // space on file systems with sparse files.
    ASSERT_EQ(::truncate(path.toRawUTF8(), off_t(300) << 20), 0);
    ASSERT_EQ(temp.getFile().getSize(), std::int64_t(300) << 20);

    GuitarSample s;
    // The data chunk still claims its 96 bytes, 16 frames of 6, and all of them are there. Only
    // the length of the file can be the reason to refuse it.
    EXPECT_FALSE(s.load(temp.getFile()));
    EXPECT_EQ(s.data.getSize(), 0u);

    // The same header at its own size loads: the refusal is about the size alone.
    ASSERT_EQ(::truncate(path.toRawUTF8(), off_t(header.size())), 0);
    EXPECT_TRUE(s.load(temp.getFile()));
}

// Opening a FIFO that has no writer blocks, and some devices deliver data without end, so the kind
// of file has to be checked before anything is read.
TEST(SampleDecoding, AFifoOrADeviceNamedLikeARecordingIsRefusedAtOnce)
{
    const auto folder = makeUniqueTempFolder("kelmo-sample-hostile");
    for (const auto kind : {hostile::Kind::fifo, hostile::Kind::deviceLink})
    {
        const auto file = folder.getChildFile(juce::String(int(kind)) + ".wav");
        ASSERT_TRUE(hostile::make(kind, file)) << hostile::describe(kind);
        // Created before the load and alive until the end of the round, so a load that hangs is
        // reported by name and does not simply stall the test run.
        const hostile::Watchdog watchdog(std::string("loading ") + hostile::describe(kind) + " as a recording");
        GuitarSample s;
        EXPECT_FALSE(s.load(file)) << hostile::describe(kind);
        EXPECT_EQ(s.data.getSize(), 0u);
    }
    folder.deleteRecursively();
}

// ---------------------------------------------------------------------------------------------
// Analysis

TEST(SampleAnalysis, PeakGainAndOnset)
{
    struct Case
    {
        const char* what;
        float level;
        int loudFrame;
        int expectedStart;
        float expectedGain;
    };
    // The gains fit 0.48 divided by the peak, held between 0.5 and 12: 0.24 gives 2, while 0.01
    // would give 48 and stops at 12. The start lies 96 frames, or 2 ms at 48 kHz, ahead of the
    // onset; for frame 50 that would be -46, so it becomes 0.
    const Case cases[] = {
        {"peak 0.96 gives the lowest gain", 0.96f, 1000, 1000 - 96, 0.5f},
        {"peak 0.24 gives gain 2", 0.24f, 4000, 4000 - 96, 2.0f},
        {"peak 0.01 gives the top gain", 0.01f, 200, 200 - 96, 12.0f},
        {"onset at frame 50 clamps to 0", 0.5f, 50, 0, 0.96f},
    };
    for (const auto& c : cases)
    {
        // Silence, then a held level from loudFrame on (every fourth frame is seen by the peak).
        juce::AudioBuffer<float> audio(2, 8000);
        // A new AudioBuffer has undefined contents, so the silence before the onset has to be
        // written explicitly.
        audio.clear();
        for (int i = c.loudFrame; i < audio.getNumSamples(); ++i)
        {
            audio.setSample(0, i, c.level);
            // The second channel is the exact opposite of the first. Adding the channels together
            // would cancel them out, so the analysis must work with magnitudes.
            audio.setSample(1, i, -c.level);
        }
        const auto s = GuitarSample::fromAudio(audio, 48000);
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_NEAR(s->peak, c.level, 1e-6f) << c.what;
        EXPECT_EQ(s->startFrame, c.expectedStart) << c.what;
        EXPECT_NEAR(s->gain, c.expectedGain, 1e-5f) << c.what;
    }
}

// With a peak of 0 there is nothing to divide by, so the gain has to end at its upper limit and
// not become infinite. There is no onset either, and the start stays at the first frame.
TEST(SampleAnalysis, SilenceKeepsStartZeroAndTopGain)
{
    juce::AudioBuffer<float> audio(1, 1000);
    audio.clear();
    const auto s = GuitarSample::fromAudio(audio, 48000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->peak, 0.0f);
    EXPECT_EQ(s->startFrame, 0);
    EXPECT_EQ(s->gain, 12.0f);
}

TEST(SampleAnalysis, OnsetThresholdAndWindow)
{
    // A quiet tail before the note: the threshold is relative to the peak (0.4 % of it, counted
    // on both channels), so a -60 dB pre-ring does not count as the onset but -40 dB does.
    auto startFor = [](float preLevel, int sampleRate, int frames, int loudAt)
    {
        juce::AudioBuffer<float> audio(1, frames);
        audio.clear();
        // The quiet level starts at frame 100 and not at 0, so finding it gives 100 minus 96, or
        // 4, which differs from the 0 that stands for no onset.
        for (int i = 100; i < loudAt; ++i)
            audio.setSample(0, i, preLevel);
        for (int i = loudAt; i < frames; ++i)
            audio.setSample(0, i, 0.8f);
        return GuitarSample::fromAudio(audio, sampleRate)->startFrame;
    };
    // The loud part is 0.8, so the threshold is 0.0032: 0.001 stays below it and the search goes
    // on to frame 3000, while 0.01 in the next line is above it and ends the search at frame 100.
    EXPECT_EQ(startFor(0.001f, 48000, 6000, 3000), 3000 - 96);
    EXPECT_EQ(startFor(0.01f, 48000, 6000, 3000), 100 - 96);
    // At 8 kHz the pre-roll is 16 frames, and the onset search stops after two seconds.
    EXPECT_EQ(startFor(0.0f, 8000, 20000, 1000), 1000 - 16);
    // Two seconds at 8 kHz are 16000 frames. The sound begins just after them, so the search finds
    // nothing and the start falls back to 0.
    EXPECT_EQ(startFor(0.0f, 8000, 20000, 16001), 0);
}

// ---------------------------------------------------------------------------------------------
// Reading and interpolation

TEST(SampleReading, ReadEdgesAndChannels)
{
    juce::AudioBuffer<float> mono(1, 10);
    // The ten values run from -0.45 to 0.45 and none is zero, so a real sample cannot be mistaken
    // for the silence outside the recording.
    for (int i = 0; i < 10; ++i)
        mono.setSample(0, i, 0.1f * float(i) - 0.45f);
    const auto s = GuitarSample::fromAudio(mono, 48000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->read(1, 3), s->read(0, 3)); // a channel above the last is the last
    EXPECT_EQ(s->read(7, 3), s->read(0, 3));
    EXPECT_EQ(s->read(-1, 3), s->read(0, 3));
    EXPECT_EQ(s->read(0, -1), 0.0f);
    EXPECT_EQ(s->read(0, 10), 0.0f);
    // The largest and smallest int would overflow if they were turned into a byte offset first, so
    // the range check has to come before the multiplication.
    EXPECT_EQ(s->read(0, std::numeric_limits<int>::max()), 0.0f);
    EXPECT_EQ(s->read(0, std::numeric_limits<int>::min()), 0.0f);
    EXPECT_NEAR(s->read(0, 9), 0.45f, 1e-6f);

    // A sample that was never loaded has no frames or data and must still answer with silence.
    GuitarSample empty;
    EXPECT_EQ(empty.read(0, 0), 0.0f);
    EXPECT_EQ(empty.interpolate(0, 0.5), 0.0f);
}

TEST(SampleReading, InterpolationIsCatmullRom)
{
    juce::AudioBuffer<float> audio(2, 16);
    juce::Random rng(7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i)
            audio.setSample(c, i, rng.nextFloat() * 1.6f - 0.8f);
    const auto s = GuitarSample::fromAudio(audio, 48000);
    ASSERT_NE(s, nullptr);

    // Integer positions reproduce the samples exactly, everywhere including the edges.
    for (int c = 0; c < 2; ++c)
        for (int i = -2; i < 19; ++i)
            EXPECT_EQ(s->interpolate(c, double(i)), s->read(c, i)) << c << " " << i;

    // Fractional positions follow the four-point formula, with silence outside the recording.
    auto reference = [&](int c, double pos)
    {
        // The cast cuts toward zero and does not round down: -0.5 becomes frame 0 with a fraction
        // of -0.5, not frame -1 with 0.5. The interpolation has to match this for the negative
        // positions below, so changing the rounding on one side breaks the test.
        const int i = int(pos);
        const float t = float(pos - i);
        const float xm1 = s->read(c, i - 1), x0 = s->read(c, i), x1 = s->read(c, i + 1),
                    x2 = s->read(c, i + 2);
        return x0 +
               0.5f * t *
                   ((x1 - xm1) + t * ((2 * xm1 - 5 * x0 + 4 * x1 - x2) + t * (3 * (x0 - x1) + x2 - xm1)));
    };
    for (const double pos : {0.25, 0.5, 1.75, 7.3, 13.999, 14.5, 15.5, 16.5, -0.5, -1.5})
        EXPECT_NEAR(s->interpolate(1, pos), reference(1, pos), 1e-6f) << pos;

    // A straight line is reproduced exactly between its interior samples.
    juce::AudioBuffer<float> line(1, 8);
    for (int i = 0; i < 8; ++i)
        line.setSample(0, i, 0.1f * float(i));
    const auto l = GuitarSample::fromAudio(line, 48000);
    // Position 3.25 uses frames 2 to 5, all on the line. Close to the ends the window would take
    // in silence, and the result would bend away from the line.
    EXPECT_NEAR(l->interpolate(0, 3.25), 0.325f, 1e-6f);

    // Far outside and non-finite positions are silent rather than undefined.
    for (const double pos : {-1e12, 1e12, double(std::numeric_limits<float>::quiet_NaN()), 1e300})
        EXPECT_EQ(s->interpolate(0, pos), 0.0f);
}

// One wrong property per call: three channels, fewer than four frames, and a sample rate of 0. The
// buffers are left unfilled because their contents play no part in the refusal.
TEST(SampleReading, FromAudioRejectsWhatItCannotRepresent)
{
    EXPECT_EQ(GuitarSample::fromAudio(juce::AudioBuffer<float>(3, 100), 48000), nullptr);
    EXPECT_EQ(GuitarSample::fromAudio(juce::AudioBuffer<float>(1, 3), 48000), nullptr);
    EXPECT_EQ(GuitarSample::fromAudio(juce::AudioBuffer<float>(1, 100), 0), nullptr);
    // The encoder reports an unsupported bit depth by returning an empty block.
    EXPECT_TRUE(encodePcmWav(juce::AudioBuffer<float>(1, 10), 48000, 8).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Map

namespace
{
// Eight frames are enough to pass the four-frame minimum. The level sets the peak, which lets a
// test recognise which sample it is holding.
std::unique_ptr<GuitarSample> tinySample(float level = 0.5f)
{
    juce::AudioBuffer<float> audio(1, 8);
    audio.clear();
    audio.setSample(0, 4, level); // the peak looks at every fourth frame
    return GuitarSample::fromAudio(audio, 48000);
}
} // namespace

TEST(SampleMap, FindsNearestWithinTwoSemitones)
{
    SampleSet set;
    // add hands the sample to the set and returns a plain pointer to it, which is used below only
    // to identify what find returns.
    const auto* n46 = set.add(0, 1, 46, tinySample());
    const auto* n50 = set.add(0, 1, 50, tinySample());
    const auto* n52 = set.add(0, 1, 52, tinySample());
    const auto* top = set.add(3, 2, 125, tinySample());
    ASSERT_NE(n46, nullptr);

    struct Case
    {
        int string, layer, note;
        const GuitarSample* expected;
        int root;
    };
    // The search order shows in the gaps: 51 lies between 50 and 52 and takes the lower one, and
    // 48 is two away from both 46 and 50 and again takes the lower. Note 127 must find 125 without
    // looking past the end of the table.
    const Case cases[] = {
        {0, 1, 46, n46, 46},     {0, 1, 47, n46, 46}, // steel low E has no 47: 46 is used
        {0, 1, 48, n46, 46},     {0, 1, 49, n50, 50}, // one below is tried before one above
        {0, 1, 51, n50, 50},     {0, 1, 54, n52, 52},     {0, 1, 44, n46, 46},
        {0, 1, 43, nullptr, 43}, {0, 1, 55, nullptr, 55}, // nothing within two semitones
        {0, 0, 46, nullptr, 46}, {1, 1, 46, nullptr, 46}, // other layer, other string
        {3, 2, 127, top, 125},   {3, 2, 124, top, 125},
    };
    for (const auto& c : cases)
    {
        // Starts from a value no note can have, so an unwritten root is noticed. On a hit it
        // becomes the note of the recording found, on a miss the note asked for.
        int root = -99;
        EXPECT_EQ(set.find(c.string, c.layer, c.note, root), c.expected) << c.note;
        EXPECT_EQ(root, c.root) << c.note;
    }

    // Each triple breaks one limit only: strings run from 0 to 5, layers from 0 to 2 and notes
    // from 0 to 127.
    for (const auto& [s, l, n] : std::initializer_list<std::tuple<int, int, int>>{
             {-1, 0, 60}, {6, 0, 60}, {0, -1, 60}, {0, 3, 60}, {0, 0, -1}, {0, 0, 128}})
    {
        int root = -99;
        EXPECT_EQ(set.find(s, l, n, root), nullptr);
        EXPECT_EQ(root, -99); // left unchanged for arguments out of range
    }
}

// Compares the quick test for a place with the full list of recordings in both directions, so an
// extra place fails just like a missing one.
TEST(SampleMap, DeliveredPlacesAreExactlyTheDeliveredRecordings)
{
    for (int guitar = 0; guitar < 2; ++guitar)
    {
        std::set<std::tuple<int, int, int>> delivered;
        for (const auto& r : deliveredRecordings(guitar))
            delivered.insert({r.string, r.layer, r.note});
        // Each loop begins at -1 and includes the count itself, so the places just outside the
        // table are asked for too and must be refused.
        for (int string = -1; string <= SampleSet::numStrings; ++string)
            for (int layer = -1; layer <= SampleSet::numLayers; ++layer)
                for (int note = -1; note <= SampleSet::numNotes; ++note)
                    EXPECT_EQ(isDeliveredPlace(guitar, string, layer, note),
                              delivered.count({string, layer, note}) == 1)
                        << guitar << " " << string << " " << layer << " " << note;
    }
    for (const int guitar : {-1, 2, 7})
        EXPECT_FALSE(isDeliveredPlace(guitar, 1, 0, 45));
}

TEST(SampleMap, OwnershipCountsAndReplacement)
{
    SampleSet set;
    EXPECT_EQ(set.count(), 0);
    const auto* first = set.add(2, 0, 60, tinySample(0.1f));
    // Same place as the first: lookups now give the second sample. The first must stay alive,
    // since a pointer to it may still be in use.
    const auto* second = set.add(2, 0, 60, tinySample(0.2f));
    EXPECT_EQ(set.count(), 2); // both stay owned and counted
    EXPECT_EQ(set.at(2, 0, 60), second);
    EXPECT_NEAR(first->peak, 0.1f, 1e-6f); // the replaced one is still alive

    // A string or note outside the table and a null sample are refused with a null result, and the
    // count shows that none of them was kept.
    EXPECT_EQ(set.add(6, 0, 60, tinySample()), nullptr);
    EXPECT_EQ(set.add(0, 0, 128, tinySample()), nullptr);
    EXPECT_EQ(set.add(0, 0, 60, nullptr), nullptr);
    EXPECT_EQ(set.count(), 2);

    // Moving a set keeps every pointer it handed out valid.
    SampleSet moved = std::move(set);
    // Holds only if the samples do not live inside the set object itself, so that a move passes on
    // their ownership and leaves their addresses alone.
    EXPECT_EQ(moved.at(2, 0, 60), second);
    EXPECT_EQ(moved.count(), 2);
}

TEST(SampleMap, AudioThreadCallsDoNotAllocate)
{
    SampleSet set;
    juce::AudioBuffer<float> audio(2, 64);
    audio.clear();
    set.add(1, 0, 45, GuitarSample::fromAudio(audio, 48000));
    // Reading through a const reference limits the loop to calls that cannot change the set.
    const SampleSet& published = set;

    // Starts after the set and its sample have been built, because those steps allocate and must
    // not be counted.
    testing_support::ScopedAllocationCounter counter;
    float sum = 0;
    int root = 0;
    // The only recording is at 45, so notes 43 to 47 find it and the others miss; both outcomes
    // are covered. The positions below run past both ends of its 64 frames.
    for (int note = 40; note < 50; ++note)
        if (const auto* s = published.find(1, 0, note, root))
            for (double pos = -3; pos < 70; pos += 0.37)
                sum += s->interpolate(1, pos) + s->read(0, int(pos));
    EXPECT_EQ(counter.counts().allocations, 0u);
    // The recording is silent, so the sum must be 0. Using the sum also keeps the compiler from
    // dropping the reads whose allocations are being counted.
    EXPECT_EQ(sum, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// File names and pitch offsets

TEST(SampleNames, ParsesTheDeliveredScheme)
{
    struct Case
    {
        const char* name;
        bool valid;
        int string, layer, note;
    };
    // The note number is 12 times the octave plus one, plus the step within the octave: A2 is 36 +
    // 9 = 45, As2 one more, and G9 is 120 + 7 = 127, the highest allowed. Vel01 is layer 0. The
    // long row of nines must not wrap around into a valid octave.
    const Case cases[] = {
        {"INSGuitarNylon_StringA_Vel01Finger_A2_01.wav", true, 1, 0, 45},
        {"INSGuitarNylon_StringA_Vel02Pick_As2_01.wav", true, 1, 1, 46},
        {"INSGuitarSteel_StringLowE_Vel03_E2_01.wav", true, 0, 2, 40},
        {"INSGuitarSteel_StringHighE_Vel01_C6_01.wav", true, 5, 0, 84},
        {"X_StringB_Vel02_Gs3_99", true, 4, 1, 56},    // no extension, take not read
        {"X_StringG_Vel01_C-1_01.wav", true, 3, 0, 0}, // a minus sign counts
        {"X_StringG_Vel01_C_01.wav", true, 3, 0, 12},  // no digits is octave 0
        {"X_StringG_Vel01_G9_01.wav", true, 3, 0, 127},
        {"X_StringG_Vel01_Gs9_01.wav", false, 0, 0, 0},                // 128
        {"X_StringG_Vel01_Cb-2_01.wav", false, 0, 0, 0},               // below 0
        {"INSGuitarNylon_StringA_Vel01Finger_A2.wav", false, 0, 0, 0}, // four fields
        {"A_B_StringA_Vel01_A2_01.wav", false, 0, 0, 0},               // six fields
        {"X_Stringa_Vel01_A2_01.wav", false, 0, 0, 0},                 // case-sensitive string
        {"X_StringE_Vel01_A2_01.wav", false, 0, 0, 0},
        {"X_StringA_Vel04_A2_01.wav", false, 0, 0, 0},
        {"X_StringA_Vel00_A2_01.wav", false, 0, 0, 0},
        {"X_StringA_Vel1_A2_01.wav", false, 0, 0, 0},
        {"X_StringA_Vel_1_A2_01.wav", false, 0, 0, 0},
        {"X_StringA_Vel01_H2_01.wav", false, 0, 0, 0},
        {"X_StringA_Vel01_a2_01.wav", false, 0, 0, 0},
        {"X_StringA_Vel01__01.wav", false, 0, 0, 0},
        {"X_StringA_Vel01_A99999999999_01.wav", false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        const auto parsed = parseSampleName(c.name);
        // Fatal on purpose: the lines below read the parsed result, which is empty for a rejected
        // name.
        ASSERT_EQ(parsed.has_value(), c.valid) << c.name;
        if (c.valid)
        {
            EXPECT_EQ(parsed->string, c.string) << c.name;
            EXPECT_EQ(parsed->layer, c.layer) << c.name;
            EXPECT_EQ(parsed->note, c.note) << c.name;
        }
    }

    // Every delivered name of both guitars maps to its own slot.
    for (int guitar = 0; guitar < 2; ++guitar)
        for (const auto& r : deliveredRecordings(guitar))
        {
            const auto parsed = parseSampleName(r.fileName);
            ASSERT_TRUE(parsed) << r.fileName;
            EXPECT_EQ(parsed->string, r.string);
            EXPECT_EQ(parsed->layer, r.layer);
            EXPECT_EQ(parsed->note, r.note) << r.fileName;
        }
    // Fixed totals, because the loop above would also pass with a shortened or empty list.
    EXPECT_EQ(deliveredRecordings(0).size(), 348u);
    EXPECT_EQ(deliveredRecordings(1).size(), 375u);
}

TEST(SamplePitchOffsets, CentsToRatio)
{
    const auto doc =
        juce::JSON::parse(R"({"a.wav": 12.5, "b.wav": 60, "c.wav": -75.25, "d.wav": "x", "e.wav": -2})");
    // 1200 cents make an octave, which doubles the ratio, so 12.5 cents give 2 to the power of
    // 12.5 / 1200. Entries beyond 50 cents either way are held at 50.
    EXPECT_DOUBLE_EQ(pitchRatioFor(doc, "a.wav"), std::pow(2.0, 12.5 / 1200.0));
    EXPECT_DOUBLE_EQ(pitchRatioFor(doc, "b.wav"), std::pow(2.0, 50.0 / 1200.0));  // clamped
    EXPECT_DOUBLE_EQ(pitchRatioFor(doc, "c.wav"), std::pow(2.0, -50.0 / 1200.0)); // clamped
    EXPECT_DOUBLE_EQ(pitchRatioFor(doc, "e.wav"), std::pow(2.0, -2.0 / 1200.0));
    // Text in place of a number, a missing entry and a document that is no object all give ratio
    // 1, which leaves the pitch unchanged.
    EXPECT_EQ(pitchRatioFor(doc, "d.wav"), 1.0);
    EXPECT_EQ(pitchRatioFor(doc, "missing.wav"), 1.0);
    EXPECT_EQ(pitchRatioFor(juce::var(), "a.wav"), 1.0);
    // Comparisons with NaN are false, so limiting the range is not enough to catch it and it needs
    // a check of its own.
    EXPECT_EQ(pitchRatioForCents(std::numeric_limits<double>::quiet_NaN()), 1.0);
}

// Compares the offsets built into the program with the resource file in the source tree, so a
// stale copy is noticed.
TEST(SamplePitchOffsets, EmbeddedDocumentMatchesTheResourceFile)
{
    const auto file = juce::File(KELMO_SOURCE_DIR).getChildFile("Resources/tuning.json");
    const auto embedded = embeddedPitchOffsets();
    if (!file.existsAsFile())
    {
        EXPECT_TRUE(embedded.isVoid()); // nothing embedded: every recording plays as recorded
        return;
    }
    const auto onDisk = juce::JSON::parse(file);
    ASSERT_NE(embedded.getDynamicObject(), nullptr);
    const auto& props = onDisk.getDynamicObject()->getProperties();
    // Equal sizes rule out extra or lost entries, which the loop over the delivered names alone
    // would not reveal.
    EXPECT_EQ(embedded.getDynamicObject()->getProperties().size(), props.size());
    for (int guitar = 0; guitar < 2; ++guitar)
        for (const auto& r : deliveredRecordings(guitar))
        {
            // A missing entry would otherwise pass unnoticed, because the lookup falls back to
            // ratio 1.
            ASSERT_TRUE(props.contains(juce::Identifier(r.fileName))) << r.fileName;
            // The value from disk goes through the same conversion as the embedded one, so the
            // limit of 50 cents applies on both sides.
            EXPECT_DOUBLE_EQ(pitchRatioFor(embedded, r.fileName),
                             pitchRatioForCents(double(props[juce::Identifier(r.fileName)])));
        }
}
