#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace acoustic
{
// One decoded recording: the WAV file's bytes kept as read from disk, where its sample frames
// start, its format, and what the analysis found (onset, peak, level normalisation). Samples are
// decoded from the bytes on every read, so a recording costs no more memory than its file.
//
// Written only while it is being loaded (loader thread, or a test building a set in code) and
// read-only once it belongs to a published SampleSet.
struct GuitarSample
{
    // The whole file as read from disk.
    juce::MemoryBlock data;
    // Byte position in data of the first sample frame; 0 means none.
    std::uint64_t dataOffset = 0;
    // Whole frames in the "data" chunk.
    std::int32_t frames = 0;
    // 1 or 2.
    std::int32_t channels = 0;
    // Hz; 48000 until decoded.
    std::int32_t sampleRate = 48000;
    // Frame at which playback starts: the detected onset less 2 ms; always below frames.
    std::int32_t startFrame = 0;
    // 2 or 3; 3 until decoded.
    std::int32_t bytesPerSample = 3;
    // Level normalisation factor, 0.5..12; 1 until analysed.
    float gain = 1.0f;
    // Largest absolute sample value seen by the analysis (full scale 1.0); 0 until analysed.
    float peak = 0.0f;
    // Playback-rate factor from the recording's pitch offset; 1 means play as recorded.
    double pitchRatio = 1.0;

    // Reads the whole file, checks its header and analyses peak, onset and gain. Returns false
    // for any file it does not accept (unreadable, not 16/24-bit PCM mono/stereo, malformed
    // chunks, fewer than 4 frames); the sample is then left empty.
    // Loader thread (any non-real-time thread). Not real-time safe: file I/O and allocation.
    bool load(const juce::File& file);

    // The same as load, for a WAV file image already in memory (the bytes are kept).
    // Any non-real-time thread.
    bool loadFromMemory(juce::MemoryBlock fileBytes);

    // Builds a recording from audio held in memory: the audio (1 or 2 channels, at least 4
    // frames) is written as a 24-bit PCM WAV image and decoded and analysed exactly as a file
    // would be. This is how code that has no files (unit tests, tools) makes small sets.
    // Returns null for audio it cannot represent. Any non-real-time thread.
    static std::unique_ptr<GuitarSample> fromAudio(const juce::AudioBuffer<float>& audio, int sampleRate);

    // One sample at full scale ±1.0; 0 for a frame outside 0..frames-1; a channel above the last
    // is taken as the last channel. Any thread; real-time safe (no lock, no allocation).
    float read(int channel, int frame) const noexcept;

    // The signal at a fractional frame position (counted from the start of the data, not from
    // startFrame) by four-point Catmull-Rom interpolation; reads outside the recording count
    // as silence. Any thread; real-time safe.
    float interpolate(int channel, double position) const noexcept;

private:
    bool parse();
    void analyse() noexcept;
    void clear();
};

// Writes audio (1 or 2 channels) as a PCM WAV file image with 16 or 24 bits per sample; values
// are clipped to full scale. Returns an empty block for audio or a format it cannot write.
// Any non-real-time thread.
juce::MemoryBlock encodePcmWav(const juce::AudioBuffer<float>& audio, int sampleRate, int bitsPerSample = 24);

// One guitar's map of recordings by string (0 = low E .. 5 = high E), layer (0..2) and recorded
// MIDI note (0..127), and the owner of those recordings.
//
// Built by one thread (the sample library's loader, or a test) with add(); once it is handed
// out as const it never changes, and every const call may be made from any thread, including
// the audio thread.
class SampleSet
{
public:
    static constexpr int numStrings = 6;
    static constexpr int numLayers = 3;
    static constexpr int numNotes = 128;

    SampleSet() = default;
    SampleSet(SampleSet&&) noexcept = default;
    SampleSet& operator=(SampleSet&&) noexcept = default;
    SampleSet(const SampleSet&) = delete;
    SampleSet& operator=(const SampleSet&) = delete;

    // Takes ownership of a recording and points the slot (string, layer, note) at it; a second
    // recording for the same slot replaces the pointer, and both stay owned and counted.
    // Returns the stored recording, or null (and takes nothing) when the slot is out of range
    // or the sample is null. Builder thread only; not real-time safe.
    const GuitarSample* add(int string, int layer, int note, std::unique_ptr<GuitarSample> sample);

    // The recording for a string 0..5, a layer 0..2 and a standard-tuning MIDI note 0..127, or
    // the nearest one within two semitones (tried in the order n, n-1, n+1, n-2, n+2).
    // rootNote receives the recorded note of the recording returned; for arguments out of range
    // it is left unchanged and null is returned. Any thread; real-time safe.
    const GuitarSample* find(int string, int layer, int note, int& rootNote) const noexcept;

    // The recording in exactly that slot, or null. Any thread; real-time safe.
    const GuitarSample* at(int string, int layer, int note) const noexcept;

    // Number of recordings added (replaced ones included). Any thread; real-time safe.
    int count() const noexcept { return sampleCount; }

private:
    std::array<std::array<std::array<const GuitarSample*, numNotes>, numLayers>, numStrings> table{};
    std::vector<std::unique_ptr<GuitarSample>> samples;
    std::int32_t sampleCount = 0;
};

// Where a recording belongs, read from its file name
// ("INSGuitarNylon_StringA_Vel01Finger_A2_01.wav": string 1, layer 0, note 45).
struct SampleName
{
    int string = 0;
    int layer = 0;
    int note = 0;
};

// Whether (string, layer, note) is the place of a recording delivered for a guitar (0 nylon:
// frets 0..19 on the two E strings and 0..18 on the others; 1 steel: frets 0..20 on every string
// except note 47 on the low E), in every layer alike. Notes are standard-tuning MIDI notes.
// Any thread; real-time safe.
bool isDeliveredPlace(int guitar, int string, int layer, int note) noexcept;

// Reads a recording's file name (with or without its extension); nothing for a name that does
// not give exactly five fields with a known string, a layer 1..3 and a note 0..127.
// Any thread; allocates.
std::optional<SampleName> parseSampleName(const juce::String& fileName);

// The MIDI note of a note field such as "A2" (45) or "As2" (46); nothing for a field that does
// not start with "A".."G" or gives a note outside 0..127. Any thread.
std::optional<int> parseNoteName(const juce::String& field);

// The per-recording pitch offsets (cents by file name) embedded in the plug-in, parsed; a void
// var when the build carries none. Any non-real-time thread.
juce::var embeddedPitchOffsets();

// The playback-rate factor for a pitch offset in cents, clamped to -50..+50 cents.
// Any thread; real-time safe.
double pitchRatioForCents(double cents) noexcept;

// The playback-rate factor for the recording named fileName (with extension) in a parsed
// offsets document; a missing name counts as 0 cents. Any non-real-time thread.
double pitchRatioFor(const juce::var& offsets, const juce::String& fileName);
} // namespace acoustic
