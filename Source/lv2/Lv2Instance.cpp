/*
 * Runs the instrument's processor behind LV2's C interface. A host finds the entry points through
 * lv2_descriptor, gets an Instance from instantiate, and hands over its buffers through connect
 * before it calls run. Each run first reads the event port into MIDI and transport, then takes
 * changed control ports, renders in chunks no longer than the prepared block, and last writes
 * notifications and latency. HostTransport holds the position that the processor asks for while it
 * renders. State travels apart from this, as text through save and restore.
 */
#include "lv2/Lv2Instance.h"

#include "lv2/Lv2Description.h"
#include "lv2/Lv2Ports.h"

#include <cstring>

namespace acoustic::lv2
{
namespace
{
// The host gives the same URI the same number each time, so the constructors keep the results and
// the audio thread compares plain integers.
LV2_URID mapped(const LV2_URID_Map& map, const char* uri)
{
    return map.map(map.handle, uri);
}

// A juce::String, so that the key suffixes can be appended to it.
juce::String pluginUri()
{
    return KELMO_LV2_URI;
}

// Room for the MIDI of one block, so that adding events does not allocate on the audio thread.
constexpr int midiBytesPerBlock = 8192;
} // namespace

// Every URI is mapped here once, because the host's map call is not promised to be fit for the
// audio thread, where read and number need the results.
HostTransport::HostTransport(const LV2_URID_Map& map, double sampleRate)
    : rate(sampleRate), atomFloat(mapped(map, LV2_ATOM__Float)), atomDouble(mapped(map, LV2_ATOM__Double)),
      atomInt(mapped(map, LV2_ATOM__Int)), atomLong(mapped(map, LV2_ATOM__Long)),
      position(mapped(map, LV2_TIME__Position)), frame(mapped(map, LV2_TIME__frame)),
      speed(mapped(map, LV2_TIME__speed)), bar(mapped(map, LV2_TIME__bar)),
      beat(mapped(map, LV2_TIME__barBeat)), beatUnit(mapped(map, LV2_TIME__beatUnit)),
      beatsPerBar(mapped(map, LV2_TIME__beatsPerBar)), beatsPerMinute(mapped(map, LV2_TIME__beatsPerMinute))
{
}

// Hosts may send the same property as a float, double, int or long, so the atom's own type decides
// how its body is read. The size is checked before the body is touched. A missing property (null),
// a short body or another type gives nothing, which callers take as "not told".
juce::Optional<double> HostTransport::number(const LV2_Atom* atom) const noexcept
{
    if (atom == nullptr)
        return {};
    const auto* body = LV2_ATOM_BODY_CONST(atom);
    if (atom->type == atomFloat && atom->size >= sizeof(float))
        return double(*static_cast<const float*>(body));
    if (atom->type == atomDouble && atom->size >= sizeof(double))
        return *static_cast<const double*>(body);
    if (atom->type == atomInt && atom->size >= sizeof(std::int32_t))
        return double(*static_cast<const std::int32_t*>(body));
    if (atom->type == atomLong && atom->size >= sizeof(std::int64_t))
        return double(*static_cast<const std::int64_t*>(body));
    return {};
}

// Works as an update: a property that the event leaves out keeps the value it had from earlier
// events.
void HostTransport::read(const LV2_Atom_Object& object) noexcept
{
    if (object.body.otype != position)
        return;
    // These start as null because lv2_atom_object_get sets only the ones it finds; the closing 0
    // ends its list of key and target pairs.
    const LV2_Atom *atomFrame = nullptr, *atomSpeed = nullptr, *atomBar = nullptr, *atomBeat = nullptr,
                   *atomBeatUnit = nullptr, *atomBeatsPerBar = nullptr, *atomBpm = nullptr;
    lv2_atom_object_get(&object, frame, &atomFrame, speed, &atomSpeed, bar, &atomBar, beat, &atomBeat,
                        beatUnit, &atomBeatUnit, beatsPerBar, &atomBeatsPerBar, beatsPerMinute, &atomBpm, 0);
    known = true;
    if (const auto v = number(atomSpeed))
        info.setIsPlaying(*v != 0.0);
    // A tempo of zero or less is passed over, so the last usable one stays for advance to count
    // quarter notes with.
    if (const auto v = number(atomBpm); v.hasValue() && *v > 0.0)
        info.setBpm(*v);
    if (const auto v = number(atomFrame))
        info.setTimeInSamples(juce::int64(*v));
    if (const auto v = number(atomBar))
        info.setBarCount(juce::int64(*v));
    // Both are kept as locals, since the time signature and the quarter-note position below need
    // them.
    const auto perBar = number(atomBeatsPerBar);
    const auto unit = number(atomBeatUnit);
    if (perBar.hasValue() && unit.hasValue() && *perBar > 0.0 && *unit > 0.0)
        info.setTimeSignature(TimeSignature{int(*perBar), int(*unit)});
    // Quarter notes from the bar's start and the beat inside the bar.
    if (const auto inBar = number(atomBeat);
        inBar.hasValue() && info.getBarCount().hasValue() && perBar.hasValue())
    {
        // Beats become quarter notes by the beat unit; without a usable unit a beat counts as a
        // quarter. In 6/8, bar 2 and beat 3 give (2 * 6 + 3) * 4 / 8 = 7.5 quarters.
        const double quarter = unit.hasValue() && *unit > 0.0 ? 4.0 / *unit : 1.0;
        info.setPpqPosition((double(*info.getBarCount()) * *perBar + *inBar) * quarter);
    }
}

// Keeps the position right between the host's events, chunk by chunk. Before the first position
// event, or while stopped, nothing moves.
void HostTransport::advance(int samples) noexcept
{
    if (!known || !info.getIsPlaying())
        return;
    if (const auto at = info.getTimeInSamples())
        info.setTimeInSamples(*at + samples);
    // Samples to seconds to quarter notes: 24000 samples at 48000 Hz and 120 bpm are 0.5 s, so the
    // position grows by 1.
    if (const auto ppq = info.getPpqPosition(); ppq.hasValue() && info.getBpm().hasValue())
        info.setPpqPosition(*ppq + double(samples) / rate * *info.getBpm() / 60.0);
}

// Called by the processor through its play head. Until a position event has come it answers with
// nothing, not with a position of zero.
juce::Optional<juce::AudioPlayHead::PositionInfo> HostTransport::getPosition() const
{
    if (!known)
        return {};
    // The seconds are worked out on a copy from the sample position, so advance has no second
    // clock to keep in step.
    auto answer = info;
    if (const auto at = info.getTimeInSamples())
        answer.setTimeInSeconds(double(*at) / rate);
    return answer;
}

// Leaves the processor prepared and listening, with all buffers at full size. The host's map is
// copied into the member first, and the initialisers after it use that copy.
Instance::Instance(double rate, int maximumBlockSize, const LV2_URID_Map& hostMap)
    : map(hostMap), midiEvent(mapped(map, LV2_MIDI__MidiEvent)), atomString(mapped(map, LV2_ATOM__String)),
      atomInt(mapped(map, LV2_ATOM__Int)), atomObject(mapped(map, LV2_ATOM__Object)),
      atomBlank(mapped(map, LV2_ATOM__Blank)),
      stateKey(mapped(map, (pluginUri() + stateKeySuffix).toRawUTF8())),
      programKey(mapped(map, (pluginUri() + programKeySuffix).toRawUTF8())),
      stateChanged(mapped(map, LV2_STATE__StateChanged)), transport(map, rate), sampleRate(rate),
      maximumBlock(maximumBlockSize)
{
    // JUCE's processor base class picks up the wrapper type while it is constructed, so the type
    // is set just around this call and then put back.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_LV2);
    processor.reset(createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);

    for (auto* p : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
        {
            // The index in this list ties everything together: parameters[i], takenPortValues[i]
            // and parameterPorts[i] belong to port firstParameter + i.
            parameters.push_back(ranged);
            // takeParameterPorts compares exactly, so this must be the very number the port
            // publishes. A default of 350 that came back from the normalised value as 349.999939
            // would look like a change by the host.
            takenPortValues.push_back(float(defaultInUnits(*ranged)));
        }
    parameterPorts.assign(parameters.size(), nullptr);

    lv2_atom_forge_init(&forge, &map);
    processor->addListener(this);
    processor->setPlayHead(&transport);
    processor->enableAllBuses();
    processor->setRateAndBufferSizeDetails(rate, maximumBlockSize);
    processor->prepareToPlay(rate, maximumBlockSize);
    // At least two channels, because renderChunk reads one for each of the two output ports. The
    // length also sets the chunk size in run.
    audio.setSize(juce::jmax(2, processor->getTotalNumOutputChannels()), maximumBlockSize);
    midi.ensureSize(midiBytesPerBlock);
    chunkMidi.ensureSize(midiBytesPerBlock);
}

// The transport is declared after the processor and would be destroyed before it. The processor is
// therefore detached and deleted here by hand, while its listener and play head still exist.
Instance::~Instance()
{
    processor->removeListener(this);
    processor->setPlayHead(nullptr);
    processor->releaseResources();
    processor.reset();
}

// Uses the constructor's rate and block bound again, as both hold for the instance's whole life.
void Instance::activate()
{
    processor->prepareToPlay(sampleRate, maximumBlock);
}

void Instance::deactivate()
{
    processor->releaseResources();
}

// May come from a thread other than the audio thread, so it only raises an atomic flag, which
// writeNotifications picks up. Changes of other kinds, such as latency, raise nothing; run reports
// the latency after each block anyway.
void Instance::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.nonParameterStateChanged)
        stateChangedSinceRun.store(true);
}

// Only stores the pointer; nothing is read until run. Null is accepted here, and each user of a
// port checks for it.
void Instance::connect(std::uint32_t port, void* data) noexcept
{
    switch (port)
    {
    case audioOutLeft:
    case audioOutRight:
        // The two audio ports have the indices 0 and 1, so the port number is also the index into
        // outputs.
        outputs[port] = static_cast<float*>(data);
        return;
    case events:
        eventPort = static_cast<const LV2_Atom_Sequence*>(data);
        return;
    case notifications:
        notificationPort = static_cast<LV2_Atom_Sequence*>(data);
        return;
    case latency:
        latencyPort = static_cast<float*>(data);
        return;
    case freeWheeling:
        freeWheelingPort = static_cast<const float*>(data);
        return;
    case enabled:
        enabledPort = static_cast<const float*>(data);
        return;
    default:
        // The first test keeps the unsigned subtraction from wrapping round. Port 9 is parameter 9
        // - 7 = 2; a port past the last parameter is ignored.
        if (port >= firstParameter && port - firstParameter < parameterPorts.size())
            parameterPorts[port - firstParameter] = static_cast<const float*>(data);
        return;
    }
}

void Instance::takeParameterPorts() noexcept
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto* port = parameterPorts[i];
        // Compared with what the port last held, not with the parameter's present value. A change
        // made in the editor or by a restore thus stays until the host really moves the port.
        if (port == nullptr || *port == takenPortValues[i])
            continue;
        // The port's raw value is kept, not the converted one, so a value that the range rounds is
        // not taken again in every block.
        takenPortValues[i] = *port;
        auto* p = parameters[i];
        const float normalised = p->convertTo0to1(*port);
        // As automation from the host: the parameter's listeners hear of it, the host is not
        // told again of what it set itself.
        p->setValue(normalised);
        p->sendValueChangedMessageToListeners(normalised);
    }
}

void Instance::readEvents() noexcept
{
    // Cleared before the port is checked, so that an unconnected port leaves no notes over from
    // the last block.
    midi.clear();
    if (eventPort == nullptr)
        return;
    for (auto* event = lv2_atom_sequence_begin(&eventPort->body);
         !lv2_atom_sequence_is_end(&eventPort->body, eventPort->atom.size, event);
         event = lv2_atom_sequence_next(event))
    {
        const auto& body = event->body;
        // Frames count from the start of the whole block; renderChunk shifts them to its chunk.
        if (body.type == midiEvent)
            midi.addEvent(LV2_ATOM_BODY_CONST(&body), int(body.size), int(event->time.frames));
        else if (body.type == atomObject || body.type == atomBlank)
            transport.read(*reinterpret_cast<const LV2_Atom_Object*>(&body));
    }
}

void Instance::writeNotifications() noexcept
{
    if (notificationPort == nullptr)
        return;
    // On entry the host keeps the buffer's room in atom.size. The forge writes its sequence header
    // over that field, so it has to be read first.
    const auto capacity = notificationPort->atom.size;
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(notificationPort), capacity);
    LV2_Atom_Forge_Frame sequence;
    if (lv2_atom_forge_sequence_head(&forge, &sequence, 0) == 0)
        return;
    // Reads and clears in one step: a change that arrives after it stays flagged for the next
    // block.
    if (stateChangedSinceRun.exchange(false))
    {
        LV2_Atom_Forge_Frame object;
        // The event is stamped with frame 0, the block's start. Its object has a type and no
        // properties, as the type alone is the message.
        if (lv2_atom_forge_frame_time(&forge, 0) != 0)
        {
            lv2_atom_forge_object(&forge, &object, 0, stateChanged);
            lv2_atom_forge_pop(&forge, &object);
        }
    }
    // Closed even with no event inside, so the host finds an empty sequence and not its own size
    // value.
    lv2_atom_forge_pop(&forge, &sequence);
}

// Offset and length are in samples of the host's block; length must not exceed the prepared size.
void Instance::renderChunk(int offset, int length) noexcept
{
    // Refers to the memory of audio without allocating, and gives the processor a buffer of
    // exactly this chunk's length.
    juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), audio.getNumChannels(), length);
    chunkMidi.clear();
    // Takes the events from offset up to, not including, offset + length. An event at frame 600
    // lands at 600 - 512 = 88 in the chunk that starts at 512.
    chunkMidi.addEvents(midi, offset, length, -offset);
    // An unconnected enabled port counts as on.
    if (enabledPort == nullptr || *enabledPort > 0.5f)
        processor->processBlock(block, chunkMidi);
    else
        block.clear();
    for (size_t ch = 0; ch < outputs.size(); ++ch)
        if (outputs[ch] != nullptr)
            std::memcpy(outputs[ch] + offset, block.getReadPointer(int(ch)), size_t(length) * sizeof(float));
    // After rendering, so that the processor sees the position of the chunk's start. It also runs
    // on while the plug-in is switched off.
    transport.advance(length);
}

void Instance::run(std::uint32_t samples) noexcept
{
    readEvents();
    takeParameterPorts();
    processor->setNonRealtime(freeWheelingPort != nullptr && *freeWheelingPort > 0.5f);
    // A host that breaks its promised block bound still gets every sample, in blocks the
    // processor was prepared for.
    const int maximum = audio.getNumSamples();
    // With 1200 samples and a maximum of 512 the chunks are 512, 512 and 176 long. The maximum is
    // above zero because instantiate refuses anything less, and the loop needs that to end. With
    // no samples, nothing is rendered but the ports are still served.
    for (int offset = 0; offset < int(samples); offset += maximum)
        renderChunk(offset, juce::jmin(maximum, int(samples) - offset));
    // After the chunks, so a state change raised during rendering is told in the same block.
    writeNotifications();
    if (latencyPort != nullptr)
        *latencyPort = float(processor->getLatencySamples());
}

LV2_State_Status Instance::save(LV2_State_Store_Function store, LV2_State_Handle handle)
{
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    const auto text = state.toBase64Encoding();
    // The size includes the closing zero, as LV2 strings require. Text is portable between
    // machines, so the value can carry both flags.
    return store(handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Instance::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    size_t size = 0;
    std::uint32_t type = 0, flags = 0;
    // The earlier build's one program: there is nothing to change for it.
    if (retrieve(handle, programKey, &size, &type, &flags) != nullptr)
        return LV2_STATE_SUCCESS;
    // Each way out before setStateInformation leaves the processor as it was.
    const auto* data = retrieve(handle, stateKey, &size, &type, &flags);
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != atomString)
        return LV2_STATE_ERR_BAD_TYPE;
    juce::MemoryBlock state;
    if (!state.fromBase64Encoding(
            juce::String::fromUTF8(static_cast<const char*>(data), int(size)).trimEnd()))
        return LV2_STATE_ERR_UNKNOWN;
    // The taken port values are left alone, so ports the host does not move cannot overwrite what
    // was just restored. An open window tells the host the new values in its next idle.
    processor->setStateInformation(state.getData(), int(state.getSize()));
    return LV2_STATE_SUCCESS;
}
} // namespace acoustic::lv2

namespace
{
using acoustic::lv2::Instance;

// The host's list ends with a null pointer, and the list itself may be null. The entry is returned
// whole, so callers check its data themselves.
const LV2_Feature* feature(const LV2_Feature* const* features, const char* uri)
{
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, uri) == 0)
            return *f;
    return nullptr;
}

// The host's promised largest block, from its options.
int maximumBlockLength(const LV2_Feature* const* features, const LV2_URID_Map& map)
{
    const auto* options = feature(features, LV2_OPTIONS__options);
    if (options == nullptr || options->data == nullptr)
        return 0;
    const auto key = map.map(map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto intType = map.map(map.handle, LV2_ATOM__Int);
    const auto longType = map.map(map.handle, LV2_ATOM__Long);
    // The list ends with an entry whose key is 0 and whose value is null. 0 is returned when no
    // usable length is found, which instantiate treats as a refusal.
    for (auto* o = static_cast<const LV2_Options_Option*>(options->data); o->key != 0 || o->value != nullptr;
         ++o)
        if (o->key == key && o->value != nullptr)
        {
            if (o->type == intType)
                return *static_cast<const std::int32_t*>(o->value);
            if (o->type == longType)
                return int(*static_cast<const std::int64_t*>(o->value));
        }
    return 0;
}

// Returns null, LV2's sign of failure, without the host's URID map, a positive block length or a
// positive rate. The buffers and chunks of Instance are sized from these.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    const auto* mapFeature = feature(features, LV2_URID__map);
    if (mapFeature == nullptr || mapFeature->data == nullptr)
        return nullptr;
    const auto& map = *static_cast<const LV2_URID_Map*>(mapFeature->data);
    const int blockLength = maximumBlockLength(features, map);
    if (blockLength <= 0 || rate <= 0.0)
        return nullptr;
    return new Instance(rate, blockLength, map);
}

const void* extensionData(const char* uri)
{
    // Static, since the host keeps the pointer. The lambdas capture nothing and so convert to the
    // plain C function pointers that LV2 wants.
    static const LV2_State_Interface state{
        [](LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, std::uint32_t,
           const LV2_Feature* const*) { return static_cast<Instance*>(h)->save(store, handle); },
        [](LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, std::uint32_t,
           const LV2_Feature* const*) { return static_cast<Instance*>(h)->restore(retrieve, handle); }};
    return std::strcmp(uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}
} // namespace

// Hosts count the index up until they get null, so one plug-in answers at 0 only.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index)
{
    static const LV2_Descriptor descriptor{
        KELMO_LV2_URI,
        instantiate,
        [](LV2_Handle h, std::uint32_t port, void* data) { static_cast<Instance*>(h)->connect(port, data); },
        [](LV2_Handle h) { static_cast<Instance*>(h)->activate(); },
        [](LV2_Handle h, std::uint32_t samples) { static_cast<Instance*>(h)->run(samples); },
        [](LV2_Handle h) { static_cast<Instance*>(h)->deactivate(); },
        [](LV2_Handle h) { delete static_cast<Instance*>(h); },
        extensionData};
    return index == 0 ? &descriptor : nullptr;
}
