// Voice rendering: starting recordings, the per-sample mix, gates and the hard reset.
#include "engine/GuitarEngine.h"
#include "samples/VoiceReader.h"

#include <algorithm>
#include <cmath>

namespace acoustic
{
namespace
{
int layerFor(const EngineSettings& settings, float velocity) noexcept
{
    if (settings.mode == 0 && settings.style == 1)
        return 0; // nylon, finger: the finger-played layer only
    if (settings.mode == 0 && settings.style == 2)
        return velocity >= 0.74f ? 2 : 1; // nylon, pick: the two picked layers
    if (velocity <= 48.0f / 127.0f)
        return 0;
    return velocity <= 96.0f / 127.0f ? 1 : 2;
}
} // namespace

void GuitarEngine::start(const Event& e) noexcept
{
    if (bank == nullptr || e.string < 0 || e.string > 5)
        return;

    const auto string = (size_t)e.string;
    const int layer = layerFor(settings, e.velocity);
    const int fret = e.pitch - settings.setup.tuning[string];
    // Recordings are filed under standard tuning: a retuned string plays the recording of the
    // same fret, transposed to the pitch asked for.
    int rootNote = 0;
    const GuitarSample* recording = bank->find(e.string, layer, standardTuning[string] + fret, rootNote);
    if (recording == nullptr)
        return;

    // One note per string, like a real guitar.
    for (int i = 0; i < voiceCount; ++i)
        if (voices[(size_t)i].sample != nullptr && voices[(size_t)i].string == e.string)
            release(voices[(size_t)i], 9.0f);

    int index = -1;
    for (int i = 0; i < maxVoices; ++i)
        if (voices[(size_t)i].sample == nullptr)
        {
            index = i;
            break;
        }
    if (index < 0)
    {
        // All busy: take over the oldest at once. Its string no longer sounds it.
        index = 0;
        for (int i = 1; i < maxVoices; ++i)
            if (voices[(size_t)i].serial < voices[(size_t)index].serial)
                index = i;
        freeVoice(index);
    }
    voiceCount = std::max(voiceCount, index + 1);

    auto& v = voices[(size_t)index];
    v = Voice{};
    v.sample = recording;
    v.position = recording->startFrame;

    const double u1 = random();
    const double semitones = (u1 - 0.5) * settings.human * 5.0 / 100.0 + (e.pitch - rootNote);
    v.increment = std::exp2(semitones / 12.0) * recording->sampleRate / sampleRate * recording->pitchRatio;

    const float velocity = e.velocity;
    v.gain = 0.7f * recording->gain *
             (velocity >= 0.008f ? std::pow(std::min(velocity, 1.0f), 0.9f) : 0.0129652545f);

    const float u2 = random();
    v.brightness = settings.human * (u2 - 0.5f) * 0.2f + e.brightness;
    if (settings.human > 0.0f)
    {
        // The hand moves along the string by two fifths of its range at every pluck, a little
        // more or less: four successive plucks land a fifth of the range or more apart, and
        // over longer runs the places drift. How strongly the point colours the note varies too.
        float& place = pluckPlace[string];
        place += 0.4f + 0.06f * (random() - 0.5f);
        place -= std::floor(place);
        const float strength = std::min(0.6f, 2.0f * settings.human) * (0.75f + 0.25f * random());
        const double periodFrames = v.increment * sampleRate / (440.0 * std::exp2((e.pitch - 69) / 12.0));
        v.echo.begin(echoTaps[(size_t)index].data(), place, strength, periodFrames, sampleRate);
    }
    v.envelopeDecay = (float)std::exp(-16.0 * (double)settings.palm * settings.palm / sampleRate);

    v.string = e.string;
    v.pitch = e.pitch;
    v.midiNote = e.midiNote;
    v.channel = (int)channelIndex(e.channel) + 1;
    v.chordVoice = e.chordEvent;
    v.serial = ++nextSerial;
    v.attackScale = 1.0 / (0.065 * recording->sampleRate);
    v.firstFrame = recording->startFrame;
    v.frameCount = recording->frames;
    v.source = voice_reader::sourceOf(*recording);

    // A strum note falling due after its chord key went up, or a note whose key went up in the
    // sample it went down, rings like a note whose key went up.
    if (e.midiNote >= 0 && (e.keyReleased || (e.chordEvent && keyUp(v.channel, e.midiNote))))
    {
        v.keyReleased = true;
        v.keyReleaseTime = clock;
    }

    stringVoice[string] = index;
    frets[string].store(fret);
}

void GuitarEngine::freeVoice(int index) noexcept
{
    auto& v = voices[(size_t)index];
    if (v.sample == nullptr)
        return;
    if (v.string >= 0 && v.string < 6 && stringVoice[(size_t)v.string] == index)
    {
        stringVoice[(size_t)v.string] = -1;
        frets[(size_t)v.string].store(-1);
    }
    v.sample = nullptr;
}

void GuitarEngine::dispatchDueEvents() noexcept
{
    std::array<Event, maxBatch> batch;
    int batchCount = 0;
    while (eventCount > 0 && events[0].time <= clock)
    {
        const Event e = events[0];
        std::copy(events.begin() + 1, events.begin() + eventCount, events.begin());
        --eventCount;
        if (e.string >= 0)
            start(e);
        else if (batchCount < maxBatch)
            batch[(size_t)batchCount++] = e;
    }
    if (batchCount > 0)
        assignMidiBatch(batch.data(), batchCount);
}

void GuitarEngine::tick(float& left, float& right) noexcept
{
    runAutoPick();
    dispatchDueEvents();

    voice_reader::Frame out{};

    lfoPhase += vibratoRadiansPerSecond / sampleRate;
    if (lfoPhase > juce::MathConstants<double>::twoPi)
        lfoPhase -= juce::MathConstants<double>::twoPi;
    const float lfo = voiceCount != 0 ? (float)std::sin(lfoPhase) : 0.0f;

    // The 0.3 ms fade-in hides the click of the trimmed onset; the 8 ms fade-out ends a
    // recording smoothly. Both are multiplications by reciprocals taken once per sample.
    const double fadeInFrames = std::max(1.0, 0.0003 * sampleRate);
    const double fadeInScale = 1.0 / fadeInFrames;
    const double fadeOutFrames = 0.008 * sampleRate;
    const double fadeOutScale = 1.0 / fadeOutFrames;
    const float c = dampingCoefficient;
    const float palmDarkening = 0.82f * settings.palm;
    const float smoothing = pressureSmoothing;
    int active = 0;

    // Two passes: first every voice reads its recording, then every voice is filtered, mixed
    // and advanced. Each read is a long chain of dependent work; with nothing else between
    // them the processor overlaps the reads of many voices instead of waiting on each in turn.
    // Pointers rather than indices: the second pass then needs no multiplication by the size
    // of a voice to find each field it touches.
    std::array<Voice*, maxVoices> live;
    std::array<voice_reader::Frame, maxVoices> read;
    int liveCount = 0;
    for (int i = 0; i < voiceCount; ++i)
    {
        auto& v = voices[(size_t)i];
        if (v.sample == nullptr)
            continue;
        if (v.position >= v.frameCount - 2.0 || v.envelope * v.gate < silenceLevel)
        {
            freeVoice(i);
            continue;
        }
        read[(size_t)liveCount] = readFrame(*v.sample, v.source, v.position, v.taps);
        live[(size_t)liveCount++] = &v;
    }

    for (int n = 0; n < liveCount; ++n)
    {
        auto& v = *live[(size_t)n];
        const auto ch = (size_t)v.channel - 1;
        const double played = v.position - v.firstFrame;
        const double remaining = v.frameCount - v.position;
        const float fadeIn = played < fadeInFrames ? (float)(played * fadeInScale) : 1.0f;
        const float fadeOut =
            remaining < fadeOutFrames ? (float)std::max(0.0, remaining * fadeOutScale) : 1.0f;
        const float amp = fadeOut * v.gate * v.envelope * v.gain * fadeIn * channelGain[ch];

        // Both channels at once, lane by lane.
        voice_reader::Frame x = read[(size_t)n];
        if (v.echo.active())
            x = v.echo.apply(x, v.position, *v.sample, v.source);
        v.lowpass = (1.0f - c) * x + c * v.lowpass;

        // The pick's brightness fades over the first 65 ms; palm damping darkens the whole note.
        const double attackLeft = 1.0 - played * v.attackScale;
        const float attack = attackLeft > 0.0 ? (float)attackLeft : 0.0f;
        const float k = v.brightness * attack - palmDarkening;
        out += (x + (x - v.lowpass) * k) * amp;

        float pressure = channelPressure[ch];
        if (v.midiNote >= 0)
            pressure = std::max(pressure, notePressure[ch][(size_t)v.midiNote]);
        // Most notes are played without pressure or modulation: then the smoothing stays at 0
        // and the vibrato factor is exactly 1, so both are skipped with the same result.
        if (pressure != 0.0f || v.pressure != 0.0f)
            v.pressure = (1.0f - smoothing) * pressure + smoothing * v.pressure;
        const float vibratoDepth = v.pressure * 0.0145f + modulation[ch] * 0.0025f;
        if (vibratoDepth != 0.0f)
            v.position += (1.0 + (double)(vibratoDepth * lfo)) * pitchBend[ch] * v.increment;
        else
            v.position += pitchBend[ch] * v.increment;
        v.envelope *= v.envelopeDecay;

        if (v.gateProgress < 1.0f)
        {
            v.gateProgress = std::min(1.0f, v.gateProgress + v.gateStep);
            const float t = v.gateProgress;
            v.gate = v.gateFrom + (v.gateTo - v.gateFrom) * t * t * (3.0f - 2.0f * t);
        }
        ++active;
    }

    while (voiceCount > 0 && voices[(size_t)voiceCount - 1].sample == nullptr)
        --voiceCount;
    if (activeVoices.load(std::memory_order_relaxed) != active)
        activeVoices.store(active);

    left = out[0];
    right = out[1];
    ++clock;
}

void GuitarEngine::release(Voice& v, float milliseconds) noexcept
{
    const float n = std::max(1.0f, (float)(milliseconds * sampleRate / 1000.0));
    // A release already under way is never lengthened.
    if (v.releasing && v.gateStep > 0.0f && (1.0f - v.gateProgress) / v.gateStep <= n)
        return;
    v.releasing = true;
    v.gateFrom = v.gate;
    v.gateTo = 0.0f;
    v.gateProgress = 0.0f;
    v.gateStep = 1.0f / n;
}

void GuitarEngine::moveGate(Voice& v, float target, float milliseconds) noexcept
{
    const float n = std::max(1.0f, (float)(milliseconds * sampleRate / 1000.0));
    v.gateFrom = v.gate;
    v.gateTo = target;
    v.gateProgress = 0.0f;
    v.gateStep = 1.0f / n;
}

void GuitarEngine::finishReleased(int channel) noexcept
{
    if (settings.ring)
        return;
    channel = (int)channelIndex(channel) + 1;
    for (int i = 0; i < voiceCount; ++i)
    {
        auto& v = voices[(size_t)i];
        if (v.sample != nullptr && v.channel == channel && v.keyReleased)
            release(v, settings.release);
    }
    // Notes whose key has already been let go are not played: strum notes of a released chord
    // key, and notes whose key went up before they could start.
    removeEvents(
        [&](const Event& e)
        {
            return e.channel == channel && e.midiNote >= 0 &&
                   (e.keyReleased || (e.chordEvent && keyUp(channel, e.midiNote)));
        });
    if (arpFromKey && arpChannel == channel && keyUp(channel, arpNote))
        arpStopped = true;
}

void GuitarEngine::stop() noexcept
{
    for (auto& v : voices)
        v.sample = nullptr;
    voiceCount = 0;
    clearQueue();
    stringVoice.fill(-1);

    for (auto& f : frets)
        f.store(-1);
    liveRoot.store(-1);
    liveNote.store(-1);
    activeVoices.store(0);

    for (auto& row : keysDown)
        row.fill(0);
    for (auto& row : notePressure)
        row.fill(0.0f);

    nextArpTime = (double)clock + stepSamples();
    arpStep = 0;
    arpStopped = true;
    arpFromKey = false;
    arpNote = -1;

    chordHeld = false;
    chordReleaseTime = -1;
}
} // namespace acoustic
