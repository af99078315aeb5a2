// kelmo-soak: renders random MIDI and automation through one instrument instance for a long time
// and reports whether the output stayed finite and within full scale and whether memory stayed
// flat. Usage:
//   kelmo-soak [--minutes M | --seconds S] [--samples DIR] [--seed N] [--max-rss-growth MB]
// The Samples folder defaults to the one the instrument finds itself. The run keeps its own
// user folder (HOME points into a temporary folder), so the user's tunings, presets and
// remembered sample path are neither read nor written. Exits 0 when the run passed.
#include "SoakRun.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: kelmo-soak [--minutes M | --seconds S] [--samples DIR] [--seed N] "
                 "[--max-rss-growth MB]\n";
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    kelmo::SoakOptions options;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        if (i + 1 >= argc)
            return usage();
        const juce::String value(argv[++i]);
        if (arg == "--minutes")
            options.seconds = value.getDoubleValue() * 60.0;
        else if (arg == "--seconds")
            options.seconds = value.getDoubleValue();
        else if (arg == "--samples")
            options.samples = juce::File::getCurrentWorkingDirectory().getChildFile(value);
        else if (arg == "--seed")
            options.seed = std::uint32_t(value.getLargeIntValue());
        else if (arg == "--max-rss-growth")
            options.maxRssGrowthMb = value.getDoubleValue();
        else
            return usage();
    }
    if (!(options.seconds >= 0.0))
        return usage();

    const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    if (options.samples != juce::File())
        setenv("KELMO_ACOUSTIC_SAMPLES", options.samples.getFullPathName().toRawUTF8(), 1);

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto r = kelmo::runSoak(options, [](const juce::String& line) { std::cout << line << std::endl; });

    std::cout << "samples: " << r.samplesStatus << "\n";
    if (!r.samplesReady)
    {
        std::cout << "FAILED: the recordings did not load\n";
        home.getFile().deleteRecursively();
        return 1;
    }
    std::cout << "rendered " << r.blocks << " blocks, " << r.frames << " frames ("
              << juce::String(double(r.frames) / options.sampleRate / 3600.0, 2) << " h of audio) in "
              << juce::String(r.wallSeconds, 1) << " s\n"
              << "sent " << r.midiEvents << " MIDI events, " << r.automationEvents << " automation events, "
              << r.commands << " editor commands, " << r.stateRestores << " state restores ("
              << r.corruptRestores << " damaged blobs first)\n"
              << "largest output sample " << r.largest << ", samples out of bounds " << r.badSamples << "\n"
              << "RSS after load " << juce::String(r.rssAfterLoadMb, 1) << " MiB, at start "
              << juce::String(r.rssStartMb, 1) << " MiB, at end " << juce::String(r.rssEndMb, 1)
              << " MiB, peak " << juce::String(r.rssPeakMb, 1) << " MiB\n";
    if (r.badSamples > 0)
        std::cout << "first bad sample at " << r.firstBadSample << "\n";
    const bool ok = r.passed(options);
    std::cout << (ok ? "PASSED" : "FAILED") << "\n";
    home.getFile().deleteRecursively();
    return ok ? 0 : 1;
}
