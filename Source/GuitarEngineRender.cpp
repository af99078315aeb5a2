// Rendering runs of samples: the same arithmetic as tick, ordered voice by voice.
//
// Between two moments at which something can start (a queued event or an auto-pick step falling
// due) the voices do not affect one another: each reads its own recording, and everything it
// takes from outside (channel controls, filter pole, palm setting) stays fixed. So each voice
// can render its whole stretch while its state stays in registers, adding into a mix buffer in
// voice order. Every sample's sum is then formed in the same order from the same values as in
// tick, and the output is the same bit for bit.
#include "GuitarEngine.h"
#include "VoiceReader.h"

#include <algorithm>
#include <cmath>

namespace acoustic
{
namespace
{
using voice_reader::Frame;

// What all voices of a stretch share.
struct SpanShared
{
    int count = 0;
    double fadeInFrames = 1.0;
    double fadeInScale = 1.0;
    double fadeOutFrames = 1.0;
    double fadeOutScale = 1.0;
    float c = 0.0f;
    float palmDarkening = 0.0f;
    float smoothing = 0.0f;
    const float* lfo = nullptr; // the vibrato oscillator at each sample, when a voice needs it
};

// What a voice takes from its MIDI channel; fixed over a stretch.
struct ChannelControls
{
    float gain = 1.0f;
    float pressure = 0.0f; // the larger of channel and key pressure
    float modulation = 0.0f;
    float pitchBend = 1.0f;
};

// Reads a 16- or 24-bit recording the way readFrame does, with the four decoded frames around
// the read position held in locals rather than in the voice.
template <int Bytes, int Channels> class TapReader
{
public:
    explicit TapReader(const GuitarEngine::Voice& v) noexcept
        : recording(*v.sample), data(v.source.frames), frames(v.sample->frames), first(v.taps.first),
          f0(v.taps.frame[0]), f1(v.taps.frame[1]), f2(v.taps.frame[2]), f3(v.taps.frame[3])
    {
    }

    // In the middle of the recording (Middle) the four frames are known to be there.
    template <bool Middle> forcedinline Frame read(double position) noexcept
    {
        const int i = int(position);
        if (Middle || (position >= 1.0 && i + 3 < frames))
        {
            if (first != i - 1)
                moveTo(i - 1);
            const float t = float(position - double(i));
            return voice_reader::catmullRom(f0, f1, f2, f3, t);
        }
        first = noFrames;
        return Frame{recording.interpolate(0, position), recording.interpolate(1, position), 0.0f, 0.0f};
    }

    void storeInto(GuitarEngine::Voice& v) const noexcept
    {
        v.taps.first = first;
        v.taps.frame[0] = f0;
        v.taps.frame[1] = f1;
        v.taps.frame[2] = f2;
        v.taps.frame[3] = f3;
    }

private:
    static constexpr int noFrames = -1000000;
    static constexpr int stride = Bytes * Channels;

    Frame frameAt(int index) const noexcept
    {
        return voice_reader::decodeFrame<Bytes, Channels>(data + std::uint64_t(index) * std::uint64_t(stride));
    }

    // Brings the taps to frames to .. to+3; playback moves about one frame per sample.
    forcedinline void moveTo(int to) noexcept
    {
        const int shift = to - first;
        if (shift == 1)
        {
            f0 = f1;
            f1 = f2;
            f2 = f3;
            f3 = frameAt(to + 3);
        }
        else if (shift == 2)
        {
            f0 = f2;
            f1 = f3;
            f2 = frameAt(to + 2);
            f3 = frameAt(to + 3);
        }
        else
        {
            f0 = frameAt(to);
            f1 = frameAt(to + 1);
            f2 = frameAt(to + 2);
            f3 = frameAt(to + 3);
        }
        first = to;
    }

    const GuitarSample& recording;
    const std::uint8_t* data;
    int frames;
    int first;
    Frame f0, f1, f2, f3;
};

// Any other format: readFrame itself (which then interpolates).
class AnyReader
{
public:
    explicit AnyReader(const GuitarEngine::Voice& v) noexcept : recording(*v.sample), source(v.source), taps(v.taps) {}

    template <bool> forcedinline Frame read(double position) noexcept
    {
        return readFrame(recording, source, position, taps);
    }

    void storeInto(GuitarEngine::Voice& v) const noexcept { v.taps = taps; }

private:
    const GuitarSample& recording;
    voice_reader::Source source;
    voice_reader::Taps taps;
};

// How a voice's read position moves over a stretch. Without pressure on its channel or key,
// and with none left over in its smoothing, the voice's pressure stays 0 and its vibrato depth
// is fixed: either none at all (Steady), or the modulation wheel's alone (Wheel).
enum class Motion
{
    Steady,
    Wheel,
    Pressure
};

// Renders one voice over a stretch, adding into mix; returns how many samples it sounded. Fewer
// than span.count means it ended at the next sample (its recording or its level ran out), and
// the caller frees it. Each step is the one tick takes for this voice, with the same operations
// in the same order; what cannot change over the stretch is worked out once.
template <typename Reader, Motion motion>
int renderVoice(GuitarEngine::Voice& v, const SpanShared& span, const ChannelControls& channel, Frame* mix) noexcept
{
    Reader reader(v);
    double position = v.position;
    const double lastPosition = v.frameCount - 2.0;
    const double firstFrame = v.firstFrame;
    const double frameCount = v.frameCount;
    const double attackScale = v.attackScale;
    const double increment = v.increment;
    const float gain = v.gain;
    const float brightness = v.brightness;
    const float envelopeDecay = v.envelopeDecay;
    const float gateFrom = v.gateFrom;
    const float gateTo = v.gateTo;
    const float gateStep = v.gateStep;
    float envelope = v.envelope;
    float gate = v.gate;
    float gateProgress = v.gateProgress;
    float pressure = v.pressure;
    Frame lowpass = v.lowpass;

    const float c = span.c;
    const float palmDarkening = span.palmDarkening;
    const float smoothing = span.smoothing;
    const double fadeInFrames = span.fadeInFrames;
    const double fadeInScale = span.fadeInScale;
    const double fadeOutFrames = span.fadeOutFrames;
    const double fadeOutScale = span.fadeOutScale;
    const float channelGain = channel.gain;
    const float pitchBend = channel.pitchBend;
    const float faded = brightness * 0.0f - palmDarkening; // k once the pick's brightness is gone
    const double step = pitchBend * increment;
    const float wheelDepth = pressure * 0.0145f + channel.modulation * 0.0025f;

    // The middle of the recording: past the fade-in and the pick's bright attack, before the
    // fade-out, and where the reader has all four frames. Two frames of margin on either side
    // make sure of it whatever the rounding; outside it every sample takes the full way.
    // Playback never moves backwards, so a voice enters the middle at most once.
    const double middleFrom =
        std::max(1.0, firstFrame + std::max(fadeInFrames, attackScale > 0.0 ? 1.0 / attackScale : 0.0)) + 2.0;
    const double middleTo = std::min(frameCount - fadeOutFrames, frameCount - 3.0) - 2.0;

    const auto render = [&](int s, auto inMiddle) noexcept __attribute__((always_inline))
    {
        constexpr bool middle = decltype(inMiddle)::value;
        const Frame x = reader.template read<middle>(position);

        const double played = position - firstFrame;
        float amp;
        float k = faded;
        if constexpr (middle)
        {
            // Both fades are exactly 1 here, and multiplying by 1 changes nothing.
            amp = gate * envelope * gain * channelGain;
        }
        else
        {
            const double remaining = frameCount - position;
            const float fadeIn = played < fadeInFrames ? (float)(played * fadeInScale) : 1.0f;
            const float fadeOut =
                remaining < fadeOutFrames ? (float)std::max(0.0, remaining * fadeOutScale) : 1.0f;
            amp = fadeOut * gate * envelope * gain * fadeIn * channelGain;
            const double attackLeft = 1.0 - played * attackScale;
            const float attack = attackLeft > 0.0 ? (float)attackLeft : 0.0f;
            k = brightness * attack - palmDarkening;
        }

        lowpass = (1.0f - c) * x + c * lowpass;
        mix[s] += (x + (x - lowpass) * k) * amp;

        if constexpr (motion == Motion::Steady)
        {
            position += step;
        }
        else if constexpr (motion == Motion::Wheel)
        {
            position += (1.0 + (double)(wheelDepth * span.lfo[s])) * pitchBend * increment;
        }
        else
        {
            if (channel.pressure != 0.0f || pressure != 0.0f)
                pressure = (1.0f - smoothing) * channel.pressure + smoothing * pressure;
            const float vibratoDepth = pressure * 0.0145f + channel.modulation * 0.0025f;
            if (vibratoDepth != 0.0f)
                position += (1.0 + (double)(vibratoDepth * span.lfo[s])) * pitchBend * increment;
            else
                position += step;
        }
        envelope *= envelopeDecay;

        if (gateProgress < 1.0f)
        {
            gateProgress = std::min(1.0f, gateProgress + gateStep);
            const float t = gateProgress;
            gate = gateFrom + (gateTo - gateFrom) * t * t * (3.0f - 2.0f * t);
        }
    };

    int s = 0;
    for (; s < span.count; ++s)
    {
        if (envelope * gate < GuitarEngine::silenceLevel)
            break;
        if (position >= middleFrom && position <= middleTo)
        {
            render(s, std::true_type{});
        }
        else
        {
            if (position >= lastPosition)
                break;
            render(s, std::false_type{});
        }
    }

    v.position = position;
    v.envelope = envelope;
    v.gate = gate;
    v.gateProgress = gateProgress;
    v.pressure = pressure;
    v.lowpass = lowpass;
    reader.storeInto(v);
    return s;
}

template <typename Reader>
int renderVoiceMoving(GuitarEngine::Voice& v, const SpanShared& span, const ChannelControls& channel,
                      Frame* mix) noexcept
{
    if (channel.pressure != 0.0f || v.pressure != 0.0f)
        return renderVoice<Reader, Motion::Pressure>(v, span, channel, mix);
    if (v.pressure * 0.0145f + channel.modulation * 0.0025f != 0.0f)
        return renderVoice<Reader, Motion::Wheel>(v, span, channel, mix);
    return renderVoice<Reader, Motion::Steady>(v, span, channel, mix);
}

int renderVoiceAnyFormat(GuitarEngine::Voice& v, const SpanShared& span, const ChannelControls& channel,
                         Frame* mix) noexcept
{
    switch (v.source.format)
    {
    case 3 * 4 + 2:
        return renderVoiceMoving<TapReader<3, 2>>(v, span, channel, mix);
    case 3 * 4 + 1:
        return renderVoiceMoving<TapReader<3, 1>>(v, span, channel, mix);
    case 2 * 4 + 2:
        return renderVoiceMoving<TapReader<2, 2>>(v, span, channel, mix);
    case 2 * 4 + 1:
        return renderVoiceMoving<TapReader<2, 1>>(v, span, channel, mix);
    default:
        return renderVoiceMoving<AnyReader>(v, span, channel, mix);
    }
}
} // namespace

int GuitarEngine::samplesUntilDue(int limit) const noexcept
{
    int n = limit;
    if (eventCount > 0)
        n = (int)std::min<std::int64_t>(n, std::max<std::int64_t>(1, events[0].time - clock));
    if (settings.arp && !arpStopped)
    {
        // The step falls due at the first clock value that is not below nextArpTime.
        if (!(nextArpTime > (double)clock + 1.0))
            n = 1;
        else if (nextArpTime < (double)clock + (double)n)
            n = (int)std::max<std::int64_t>(1, (std::int64_t)std::ceil(nextArpTime) - clock);
    }
    return n;
}

void GuitarEngine::render(float* left, float* right, int count) noexcept
{
    int active = activeVoices.load(std::memory_order_relaxed);
    for (int done = 0; done < count;)
    {
        // What tick does before it renders, at each sample where it can do anything.
        runAutoPick();
        dispatchDueEvents();
        const int n = samplesUntilDue(std::min(spanLength, count - done));
        active = renderSpan(left + done, right + done, n);
        done += n;
    }
    if (activeVoices.load(std::memory_order_relaxed) != active)
        activeVoices.store(active);
}

// Renders count (1..spanLength) samples in which nothing starts; returns the voices that
// sounded in the last of them.
int GuitarEngine::renderSpan(float* left, float* right, int count) noexcept
{
    std::array<double, spanLength> phase;
    for (int s = 0; s < count; ++s)
    {
        lfoPhase += vibratoRadiansPerSecond / sampleRate;
        if (lfoPhase > juce::MathConstants<double>::twoPi)
            lfoPhase -= juce::MathConstants<double>::twoPi;
        phase[(size_t)s] = lfoPhase;
    }
    std::array<float, spanLength> lfo;
    bool lfoReady = false;

    std::array<Frame, spanLength> mix;
    for (int s = 0; s < count; ++s)
        mix[(size_t)s] = Frame{};

    SpanShared span;
    span.count = count;
    span.fadeInFrames = std::max(1.0, 0.0003 * sampleRate);
    span.fadeInScale = 1.0 / span.fadeInFrames;
    span.fadeOutFrames = 0.008 * sampleRate;
    span.fadeOutScale = 1.0 / span.fadeOutFrames;
    span.c = dampingCoefficient;
    span.palmDarkening = 0.82f * settings.palm;
    span.smoothing = pressureSmoothing;

    int active = 0;
    for (int i = 0; i < voiceCount; ++i)
    {
        auto& v = voices[(size_t)i];
        if (v.sample == nullptr)
            continue;
        const auto ch = (size_t)v.channel - 1;
        ChannelControls channel;
        channel.gain = channelGain[ch];
        channel.pressure = channelPressure[ch];
        if (v.midiNote >= 0)
            channel.pressure = std::max(channel.pressure, notePressure[ch][(size_t)v.midiNote]);
        channel.modulation = modulation[ch];
        channel.pitchBend = pitchBend[ch];

        // Without pressure the smoothed pressure stays as it is, so the vibrato depth is fixed;
        // only a voice that can have vibrato needs the oscillator.
        const bool vibrato = channel.pressure != 0.0f || v.pressure != 0.0f ||
                             v.pressure * 0.0145f + channel.modulation * 0.0025f != 0.0f;
        if (vibrato && !lfoReady)
        {
            for (int s = 0; s < count; ++s)
                lfo[(size_t)s] = (float)std::sin(phase[(size_t)s]);
            lfoReady = true;
        }
        span.lfo = lfoReady ? lfo.data() : nullptr;

        if (renderVoiceAnyFormat(v, span, channel, mix.data()) < count)
            freeVoice(i);
        else
            ++active;
    }

    while (voiceCount > 0 && voices[(size_t)voiceCount - 1].sample == nullptr)
        --voiceCount;
    clock += count;

    for (int s = 0; s < count; ++s)
    {
        left[s] = mix[(size_t)s][0];
        right[s] = mix[(size_t)s][1];
    }
    return active;
}
} // namespace acoustic
