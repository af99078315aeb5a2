#pragma once

#include "guitar/ChordLibrary.h"
#include "engine/EngineSettings.h"
#include "engine/PluckVariation.h"
#include "samples/SampleData.h"
#include "samples/VoiceReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace acoustic
{
/**
    Turns notes, chords and gestures into sounding strings, one output sample at a time.

    Every note first becomes an Event with a due time on the engine's own sample clock, kept in
    a time-ordered queue; tick() starts what is due, so strums spread over time, auto-pick sits
    on a beat grid and "Notes" mode notes that arrive together are fingered as one batch.
    Monophonic per string like a real guitar, with 48 voices so released notes ring out.

    One fixed-size object: voices, queue and MIDI tables are arrays, nothing is allocated,
    locked or waited for after construction. Every call except the constructor and the
    published atomics belongs to the audio thread (or to whichever single thread drives the
    engine, as tests do). The published atomics may be read from any thread; the editor may
    store -1 into liveRoot and liveNote.
*/
class GuitarEngine
{
public:
    static constexpr int maxVoices = 48;
    static constexpr int maxEvents = 256;
    static constexpr int midiChannels = 16;
    static constexpr int maxBatch = 6;
    static constexpr int maxPickingOrder = 12;
    /** Below this level (envelope times gate) a voice is inaudible and is freed. */
    static constexpr float silenceLevel = 0.00005f;
    /** The key switches: keys that play a gesture of the selected chord, or stop everything. */
    static constexpr int strumDownKey = 24; // C1
    static constexpr int strumUpKey = 26;   // D1
    static constexpr int pickKey = 28;      // E1
    static constexpr int stopKey = 29;      // F1

    /** One sounding recording. */
    struct Voice
    {
        const GuitarSample* sample = nullptr; // null when the voice is free
        double position = 0.0;                // read position in frames of the recording
        double increment = 0.0;               // frames per output sample before modulation
        float gain = 0.0f;                    // level from velocity and the recording's gain
        float envelope = 1.0f;                // palm-mute decay envelope
        float envelopeDecay = 1.0f;           // applied to envelope every sample
        float gate = 1.0f;                    // current gate level 0..1
        float gateFrom = 1.0f;
        float gateTo = 1.0f;
        float gateProgress = 1.0f;     // 0..1 along the current gate movement
        float gateStep = 0.0f;         // progress per sample, 0 when not moving
        float brightness = 0.0f;       // pick-attack brightness, positive brighter
        voice_reader::Frame lowpass{}; // one-pole low-pass state, left and right (lanes 0, 1)
        float pressure = 0.0f;         // smoothed pressure driving vibrato
        std::int32_t string = 0;
        std::int32_t pitch = 0;
        std::int32_t midiNote = -1; // owning MIDI key, -1 for none
        std::int32_t channel = 1;   // MIDI channel 1..16 of that key
        bool releasing = false;
        bool keyReleased = false; // key let go but still ringing (pedal or "Let notes ring")
        bool chordVoice = false;  // started by a strum, pick or auto-pick
        std::int64_t keyReleaseTime = -1;
        std::uint64_t serial = 0; // start order, smallest is oldest
        double attackScale = 0.0; // 1 / frames of the 65 ms pick attack, kept for the render loop
        double firstFrame = 0.0;  // the recording's startFrame and frames, converted once for the
        double frameCount = 0.0;  // render loop (exactly: both are 32-bit integers)
        voice_reader::Taps taps;  // the recording's frames around the read position, decoded
        voice_reader::Source source; // where the recording's frames are, and their format
        PluckEcho echo;              // this pluck's own colouring of the attack ("Humanize" above 0)
    };

    /** A note waiting for its time. */
    struct Event
    {
        std::int64_t time = 0;      // due clock value
        std::int32_t string = -1;   // 0..5, or -1 while the string is still to be chosen
        std::int32_t pitch = -1;    // MIDI pitch, -1 for a muted string
        std::int32_t midiNote = -1; // owning MIDI key, -1 for none
        std::int32_t channel = 1;   // owning MIDI channel 1..16
        float velocity = 0.0f;      // 0..1
        float brightness = 0.0f;    // added to the voice's brightness
        bool chordEvent = false;    // part of a chord gesture
        // The owning key went up before the note started while a pedal or "Let notes ring" held
        // it: the voice starts as key-released, so letting the hold go ends it.
        bool keyReleased = false;
    };

    /** Keeps a reference to the chord library, which must outlive the engine.
        Any thread, before audio starts. */
    explicit GuitarEngine(const ChordLibrary& chords);

    GuitarEngine(const GuitarEngine&) = delete;
    GuitarEngine& operator=(const GuitarEngine&) = delete;

    // ---- Block setup (audio thread, real-time safe unless stated) ----------------------------

    /** Takes the output rate, resets the MIDI controllers and the clock, and stops everything.
        Audio thread while no block runs (the host's prepare call); real-time safe. */
    void prepare(double outputSampleRate) noexcept;

    /** The recordings of the selected guitar; null while not loaded (the engine is then
        silent). Sounding voices keep their recording. Audio thread; real-time safe. */
    void setBank(const SampleSet* newBank) noexcept;

    /** Takes over the per-block parameter snapshot, before any MIDI of the block.
        Audio thread; real-time safe. */
    void setSettings(const EngineSettings& s) noexcept;

    // ---- Event queue, random generator, grid, shape (audio thread, real-time safe) -----------

    /** Inserts an event in time order after events due no later; dropped when full. */
    void schedule(Event e) noexcept;

    /** The next value 0..1 of the engine's one xorshift32 stream. */
    float random() noexcept;

    /** Starts the stream again from its seed, and the strings' strike points from their first
        place, so that a render that starts again draws the same humanize, picking order, detune
        and pluck variation as the last time it started. */
    void restartRandom() noexcept
    {
        randomState = randomSeed;
        pluckPlace = {};
    }

    /** Length of one auto-pick step in samples at the current tempo and division. */
    double stepSamples() const noexcept;

    /** The chord that strums and picks play: the live chord key's fingering, else the editor's
        chord, with disabled strings muted. */
    ChordShape currentShape() const noexcept;

    // ---- Voices (audio thread, real-time safe) ------------------------------------------------

    /** Starts a voice for a due event: looks the recording up, releases the string's old note,
        takes a free voice or steals the oldest. Nothing happens without a bank or recording. */
    void start(const Event& e) noexcept;

    /** Renders one stereo sample into left and right (overwriting them) and advances the
        engine's clock by one sample. */
    void tick(float& left, float& right) noexcept;

    /** Renders count stereo samples into left[0..count) and right[0..count) (overwriting them)
        and advances the clock by count: the same output, bit for bit, and the same engine state
        as count calls of tick. Between the moments at which an event or an auto-pick step falls
        due, each voice renders its stretch of samples in one go, which costs far less than
        visiting every voice at every sample. activeVoices is published once, at the end. */
    void render(float* left, float* right, int count) noexcept;

    /** Starts, or shortens, the fade-out of a voice; never lengthens one already running. */
    void release(Voice& v, float milliseconds) noexcept;

    /** Starts a smooth (smoothstep) gate movement from the present level to target. */
    void moveGate(Voice& v, float target, float milliseconds) noexcept;

    /** Ends the notes of MIDI channel 1..16 that only rang because a pedal or "Let notes ring"
        held them after their key went up. Does nothing while "Let notes ring" is on. */
    void finishReleased(int channel) noexcept;

    /** Silences everything at once and clears all performance state; the MIDI controllers
        (pedal, wheel, volume, channel pressure) stay as they are. */
    void stop() noexcept;

    // ---- Strums and picking (audio thread, real-time safe) ------------------------------------

    /** Plays currentShape() as a strum (direction >= 0 down, < 0 up) or, when pick is set, as
        one pass of the picking pattern. midiNote/channel own the events (-1 and 1 for none; a
        note outside 0..127 owns nothing); strings whose bit is set in skipStrings carry over and
        are left out. */
    void playChord(int direction, bool pick, int midiNote, int channel, std::uint32_t skipStrings) noexcept;

    /** Writes the order in which a picked chord visits its playable strings; returns its
        length 0..10. "Random" draws a new shuffle on every call. */
    int pickingOrder(const ChordShape& shape, std::array<int, maxPickingOrder>& order) noexcept;

    /** One string at an absolute fret (capo included), now. Ignored outside capo up to the
        guitar's highestFretOfAnyString, for a string outside 0..5, or when the queue is full. */
    void pluck(int string, int fret, float velocity) noexcept;

    /** Prepares a smooth change to shape: chord voices that move to another note fade quickly;
        those that keep their pitch carry over to the new key (to none for a note outside 0..127).
        Returns the carried strings. */
    std::uint32_t connectChord(const ChordShape& shape, int midiNote, int channel) noexcept;

    // ---- MIDI (audio thread, real-time safe) --------------------------------------------------

    /** Interprets one short MIDI message at the current sample. */
    void handle(const juce::MidiMessage& message) noexcept;

    /** A MIDI velocity 0..1 scaled by "Pick strength" (unchanged at 100), clamped 0.008..1. */
    float midiVelocity(float v) const noexcept;

    /** Chooses strings for 1..6 "Notes" mode events due together, the way a guitarist would
        finger them near the hand position, and starts those that got a string. */
    void assignMidiBatch(Event* batch, int count) noexcept;

    // ---- Published to the editor (any thread reads; audio thread writes) ---------------------

    /** Fret each string sounds, -1 when silent. */
    std::array<std::atomic<std::int32_t>, 6> frets;
    /** Pitch class of the "Chord keys" key in charge, -1 when none (the editor may store -1). */
    std::atomic<std::int32_t> liveRoot{-1};
    /** MIDI note of that key, -1 when none (the editor may store -1). */
    std::atomic<std::int32_t> liveNote{-1};
    /** Voices that produced sound in the last sample. */
    std::atomic<std::int32_t> activeVoices{0};

    // ---- Read-only views for tests and diagnostics (engine's own thread) ---------------------

    const EngineSettings& currentSettings() const noexcept { return settings; }
    const SampleSet* currentBank() const noexcept { return bank; }
    const Voice& voice(int index) const noexcept { return voices[(size_t)index]; }
    int voiceLimit() const noexcept { return voiceCount; }
    int stringVoiceIndex(int string) const noexcept { return stringVoice[(size_t)string]; }
    int queuedEvents() const noexcept { return eventCount; }
    const Event& queuedEvent(int index) const noexcept { return events[(size_t)index]; }
    std::int64_t now() const noexcept { return clock; }
    double rate() const noexcept { return sampleRate; }
    float channelPitchBend(int channel) const noexcept { return pitchBend[channelIndex(channel)]; }
    float channelVolume(int channel) const noexcept { return channelGain[channelIndex(channel)]; }
    float channelModulation(int channel) const noexcept { return modulation[channelIndex(channel)]; }
    float channelPressureOf(int channel) const noexcept { return channelPressure[channelIndex(channel)]; }
    float keyPressure(int channel, int note) const noexcept;
    bool sustainHeld(int channel) const noexcept { return sustain[channelIndex(channel)]; }
    int keysHeld(int channel, int note) const noexcept;
    bool autoPickStopped() const noexcept { return arpStopped; }
    double nextAutoPickTime() const noexcept { return nextArpTime; }
    int autoPickStep() const noexcept { return arpStep; }
    float filterCoefficient() const noexcept { return dampingCoefficient; }

private:
    // 2 pi times the 5.2 Hz vibrato rate, in radians per second.
    static constexpr double vibratoRadiansPerSecond = 32.67256359733385;
    // The longest stretch render gives the voices at once; its per-sample values (vibrato
    // oscillator, mix) live in arrays of this size on the stack.
    static constexpr int spanLength = 64;

    static size_t channelIndex(int channel) noexcept
    {
        return (size_t)juce::jlimit(1, midiChannels, channel) - 1;
    }
    // The key that owns a note, or -1: the per-key tables the render reads have no place for a
    // note outside 0..127.
    static int ownerKey(int midiNote) noexcept { return midiNote >= 0 && midiNote < 128 ? midiNote : -1; }
    static int pitchOf(const ChordShape& shape, int string) noexcept;
    void clearQueue() noexcept { eventCount = 0; }
    template <typename Predicate> void removeEvents(Predicate&& shouldRemove) noexcept;
    void dispatchDueEvents() noexcept;
    void runAutoPick() noexcept;
    int samplesUntilDue(int limit) const noexcept;
    int renderSpan(float* left, float* right, int count) noexcept;
    // renderSpan's arithmetic compiled for AVX2 (GuitarEngineRenderWide.cpp), which renderSpan
    // hands over to where the processor has it: the same operations on wider registers, so the
    // same output bit for bit.
    int renderSpanWide(float* left, float* right, int count) noexcept;
    void freeVoice(int index) noexcept;
    void noteOn(int key, int channel, float velocity) noexcept;
    void noteOff(int key, int channel) noexcept;
    void playKeySwitch(int key, float velocity) noexcept;
    void controller(int number, int value, int channel) noexcept;
    bool keyUp(int channel, int note) const noexcept;

    const ChordLibrary& chords;
    const SampleSet* bank = nullptr;
    EngineSettings settings;
    int voiceCount = 0;
    std::array<Voice, maxVoices> voices{};
    std::array<std::int32_t, 6> stringVoice{-1, -1, -1, -1, -1, -1};
    std::array<Event, maxEvents> events{};
    int eventCount = 0;
    std::array<bool, midiChannels> sustain{};
    std::array<float, midiChannels> pitchBend{};
    std::array<float, midiChannels> modulation{};
    std::array<float, midiChannels> channelGain{};
    std::array<float, midiChannels> channelPressure{};
    std::array<std::array<float, 128>, midiChannels> notePressure{};
    std::array<std::array<std::int32_t, 128>, midiChannels> keysDown{};
    int arpStep = 0;
    int arpNote = -1;
    int arpChannel = 1;
    std::int64_t clock = 0;
    double sampleRate = 48000.0;
    double nextArpTime = 0.0;
    double lfoPhase = 0.0;
    bool arpWasOn = false;
    bool arpStopped = false;
    bool arpFromKey = false;
    float chordKeyVelocity = 0.8f;
    float dampingCoefficient = 0.5f;
    float pressureSmoothing = 0.999f;
    ChordShape lastShape{};
    bool chordHeld = false;
    std::int64_t chordReleaseTime = -1;
    static constexpr std::uint32_t randomSeed = 0x6C616365u;
    std::uint32_t randomState = randomSeed;
    // Where along its range of pluck points each string was last struck, and each voice's two
    // taps for its pluck echo.
    std::array<float, 6> pluckPlace{};
    std::array<std::array<voice_reader::Taps, 2>, maxVoices> echoTaps{};
    std::uint64_t nextSerial = 0;
};

// Removes the queued events that match, keeping the others in their order.
template <typename Predicate> void GuitarEngine::removeEvents(Predicate&& shouldRemove) noexcept
{
    int kept = 0;
    for (int i = 0; i < eventCount; ++i)
        if (!shouldRemove(events[(size_t)i]))
            events[(size_t)kept++] = events[(size_t)i];
    eventCount = kept;
}
} // namespace acoustic
