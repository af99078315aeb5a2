#pragma once

#include "MidiTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace acoustic::render
{
// The transport an offline render shows the instrument: always playing, at the song position
// of the block about to be rendered, with the tempo and meter of the MIDI file there.
// The renderer moves it between blocks; the processor reads it during a block (same thread).
class TimelinePlayHead : public juce::AudioPlayHead
{
public:
    TimelinePlayHead(const MidiTimeline& song, double rate) noexcept
        : timeline(song), sampleRate(rate)
    {
    }

    // The first sample of the next block. Real-time safe.
    void moveTo(juce::int64 sample) noexcept { position = sample; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    const MidiTimeline& timeline;
    double sampleRate;
    juce::int64 position = 0;
};
} // namespace acoustic::render
