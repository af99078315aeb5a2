// kelmo-render as a user runs it: every failure ends with one clear line on stderr, a non-zero
// exit and no output file; an existing output survives without --force.
#include "support/HostileFiles.h"
#include "support/RenderTestSupport.h"
#include "support/SampleTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

using namespace render_test;

namespace
{
// What one run of the program left behind. The exit code keeps its -1, which no ended process can
// report, when the program did not start or was killed for taking too long.
struct Outcome
{
    int exitCode = -1;
    // Standard output and standard error together, because both streams are read through one pipe.
    juce::String output;
};

// Launches the program without waiting for it. The arguments go over as a list and not through a
// shell, so spaces, brackets and escape characters in a case reach the program as they stand.
bool startRender(juce::ChildProcess& process, const juce::StringArray& arguments)
{
    juce::StringArray command;
    command.add(KELMO_RENDER_PATH);
    command.addArray(arguments);
    return process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
}

// Runs the program to its end and returns all it printed. The read has no time limit of its own,
// so a case that could hang belongs in runRenderWithin.
Outcome runRender(const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    Outcome result;
    if (!startRender(process, arguments))
        return result;
    // Read before waiting: a long output such as that of --list could fill the pipe, and the
    // program would then block on its write while the test waited for its end.
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(60000);
    result.exitCode = int(process.getExitCode());
    return result;
}

// The same, for a run that must end at once: one that is still running after `ms` is killed
// and reported as exit code -1, so a hang fails its test instead of holding up the run.
Outcome runRenderWithin(const juce::StringArray& arguments, int ms)
{
    juce::ChildProcess process;
    Outcome result;
    if (!startRender(process, arguments))
        return result;
    // A failure is one line, far below what the pipe holds, so waiting before reading is safe.
    if (!process.waitForProcessToFinish(ms))
    {
        // The exit code is left at -1, so a check against any real code fails, and the text put in
        // the output tells a timeout from a wrong answer.
        process.kill();
        result.output = "no answer within " + juce::String(ms) + " ms";
        return result;
    }
    result.output = process.readAllProcessOutput();
    result.exitCode = int(process.getExitCode());
    return result;
}

// Gives each test a new folder holding one input for each kind of failure, and points HOME at it
// so that the settings of whoever runs the tests cannot change a result.
class RenderCommand : public testing::Test
{
protected:
    void SetUp() override
    {
        // This only picks an unused name; the directory itself is made by the next call.
        folder = juce::File::createTempFile("render-cmd");
        folder.createDirectory();
        // The program reads the user's tunings and remembered sample path below HOME.
        home = std::make_unique<sample_test::ScopedEnvironment>("HOME", folder.getFullPathName());
        // Two notes of one beat each, 60 then 64, so the song is 2 beats long.
        // RendersAndReportsLevels works out its expected file size from that length.
        song = folder.getChildFile("song.mid");
        ASSERT_TRUE(writeMidi(midiFile({noteTrack({{0, 1, 60}, {1, 1, 64}})}), song));
        folder.getChildFile("garbage.mid").replaceWithText("RIFF nothing of the sort");
        // A well-formed MIDI file with a tempo but no notes, so it gets past the format check and
        // fails on its content.
        ASSERT_TRUE(writeMidi(midiFile({tempoTrack({{0, 90}})}), folder.getChildFile("empty.mid")));
        // Both notes are on channel 10, so choosing channels 1-9,11-16 leaves nothing to play.
        ASSERT_TRUE(writeMidi(midiFile({noteTrack({{0, 1, 36, 10}, {1, 1, 38, 10}})}), folder.getChildFile("drums.mid")));
        // The text is compared after the failure cases, to show that a refused run did not touch
        // the file.
        folder.getChildFile("existing.wav").replaceWithText("keep");
        // An ordinary file used in two ways: as a preset that cannot be loaded, and as the parent
        // in "a-file/out.wav", where a directory would be needed.
        folder.getChildFile("a-file").replaceWithText("x");
        folder.getChildFile("no-guitars").createDirectory();
        // Both guitar folders exist but hold no WAV files, so the error must come from the file
        // counts and not from a folder that is not there.
        folder.getChildFile("empty-set/meta-nylon-guitar").createDirectory();
        folder.getChildFile("empty-set/meta-steel-guitar").createDirectory();
        // An empty File when this run has no generated samples; tests that need sound compare with
        // juce::File() and skip.
        quick = sample_test::generatedQuickSet();
    }
    void TearDown() override
    {
        // The HOME override is dropped before the folder it points to is deleted.
        home.reset();
        folder.deleteRecursively();
    }

    // Builds the path without checking that it exists, so it also serves for files meant to be
    // absent.
    juce::String path(const char* name) const { return folder.getChildFile(name).getFullPathName(); }

    juce::File folder, song, quick;
    // Held by pointer because it can be created only in SetUp, once the folder has its name.
    std::unique_ptr<sample_test::ScopedEnvironment> home;
};
} // namespace

// Runs a table of bad command lines. Exit code 2 stands for wrong options, values or presets, and
// 1 for trouble with the MIDI file, the place of the output or the samples folder. A new row needs
// the code of its group.
TEST_F(RenderCommand, EveryFailureIsOneLineAndAnExitCode)
{
    const auto out = path("out.wav");
    const auto midi = song.getFullPathName();
    const auto samples = quick.getFullPathName();
    const bool haveSamples = quick != juce::File();
    const struct
    {
        juce::StringArray arguments;
        int exitCode;
        // A fragment that must occur somewhere in the line, not the whole line.
        juce::String message;
        // Set for a row whose error shows up only once real samples have loaded; without a
        // generated set that row is passed over and the others still run.
        bool needsSamples;
    } cases[] = {
        // The command line itself.
        {{}, 2, "no MIDI file given", false},
        {{midi}, 2, "no output file given", false},
        {{midi, "-o", path("out.mp3")}, 2, "must end in .wav", false},
        {{midi, "-o", out, "--bogus"}, 2, "unknown option '--bogus'", false},
        {{midi, "-o"}, 2, "-o needs a value", false},
        {{midi, "-o", out, "--rate", "22050"}, 2, "44100, 48000 or 96000", false},
        {{midi, "-o", out, "--block", "0"}, 2, "block size must be a whole number", false},
        {{midi, "-o", out, "--tail", "-1"}, 2, "tail must be a number of seconds", false},
        {{midi, "-o", out, "--set", "strum"}, 2, "expected identifier=value", false},
        {{midi, "-o", out, "--capo", "1", "--capo", "2"}, 2, "--capo is given more than once", false},
        {{midi, "-o", out, "--sound", "1", "--preset", "x.kacoustic"}, 2, "give one of them", false},
        {{midi, "-o", out, "--channels", "1-9,11-17"}, 2, "expected MIDI channels 1-16 and ranges", false},
        {{midi, "-o", out, "--channels=10-9"}, 2, "--channels '10-9': expected MIDI channels", false},
        // Names and values checked against the instrument.
        {{midi, "-o", out, "--sound", "Banjo Deluxe"}, 2, "unknown sound 'Banjo Deluxe'", false},
        {{midi, "-o", out, "--sound", "12"}, 2, "unknown sound '12'", false},
        {{midi, "-o", out, "--preset", path("none.kacoustic")}, 2, "cannot find the preset", false},
        {{midi, "-o", out, "--preset", path("a-file")}, 2, "cannot load the preset", false},
        {{midi, "-o", out, "--tuning", "Drop Q"}, 2, "unknown tuning 'Drop Q'", false},
        {{midi, "-o", out, "--chord-quality", "m8"}, 2, "unknown chord quality 'm8'", false},
        {{midi, "-o", out, "--mode", "drums"}, 2, "choose notes or chord-keys", false},
        {{midi, "-o", out, "--stroke", "sideways"}, 2, "choose down, up or pick", false},
        {{midi, "-o", out, "--auto-pick", "maybe"}, 2, "choose on or off", false},
        {{midi, "-o", out, "--set", "nosuch=1"}, 2, "unknown parameter 'nosuch'", false},
        {{midi, "-o", out, "--set", "strum=300"}, 2, "300 is outside 0 to 250 ms (Strum duration)", false},
        {{midi, "-o", out, "--set", "strum=fast"}, 2, "'fast' is not a number", false},
        {{midi, "-o", out, "--set", "capo=1.5"}, 2, "not a whole number", false},
        {{midi, "-o", out, "--set", "division=1/32"}, 2, "'1/32' is not a choice of Picking rate", false},
        {{midi, "-o", out, "--set", "ring=sometimes"}, 2, "is not on or off", false},
        {{midi, "-o", out, "--capo", "13"}, 2, "13 is outside 0 to 12", false},
        {{midi, "-o", out, "--tempo", "500"}, 2, "500 is outside 40 to 240", false},
        // Files.
        {{path("missing.mid"), "-o", out}, 1, "cannot find the MIDI file", false},
        {{path("garbage.mid"), "-o", out}, 1, "not a readable Standard MIDI File", false},
        {{path("empty.mid"), "-o", out}, 1, "holds no notes", false},
        {{path("drums.mid"), "-o", out, "--channels", "1-9,11-16"}, 1, "holds no notes on the chosen channels", false},
        {{midi, "-o", path("existing.wav")}, 1, "already exists (use --force", false},
        {{midi, "-o", path("missing/out.wav")}, 1, "does not exist", false},
        {{midi, "-o", path("a-file") + "/out.wav"}, 1, "cannot write", false},
        {{midi, "-o", folder.getFullPathName() + "/"}, 2, "must end in .wav", false},
        {{midi, "-o", out, "--samples", path("missing")}, 1, "does not exist", false},
        {{midi, "-o", out, "--samples", path("no-guitars")}, 1, "has no meta-nylon-guitar folder", false},
        {{midi, "-o", out, "--samples", path("empty-set")},
         1,
         "does not load: Samples missing: locate the Samples folder (348 Nylon / 375 Steel). Samples folder " +
             path("empty-set") +
             ": meta-nylon-guitar 0 WAV files, 348 expected; meta-steel-guitar 0 WAV files, 375 expected.",
         false},
        {{midi, "-o", out, "--samples", samples, "--sound", "Folk Strummer", "--set", "reverb=101"},
         2,
         "101 is outside 0 to 100",
         true},
    };

    for (const auto& c : cases)
    {
        if (c.needsSamples && !haveSamples)
            continue;
        const auto label = c.arguments.joinIntoString(" ");
        const auto result = runRender(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << label << "\n" << result.output;
        EXPECT_TRUE(result.output.contains(c.message)) << label << "\n" << result.output;
        EXPECT_TRUE(result.output.startsWith("kelmo-render: ")) << label << "\n" << result.output;
        // The line end that closes the message is trimmed first, so a newline still found means a
        // second line. Empty output would pass here, but the prefix check above fails it.
        EXPECT_EQ(result.output.trimEnd().indexOfChar('\n'), -1) << "one line: " << label << "\n" << result.output;
        // Checked after each row and not once at the end, so the failure names the command line
        // that left the file.
        EXPECT_FALSE(folder.getChildFile("out.wav").exists()) << label;
    }
    EXPECT_EQ(folder.getChildFile("existing.wav").loadFileAsString(), "keep");
    // No temporary file is left behind by any of them.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles, ".*"), 0);
}

// Opening a FIFO for reading blocks until some process opens it for writing, and here none does.
// The program must therefore recognise it before a plain open, and the run is given a time limit
// so that a hang shows up as exit code -1.
TEST_F(RenderCommand, AFifoInPlaceOfAFileIsRefusedAtOnce)
{
    const auto fifo = folder.getChildFile("pipe.kacoustic");
    ASSERT_TRUE(hostile::make(hostile::Kind::fifo, fifo));
    const auto midiFifo = folder.getChildFile("pipe.mid");
    ASSERT_TRUE(hostile::make(hostile::Kind::fifo, midiFifo));
    const auto out = path("out.wav");
    const struct
    {
        juce::StringArray arguments;
        int exitCode;
        // The complete line this time, compared for equality, which also proves that nothing else
        // was printed.
        juce::String message;
    } cases[] = {
        {{song.getFullPathName(), "-o", out, "--preset", fifo.getFullPathName()},
         2,
         "kelmo-render: cannot load the preset " + fifo.getFullPathName() +
             ": Cannot read the preset file, or it exceeds 256 KiB."},
        {{midiFifo.getFullPathName(), "-o", out},
         1,
         "kelmo-render: " + midiFifo.getFullPathName() + " is not a regular file"},
    };
    for (const auto& c : cases)
    {
        const auto label = c.arguments.joinIntoString(" ");
        const auto result = runRenderWithin(c.arguments, 30000);
        EXPECT_EQ(result.exitCode, c.exitCode) << label << "\n" << result.output;
        EXPECT_EQ(result.output.trimEnd(), c.message) << label;
        EXPECT_FALSE(folder.getChildFile("out.wav").exists()) << label;
    }
}

// Looks up a sample of parameters in the output of --list and checks the range printed at the end
// of each one's line, with its unit where it has one.
TEST_F(RenderCommand, TheListGivesEveryRangeInItsUnit)
{
    const auto result = runRender({"--list"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const struct
    {
        const char* id;
        const char* range;
    } cases[] = {
        {"strum", "0 to 250 ms"},
        {"tempo", "40 to 240 bpm"},
        {"human", "0 to 100 %"},
        {"output", "-36 to 6 dB"},
        {"lowCut", "20 to 500 Hz"},
        {"reverbDecay", "0.2 to 12 s"},
        {"compRatio", "1:1 to 12:1"},
        {"tone", "0 to 100 (1.20 kHz to 19.20 kHz)"},
        {"velocity", "1 to 127"},
        {"capo", "0 to 12"},
        {"limiterOn", "on or off"},
    };
    juce::StringArray lines;
    lines.addLines(result.output);
    for (const auto& c : cases)
    {
        // The space after the id keeps a short id from matching a longer one that begins with it,
        // as "reverb" would match "reverbDecay".
        const auto* line = std::find_if(lines.begin(), lines.end(), [&](const juce::String& l)
                                        { return l.trimStart().startsWith(juce::String(c.id) + " "); });
        // Must stop the test here: the next line reads through the pointer, which is past the end
        // when no line matched.
        ASSERT_NE(line, lines.end()) << c.id;
        // The two spaces in front pin down the start of the range: without them "0 to 12" would
        // also accept a line ending in "10 to 12".
        EXPECT_TRUE(line->endsWith("  " + juce::String(c.range))) << *line;
    }
}

// Covers text that the user or a file supplies: a name must be picked without guessing between
// near-equal ones, and control characters must come out as visible text, since a terminal would
// otherwise obey them.
TEST_F(RenderCommand, NamesFromFilesAreChosenExactlyAndPrintedEscaped)
{
    // The user's tunings, where the program reads them below HOME.
    const auto tunings = folder.getChildFile(".config/Kelmo Audio/Kelmo Acoustic/tunings.json");
    ASSERT_TRUE(tunings.getParentDirectory().createDirectory().wasOk());
    // In the raw string the backslashes reach the file as written, and the JSON reader turns them
    // into real escape, bell and newline characters. "drop d" differs from the built-in "Drop D"
    // only in case, which makes "DROP D" match both.
    ASSERT_TRUE(tunings.replaceWithText(R"([
        {"name": "drop d", "notes": [38, 45, 50, 55, 59, 64]},
        {"name": "\u001b]0;owned\u0007\u001b[2JEvil\nline", "notes": [40, 45, 50, 55, 59, 64]}])"));
    // What must be printed instead: the escape character becomes the four characters \x1b, the
    // bell \x07 and the newline \n.
    const juce::String escapedName = "\\x1b]0;owned\\x07\\x1b[2JEvil\\nline";
    // For one-line errors: finds an escape or bell anywhere, or a newline other than the closing
    // one.
    const auto hasControl = [](const juce::String& text) {
        return text.containsAnyOf("\x1b\x07") || text.trimEnd().containsChar('\n');
    };

    const auto listed = runRender({"--list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    // The list has many lines by nature, so hasControl would reject it; only escape and bell are
    // looked for.
    EXPECT_FALSE(listed.output.containsAnyOf("\x1b\x07")) << listed.output;
    // The newlines on both sides show that the name stands alone on one line and was not split at
    // the newline it contains.
    EXPECT_TRUE(listed.output.contains("\n    " + escapedName + "\n")) << listed.output;
    EXPECT_TRUE(listed.output.contains("\n    drop d\n")) << listed.output;

    const auto out = path("out.wav");
    const auto midi = song.getFullPathName();
    const struct
    {
        juce::StringArray arguments;
        // The second row checks the end of the list of known tunings, where the user's two names
        // follow the built-in ones; the third puts the escape character in the argument itself.
        juce::String message;
    } cases[] = {
        {{midi, "-o", out, "--tuning", "DROP D"}, "tuning 'DROP D' is ambiguous: give one of 'Drop D', 'drop d' exactly"},
        {{midi, "-o", out, "--tuning", "Drop Q"}, "Double drop D, drop d, " + escapedName + ")"},
        {{midi, "-o", out, "--tuning", "x\x1b[2J"}, "unknown tuning 'x\\x1b[2J'"},
    };
    for (const auto& c : cases)
    {
        const auto label = c.arguments.joinIntoString(" ");
        const auto result = runRender(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << label << "\n" << result.output;
        EXPECT_TRUE(result.output.startsWith("kelmo-render: ")) << label << "\n" << result.output;
        EXPECT_TRUE(result.output.contains(c.message)) << label << "\n" << result.output;
        EXPECT_FALSE(hasControl(result.output)) << label << "\n" << result.output;
    }

    // A file name.
    const auto missing = runRender({path("gone\x1b[2J.mid"), "-o", out});
    EXPECT_EQ(missing.exitCode, 1) << missing.output;
    EXPECT_TRUE(missing.output.contains("gone\\x1b[2J.mid")) << missing.output;
    EXPECT_FALSE(hasControl(missing.output)) << missing.output;
    EXPECT_FALSE(folder.getChildFile("out.wav").exists());
}

// A full render over an existing file, which --force allows. The length is exact: 96001 frames of
// 6 bytes (two channels of 3) and a 44-byte header make 576050 bytes.
TEST_F(RenderCommand, RendersAndReportsLevels)
{
    if (quick == juce::File())
        GTEST_SKIP() << "no generated sample set in this run";
    const auto out = folder.getChildFile("existing.wav");
    const auto result = runRender({song.getFullPathName(), "-o", out.getFullPathName(), "--samples",
                                   quick.getFullPathName(), "--sound", "Studio Steel", "--tail", "1", "--force"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The minus sign is part of the check: the peak must lie below full scale. No --rate is given,
    // so 48000 Hz is the default.
    EXPECT_TRUE(result.output.contains("48000 Hz, 24-bit stereo; peak -")) << result.output;
    EXPECT_TRUE(result.output.contains("LUFS integrated")) << result.output;
    // 2 beats at 120 bpm, one sample for the last event's moment, then the 1 s tail.
    EXPECT_EQ(out.getSize(), 44 + 6 * (48000 + 1 + 48000));
}

namespace
{
// Samples of the WAV's data at full scale (24-bit stereo, after the 44-byte header).
juce::int64 samplesAtFullScale(const juce::File& wav)
{
    juce::MemoryBlock bytes;
    // An unreadable file gives -1 and not 0, so it cannot pass for a render without clipping.
    if (!wav.loadFileAsData(bytes))
        return -1;
    const auto* b = static_cast<const unsigned char*>(bytes.getData());
    juce::int64 count = 0;
    // Steps through single samples, left and right counted separately, and ignores a last group of
    // fewer than three bytes.
    for (size_t at = 44; at + 3 <= bytes.getSize(); at += 3)
    {
        // Low byte first: FF FF 7F becomes 0x7FFFFF, which is 8388607.
        int v = int(unsigned(b[at]) | unsigned(b[at + 1]) << 8 | unsigned(b[at + 2]) << 16);
        // Values with the top bit set are negative: 0xFFFFFF becomes -1 and 0x800000 becomes
        // -8388608.
        if (v >= 0x800000)
            v -= 0x1000000;
        // The instrument's output stage clips at 0.999999: 8388600 as a 24-bit step.
        count += std::abs(v) >= 8388600 ? 1 : 0;
    }
    return count;
}
} // namespace

// Renders the song once with plain settings and once driven into clipping, then compares the
// program's warning with a count taken from the written file.
TEST_F(RenderCommand, ClippedSamplesAreCountedAndReported)
{
    if (quick == juce::File())
        GTEST_SKIP() << "no generated sample set in this run";
    const struct
    {
        juce::StringArray sets;
        bool clips;
    } cases[] = {
        {{}, false},
        {{"--set", "output=6", "--set", "limiterOn=off", "--set", "compress=100", "--set", "compMakeup=24"}, true},
    };
    for (const auto& c : cases)
    {
        const auto out = folder.getChildFile("loud.wav");
        juce::StringArray arguments{song.getFullPathName(), "-o",          out.getFullPathName(), "--samples",
                                    quick.getFullPathName(), "--sound", "Studio Steel",        "--force"};
        arguments.addArray(c.sets);
        const auto result = runRender(arguments);
        const auto label = c.sets.joinIntoString(" ");
        ASSERT_EQ(result.exitCode, 0) << label << "\n" << result.output;
        const auto clipped = samplesAtFullScale(out);
        // Takes the text between the warning prefix and the end of its line; it is empty when
        // there was no warning.
        const auto warning = result.output.fromFirstOccurrenceOf("kelmo-render: warning: ", false, false)
                                 .upToFirstOccurrenceOf("\n", false, false);
        if (!c.clips)
        {
            EXPECT_EQ(clipped, 0) << label;
            EXPECT_FALSE(result.output.contains("clipped")) << label << "\n" << result.output;
            continue;
        }
        // More than one, because the expected text says "samples" in the plural.
        ASSERT_GT(clipped, 1) << label;
        EXPECT_EQ(warning, juce::String(clipped) + " samples clipped at full scale: lower the output gain or "
                                                              "turn the limiter on")
            << result.output;
        EXPECT_TRUE(result.output.contains("integrated (clipped)")) << result.output;
    }
}

namespace
{
// kelmo-render started on a terminal of its own, as a user runs it, so that it draws its
// progress bar in place. The test keeps the terminal's own side open too: when the program's
// end closes the last handle on it, Linux may report the hang-up to the reader before it has
// passed on the program's last bytes, so a reader racing the exit could lose them.
struct TerminalRun
{
    // Above zero only while there is a child to wait for: -1 before the start, after a failed
    // start and once finish() has collected it.
    pid_t pid = -1;
    int terminal = -1;
    int programSide = -1;
    // Everything the terminal has received so far; read() adds to it and never clears it.
    std::string shown;

    explicit TerminalRun(const juce::StringArray& arguments)
    {
        std::vector<std::string> words{KELMO_RENDER_PATH};
        for (const auto& a : arguments)
            words.push_back(a.toStdString());
        // Filled in a second loop, once words has stopped growing: a push_back could move the
        // strings and leave earlier pointers dangling.
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        // On failure pid stays -1, which the test checks before it reads or sends a signal.
        if (openpty(&terminal, &programSide, nullptr, nullptr, nullptr) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            close(terminal);
            // Starts a new session with this terminal as its controlling one and connects the
            // three standard streams to it, so the program finds itself on a terminal.
            if (login_tty(programSide) == 0)
                execv(argv[0], argv.data());
            // Reached only if the terminal or the program could not be set up. _exit skips the
            // exit handlers and buffered output that the child copied from the test process.
            _exit(127);
        }
    }
    // Cleans up when an assertion leaves the test early. The check on pid matters: kill(-1, ...)
    // would signal every process the user may signal.
    ~TerminalRun()
    {
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (const int fd : {terminal, programSide})
            if (fd >= 0)
                close(fd);
    }

    // Reads what the program writes for up to `ms` milliseconds, or until `until` holds.
    void read(int ms, const std::function<bool()>& until = {})
    {
        const auto end = juce::Time::getMillisecondCounter() + juce::uint32(ms);
        while (juce::Time::getMillisecondCounter() < end && !(until && until()))
        {
            pollfd p{terminal, POLLIN, 0};
            // Waits at most 20 ms at a time, so the deadline and the `until` condition are looked
            // at again even while the program is silent.
            if (poll(&p, 1, 20) > 0)
            {
                char buffer[4096];
                const auto n = ::read(terminal, buffer, sizeof buffer);
                if (n <= 0)
                    return;
                shown.append(buffer, size_t(n));
            }
        }
    }

    // Waits up to 20 s for the program's end, then takes in what it wrote last; its wait
    // status, or -1 when it did not end.
    int finish()
    {
        int status = -1;
        // Up to 1000 rounds of 20 ms. Reading between the checks also keeps the program from
        // blocking on a full terminal buffer before it can end.
        for (int i = 0; i < 1000; ++i)
        {
            if (waitpid(pid, &status, WNOHANG) == pid)
            {
                // The process is collected and its number may be given to another one, so the
                // destructor must no longer signal it.
                pid = -1;
                break;
            }
            status = -1;
            read(20);
        }
        read(200);
        return status;
    }
};
} // namespace

// Interrupts a render under way with each of three signals and checks that its files are gone,
// that the end status tells of the signal and that the terminal line was closed.
TEST_F(RenderCommand, AnInterruptedRenderLeavesNoFileAndEndsItsProgressLine)
{
    if (quick == juce::File())
        GTEST_SKIP() << "no generated sample set in this run";
    // An hour of notes: the bar is drawn long before the render could end, even on a slow
    // machine, so the signal always finds the render under way.
    juce::MidiMessageSequence track;
    // 7200 beats at the default 120 bpm are 3600 s. Each note lasts half a beat, and the pitches
    // run from 48 to 71 and start over.
    for (int beat = 0; beat < 7200; ++beat)
    {
        track.addEvent(juce::MidiMessage::noteOn(1, 48 + beat % 24, 0.8f), beat * ticksPerQuarter);
        track.addEvent(juce::MidiMessage::noteOff(1, 48 + beat % 24), (beat + 0.5) * ticksPerQuarter);
    }
    track.updateMatchedPairs();
    const auto longSong = folder.getChildFile("long.mid");
    ASSERT_TRUE(writeMidi(midiFile({track}), longSong));
    const auto out = folder.getChildFile("long.wav");
    // Counts the hidden temporary files and the finished output together: 1 while a render is
    // writing, 0 once it has cleaned up.
    const auto leftBehind = [&]
    {
        return folder.findChildFiles(juce::File::findFiles, false, ".long.wav.*.part").size() +
               int(out.exists());
    };

    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        SCOPED_TRACE(strsignal(signal));
        TerminalRun run({longSong.getFullPathName(), "-o", out.getFullPathName(), "--samples",
                         quick.getFullPathName(), "--tail", "0"});
        ASSERT_GT(run.pid, 0);
        // Sent once the bar is drawn and audio is going into the temporary file.
        run.read(20000, [&] { return run.shown.find('%') != std::string::npos; });
        ASSERT_NE(run.shown.find('%'), std::string::npos) << run.shown;
        ASSERT_EQ(leftBehind(), 1) << "the render is under way";
        kill(run.pid, signal);
        const int status = run.finish();

        // Either way of ending is accepted: death by the signal itself, or a normal exit with 128
        // plus its number, such as 130 for SIGINT. The -1 from a run that did not end matches
        // neither.
        const bool killedBy = WIFSIGNALED(status) && WTERMSIG(status) == signal;
        const bool exitedWith = WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal;
        EXPECT_TRUE(killedBy || exitedWith) << "wait status " << status;
        EXPECT_EQ(leftBehind(), 0);
        // Stops here on empty output, since back() on an empty string is undefined.
        ASSERT_FALSE(run.shown.empty());
        // A terminal turns the line end into "\r\n".
        EXPECT_EQ(run.shown.back(), '\n') << run.shown;
        EXPECT_EQ(run.shown.find("long.wav:"), std::string::npos) << "interrupted, not finished: " << run.shown;
        // Each signal starts from an empty folder.
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, ".long.wav.*.part"))
            file.deleteFile();
        out.deleteFile();
    }
}
