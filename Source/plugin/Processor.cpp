#include "plugin/Processor.h"

#include "editor/AcousticEditor.h"
#include "plugin/FactorySounds.h"
#include "engine/MidiMessageLength.h"

#include <cmath>

namespace acoustic
{
namespace
{
int truncated(float v) noexcept
{
    return static_cast<int>(v);
}
} // namespace

AcousticProcessor::AcousticProcessor(juce::File presetFolder)
    : juce::AudioProcessor(BusesProperties().withOutput("Stereo", juce::AudioChannelSet::stereo(), true)),
      offThreadLock(lockWhenOffTheMessageThread()), tunings(juce::File()),
      state(*this, nullptr, "KelmoAcousticState", layout()),
      // Parameter counts of the three older preset schemas; the current one holds them all.
      presets(state, ".kacoustic", factorySoundNames(), {28, 29, 30}, presetFolder)
{
    offThreadLock.reset();
}

AcousticProcessor::~AcousticProcessor()
{
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        messages != nullptr && !messages->isThisTheMessageThread())
        offThreadLock.emplace();
}

std::optional<juce::MessageManagerLock> AcousticProcessor::lockWhenOffTheMessageThread()
{
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        messages != nullptr && !messages->isThisTheMessageThread())
        return std::optional<juce::MessageManagerLock>(std::in_place);
    return std::nullopt;
}

const std::atomic<float>& AcousticProcessor::raw(const char* id) const noexcept
{
    // Only identifiers that layout() creates are asked for, so the lookup cannot fail.
    auto* p = state.getRawParameterValue(id);
    jassert(p != nullptr);
    return *p;
}

bool AcousticProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet().size() == 0 &&
           layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void AcousticProcessor::prepareToPlay(double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    // What the first block keeps should it overlap a restore.
    blockSettings = settings();
    blockEffects = effectSettings();
    engine.prepare(newSampleRate);
    // A host prepares again before each offline render: every one starts the random stream
    // afresh. A real-time start waits for the transport to start.
    renderingOffline = isNonRealtime();
    transportPlaying = false;
    if (renderingOffline)
        engine.restartRandom();
    effects.prepare(newSampleRate, maximumBlockSize, effectSettings());
    // The drive's oversampler delays the whole chain; the host compensates for it.
    setLatencySamples(effects.latency());
}

void AcousticProcessor::releaseResources()
{
    engine.stop();
    effects.reset();
}

void AcousticProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    if (buffer.getNumChannels() < 2)
        return;

    // An offline render must not begin before the recordings are there; a real-time one plays
    // silence until they are.
    if (isNonRealtime() && samples->loading.load())
        samples->waitUntilReady(120000);

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();
    const bool restored = takeBlockSettings(position);
    engine.setSettings(blockSettings);
    engine.setBank(samples->set(juce::jlimit(0, SampleLibrary::numSlots - 1, blockSettings.mode)));
    effects.setSettings(blockEffects);

    const bool reset = resetRequested.exchange(false) || restored;
    if (reset)
    {
        engine.stop();
        effects.reset();
    }
    if (renderStarts(position))
        engine.restartRandom();
    drainCommands(reset);

    render(buffer, midi);

    updateMeter(buffer);
    // The instrument produces no MIDI.
    midi.clear();
}

bool AcousticProcessor::takeBlockSettings(
    const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    const auto before = restoreCount.load();
    auto s = settings();
    applyHost(s, position, wrapperType == wrapperType_Standalone);
    // The tempo is published first, so a synced delay follows the host.
    const double lastTempo = hostTempo.exchange(s.tempo);
    const auto fx = effectSettings();

    // A restore that began or ended while the parameters were read may have left them half
    // replaced: this block plays on with the last block's settings instead.
    if ((before & 1u) != 0 || restoreCount.load() != before)
    {
        hostTempo.store(lastTempo);
        return false;
    }
    blockSettings = s;
    blockEffects = fx;
    const bool restored = before != appliedRestoreCount;
    appliedRestoreCount = before;
    return restored;
}

bool AcousticProcessor::renderStarts(
    const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    // A host that does not answer for a block has not moved its transport.
    const bool playing = position.hasValue() ? position->getIsPlaying() : transportPlaying;
    const bool offline = isNonRealtime();
    const bool starts = (playing && !transportPlaying) || (offline && !renderingOffline);
    transportPlaying = playing;
    renderingOffline = offline;
    return starts;
}

void AcousticProcessor::cutEffects(juce::AudioBuffer<float>& buffer, int& start, int i) noexcept
{
    effects.process(buffer, start, i - start);
    effects.reset();
    start = i;
}

void AcousticProcessor::applyHost(EngineSettings& s,
                                  const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                  bool standalone) noexcept
{
    if (!position.hasValue())
        return;
    if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0)
        s.tempo = *bpm;
    // In a host, auto-pick follows the transport; the standalone application has none to follow.
    if (!position->getIsPlaying() && !standalone)
        s.arp = false;
}

void AcousticProcessor::drainCommands(bool discard) noexcept
{
    // Everything queued before this block is taken, oldest first. After a reset it is dropped:
    // the stop that caused the reset comes after it.
    const auto scope = commandFifo.read(commandFifo.getNumReady());
    if (discard)
        return;
    scope.forEach([this](int index) { execute(commands[size_t(index)]); });
}

void AcousticProcessor::execute(const GuitarCommand& command) noexcept
{
    switch (command.kind)
    {
    case GuitarCommand::Pluck:
        engine.pluck(command.string, command.fret, command.velocity);
        break;
    case GuitarCommand::Stop:
        engine.stop();
        effects.reset();
        break;
    default:
        engine.playChord(command.kind == GuitarCommand::StrumUp ? -1 : 1,
                         command.kind == GuitarCommand::PickChord, -1, 1, 0);
        break;
    }
}

void AcousticProcessor::render(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept
{
    auto* left = buffer.getWritePointer(0);
    auto* right = buffer.getWritePointer(1);
    const int length = buffer.getNumSamples();
    auto next = midi.cbegin();
    const auto end = midi.cend();
    // The effects run over each stretch since the last cut, so a stop ends their tails exactly
    // at its own sample.
    int start = 0;
    for (int i = 0; i < length;)
    {
        // Every event due at or before this sample reaches the engine before it renders it.
        for (; next != end && (*next).samplePosition <= i; ++next)
        {
            const auto event = *next;
            // Longer messages are system exclusive, which the instrument ignores; shorter ones
            // than their status needs would be read past their end, and a value byte of 0x80 or
            // more (raw bytes from a faulty driver or chain) is no note or value at all.
            if (event.numBytes > 3 || !isWellFormedMidiMessage(event.data, event.numBytes))
                continue;
            const juce::MidiMessage message(event.data, event.numBytes, event.samplePosition);
            if (message.isAllSoundOff() ||
                (message.isNoteOn() && message.getNoteNumber() == GuitarEngine::stopKey))
                cutEffects(buffer, start, i);
            engine.handle(message);
        }
        // Up to the next event the engine renders in one run, exactly as sample by sample.
        const int until = next != end ? std::min((*next).samplePosition, length) : length;
        engine.render(left + i, right + i, until - i);
        i = until;
    }
    effects.process(buffer, start, length - start);
}

void AcousticProcessor::updateMeter(const juce::AudioBuffer<float>& buffer) noexcept
{
    const int length = buffer.getNumSamples();
    const float peak = buffer.hasBeenCleared() ? 0.0f : buffer.getMagnitude(0, length);
    const auto decay = float(std::exp(-double(length) / (0.12 * sampleRate)));
    const float level = std::max(outputLevel.load() * decay, peak);
    outputLevel.store(level > 0.00001f ? level : 0.0f);
}

bool AcousticProcessor::enqueue(GuitarCommand command)
{
    {
        const auto scope = commandFifo.write(1);
        if (scope.blockSize1 > 0)
        {
            commands[size_t(scope.startIndex1)] = command;
            return true;
        }
    }
    if (command.kind == GuitarCommand::Stop)
    {
        resetRequested.store(true);
        return true;
    }
    return false;
}

GuitarSetup AcousticProcessor::guitarSetup() const
{
    GuitarSetup setup;
    for (size_t s = 0; s < 6; ++s)
        setup.tuning[s] = truncated(values.tuning[s]->load());
    setup.capo = truncated(values.capo->load());
    return setup;
}

AcousticProcessor::BlockValues::BlockValues(const AcousticProcessor& p) noexcept
{
    for (size_t i = 0; i < 6; ++i)
    {
        tuning[i] = &p.raw(tuningIds[i]);
        strings[i] = &p.raw(stringIds[i]);
    }
    capo = &p.raw("capo");
    mode = &p.raw("mode");
    style = &p.raw("style");
    midiMode = &p.raw("midiMode");
    root = &p.raw("root");
    quality = &p.raw("quality");
    voicing = &p.raw("voicing");
    bass = &p.raw("bass");
    stroke = &p.raw("stroke");
    velocity = &p.raw("velocity");
    strum = &p.raw("strum");
    human = &p.raw("human");
    palm = &p.raw("palm");
    release = &p.raw("release");
    ring = &p.raw("ring");
    arp = &p.raw("arp");
    legato = &p.raw("legato");
    pattern = &p.raw("pattern");
    division = &p.raw("division");
    tempo = &p.raw("tempo");
    driveType = &p.raw("driveType");
    modType = &p.raw("modType");
    reverbType = &p.raw("reverbType");
    delaySync = &p.raw("delaySync");
    for (int i = 0; i < fxParameterCount; ++i)
        fx[size_t(i)] = &p.raw(fxParameters()[i].id);
    for (int page = 0; page < fxPageCount; ++page)
        fx[size_t(fxParameterCount + page)] = &p.raw(fxEnableId(FxPage(page)));
}

EngineSettings AcousticProcessor::settings() const
{
    const auto& v = values;
    EngineSettings s;
    s.setup = guitarSetup();
    s.strings = 0;
    for (size_t i = 0; i < 6; ++i)
        if (v.strings[i]->load() > 0.5f)
            s.strings |= 1u << i;
    s.mode = truncated(v.mode->load());
    s.style = truncated(v.style->load());
    s.midiMode = truncated(v.midiMode->load());
    s.root = truncated(v.root->load());
    s.quality = truncated(v.quality->load());
    s.voicing = truncated(v.voicing->load());
    s.bass = truncated(v.bass->load()) - 1;
    s.stroke = truncated(v.stroke->load());
    s.velocity = v.velocity->load() / 127.0f;
    s.strum = v.strum->load();
    s.human = v.human->load() / 100.0f;
    s.palm = v.palm->load() / 100.0f;
    s.release = v.release->load();
    s.ring = v.ring->load() > 0.5f;
    s.arp = v.arp->load() > 0.5f;
    s.legato = v.legato->load() > 0.5f;
    s.pattern = truncated(v.pattern->load());
    s.division = truncated(v.division->load());
    s.tempo = v.tempo->load();
    return s;
}

FxSettings AcousticProcessor::effectSettings() const
{
    FxSettings fx;
    for (size_t i = 0; i < size_t(fxParameterCount); ++i)
        fx.values[i] = values.fx[i]->load();
    for (size_t p = 0; p < size_t(fxPageCount); ++p)
        fx.enabled[p] = values.fx[size_t(fxParameterCount) + p]->load() > 0.5f;
    fx.driveType = truncated(values.driveType->load());
    fx.modType = truncated(values.modType->load());
    fx.reverbType = truncated(values.reverbType->load());
    fx.delaySync = truncated(values.delaySync->load());
    fx.bpm = hostTempo.load();
    return fx;
}

ChordShape AcousticProcessor::selectedShape() const
{
    // A "Chord keys" key in charge decides the chord until the editor chooses one.
    const int liveRoot = engine.liveRoot.load();
    const int liveNote = engine.liveNote.load();
    if (liveRoot >= 0 && liveNote >= 0)
        return chords.midiShape(liveNote, truncated(value("quality")), truncated(value("voicing")),
                                truncated(value("bass")) - 1, guitarSetup());
    return chords.playableShape(truncated(value("root")), truncated(value("quality")),
                                truncated(value("voicing")), truncated(value("bass")) - 1, guitarSetup());
}

juce::String AcousticProcessor::chordName() const
{
    const auto shape = selectedShape();
    const int liveRoot = engine.liveRoot.load();
    const int root = liveRoot >= 0 ? liveRoot : truncated(value("root"));
    return chords.symbol(root, truncated(value("quality")), &shape);
}

int AcousticProcessor::soundingFret(int string) const noexcept
{
    return juce::isPositiveAndBelow(string, 6) ? engine.frets[size_t(string)].load() : -1;
}

void AcousticProcessor::clearLiveChord() noexcept
{
    engine.liveRoot.store(-1);
    engine.liveNote.store(-1);
}

void AcousticProcessor::setEffectsPage(int page) noexcept
{
    fxPage.store(juce::jlimit(0, fxPageCount - 1, page));
}

void AcousticProcessor::setInstrumentPage(int page) noexcept
{
    performancePage.store(page > 0 ? 1 : 0);
}

bool AcousticProcessor::stringEnabled(int string) const
{
    if (!juce::isPositiveAndBelow(string, 6))
        return false;
    return raw(stringIds[size_t(string)]).load() > 0.5f;
}

float AcousticProcessor::value(juce::StringRef id) const
{
    const auto* p = state.getRawParameterValue(id);
    return p != nullptr ? p->load() : 0.0f;
}

void AcousticProcessor::setParameter(juce::StringRef id, float newValue)
{
    if (auto* p = state.getParameter(id))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost(p->convertTo0to1(newValue));
        p->endChangeGesture();
    }
}

double AcousticProcessor::tailGapSeconds() const
{
    return GuitarEffects::echoSpacing(effectSettings());
}

double AcousticProcessor::getTailLengthSeconds() const
{
    // A string tuned down rings longer; steel strings ring longer than nylon.
    const auto setup = guitarSetup();
    double ringOut = 1.0;
    for (size_t s = 0; s < 6; ++s)
        ringOut = std::max(ringOut, std::pow(2.0, (tuning[s] - setup.tuning[s]) / 12.0));
    ringOut *= value("mode") >= 0.5f ? 19.0 : 14.0;

    // The chain's own rule over the settings the next block gives it; the chain itself belongs to
    // the audio thread.
    return ringOut + GuitarEffects::tail(effectSettings());
}

juce::AudioProcessorEditor* AcousticProcessor::createEditor()
{
    return new AcousticEditor(*this);
}
} // namespace acoustic

// The plug-in's entry point: every format wrapper creates its instances here.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new acoustic::AcousticProcessor(juce::File());
}
