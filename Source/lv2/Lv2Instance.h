#pragma once

// One instance of the instrument as an LV2 plug-in: the processor behind control ports, an atom
// port of MIDI and time position, the host's state interface and the latency port. Built into the
// LV2 module only.

// The LV2 headers come before JUCE's, whose X11 headers define macros (Bool) that they use as
// names.
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

// JUCE's plug-in message thread needs the X11 window system that these headers declare first.
// clang-format off
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
// clang-format on

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace acoustic::lv2
{
// The host's transport as its time:Position events tell it. Hosts send one when the position
// stops following on by itself (a start, a stop, a jump, a tempo change), so between them the
// position runs on with the audio. Audio thread.
class HostTransport : public juce::AudioPlayHead
{
public:
    HostTransport(const LV2_URID_Map& map, double sampleRate);

    // Takes over what an atom object of the event port says, if it is a time position.
    void read(const LV2_Atom_Object& object) noexcept;
    // Moves the position on past a block of the given length.
    void advance(int samples) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double rate;
    bool known = false;
    PositionInfo info;
    LV2_URID atomFloat, atomDouble, atomInt, atomLong, position, frame, speed, bar, beat, beatUnit,
        beatsPerBar, beatsPerMinute;
    // A number atom of any of the four numeric types, or nothing.
    juce::Optional<double> number(const LV2_Atom* atom) const noexcept;
};

class Instance : private juce::AudioProcessorListener
{
public:
    // Host's instantiation thread. Null processor parts are never handed out: a failure is
    // reported by the descriptor returning no instance.
    Instance(double sampleRate, int maximumBlockSize, const LV2_URID_Map& map);
    ~Instance() override;

    // Audio thread (connect may come from any thread while run does not).
    void connect(std::uint32_t port, void* data) noexcept;
    void run(std::uint32_t samples) noexcept;

    // The host's activation calls, never at the same time as run: a plug-in activated again
    // starts from silence, its engine and effects prepared afresh.
    void activate();
    void deactivate();

    // The host's state calls; never at the same time as run.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // For the editor's window: the processor itself and its parameters in port order.
    juce::AudioProcessor& audioProcessor() noexcept { return *processor; }
    const std::vector<juce::RangedAudioParameter*>& parameterList() const noexcept { return parameters; }

private:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override;

    // Applies the control ports whose value the host changed since the last block.
    void takeParameterPorts() noexcept;
    void readEvents() noexcept;
    void writeNotifications() noexcept;
    void renderChunk(int offset, int length) noexcept;

    // In this order: JUCE itself, the message thread JUCE's timers run on while the host shows
    // no window, then the processor.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::vector<juce::RangedAudioParameter*> parameters;

    LV2_URID_Map map;
    LV2_URID midiEvent, atomString, atomInt, atomObject, atomBlank, stateKey, programKey, stateChanged;
    HostTransport transport;
    LV2_Atom_Forge forge;

    double sampleRate;
    int maximumBlock;
    std::array<float*, 2> outputs{};
    const LV2_Atom_Sequence* eventPort = nullptr;
    LV2_Atom_Sequence* notificationPort = nullptr;
    float* latencyPort = nullptr;
    const float* freeWheelingPort = nullptr;
    const float* enabledPort = nullptr;
    std::vector<const float*> parameterPorts;
    // What each control port held when it was last taken over. It starts at the parameter's
    // default, so a host that leaves a port at its default does not undo a restored state.
    std::vector<float> takenPortValues;

    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi, chunkMidi;
    // Set when the instrument's state beyond its parameters changed (the preset selection);
    // the host hears of it with the next block, so it knows the session needs saving.
    std::atomic<bool> stateChangedSinceRun{false};
};
} // namespace acoustic::lv2
