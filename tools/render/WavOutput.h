#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <array>
#include <cstdio>
#include <vector>

namespace acoustic::render
{
// Writes a stereo 24-bit PCM WAV file without ever leaving a half-written file at the target:
// the audio goes into a hidden temporary file beside it, which replaces the target only when
// everything has been written. Without `replace`, an existing target is never touched, even one
// that appears while the render runs. One thread at a time.
class WavOutput
{
public:
    WavOutput() = default;
    // Removes the temporary file of an output that was not finished.
    ~WavOutput();

    // Checks the target and creates the temporary file. Returns an empty text or the reason
    // (target exists, is a folder, folder missing or not writable).
    juce::String open(const juce::File& target, bool replace, int sampleRate);

    // Appends frames; false once anything failed (the reason comes from finish()).
    bool write(const float* left, const float* right, int count);

    // Completes the header, closes the file and moves it to the target. Returns an empty text
    // or the reason.
    juce::String finish();

    juce::int64 framesWritten() const noexcept { return frames; }
    // The hidden file the audio goes into until finish(); none when not open.
    juce::File temporaryFile() const { return temporary; }

    // One sample as 24-bit PCM: clipped to full scale, rounded to the nearest step.
    static std::int32_t toPcm24(float sample) noexcept;

    // The largest data a RIFF file can describe.
    static constexpr juce::int64 maxFrames = (0xffffffffLL - 36) / 6;

private:
    void discard();

    juce::File target;
    juce::File temporary;
    std::FILE* file = nullptr;
    bool replace = false;
    int rate = 48000;
    juce::int64 frames = 0;
    juce::String failure;
    std::vector<unsigned char> bytes;

    JUCE_DECLARE_NON_COPYABLE(WavOutput)
};
} // namespace acoustic::render
