// kelmo-render's output side and command line: the 24-bit WAV writer that never leaves a partial
// file or replaces one unasked, the level and loudness figures, and option reading.
#include "Loudness.h"
#include "ProgressBar.h"
#include "RenderOptions.h"
#include "WavOutput.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace acoustic::render;

namespace
{
// Declare this before any WavOutput in a test: locals are destroyed in reverse order, so the
// writer is gone before its folder is deleted.
struct TempFolder
{
    // createTempFile only picks an unused name, so the folder still has to be created.
    TempFolder() : folder(juce::File::createTempFile("render-out")) { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder;
};

// Reads a number of up to four bytes from the file image, last byte first. It does not check the
// range, so the caller must have checked the block's size.
int littleEndian(const juce::MemoryBlock& b, size_t at, int bytes)
{
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + size_t(i)]);
    // Only three-byte values are samples and need their sign extended by hand. The bytes 00 00 c0
    // give 0xc00000 = 12582912, and less 16777216 that is -4194304, the step for -0.5.
    if (bytes == 3 && (v & 0x800000u) != 0)
        return int(v) - 0x1000000;
    return int(v);
}
} // namespace

TEST(RenderWav, SamplesBecomeRounded24BitSteps)
{
    // One step is 1/8388608. Full scale up would be 8388608, one more than 24 bits hold, so 1.0
    // stops at 8388607 while -1.0 fits exactly. 1.4e-7 is about 1.17 steps and gives 1, 0.4 of a
    // step gives 0, and NaN becomes silence.
    const struct
    {
        float in;
        std::int32_t out;
    } cases[] = {{0.0f, 0},           {1.0f, 8388607},        {-1.0f, -8388608},  {1.5f, 8388607},
                 {-7.0f, -8388608},   {0.5f, 4194304},        {-0.5f, -4194304},  {1.4e-7f, 1},
                 {-1.4e-7f, -1},      {0.4f / 8388608.0f, 0}, {std::nanf(""), 0}, {INFINITY, 8388607}};
    for (const auto& c : cases)
        EXPECT_EQ(WavOutput::toPcm24(c.in), c.out) << "input " << c.in;
}

TEST(RenderWav, WritesAStereo24BitFileWithItsSizes)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile("out.wav");
    WavOutput out;
    // An empty string means success here and in finish(); anything else is the message for the
    // user.
    ASSERT_EQ(out.open(target, false, 44100), juce::String());
    EXPECT_FALSE(target.exists()) << "the target appears only when the file is complete";
    const float left[] = {0.5f, -0.25f, 1.0f};
    const float right[] = {-0.5f, 0.0f, -1.0f};
    // Three frames go out in two calls, so the sizes in the header must add up over calls and the
    // samples must join without a gap.
    ASSERT_TRUE(out.write(left, right, 2));
    ASSERT_TRUE(out.write(left + 2, right + 2, 1));
    ASSERT_EQ(out.finish(), juce::String());

    juce::MemoryBlock bytes;
    ASSERT_TRUE(target.loadFileAsData(bytes));
    // 44 header bytes and three frames of two 3-byte samples make 62. The assertion also guards
    // the fixed offsets read below.
    ASSERT_EQ(bytes.getSize(), 44u + 3 * 6);
    EXPECT_EQ(juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes: 62 - 8 = 54.
    EXPECT_EQ(littleEndian(bytes, 4, 4), 36 + 18);
    EXPECT_EQ(littleEndian(bytes, 20, 2), 1);     // integer PCM
    EXPECT_EQ(littleEndian(bytes, 22, 2), 2);     // channels
    EXPECT_EQ(littleEndian(bytes, 24, 4), 44100); // rate
    EXPECT_EQ(littleEndian(bytes, 32, 2), 6);     // bytes per frame
    EXPECT_EQ(littleEndian(bytes, 34, 2), 24);
    EXPECT_EQ(littleEndian(bytes, 40, 4), 18);
    // Left and right alternate, frame by frame. The inputs are fractions that 24 bits hold
    // exactly, apart from the clamped 1.0, so no tolerance is needed.
    const int expected[] = {4194304, -4194304, -2097152, 0, 8388607, -8388608};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(littleEndian(bytes, 44 + i * 3, 3), expected[i]) << "sample " << i;
    // Nothing else is left in the folder.
    EXPECT_EQ(temp.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles,
                                                "*"),
              1);
    // Counting hidden files as well catches a temporary file that the count above would pass over.
    EXPECT_EQ(temp.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
}

TEST(RenderWav, AnExistingFileIsKeptUnlessReplacingIsAsked)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile("song.wav");
    target.replaceWithText("keep me");
    const float zero[] = {0.0f};
    {
        WavOutput out;
        EXPECT_TRUE(out.open(target, false, 48000).contains("already exists (use --force"));
    }
    {
        // Created by someone else while the render ran.
        const auto other = temp.folder.getChildFile("late.wav");
        // The name is free when the writer opens it, so only a second look in finish() can notice
        // the file that appears afterwards.
        WavOutput out;
        ASSERT_EQ(out.open(other, false, 48000), juce::String());
        other.replaceWithText("theirs");
        out.write(zero, zero, 1);
        EXPECT_TRUE(out.finish().contains("created while rendering"));
        EXPECT_EQ(other.loadFileAsString(), "theirs");
    }
    EXPECT_EQ(target.loadFileAsString(), "keep me");
    {
        WavOutput out;
        // With replacing allowed the same path opens, and the size checked below is one frame
        // after the header: 44 + 6 bytes.
        ASSERT_EQ(out.open(target, true, 48000), juce::String());
        out.write(zero, zero, 1);
        ASSERT_EQ(out.finish(), juce::String());
        EXPECT_EQ(target.getSize(), 44 + 6);
    }
    // "song.wav" and "late.wav" remain; the refused finish() must not leave its temporary file
    // beside them.
    EXPECT_EQ(temp.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 2);
}

TEST(RenderWav, UnwritablePlacesAreRefusedAndAnUnfinishedFileLeavesNothing)
{
    TempFolder temp;
    WavOutput out;
    EXPECT_TRUE(out.open(temp.folder.getChildFile("no/such/folder/x.wav"), false, 48000).contains("does not exist"));
    // Even permission to replace does not cover a folder.
    EXPECT_TRUE(out.open(temp.folder, true, 48000).contains("is a folder"));
    const auto file = temp.folder.getChildFile("plain");
    file.replaceWithText("x");
    // Here the parent exists but is a plain file, so nothing can be created beneath it.
    EXPECT_TRUE(out.open(file.getChildFile("x.wav"), false, 48000).startsWith("cannot write"));
    {
        // The inner scope destroys the writer without finish(), which has to remove what it wrote
        // before the folder is counted.
        WavOutput abandoned;
        ASSERT_EQ(abandoned.open(temp.folder.getChildFile("a.wav"), false, 48000), juce::String());
        const float zero[] = {0.0f};
        abandoned.write(zero, zero, 1);
    }
    EXPECT_EQ(temp.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1); // "plain"
}

TEST(RenderLoudness, ASineAtMinus20OnBothChannelsReadsMinus20Lufs)
{
    // BS.1770: a 997 Hz sine at 0 dBFS on one channel is -3.01 LUFS, so on both channels at
    // -20 dBFS it is -20.0 LUFS (the K-weighting is within 0.1 dB of flat at 1 kHz).
    const int rate = 48000;
    LoudnessMeter meter(rate);
    const double amplitude = std::pow(10.0, -20.0 / 20.0);
    // Five seconds are 240000 samples, a multiple of the 1000 added at a time, so the last block
    // does not read past the end.
    std::vector<float> signal(size_t(rate) * 5);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = float(amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * 997.0 * double(i) / rate));
    for (size_t at = 0; at < signal.size(); at += 1000)
        meter.add(signal.data() + at, signal.data() + at, 1000);
    EXPECT_NEAR(meter.integratedLufs(), -20.0, 0.15);
    // peak() is a linear value, here about 0.1, and has to be converted before it is compared in
    // decibels.
    EXPECT_NEAR(LoudnessMeter::decibels(meter.peak()), -20.0, 0.01);

    // A tenth of a second of zeros is both silent and shorter than the 400 ms gating block of
    // BS.1770, so there is no loudness to average and the result is infinite.
    LoudnessMeter silence(rate);
    std::vector<float> zeros(4800, 0.0f);
    silence.add(zeros.data(), zeros.data(), 4800);
    EXPECT_TRUE(std::isinf(silence.integratedLufs()));
    EXPECT_EQ(silence.peak(), 0.0);
}

TEST(RenderProgress, TheBarShowsTheShareDone)
{
    // 5 of 20 seconds is a quarter: 2 of 8 cells. The padding keeps the columns in place as the
    // numbers grow.
    EXPECT_EQ(ProgressBar::line(5.0, 20.0, 8), "[##------]  25%      5.0 / 20.0 s");
    // Past the end the bar and the percentage stop at full, while the seconds still show the real
    // 30.0.
    EXPECT_EQ(ProgressBar::line(30.0, 20.0, 4), "[####] 100%     30.0 / 20.0 s");
}

TEST(RenderOptions, ReadsEveryOptionInBothSpellings)
{
    // Values follow either as the next argument or after "=". In "--set=reverb = 40" the first "="
    // ends the option and the second splits name from value, with the spaces trimmed.
    const auto parsed = parseArguments({"song.mid", "-o", "out.wav", "--sound=Folk Strummer", "--mode", "chord-keys",
                                        "--chord-quality", "m7", "--tuning=Drop D", "--capo", "2", "--stroke", "up",
                                        "--auto-pick", "on", "--tempo", "96", "--rate", "96000", "--block=128",
                                        "--samples", "S", "--tail", "2.5", "--channels", "1-9,11-16", "--set",
                                        "strum=120", "--set=reverb = 40",
                                        "--force", "--quiet"});
    ASSERT_EQ(parsed.error, juce::String());
    const auto& o = parsed.options;
    EXPECT_EQ(o.input, "song.mid");
    EXPECT_EQ(o.output, "out.wav");
    EXPECT_EQ(o.sound, "Folk Strummer");
    EXPECT_EQ(o.mode, "chord-keys");
    EXPECT_EQ(o.quality, "m7");
    EXPECT_EQ(o.tuning, "Drop D");
    // Capo and tempo stay text at this stage, unlike the rate, block size, tail and channels,
    // which are already converted.
    EXPECT_EQ(o.capo, "2");
    EXPECT_EQ(o.stroke, "up");
    EXPECT_EQ(o.autoPick, "on");
    EXPECT_EQ(o.tempo, "96");
    EXPECT_EQ(o.sampleRate, 96000.0);
    EXPECT_EQ(o.blockSize, 128);
    EXPECT_EQ(o.samples, "S");
    // The tail must be present before it is dereferenced on the next line.
    ASSERT_TRUE(o.tail.has_value());
    EXPECT_EQ(*o.tail, 2.5);
    EXPECT_EQ(o.channels, 0xfdff); // every channel but 10
    ASSERT_EQ(o.sets.size(), 2u);
    EXPECT_EQ(o.sets[0], std::make_pair(juce::String("strum"), juce::String("120")));
    EXPECT_EQ(o.sets[1], std::make_pair(juce::String("reverb"), juce::String("40")));
    EXPECT_TRUE(o.force);
    EXPECT_TRUE(o.quiet);

    // The upper-case extension shows that ".WAV" is accepted as an output name.
    const auto defaults = parseArguments({"a.mid", "-o", "b.WAV"});
    ASSERT_EQ(defaults.error, juce::String());
    EXPECT_EQ(defaults.options.sampleRate, 48000.0);
    EXPECT_EQ(defaults.options.blockSize, 512);
    // No tail is kept distinct from a tail of zero seconds.
    EXPECT_FALSE(defaults.options.tail.has_value());
    EXPECT_EQ(defaults.options.channels, allChannels);
    // Help is still recognised with an unknown option beside it and no input or output named.
    EXPECT_TRUE(parseArguments({"--help", "--nonsense"}).options.help);
}

TEST(RenderOptions, ChannelListsAreChannelsAndRangesFrom1To16)
{
    // Channel n is bit n - 1. " 2 , 4-5 " sets bits 1, 3 and 4: 0x02 + 0x08 + 0x10 = 0x1a. Order
    // does not matter between items, but a range must not run backwards, and one bad item refuses
    // the whole list.
    const struct
    {
        const char* text;
        int channels; // -1: refused
    } cases[] = {
        {"10", 0x0200},       {"1-9,11-16", 0xfdff}, {"1-16", 0xffff},   {" 2 , 4-5 ", 0x001a},
        {"3-3", 0x0004},      {"16,1", 0x8001},      {"0", -1},          {"17", -1},
        {"1-17", -1},         {"5-3", -1},           {"", -1},           {"1,,2", -1},
        {"1-", -1},           {"-3", -1},            {"ten", -1},        {"1.5", -1},
        {"+3", -1},           {"1-2-3", -1},
    };
    for (const auto& c : cases)
    {
        const auto parsed = parseChannelList(c.text);
        // A wrongly refused list turns into 0 below, which no accepted case expects, so it fails
        // with its text instead of reading an empty optional.
        if (c.channels < 0)
            EXPECT_FALSE(parsed.has_value()) << c.text;
        else
            EXPECT_EQ(parsed.value_or(0), c.channels) << c.text;
    }
}
