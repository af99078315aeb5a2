/*
 * Drives one audio processor with random blocks, MIDI, parameter changes, editor commands and
 * state restores for a set wall-clock time, and records bad output samples and memory use. runSoak
 * builds a Soak, whose run() sets up the processor, warms it up, then calls block() in a timed
 * loop. One generator, seeded from the options, supplies the random choices, and one report
 * collects the counters. Memory is read from the process status before, between and after these
 * phases, so the order of the steps in run() decides what the figures mean.
 */
#include "SoakRun.h"

#include "plugin/Processor.h"

#include <cmath>
#include <random>

namespace kelmo
{
namespace
{
// Finds the line that starts with the field name and reads the number after its colon. Parsing
// stops at the unit, so "VmRSS: 20480 kB" gives 20480 / 1024 = 20.0. A missing file or field gives
// 0.
double statusFieldMb(const char* field)
{
    const auto lines = juce::StringArray::fromLines(juce::File("/proc/self/status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith(field))
            return double(line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue()) / 1024.0;
    return 0.0;
}

// A host transport that plays at a tempo the run changes now and then.
struct SoakPlayHead : juce::AudioPlayHead
{
    double bpm = 100.0;
    bool playing = true;
    std::int64_t position = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setIsPlaying(playing);
        info.setTimeInSamples(position);
        return info;
    }
};

// Meant for a single run: the counters, the generator and the transport position are set up only
// on construction, and the parameter pointers belong to the processor that lives inside run().
class Soak
{
public:
    Soak(const SoakOptions& o, const std::function<void(const juce::String&)>& out)
        : options(o), progress(out), random(o.seed)
    {
    }

    SoakReport run()
    {
        // Declared before the processor so that it is destroyed after it.
        juce::TemporaryFile presetFolder;
        acoustic::AcousticProcessor processor(presetFolder.getFile());
        report.samplesReady = processor.sampleLibrary().waitUntilReady(120000);
        report.samplesStatus = processor.sampleLibrary().status();
        // The early return leaves samplesReady false, which is enough to make passed() fail.
        if (!report.samplesReady)
            return report;

        processor.setPlayHead(&playHead);
        processor.setNonRealtime(false);
        processor.setRateAndBufferSizeDetails(options.sampleRate, options.maxBlock);
        processor.prepareToPlay(options.sampleRate, options.maxBlock);
        parameters = processor.getParameters();
        // Allocated once at the largest size; block() only makes shorter views onto it.
        buffer.setSize(2, options.maxBlock);
        midi.ensureSize(4096);
        report.rssAfterLoadMb = residentMb();

        // Warm-up: every lazily sized buffer in the chain has been touched before memory counts.
        const auto warmupEnd =
            juce::Time::getMillisecondCounterHiRes() + std::min(10.0, options.seconds) * 1000.0;
        // These blocks go through block() too, so they count in the report's blocks, frames and
        // events, although wallSeconds starts only after them.
        while (juce::Time::getMillisecondCounterHiRes() < warmupEnd)
            block(processor);
        report.rssStartMb = residentMb();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto end = start + options.seconds * 1000.0;
        auto nextProgress = start + options.progressSeconds * 1000.0;
        for (auto now = start; now < end; now = juce::Time::getMillisecondCounterHiRes())
        {
            // The clock is read once per 64 blocks, so a run can go past its end time by up to one
            // such batch.
            for (int i = 0; i < 64; ++i)
                block(processor);
            if (now >= nextProgress)
            {
                // Steps from the planned time rather than from now, so a late line does not shift
                // the later ones.
                nextProgress += options.progressSeconds * 1000.0;
                progress(juce::String((now - start) / 1000.0, 0) + " s: " + juce::String(report.blocks) +
                         " blocks, " + juce::String(double(report.frames) / options.sampleRate / 3600.0, 2) +
                         " h of audio, RSS " + juce::String(residentMb(), 1) + " MiB, largest sample " +
                         juce::String(report.largest, 3));
            }
        }
        report.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        // Taken before releaseResources so that it compares with rssStartMb, which was also read
        // while the processor was prepared.
        report.rssEndMb = residentMb();
        // The high-water mark covers the whole life of the process, loading included, not just the
        // timed part.
        report.rssPeakMb = peakResidentMb();
        processor.releaseResources();
        processor.setPlayHead(nullptr);
        return report;
    }

private:
    // Both ends are included and lo must not exceed hi, so callers picking an index need a
    // non-empty range.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
    float unit() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }

    // A block length: mostly host-like sizes, sometimes anything from 1 up.
    int blockLength()
    {
        if (chance(0.7))
        {
            static constexpr int usual[] = {32, 64, 128, 256, 441, 480, 512, 1024};
            // With maxBlock 256, the five entries from 256 upwards all become 256, and only 32, 64
            // and 128 stay shorter.
            return std::min(options.maxBlock, usual[uniform(0, 7)]);
        }
        return uniform(1, options.maxBlock);
    }

    // Extreme values half of the time: switches and choices also get the in-between ones.
    void automate()
    {
        const int changes = chance(0.5) ? uniform(1, 4) : 0;
        for (int i = 0; i < changes; ++i)
        {
            auto* p = parameters[uniform(0, parameters.size() - 1)];
            // The second draw happens only if the first fails: 25% give 0, 0.75 * 0.33 or about
            // 25% give 1, and the remaining half fall in between.
            const float v = chance(0.25) ? 0.0f : chance(0.33) ? 1.0f : unit();
            p->setValue(v);
            ++report.automationEvents;
        }
    }

    juce::MidiMessage randomMessage()
    {
        const int channel = chance(0.8) ? 1 : uniform(1, 16);
        // The thresholds below are cumulative percentages: under 35 is 35%, 35 to 64 is 30%, and
        // so on down to single-percent cases. Changing one threshold also changes the share of the
        // next case.
        const int kind = uniform(0, 99);
        // Each bound is widened separately, so notes usually lie in 36 to 88 but can reach 0 or
        // 127. Velocity 0, which MIDI receivers treat as a note-off, is let in 5% of the time.
        if (kind < 35)
            return juce::MidiMessage::noteOn(channel, uniform(chance(0.1) ? 0 : 36, chance(0.1) ? 127 : 88),
                                             juce::uint8(uniform(chance(0.05) ? 0 : 1, 127)));
        if (kind < 65)
            return juce::MidiMessage::noteOff(channel, uniform(0, 127), juce::uint8(uniform(0, 127)));
        if (kind < 70)
        {
            static constexpr int switches[] = {24, 26, 28, 29};
            return juce::MidiMessage::noteOn(channel, switches[uniform(0, 3)], juce::uint8(uniform(1, 127)));
        }
        if (kind < 80)
        {
            // 64 is listed twice, so it is drawn twice as often as each other controller.
            static constexpr int controllers[] = {64, 64, 1, 7, 11, 121, 0, 74};
            return juce::MidiMessage::controllerEvent(channel, controllers[uniform(0, 7)], uniform(0, 127));
        }
        if (kind < 86)
            return juce::MidiMessage::pitchWheel(channel, uniform(0, 16383));
        if (kind < 90)
            return juce::MidiMessage::channelPressureChange(channel, uniform(0, 127));
        if (kind < 93)
            return juce::MidiMessage::aftertouchChange(channel, uniform(0, 127), uniform(0, 127));
        if (kind < 94)
            return juce::MidiMessage::allNotesOff(channel);
        if (kind < 95)
            return juce::MidiMessage::allSoundOff(channel);
        if (kind < 96)
            return juce::MidiMessage::programChange(channel, uniform(0, 127));
        if (kind < 97)
        {
            // Only the payload is given; createSysExMessage adds the start and end bytes.
            const juce::uint8 sysex[] = {0x7e, 0x7f, 0x09, 0x01};
            return juce::MidiMessage::createSysExMessage(sysex, int(sizeof(sysex)));
        }
        if (kind < 98)
            return juce::MidiMessage::midiClock();
        if (kind < 99)
            return chance(0.5) ? juce::MidiMessage::midiStart() : juce::MidiMessage::midiStop();
        return juce::MidiMessage::songPositionPointer(uniform(0, 16383));
    }

    // What a host's message thread does between callbacks: editor commands, transport and tempo
    // changes, and saving and restoring the whole instrument (sometimes from a damaged blob).
    void betweenBlocks(acoustic::AcousticProcessor& processor)
    {
        // The chances here are per block, not per second: 0.01 is about one command in 100 blocks,
        // and 0.0005 about one save and restore in 2000.
        if (chance(0.01))
        {
            acoustic::GuitarCommand c;
            c.kind = uniform(0, 4);
            c.string = uniform(0, 5);
            c.fret = uniform(0, 19);
            c.velocity = unit();
            processor.enqueue(c);
            ++report.commands;
        }
        if (chance(0.002))
            playHead.bpm = 40.0 + 200.0 * unit();
        if (chance(0.001))
            playHead.playing = !playHead.playing;
        if (chance(0.0005))
        {
            juce::MemoryBlock saved;
            processor.getStateInformation(saved);
            if (chance(0.3) && saved.getSize() > 0)
            {
                juce::MemoryBlock damaged(saved);
                // The size check above keeps this range valid. For 100 bytes and a cut of 40,
                // either the first 40 bytes remain or one bit of byte 40 is flipped; a cut of 0
                // can leave an empty blob.
                const int cut = uniform(0, int(damaged.getSize()) - 1);
                if (chance(0.5))
                    damaged.setSize(size_t(cut));
                else
                    static_cast<char*>(damaged.getData())[cut] ^= char(1 << uniform(0, 7));
                processor.setStateInformation(damaged.getData(), int(damaged.getSize()));
                ++report.corruptRestores;
            }
            // The damage was done to a copy, so the intact blob is still restored afterwards.
            processor.setStateInformation(saved.getData(), int(saved.getSize()));
            ++report.stateRestores;
        }
    }

    void block(acoustic::AcousticProcessor& processor)
    {
        betweenBlocks(processor);
        automate();
        const int length = blockLength();
        // Drops the previous block's events, and whatever the processor left there, but keeps the
        // reserved storage.
        midi.clear();
        const int events = chance(0.4) ? uniform(1, 6) : 0;
        // Offsets stay below length so that each event falls inside this block.
        for (int i = 0; i < events; ++i)
            midi.addEvent(randomMessage(), uniform(0, length - 1));
        report.midiEvents += events;

        // Shares the memory of buffer without copying or clearing, so processBlock starts with
        // samples left by earlier blocks.
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, length);
        processor.processBlock(view, midi);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* x = view.getReadPointer(ch);
            for (int i = 0; i < length; ++i)
            {
                const float a = std::abs(x[i]);
                // Exactly 1.0 still passes. Only accepted samples update largest, so a sample of
                // 1.5 raises badSamples and leaves largest alone.
                if (std::isfinite(a) && a <= 1.0f)
                {
                    report.largest = std::max(report.largest, a);
                    continue;
                }
                // The old count is compared, so only the first bad sample is described. Its block
                // number is zero-based, as blocks is raised at the end of this method.
                if (report.badSamples++ == 0)
                    report.firstBadSample = "block " + juce::String(report.blocks) + ", channel " +
                                            juce::String(ch) + ", sample " + juce::String(i) + ": " +
                                            juce::String(x[i]);
            }
        }
        // Moved on after rendering, so that during processBlock the play head reports the position
        // of the block's first sample.
        playHead.position += length;
        report.frames += length;
        ++report.blocks;
    }

    // This and progress are references to the caller's objects, which must outlive the Soak.
    const SoakOptions& options;
    const std::function<void(const juce::String&)>& progress;
    std::mt19937 random;
    SoakPlayHead playHead;
    juce::Array<juce::AudioProcessorParameter*> parameters;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    SoakReport report;
};
} // namespace

double residentMb()
{
    return statusFieldMb("VmRSS:");
}

double peakResidentMb()
{
    return statusFieldMb("VmHWM:");
}

SoakReport runSoak(const SoakOptions& options, const std::function<void(const juce::String&)>& progress)
{
    // The temporary Soak ends with this statement, while both arguments are still alive.
    return Soak(options, progress).run();
}
} // namespace kelmo
