#pragma once

#include "guitar/ChordLibrary.h"
#include "engine/EngineSettings.h"
#include "effects/FxModel.h"
#include "effects/GuitarEffects.h"
#include "engine/GuitarEngine.h"
#include "presets/GuitarPresets.h"
#include "plugin/ParameterIds.h"
#include "samples/SampleLibrary.h"
#include "guitar/Tunings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <optional>

namespace acoustic
{
// The plug-in's audio processor, one per plug-in instance. It owns every part of the instrument,
// turns the parameters into the per-block snapshots the engine and the effects read, carries
// editor commands to the audio thread through a lock-free queue and publishes a few values back
// (output level, tempo).
//
// Threads: processBlock runs on the host's audio thread (prepareToPlay and releaseResources while
// no block runs); everything else runs on the message thread unless its comment says otherwise.
class AcousticProcessor : public juce::AudioProcessor
{
public:
    // Commands the queue holds before anything but a stop is refused.
    static constexpr int commandCapacity = 128;

    // Builds every member in declaration order; presetFolder goes to the preset store (an empty
    // file selects the default folder). Message thread.
    explicit AcousticProcessor(juce::File presetFolder);
    ~AcousticProcessor() override;

    // The complete host parameter list, in the order the host sees it. Any non-audio thread;
    // allocates (it builds a chord library for the quality names).
    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

    // No input, exactly stereo out. Any thread.
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Host thread while no block runs.
    void prepareToPlay(double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;

    // Audio thread; real-time safe except for the bounded wait for the recordings when the host
    // renders offline.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    // Posts an editor command for the next block. Message thread only (single producer); never
    // blocks. A full queue drops the command and returns false, except a Stop, which always gets
    // through as a reset of the next block.
    bool enqueue(GuitarCommand command);

    // The engine's snapshot of the current parameters (tempo from the "tempo" parameter).
    // Any thread; real-time safe.
    EngineSettings settings() const;

    // The six open-string tunings and the capo. Any thread; real-time safe.
    GuitarSetup guitarSetup() const;

    // The effects snapshot of the current parameters, with the tempo last used by the audio
    // thread. Any thread; real-time safe.
    FxSettings effectSettings() const;

    // The chord the instrument plays for the selected root, quality, voicing and bass in the
    // current tuning. Any thread; real-time safe.
    ChordShape selectedShape() const;

    // The symbol of that chord ("F#m7", "C/E"). Message thread; allocates.
    juce::String chordName() const;

    // Whether chords and strums use the string (0 low E .. 5 high E). Any thread; real-time safe.
    bool stringEnabled(int string) const;

    // A parameter's value in its own range, 0 for an unknown identifier. Any thread; real-time safe.
    float value(juce::StringRef id) const;

    // Sets a parameter (value in its own range) as one host gesture; unknown identifiers are
    // ignored. Message thread.
    void setParameter(juce::StringRef id, float newValue);
    // The framework's old index-based setter stays reachable; the editor uses the one above.
    using juce::AudioProcessor::setParameter;

    // How long the instrument may keep sounding after its last note: string ring-out plus the
    // reverb and delay tails. Any non-audio thread.
    double getTailLengthSeconds() const override;
    // The longest quiet stretch inside that tail: the spacing of the delay's repeats, 0 while the
    // delay is silent. Any non-audio thread.
    double tailGapSeconds() const;

    // Applies the host's tempo and transport to a block's settings: a reported tempo above 0
    // replaces the "tempo" parameter; with the transport not playing, auto-pick is switched off
    // unless the instrument runs as the standalone application (which has no transport).
    // Any thread; real-time safe.
    static void applyHost(EngineSettings& s,
                          const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                          bool standalone) noexcept;

    // Commands waiting for the next block. Any thread.
    int pendingCommands() const noexcept { return commandFifo.getNumReady(); }

    // The instrument's window, a new AcousticEditor each time the host opens it. Message thread.
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Kelmo Acoustic"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    // One host program, "Default"; the factory sounds are not host programs.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    // Host state: the "KelmoAcousticState" document (schema 4, both pages, the preset selection)
    // as a binary XML capture. A restore completes older documents, ignores anything that is not
    // this instrument's state, and resets the engine and effects at the next block. Whatever
    // thread the host calls them on (normally the message thread). A restore takes no lock: the
    // host hears of each parameter change while its audio thread goes on rendering, and blocks
    // that overlap the restore keep the settings of the block before it.
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int size) override;

    // The eleven factory sound names, in index order. Any thread; allocates.
    juce::StringArray presetNames() const;
    // Loads factory sound index 0..10 (other indices do nothing): effects to their defaults,
    // then the sound's settings; performance settings, tunings and capo stay. Every change is one
    // host gesture. Message thread.
    void loadPreset(int index);
    // Applies factory preset index of an effect page (outside the page's list does nothing).
    // Message thread; every change is one host gesture.
    void loadEffectPreset(FxPage page, int index);
    // Sets the six string tunings to tuning index of the tuning library (built-ins first); the
    // capo stays. Message thread; every change is one host gesture.
    void loadTuning(int index);

    // ---- What the audio thread publishes (any thread; real-time safe) ------------------------

    // Fret string 0 (low E) .. 5 (high E) sounds, -1 when silent or for another string.
    int soundingFret(int string) const noexcept;
    // The "Chord keys" key in charge: its pitch class and its MIDI note, -1 when none.
    int liveChordRoot() const noexcept { return engine.liveRoot.load(); }
    int liveChordNote() const noexcept { return engine.liveNote.load(); }
    // Lets the editor's chord selection take over from the live chord key again.
    void clearLiveChord() noexcept;
    // Voices that produced sound in the last rendered sample.
    int activeVoices() const noexcept { return engine.activeVoices.load(); }
    // Output peak level (linear, full scale 1), held with a 120 ms fall.
    float outputPeak() const noexcept { return outputLevel.load(); }
    // Tempo the audio thread last used, beats per minute.
    double currentTempo() const noexcept { return hostTempo.load(); }

    // ---- The editor's pages, saved with the host state (any thread; real-time safe) ----------

    // The effects panel's page, 0..6 in FxPage order; out-of-range values are clamped.
    int effectsPage() const noexcept { return fxPage.load(); }
    void setEffectsPage(int page) noexcept;
    // The instrument view's page, 0 or 1.
    int instrumentPage() const noexcept { return performancePage.load(); }
    void setInstrumentPage(int page) noexcept;

    // ---- Parts the editor works with (message thread) ----------------------------------------

    // The parameter tree, for the editor's attachments.
    juce::AudioProcessorValueTreeState& parameters() noexcept { return state; }
    const juce::AudioProcessorValueTreeState& parameters() const noexcept { return state; }
    GuitarPresets& presetStore() noexcept { return presets; }
    const GuitarPresets& presetStore() const noexcept { return presets; }
    TuningLibrary& tuningLibrary() noexcept { return tunings; }
    const TuningLibrary& tuningLibrary() const noexcept { return tunings; }
    // The chord library's queries are real-time safe on any thread.
    const ChordLibrary& chordLibrary() const noexcept { return chords; }
    // The recordings shared by every instance of the process: status, root, locating a folder,
    // waiting for the loader. Each operation says its own thread rules.
    SampleLibrary& sampleLibrary() const noexcept { return *samples; }

    // ---- For tests and diagnostic tools only: they reach past the editor's surface ----------

    // The engine itself; only the thread that runs the blocks may call its non-const operations.
    GuitarEngine& engineForTests() noexcept { return engine; }
    const GuitarEngine& engineForTests() const noexcept { return engine; }
    const GuitarEffects& effectsForTests() const noexcept { return effects; }
    GuitarEffects& effectsForTests() noexcept { return effects; }
    // Set while the next block starts with a reset of the engine and the effects.
    std::atomic<bool>& resetFlagForTests() noexcept { return resetRequested; }
    // The published level and tempo, writable so a test can start the meter or the tempo from a
    // known value.
    std::atomic<float>& outputPeakForTests() noexcept { return outputLevel; }
    std::atomic<double>& tempoForTests() noexcept { return hostTempo; }

private:
    // Held while the members are built and while they are destroyed when a host does either on a
    // thread other than the message thread, as LV2 hosts may: JUCE's wrappers on Linux run a
    // message thread of their own, and the tree state's timer, which starts with it, must not
    // fire there meanwhile. Declared first, so it is taken before and released after the others.
    std::optional<juce::MessageManagerLock> offThreadLock;
    static std::optional<juce::MessageManagerLock> lockWhenOffTheMessageThread();

    // Members in order of construction.
    TuningLibrary tunings;
    // The effects panel's page, 0..6 in FxPage order; saved with the host state.
    std::atomic<std::int32_t> fxPage{0};
    // The instrument view's page, 0 or 1; saved with the host state.
    std::atomic<std::int32_t> performancePage{0};
    // Shared by every instance of the process: parsing it is most of an instance's creation.
    const ChordLibrary& chords = ChordLibrary::embedded();
    juce::SharedResourcePointer<SampleLibrary> samples;
    // Plays the guitar on the audio thread; other threads read only its published atomics.
    GuitarEngine engine{chords};
    juce::AudioProcessorValueTreeState state;
    GuitarPresets presets;
    // Output peak level (linear, full scale 1), held with a 120 ms fall. Written by the audio thread.
    std::atomic<float> outputLevel{0.0f};
    // Tempo the audio thread last used, beats per minute.
    std::atomic<double> hostTempo{100.0};

    // Discards or runs every queued command. Audio thread; real-time safe.
    void drainCommands(bool discard) noexcept;
    // Runs one editor command on the engine. Audio thread; real-time safe.
    void execute(const GuitarCommand& command) noexcept;
    // Hands the block's MIDI to the engine at each event's sample while the engine renders
    // into the first two channels. Audio thread; real-time safe.
    void render(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;
    // Folds the block's output peak into outputLevel. Audio thread; real-time safe.
    void updateMeter(const juce::AudioBuffer<float>& buffer) noexcept;
    // The raw value behind a parameter identifier that the layout creates. Any thread.
    const std::atomic<float>& raw(const char* id) const noexcept;

    // One slot more than it holds: a juce::AbstractFifo keeps one slot free.
    juce::AbstractFifo commandFifo{commandCapacity + 1};
    std::array<GuitarCommand, commandCapacity + 1> commands{};

    // Set when the engine and the effects must be cleared at the start of the next block.
    std::atomic<bool> resetRequested{false};
    // The studio effects chain; run over every rendered block, cut at a stop's exact sample.
    GuitarEffects effects;

    // Runs the effects over the samples rendered since the last cut and clears them, so their
    // tails end at sample i: an All Sound Off or the stop key. Audio thread; real-time safe.
    void cutEffects(juce::AudioBuffer<float>& buffer, int& start, int i) noexcept;

    // Reads the block's settings, or keeps the last block's while a restore is replacing the
    // parameters, so no block plays part of one state and part of another. Returns whether the
    // engine and the effects must start from silence because a restore has completed since the
    // last block. Audio thread; real-time safe.
    bool takeBlockSettings(const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;
    // Whether a render starts with this block: the host's transport goes from stopped to
    // playing, or an offline render begins. The same project rendered again then draws the same
    // random stream and sounds the same to the bit, while live playing stays varied. Audio
    // thread; real-time safe.
    bool renderStarts(const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;
    // Audio thread only (and prepareToPlay): what the last block saw of the transport and of
    // offline rendering.
    bool transportPlaying = false;
    bool renderingOffline = false;

    // Odd while setStateInformation replaces the parameters: it counts up once before and once
    // after, and the audio thread compares the count before and after it reads them.
    std::atomic<std::uint32_t> restoreCount{0};
    // Audio thread only: the snapshots of the last block and the restore count they followed.
    EngineSettings blockSettings{};
    FxSettings blockEffects{};
    std::uint32_t appliedRestoreCount = 0;

    // The parameters the block snapshots read, looked up by identifier once: a lookup by name
    // on every block would cost more than an idle block itself.
    struct BlockValues
    {
        explicit BlockValues(const AcousticProcessor& processor) noexcept;

        std::array<const std::atomic<float>*, 6> tuning{}, strings{};
        const std::atomic<float> *capo, *mode, *style, *midiMode, *root, *quality, *voicing, *bass, *stroke,
            *velocity, *strum, *human, *palm, *release, *ring, *arp, *legato, *pattern, *division, *tempo,
            *driveType, *modType, *reverbType, *delaySync;
        // Slots 0..45: effect table rows; 46..52: the page switches of pages 0..6.
        std::array<const std::atomic<float>*, fxParameterCount + fxPageCount> fx{};
    };
    const BlockValues values{*this};
    double sampleRate = 48000.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AcousticProcessor)
};
} // namespace acoustic
