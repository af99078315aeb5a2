#include "OfflineRender.h"

#include "TimelinePlayHead.h"

#include <cmath>

namespace acoustic::render
{
namespace
{
juce::int64 toSample(double seconds, double rate)
{
    return juce::int64(std::llround(seconds * rate));
}
} // namespace

RenderResult renderOffline(AcousticProcessor& processor, const MidiTimeline& timeline,
                           const RenderRequest& request, const AudioSink& sink, const ProgressSink& progress)
{
    const double rate = request.sampleRate;
    const int block = juce::jmax(1, request.blockSize);
    RenderResult result;

    TimelinePlayHead head(timeline, rate);
    processor.setNonRealtime(true);
    processor.setPlayConfigDetails(0, 2, rate, block);
    processor.setPlayHead(&head);
    processor.prepareToPlay(rate, block);
    const int latency = juce::jmax(0, processor.getLatencySamples());
    result.latencySamples = latency;

    // Where each message falls, and where a block must end so that it has one tempo.
    std::vector<juce::int64> eventSamples;
    eventSamples.reserve(timeline.events.size());
    for (const auto& e : timeline.events)
        eventSamples.push_back(toSample(e.seconds, rate));
    std::vector<juce::int64> cuts;
    for (const auto& t : timeline.tempos)
        if (const auto at = toSample(t.seconds, rate); at > 0)
            cuts.push_back(at);

    const juce::int64 songEnd = toSample(timeline.lengthSeconds, rate) + 1;
    bool tailKnown = request.tailSeconds.has_value();
    double tail = tailKnown ? *request.tailSeconds : processor.getTailLengthSeconds();
    // Output sample n is processed sample n + latency: the first `latency` samples are the
    // processor's delay and are dropped, as a host's delay compensation does.
    juce::int64 end = songEnd + toSample(tail, rate);

    // Without a given tail, the processor's tail is only the longest the ring-out may take: its
    // worst case leaves many seconds of digital silence after a dry sound, so the render ends
    // once the output has been quiet for a while after the song.
    const bool ringOut = !request.tailSeconds.has_value();
    const auto quiet = float(juce::Decibels::decibelsToGain(silenceDb, -1000.0));
    const auto holdNow = [&] { return toSample(silenceHoldSeconds + processor.tailGapSeconds(), rate); };
    juce::int64 hold = holdNow();
    juce::int64 afterLastLoud = 0; // the output sample after the last one at or above `quiet`

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    midi.ensureSize(size_t(block) * 3 * 16);
    size_t nextEvent = 0;
    size_t nextCut = 0;
    juce::int64 position = 0;

    while (position < end + latency)
    {
        juce::int64 stop = std::min(position + block, end + latency);
        while (nextCut < cuts.size() && cuts[nextCut] <= position)
            ++nextCut;
        if (nextCut < cuts.size())
            stop = std::min(stop, cuts[nextCut]);
        if (!tailKnown && position < songEnd)
            stop = std::min(stop, songEnd);
        const int count = int(stop - position);

        midi.clear();
        while (nextEvent < eventSamples.size() && eventSamples[nextEvent] < stop)
        {
            midi.addEvent(timeline.events[nextEvent].message, int(eventSamples[nextEvent] - position));
            ++nextEvent;
        }

        head.moveTo(position);
        buffer.setSize(2, count, false, false, true);
        {
            const juce::ScopedLock hostLock(processor.getCallbackLock());
            processor.processBlock(buffer, midi);
        }

        // The part of the block that belongs to the output.
        const juce::int64 first = std::max(position, juce::int64(latency));
        bool rangOut = false;
        if (first < stop)
        {
            const int offset = int(first - position);
            const float* left = buffer.getReadPointer(0, offset);
            const float* right = buffer.getReadPointer(1, offset);
            int frames = int(stop - first);
            if (ringOut)
                for (int i = 0; i < frames; ++i)
                {
                    const juce::int64 done = result.frames + i + 1;
                    if (std::abs(left[i]) >= quiet || std::abs(right[i]) >= quiet)
                        afterLastLoud = done;
                    if (done >= songEnd && done - afterLastLoud >= hold)
                    {
                        frames = i + 1;
                        rangOut = true;
                        break;
                    }
                }
            if (!sink(left, right, frames))
            {
                result.stopped = true;
                break;
            }
            result.frames += frames;
        }
        position = stop;
        if (rangOut)
            break;

        if (!tailKnown && position >= songEnd)
        {
            // The tail depends on the settings at the end of the song (the tempo of a synced delay).
            tail = processor.getTailLengthSeconds();
            end = songEnd + toSample(tail, rate);
            hold = holdNow();
            tailKnown = true;
        }
        if (progress)
            progress(double(result.frames) / rate, double(end) / rate);
    }

    processor.releaseResources();
    processor.setPlayHead(nullptr);
    result.tailSeconds = double(std::max(juce::int64(0), result.frames - songEnd)) / rate;
    return result;
}
} // namespace acoustic::render
