// kelmo-render: plays a Standard MIDI File through Kelmo Acoustic offline and writes a stereo
// 24-bit WAV file. See `kelmo-render --help`.

#include "Interrupt.h"
#include "Loudness.h"
#include "MidiTimeline.h"
#include "OfflineRender.h"
#include "Printable.h"
#include "ProgressBar.h"
#include "RenderOptions.h"
#include "RenderSetup.h"
#include "WavOutput.h"

#include "plugin/Processor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace acoustic;
using namespace acoustic::render;

namespace
{
// Messages carry names and paths from files and the command line, escaped so that they stay
// one line and cannot steer the terminal.
int fail(const juce::String& message, int code = 1)
{
    std::fprintf(stderr, "kelmo-render: %s\n", printable(message).toRawUTF8());
    return code;
}

juce::String levelText(double db, const char* unit)
{
    return std::isfinite(db) ? juce::String(db, 1) + " " + unit : juce::String("-inf ") + unit;
}

juce::File absolute(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// Makes the instrument's own discovery pick the given Samples folder. The folder must hold both
// guitars: a folder the discovery would pass over must not let it fall back to another one.
juce::String chooseSamples(const juce::String& path)
{
    const auto folder = absolute(path);
    if (!folder.isDirectory())
        return "the Samples folder " + folder.getFullPathName() + " does not exist";
    for (const char* guitar : {"meta-nylon-guitar", "meta-steel-guitar"})
        if (!folder.getChildFile(guitar).isDirectory())
            return "the Samples folder " + folder.getFullPathName() + " does not load: it has no " + guitar +
                   " folder";
    setenv("KELMO_ACOUSTIC_SAMPLES", folder.getFullPathName().toRawUTF8(), 1);
    return {};
}

int run(const RenderOptions& options)
{
    if (options.samples.isNotEmpty())
        if (auto problem = chooseSamples(options.samples); problem.isNotEmpty())
            return fail(problem);

    // Checked before anything slow happens, so a wrong path costs no waiting.
    WavOutput output;
    if (!options.list)
    {
        const InterruptsHeld held;
        if (auto problem = output.open(absolute(options.output), options.force, int(options.sampleRate));
            problem.isNotEmpty())
            return fail(problem);
        removeOnInterrupt(output.temporaryFile().getFullPathName());
    }

    AcousticProcessor processor(juce::File{});
    if (options.list)
    {
        std::printf("%s", listing(processor).toRawUTF8());
        return 0;
    }
    if (auto problem = configure(processor, options); problem.isNotEmpty())
        return fail(problem, 2);

    MidiTimeline timeline;
    // A file without a tempo plays at --tempo, else at the 120 beats per minute of the MIDI standard.
    const double fallbackBpm = options.tempo.isNotEmpty() ? double(processor.value("tempo")) : 120.0;
    if (auto problem = timeline.read(absolute(options.input), fallbackBpm, options.channels); problem.isNotEmpty())
        return fail(problem);
    if (options.tempo.isNotEmpty() && timeline.hasTempo && !options.quiet)
        std::fprintf(stderr, "kelmo-render: note: %s has its own tempo; --tempo only sets the instrument's\n",
                     printable(options.input).toRawUTF8());

    auto& library = processor.sampleLibrary();
    const bool ready = library.waitUntilReady(120000);
    const auto root = library.root().getFullPathName();
    if (!ready)
    {
        const auto detail = library.statusDetail();
        return fail("the Samples folder " + root + " does not load: " + library.status() +
                    (detail.isNotEmpty() ? " " + detail : juce::String()) +
                    (options.samples.isEmpty() ? " (use --samples DIR)" : ""));
    }
    if (options.samples.isNotEmpty() && library.root() != absolute(options.samples))
        return fail("the Samples folder " + absolute(options.samples).getFullPathName() +
                    " was not taken (the instrument loaded " + root + ")");

    LoudnessMeter meter(int(options.sampleRate));
    ProgressBar bar(stderr, !options.quiet);
    RenderRequest request;
    request.sampleRate = options.sampleRate;
    request.blockSize = options.blockSize;
    request.tailSeconds = options.tail;
    const auto result = renderOffline(
        processor, timeline, request,
        [&](const float* left, const float* right, int count)
        {
            meter.add(left, right, count);
            return output.write(left, right, count);
        },
        [&](double done, double total) { bar.update(done, total); });
    const double seconds = double(result.frames) / options.sampleRate;
    bar.finish(seconds, seconds);

    const auto written = output.finish();
    removeOnInterrupt({});
    if (written.isNotEmpty())
        return fail(written);

    const double peakDb = LoudnessMeter::decibels(meter.peak());
    std::printf("%s: %.1f s, %d Hz, 24-bit stereo; peak %s, loudness %s integrated%s\n",
                printable(absolute(options.output).getFullPathName()).toRawUTF8(), seconds, int(options.sampleRate),
                levelText(peakDb, "dBFS").toRawUTF8(), levelText(meter.integratedLufs(), "LUFS").toRawUTF8(),
                meter.clippedSamples() > 0 ? " (clipped)" : "");
    // Said even with --quiet: the file is written, but it is not what was meant.
    if (const auto clipped = meter.clippedSamples(); clipped > 0)
        std::fprintf(stderr,
                     "kelmo-render: warning: %lld sample%s clipped at full scale: lower the output gain or turn "
                     "the limiter on\n",
                     (long long)clipped, clipped == 1 ? "" : "s");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));
    const auto parsed = parseArguments(arguments);
    if (parsed.options.help)
    {
        std::printf("%s", usageText().toRawUTF8());
        return 0;
    }
    if (parsed.error.isNotEmpty())
        return fail(parsed.error + " (see kelmo-render --help)", 2);

    installInterruptHandler();
    // The processor's parameter tree and the sample library need the framework's message
    // machinery; no window is ever opened.
    juce::ScopedJuceInitialiser_GUI framework;
    return run(parsed.options);
}
