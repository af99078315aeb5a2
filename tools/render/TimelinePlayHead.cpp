/*
 * Answers the processor's question about where the song is, by turning the sample position into
 * seconds and asking the timeline for tempo, meter and bar there.
 */
#include "TimelinePlayHead.h"

namespace acoustic::render
{
juce::Optional<juce::AudioPlayHead::PositionInfo> TimelinePlayHead::getPosition() const
{
    // At 48000 Hz, sample 24000 is 0.5 seconds.
    const double seconds = double(position) / sampleRate;
    const auto song = timeline.positionAt(seconds);
    PositionInfo info;
    info.setTimeInSamples(position);
    info.setTimeInSeconds(seconds);
    info.setBpm(song.bpm);
    info.setTimeSignature(TimeSignature{song.numerator, song.denominator});
    info.setPpqPosition(song.ppq);
    info.setPpqPositionOfLastBarStart(song.lastBarStartPpq);
    info.setBarCount(song.bar);
    info.setIsPlaying(true);
    info.setIsRecording(false);
    info.setIsLooping(false);
    return info;
}
} // namespace acoustic::render
