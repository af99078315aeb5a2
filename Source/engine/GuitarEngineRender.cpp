// Rendering runs of samples: the same arithmetic as tick, ordered voice by voice.
//
// Between two moments at which something can start (a queued event or an auto-pick step falling
// due) the voices do not affect one another: each reads its own recording, and everything it
// takes from outside (channel controls, filter pole, palm setting) stays fixed. So each voice
// can render its whole stretch while its state stays in registers, adding into a mix buffer in
// voice order. Every sample's sum is then formed in the same order from the same values as in
// tick, and the output is the same bit for bit. tick stays the plain statement of that
// arithmetic; the ways of rendering here, a voice alone, two voices side by side and four mono
// voices one per lane, take each sample's sound and level from one kernel (Damping::sound,
// middleLevel). Where the build defines KELMO_HAS_WIDE_RENDER (x86-64, optimised) the file is
// compiled a second time for AVX2 (renderSpanWide), which renderSpan hands over to where the
// processor has it.
#include "engine/GuitarEngine.h"
#include "samples/VoiceReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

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

// The per-sample arithmetic both ways of rendering share: what a voice adds to the mix from the
// frame x read at its position. The damping low-pass moves on, k tilts the tone away from it (the
// pick's brightness, palm damping's darkening) and amp sets the level. It works lane by lane, so
// the same steps serve one voice (its two channels in lanes 0 and 1, amp one number) and two
// voices side by side (lanes 0, 1 and 2, 3, amp per lane); each lane gets the operations tick
// gives it, in the same order.
template <typename V = Frame> struct Damping
{
    explicit Damping(float coefficient) noexcept : oneMinusC(V{} + (1.0f - coefficient)), c(V{} + coefficient)
    {
    }

    template <typename Level>
    forcedinline V sound(const V& x, V& lowpass, const V& k, const Level& amp) const noexcept
    {
        lowpass = oneMinusC * x + c * lowpass;
        return (x + (x - lowpass) * k) * amp;
    }

    // The factors in every lane, as the scalar-times-vector products in tick spread them; made
    // once rather than at every sample.
    V oneMinusC, c;
};

// A voice's level in the middle of its recording: both fades are exactly 1 there, and
// multiplying by 1 changes nothing. Level is a number for one voice, a Frame for two.
template <typename Level>
forcedinline Level middleLevel(Level gate, Level envelope, Level gain, Level channelGain) noexcept
{
    return gate * envelope * gain * channelGain;
}

// Reads a 16- or 24-bit recording the way readFrame does, with the four decoded frames around
// the read position held in locals rather than in the voice.
template <int Bytes, int Channels> struct TapReader
{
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
            const float t = seek(position, i);
            return voice_reader::catmullRom(f0, f1, f2, f3, t);
        }
        first = noFrames;
        return Frame{recording.interpolate(0, position), recording.interpolate(1, position), 0.0f, 0.0f};
    }

    void takeState(const TapReader& other) noexcept
    {
        first = other.first;
        f0 = other.f0, f1 = other.f1, f2 = other.f2, f3 = other.f3;
    }

    void storeInto(GuitarEngine::Voice& v) const noexcept
    {
        v.taps.first = first;
        v.taps.frame[0] = f0;
        v.taps.frame[1] = f1;
        v.taps.frame[2] = f2;
        v.taps.frame[3] = f3;
    }

    static constexpr int noFrames = -1000000;
    static constexpr int stride = Bytes * Channels;

    forcedinline float seek(double position, int i) noexcept
    {
        if (first != i - 1)
            moveTo(i - 1);
        return float(position - double(i));
    }

    Frame frameAt(int index) const noexcept
    {
        return voice_reader::decodeFrame<Bytes, Channels>(data +
                                                          std::uint64_t(index) * std::uint64_t(stride));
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
    int first; // the frame in f0, or noFrames
    Frame f0, f1, f2, f3;
};

// Any other format: readFrame itself (which then interpolates).
class AnyReader
{
public:
    explicit AnyReader(const GuitarEngine::Voice& v) noexcept
        : recording(*v.sample), source(v.source), taps(v.taps)
    {
    }

    template <bool> forcedinline Frame read(double position) noexcept
    {
        return readFrame(recording, source, position, taps);
    }

    void takeState(const AnyReader& other) noexcept { taps = other.taps; }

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

Motion motionOf(const GuitarEngine::Voice& v, const ChannelControls& channel) noexcept
{
    if (channel.pressure != 0.0f || v.pressure != 0.0f)
        return Motion::Pressure;
    if (v.pressure * 0.0145f + channel.modulation * 0.0025f != 0.0f)
        return Motion::Wheel;
    return Motion::Steady;
}

// One voice's state while it renders a stretch, in locals, and what stays fixed meanwhile.
template <typename Reader> struct VoiceRun
{
    VoiceRun(GuitarEngine::Voice& voice, const SpanShared& span, const ChannelControls& channel) noexcept
        : v(voice), reader(voice), position(voice.position), firstFrame(voice.firstFrame),
          frameCount(voice.frameCount), attackScale(voice.attackScale), increment(voice.increment),
          step(channel.pitchBend * voice.increment), gain(voice.gain), brightness(voice.brightness),
          envelopeDecay(voice.envelopeDecay), gateFrom(voice.gateFrom), gateTo(voice.gateTo),
          gateStep(voice.gateStep), channelGain(channel.gain), pitchBend(channel.pitchBend),
          faded(voice.brightness * 0.0f - span.palmDarkening), envelope(voice.envelope), gate(voice.gate),
          gateProgress(voice.gateProgress), pressure(voice.pressure), lowpass(voice.lowpass), echoLeft(voice.echo.left)
    {
        // The middle of the recording: past the fade-in and the pick's bright attack, before the
        // fade-out, and where the reader has all four frames. Two frames of margin on either side
        // make sure of it whatever the rounding; outside it every sample takes the full way.
        // Playback never moves backwards, so a voice enters the middle at most once.
        middleFrom = std::max(1.0, firstFrame + std::max(span.fadeInFrames,
                                                         attackScale > 0.0 ? 1.0 / attackScale : 0.0)) +
                     2.0;
        middleTo = std::min(frameCount - span.fadeOutFrames, frameCount - 3.0) - 2.0;
        // The body: the middle, and before it the pick's attack once the fade-in is over.
        bodyFrom = std::max(1.0, firstFrame + span.fadeInFrames) + 2.0;
    }

    void store() noexcept
    {
        v.position = position;
        v.envelope = envelope;
        v.gate = gate;
        v.gateProgress = gateProgress;
        v.pressure = pressure;
        v.lowpass = lowpass;
        reader.storeInto(v);
    }

    // What changes while the voice renders, from a copy that rendered it.
    void takeState(const VoiceRun& other) noexcept
    {
        position = other.position;
        envelope = other.envelope;
        gate = other.gate;
        gateProgress = other.gateProgress;
        pressure = other.pressure;
        lowpass = other.lowpass;
        echoLeft = other.echoLeft;
        reader.takeState(other.reader);
    }

    bool silent() const noexcept { return envelope * gate < GuitarEngine::silenceLevel; }
    // A pluck echo still sounding keeps the voice off the middle's way, which has no echo.
    bool inMiddle() const noexcept { return position >= middleFrom && position <= middleTo && echoLeft <= 0; }

    // Envelope and gate, after the sample.
    forcedinline void decay() noexcept
    {
        envelope *= envelopeDecay;
        moveGate();
    }

    forcedinline void moveGate() noexcept
    {
        if (gateProgress < 1.0f)
        {
            gateProgress = std::min(1.0f, gateProgress + gateStep);
            const float t = gateProgress;
            gate = gateFrom + (gateTo - gateFrom) * t * t * (3.0f - 2.0f * t);
        }
    }

    GuitarEngine::Voice& v;
    Reader reader;
    double position;
    const double firstFrame, frameCount, attackScale, increment, step;
    double middleFrom = 0.0, middleTo = 0.0, bodyFrom = 0.0;
    const float gain, brightness, envelopeDecay, gateFrom, gateTo, gateStep, channelGain, pitchBend, faded;
    float envelope, gate, gateProgress, pressure;
    Frame lowpass;
    // The voice's echo works in place (its taps are too large to copy for every stretch); this
    // counts its samples down alongside, for inMiddle.
    std::int32_t echoLeft;
};

// One sample of one voice, as tick renders it: each step with the same operations in the same
// order, and what cannot change over the stretch worked out once. It works on a copy of the
// voice's state, so that the compiler can keep that state in registers: stores into the mix
// could otherwise be taken to change it.
template <Motion motion, typename Reader> struct VoiceSteps
{
    VoiceSteps(const VoiceRun<Reader>& run, const SpanShared& span, const ChannelControls& channel) noexcept
        : r(run), lastPosition(run.frameCount - 2.0), fadeInFrames(span.fadeInFrames),
          fadeInScale(span.fadeInScale), fadeOutFrames(span.fadeOutFrames), fadeOutScale(span.fadeOutScale),
          lfo(span.lfo), palmDarkening(span.palmDarkening), smoothing(span.smoothing),
          pressureTarget(channel.pressure), modulation(channel.modulation),
          wheelDepth(run.pressure * 0.0145f + channel.modulation * 0.0025f), damping(span.c),
          // The middle's tone factor in every lane, made once.
          fadedK(Frame{} + run.faded)
    {
    }

    template <bool middle> forcedinline void sample(int s, Frame* mix) noexcept
    {
        Frame x = r.reader.template read<middle>(r.position);
        if constexpr (!middle)
            if (r.echoLeft > 0)
            {
                x = r.v.echo.apply(x, r.position, *r.v.sample, r.v.source);
                r.echoLeft = r.v.echo.left;
            }

        const double played = r.position - r.firstFrame;
        float amp;
        Frame k = fadedK;
        if constexpr (middle)
        {
            amp = middleLevel(r.gate, r.envelope, r.gain, r.channelGain);
        }
        else
        {
            const double remaining = r.frameCount - r.position;
            const float fadeIn = played < fadeInFrames ? (float)(played * fadeInScale) : 1.0f;
            const float fadeOut =
                remaining < fadeOutFrames ? (float)std::max(0.0, remaining * fadeOutScale) : 1.0f;
            amp = fadeOut * r.gate * r.envelope * r.gain * fadeIn * r.channelGain;
            const double attackLeft = 1.0 - played * r.attackScale;
            const float attack = attackLeft > 0.0 ? (float)attackLeft : 0.0f;
            k = Frame{} + (r.brightness * attack - palmDarkening);
        }

        mix[s] += damping.sound(x, r.lowpass, k, amp);

        if constexpr (motion == Motion::Steady)
        {
            r.position += r.step;
        }
        else if constexpr (motion == Motion::Wheel)
        {
            r.position += (1.0 + (double)(wheelDepth * lfo[s])) * r.pitchBend * r.increment;
        }
        else
        {
            if (pressureTarget != 0.0f || r.pressure != 0.0f)
                r.pressure = (1.0f - smoothing) * pressureTarget + smoothing * r.pressure;
            const float vibratoDepth = r.pressure * 0.0145f + modulation * 0.0025f;
            if (vibratoDepth != 0.0f)
                r.position += (1.0 + (double)(vibratoDepth * lfo[s])) * r.pitchBend * r.increment;
            else
                r.position += r.step;
        }
        r.decay();
    }

    VoiceRun<Reader> r;
    const double lastPosition, fadeInFrames, fadeInScale, fadeOutFrames, fadeOutScale;
    const float* lfo;
    const float palmDarkening, smoothing, pressureTarget, modulation, wheelDepth;
    const Damping<> damping;
    const Frame fadedK;
};

// Renders one voice from sample `from` to the end of the stretch, adding into mix; returns
// where it stopped. Before span.count means it ended at that sample (its recording or its level
// ran out), and the caller frees it.
template <Motion motion, typename Reader>
int renderVoice(VoiceRun<Reader>& run, const SpanShared& span, const ChannelControls& channel, Frame* mix,
                int from) noexcept
{
    VoiceSteps<motion, Reader> steps(run, span, channel);
    auto& r = steps.r;
    int s = from;
    for (; s < span.count; ++s)
    {
        if (r.silent())
            break;
        if (r.inMiddle())
        {
            steps.template sample<true>(s, mix);
        }
        else
        {
            if (r.position >= steps.lastPosition)
                break;
            steps.template sample<false>(s, mix);
        }
    }
    run.takeState(r);
    return s;
}

template <typename Reader>
int renderOne(GuitarEngine::Voice& v, Motion motion, const SpanShared& span, const ChannelControls& channel,
              Frame* mix) noexcept
{
    VoiceRun<Reader> r(v, span, channel);
    int sounded;
    if (motion == Motion::Pressure)
        sounded = renderVoice<Motion::Pressure>(r, span, channel, mix, 0);
    else if (motion == Motion::Wheel)
        sounded = renderVoice<Motion::Wheel>(r, span, channel, mix, 0);
    else
        sounded = renderVoice<Motion::Steady>(r, span, channel, mix, 0);
    r.store();
    return sounded;
}

int renderOneAnyFormat(GuitarEngine::Voice& v, Motion motion, const SpanShared& span,
                       const ChannelControls& channel, Frame* mix) noexcept
{
    switch (v.source.format)
    {
    case 3 * 4 + 2:
        return renderOne<TapReader<3, 2>>(v, motion, span, channel, mix);
    case 3 * 4 + 1:
        return renderOne<TapReader<3, 1>>(v, motion, span, channel, mix);
    case 2 * 4 + 2:
        return renderOne<TapReader<2, 2>>(v, motion, span, channel, mix);
    case 2 * 4 + 1:
        return renderOne<TapReader<2, 1>>(v, motion, span, channel, mix);
    default:
        return renderOne<AnyReader>(v, motion, span, channel, mix);
    }
}

using Double2 = double __attribute__((vector_size(16)));
using Int2 = std::int32_t __attribute__((vector_size(8)));
using Float2 = float __attribute__((vector_size(8)));

// The two voices' taps side by side: tap k of the first voice in lanes 0 and 1 of pk, of the
// second in lanes 2 and 3. Both usually move on by one frame per sample, which then is one
// decode each and one shuffle; any other move goes through the voices' own readers.
template <typename Reader> struct PairTaps
{
    PairTaps(Reader& a, Reader& b) noexcept : x(a), y(b) { join(); }

    static Frame joined(Frame lo, Frame hi) noexcept { return __builtin_shufflevector(lo, hi, 0, 1, 4, 5); }
    static Frame low(Frame p) noexcept { return __builtin_shufflevector(p, Frame{}, 0, 1, 4, 5); }
    static Frame high(Frame p) noexcept { return __builtin_shufflevector(p, Frame{}, 2, 3, 4, 5); }

    void join() noexcept
    {
        p0 = joined(x.f0, y.f0);
        p1 = joined(x.f1, y.f1);
        p2 = joined(x.f2, y.f2);
        p3 = joined(x.f3, y.f3);
    }

    void split() noexcept
    {
        x.f0 = low(p0), x.f1 = low(p1), x.f2 = low(p2), x.f3 = low(p3);
        y.f0 = high(p0), y.f1 = high(p1), y.f2 = high(p2), y.f3 = high(p3);
    }

    // Brings the taps to frames ix-1 .. ix+2 and iy-1 .. iy+2.
    forcedinline void seek(int ix, int iy) noexcept
    {
        if (x.first == ix - 2 && y.first == iy - 2)
        {
            p0 = p1;
            p1 = p2;
            p2 = p3;
            p3 = joined(x.frameAt(ix + 2), y.frameAt(iy + 2));
            x.first = ix - 1;
            y.first = iy - 1;
        }
        else if (x.first != ix - 1 || y.first != iy - 1)
        {
            split();
            if (x.first != ix - 1)
                x.moveTo(ix - 1);
            if (y.first != iy - 1)
                y.moveTo(iy - 1);
            join();
        }
    }

    Reader& x;
    Reader& y;
    Frame p0, p1, p2, p3;
};

// Two steady voices side by side in one vector, the first in lanes 0 and 1 and the second in
// lanes 2 and 3, for as long as both are in the middle of their recordings: the interpolation,
// filter, level and mix of both take one set of vector operations, lane by lane the same as
// each voice's own. Each sample gets the first voice's sound, then the second's, in that order
// as they would one by one. From where the pair parts, each voice goes on alone.
template <typename Reader>
void renderPair(GuitarEngine::Voice& a, GuitarEngine::Voice& b, const SpanShared& span,
                const ChannelControls& ca, const ChannelControls& cb, Frame* mix, int& soundedA,
                int& soundedB) noexcept
{
    VoiceRun<Reader> x(a, span, ca), y(b, span, cb);
    int s = 0;
    if (x.inMiddle() && y.inMiddle())
    {
        const auto both = [](float p, float q) { return Frame{p, p, q, q}; };
        const Damping<> damping(span.c);
        const Frame k = both(x.faded, y.faded);
        const Frame gain = both(x.gain, y.gain);
        const Frame channelGain = both(x.channelGain, y.channelGain);
        const Frame envelopeDecay = both(x.envelopeDecay, y.envelopeDecay);
        const Double2 step = {x.step, y.step};
        Double2 position = {x.position, y.position};
        Frame envelope = both(x.envelope, y.envelope);
        Frame gate = both(x.gate, y.gate);
        Frame lowpass = PairTaps<Reader>::joined(x.lowpass, y.lowpass);
        bool gating = x.gateProgress < 1.0f || y.gateProgress < 1.0f;
        PairTaps<Reader> taps(x.reader, y.reader);

        for (; s < span.count; ++s)
        {
            const Frame level = envelope * gate;
            if (position[0] > x.middleTo || position[1] > y.middleTo ||
                level[0] < GuitarEngine::silenceLevel || level[2] < GuitarEngine::silenceLevel)
                break;
            const Int2 i = __builtin_convertvector(position, Int2);
            const Float2 t = __builtin_convertvector(position - __builtin_convertvector(i, Double2), Float2);
            taps.seek(i[0], i[1]);
            const Frame in = voice_reader::catmullRom(taps.p0, taps.p1, taps.p2, taps.p3,
                                                      __builtin_shufflevector(t, t, 0, 0, 1, 1));
            const Frame out = damping.sound(in, lowpass, k, middleLevel(gate, envelope, gain, channelGain));
            Frame sum = mix[s] + out;
            sum += __builtin_shufflevector(out, out, 2, 3, 2, 3);
            mix[s] = sum;

            position += step;
            envelope *= envelopeDecay;
            if (gating)
            {
                x.moveGate();
                y.moveGate();
                gate = both(x.gate, y.gate);
                gating = x.gateProgress < 1.0f || y.gateProgress < 1.0f;
            }
        }
        taps.split();
        x.position = position[0];
        y.position = position[1];
        x.envelope = envelope[0];
        y.envelope = envelope[2];
        x.lowpass = PairTaps<Reader>::low(lowpass);
        y.lowpass = PairTaps<Reader>::high(lowpass);
    }
    soundedA = renderVoice<Motion::Steady>(x, span, ca, mix, s);
    soundedB = renderVoice<Motion::Steady>(y, span, cb, mix, s);
    x.store();
    y.store();
}

bool pairs(int format) noexcept
{
    return format == 3 * 4 + 2 || format == 3 * 4 + 1 || format == 2 * 4 + 2 || format == 2 * 4 + 1;
}

void renderPairAnyFormat(GuitarEngine::Voice& a, GuitarEngine::Voice& b, const SpanShared& span,
                         const ChannelControls& ca, const ChannelControls& cb, Frame* mix, int& soundedA,
                         int& soundedB) noexcept
{
    switch (a.source.format)
    {
    case 3 * 4 + 2:
        return renderPair<TapReader<3, 2>>(a, b, span, ca, cb, mix, soundedA, soundedB);
    case 3 * 4 + 1:
        return renderPair<TapReader<3, 1>>(a, b, span, ca, cb, mix, soundedA, soundedB);
    case 2 * 4 + 2:
        return renderPair<TapReader<2, 2>>(a, b, span, ca, cb, mix, soundedA, soundedB);
    default:
        return renderPair<TapReader<2, 1>>(a, b, span, ca, cb, mix, soundedA, soundedB);
    }
}

// N values of type T in one vector.
template <typename T, int N> struct VectorOf
{
    typedef T type __attribute__((vector_size(sizeof(T) * N)));
};

// The vectors of a group of N mono voices, one voice per lane.
template <int N> struct LanesOf
{
    using Floats = typename VectorOf<float, N>::type;
    using Doubles = typename VectorOf<double, N>::type;
    using Ints = typename VectorOf<std::int32_t, N>::type;
};

// Whether any lane of a comparison's result is set.
template <typename Mask> forcedinline bool anyLane(const Mask& mask) noexcept
{
    std::uint64_t words[sizeof(Mask) / 8];
    std::memcpy(words, &mask, sizeof mask);
    std::uint64_t any = 0;
    for (auto w : words)
        any |= w;
    return any != 0;
}

// One sample of N mono recordings, one per lane, decoded as decode24 or decode16 does each: the
// word's top 24 bits (or the 16-bit sample) to float, then the same exact scaling.
template <int Bytes, int N>
forcedinline void decodeLanes(const std::uint8_t* const* at, typename LanesOf<N>::Floats& out) noexcept
{
    typename LanesOf<N>::Ints w{};
    for (int lane = 0; lane < N; ++lane)
    {
        if constexpr (Bytes == 3)
        {
            std::int32_t word;
            std::memcpy(&word, at[lane], sizeof word);
            w[lane] = word;
        }
        else
        {
            std::int16_t sample;
            std::memcpy(&sample, at[lane], sizeof sample);
            w[lane] = sample;
        }
    }
    using Floats = typename LanesOf<N>::Floats;
    if constexpr (Bytes == 3)
        out = __builtin_convertvector((w << 8) >> 8, Floats) * (1.0f / 8388608.0f);
    else
        out = __builtin_convertvector(w, Floats) * (1.0f / 32768.0f);
}

// The four decoded frames around a read position in every lane of a group, moved on as a
// voice's own reader moves them: each frame is decoded from its index, so the values are the
// same whichever way they got there.
template <int Bytes, int N> struct LaneTaps
{
    using Floats = typename LanesOf<N>::Floats;
    using Ints = typename LanesOf<N>::Ints;

    // The lane's frames from a voice's taps, whose lanes 0 and 1 hold the same value.
    void take(int lane, int from, const Frame& f0, const Frame& f1, const Frame& f2, const Frame& f3) noexcept
    {
        first[lane] = from;
        q0[lane] = f0[0];
        q1[lane] = f1[0];
        q2[lane] = f2[0];
        q3[lane] = f3[0];
    }

    // Brings every lane to frames i-1 .. i+2 of its recording.
    forcedinline void follow(const std::uint8_t* const* data, const Ints& i) noexcept
    {
        if (!anyLane(first != i - 2))
        {
            // The usual case: every voice one frame on.
            q0 = q1;
            q1 = q2;
            q2 = q3;
            const std::uint8_t* at[size_t(N)];
            for (int lane = 0; lane < N; ++lane)
                at[lane] = data[lane] + std::uint64_t(i[lane] + 2) * Bytes;
            decodeLanes<Bytes, N>(at, q3);
            first = i - 1;
        }
        else
        {
            for (int lane = 0; lane < N; ++lane)
                if (first[lane] != i[lane] - 1)
                {
                    const auto frame = [&](int index)
                    { return voice_reader::decode<Bytes>(data[lane] + std::uint64_t(index) * Bytes); };
                    q0[lane] = frame(i[lane] - 1);
                    q1[lane] = frame(i[lane]);
                    q2[lane] = frame(i[lane] + 1);
                    q3[lane] = frame(i[lane] + 2);
                    first[lane] = i[lane] - 1;
                }
        }
    }

    // The lane's frames back into a voice's taps.
    void give(int lane, int& from, Frame& f0, Frame& f1, Frame& f2, Frame& f3) const noexcept
    {
        const auto both = [](float x) { return Frame{x, x, 0.0f, 0.0f}; };
        from = first[lane];
        f0 = both(q0[lane]);
        f1 = both(q1[lane]);
        f2 = both(q2[lane]);
        f3 = both(q3[lane]);
    }

    Floats q0{}, q1{}, q2{}, q3{};
    Ints first{};
};

// The frames of a pluck echo's two reads added, offset whole frames ahead and behind the
// position of each lane (PluckEcho::apply): frame k holds the frames i-1+k+offset and
// i-1+k-offset of a voice whose main taps start at i-1, moved on as those are.
template <int Bytes, int N> struct EchoSumTaps
{
    using Floats = typename LanesOf<N>::Floats;
    using Ints = typename LanesOf<N>::Ints;

    // Brings every lane to the frames around i.
    forcedinline void follow(const std::uint8_t* const* data, const Ints& i, const Ints& offset) noexcept
    {
        if (!anyLane(first != i - 2))
        {
            s0 = s1;
            s1 = s2;
            s2 = s3;
            const std::uint8_t *ahead[size_t(N)], *behind[size_t(N)];
            for (int lane = 0; lane < N; ++lane)
            {
                ahead[lane] = data[lane] + std::uint64_t(i[lane] + 2 + offset[lane]) * Bytes;
                behind[lane] = data[lane] + std::uint64_t(i[lane] + 2 - offset[lane]) * Bytes;
            }
            Floats a, b;
            decodeLanes<Bytes, N>(ahead, a);
            decodeLanes<Bytes, N>(behind, b);
            s3 = a + b;
        }
        else
        {
            for (int lane = 0; lane < N; ++lane)
                if (first[lane] != i[lane] - 1)
                {
                    const auto sum = [&](int index)
                    {
                        const auto at = [&](int frame)
                        { return voice_reader::decode<Bytes>(data[lane] + std::uint64_t(frame) * Bytes); };
                        return at(index + offset[lane]) + at(index - offset[lane]);
                    };
                    s0[lane] = sum(i[lane] - 1);
                    s1[lane] = sum(i[lane]);
                    s2[lane] = sum(i[lane] + 1);
                    s3[lane] = sum(i[lane] + 2);
                }
        }
        first = i - 1;
    }

    Floats s0{}, s1{}, s2{}, s3{};
    Ints first = Ints{} - 1000000; // nothing decoded yet
};

// N steady mono voices side by side, one per lane, for as long as all of them are in the body of
// their recordings (past the fade-in, before the fade-out). A mono voice's two channels are the
// same value computed twice, so one lane does the work of the two a voice takes alone, and a
// vector holds twice the voices of a pair. Each lane gets the operations the voice would get on
// its own (sample<false> in the pick's attack, sample<true> after it), and each sample adds the
// sounds to both channels of the mix one after another in voice order, as one by one.
template <int Bytes, int N> struct MonoGroup
{
    using Reader = TapReader<Bytes, 1>;
    using Run = VoiceRun<Reader>;
    using Floats = typename LanesOf<N>::Floats;
    using Doubles = typename LanesOf<N>::Doubles;
    using Ints = typename LanesOf<N>::Ints;

    // A mono voice's lanes 0 and 1 hold the same values; only then does one lane stand for both.
    static bool lanesAgree(const GuitarEngine::Voice& v) noexcept { return v.lowpass[0] == v.lowpass[1]; }

    // In the body, with a pluck echo's two reads, if it sounds, inside the recording as the
    // reader needs them (a frame before, four after) with two frames to spare.
    static bool entersBody(const Run& r) noexcept
    {
        if (!(r.position >= r.bodyFrom && r.position <= r.middleTo))
            return false;
        return r.echoLeft <= 0 || (r.position - r.v.echo.offset >= 3.0 && r.position <= echoEnd(r));
    }

    // The last position at which the echo's read ahead still has its frames.
    static double echoEnd(const Run& r) noexcept { return r.frameCount - 5.0 - (double)r.v.echo.offset; }

    template <size_t... I>
    static std::array<Run, size_t(N)> runs(GuitarEngine::Voice* const* voices, const SpanShared& span,
                                   const ChannelControls* channels, std::index_sequence<I...>) noexcept
    {
        return {Run(*voices[I], span, channels[I])...};
    }

    // Returns false, having changed nothing, when not all of them start in the body; otherwise
    // renders the stretch, each voice going on alone from where the group parts.
    static bool render(GuitarEngine::Voice* const* voices, const SpanShared& span,
                       const ChannelControls* channels, Frame* mix, int* sounded) noexcept
    {
        auto run = runs(voices, span, channels, std::make_index_sequence<size_t(N)>{});
        for (const auto& r : run)
            if (!entersBody(r) || !lanesAgree(r.v))
                return false;
        const int s = renderLanes(run, span, mix);
        for (int lane = 0; lane < N; ++lane)
        {
            sounded[lane] = renderVoice<Motion::Steady>(run[(size_t)lane], span, channels[lane], mix, s);
            run[(size_t)lane].store();
        }
        return true;
    }

    // Renders the group from the start of the stretch until a voice leaves the body or falls
    // silent, and leaves each voice's state in its run; returns where it stopped.
    static int renderLanes(std::array<Run, size_t(N)>& run, const SpanShared& span, Frame* mix) noexcept
    {
        // Vectors are filled in place: passed by value, the wider ones would change the ABI.
        const auto lanes = [&](auto& values, auto member)
        {
            for (int lane = 0; lane < N; ++lane)
                values[lane] = member(run[(size_t)lane]);
        };
        const Damping<Floats> damping(span.c);
        Floats faded;
        lanes(faded, [](const Run& r) { return r.faded; });
        Floats gain;
        lanes(gain, [](const Run& r) { return r.gain; });
        Floats channelGain;
        lanes(channelGain, [](const Run& r) { return r.channelGain; });
        Floats envelopeDecay;
        lanes(envelopeDecay, [](const Run& r) { return r.envelopeDecay; });
        Floats brightness;
        lanes(brightness, [](const Run& r) { return r.brightness; });
        Doubles step;
        lanes(step, [](const Run& r) { return r.step; });
        Doubles middleTo;
        lanes(middleTo, [](const Run& r) { return r.middleTo; });
        Doubles firstFrame;
        lanes(firstFrame, [](const Run& r) { return r.firstFrame; });
        Doubles attackScale;
        lanes(attackScale, [](const Run& r) { return r.attackScale; });
        const std::uint8_t* data[size_t(N)];
        for (int lane = 0; lane < N; ++lane)
            data[lane] = run[(size_t)lane].reader.data;
        Doubles position;
        lanes(position, [](const Run& r) { return r.position; });
        Floats envelope;
        lanes(envelope, [](const Run& r) { return r.envelope; });
        Floats gate;
        lanes(gate, [](const Run& r) { return r.gate; });
        Floats lowpass;
        lanes(lowpass, [](const Run& r) { return r.lowpass[0]; });
        LaneTaps<Bytes, N> taps;
        for (int lane = 0; lane < N; ++lane)
        {
            const auto& reader = run[(size_t)lane].reader;
            taps.take(lane, reader.first, reader.f0, reader.f1, reader.f2, reader.f3);
        }
        bool gating = false, attacking = false;
        for (const auto& r : run)
        {
            gating = gating || r.gateProgress < 1.0f;
            attacking = attacking || !r.inMiddle();
        }

        // The pluck echoes that sound, lane by lane as PluckEcho::apply works them. A lane
        // without one reads its sides at its own position and keeps its frame as it is; a lane
        // with one stays in the group only while the read ahead has its frames.
        bool echoing = false;
        Doubles limit = middleTo;
        Floats echoGain{}, echoFadeScale{};
        Ints echoLeft{}, echoOffset{};
        EchoSumTaps<Bytes, N> sides;
        for (int lane = 0; lane < N; ++lane)
        {
            const auto& r = run[(size_t)lane];
            if (r.echoLeft <= 0)
                continue;
            echoing = true;
            const auto& echo = r.v.echo;
            limit[lane] = std::min(middleTo[lane], echoEnd(r));
            echoOffset[lane] = echo.offset;
            echoGain[lane] = echo.gain;
            echoFadeScale[lane] = echo.fadeScale;
            echoLeft[lane] = r.echoLeft;
        }

        // Renders samples from .. to-1, stopping early only where checked; returns where it stopped.
        const auto advance = [&](auto attackingTag, auto checkedTag, auto echoTag, int from, int to)
        {
            constexpr bool inAttack = decltype(attackingTag)::value, checked = decltype(checkedTag)::value;
            int s = from;
            for (; s < to; ++s)
            {
                if (checked &&
                    (anyLane(position > limit) || anyLane(envelope * gate < GuitarEngine::silenceLevel)))
                    break;
                const Ints i = __builtin_convertvector(position, Ints);
                const Floats t = __builtin_convertvector(position - __builtin_convertvector(i, Doubles), Floats);
                taps.follow(data, i);
                Floats in = voice_reader::catmullRom(taps.q0, taps.q1, taps.q2, taps.q3, t);
                if constexpr (decltype(echoTag)::value)
                {
                    const Floats fade = 2.0f * __builtin_convertvector(echoLeft, Floats) * echoFadeScale;
                    const Floats g = echoGain * (fade < 1.0f ? fade : Floats{} + 1.0f);
                    sides.follow(data, i, echoOffset);
                    const Floats both = voice_reader::catmullRom(sides.s0, sides.s1, sides.s2, sides.s3, t);
                    const Floats echoed = (in + both * (0.5f * g)) * (1.0f / (1.0f + g));
                    in = echoLeft > 0 ? echoed : in;
                    echoLeft = echoLeft > 0 ? echoLeft - 1 : echoLeft;
                }
                // In the pick's attack the tone factor as sample<false> works it out; past the attack
                // that gives the middle's exactly (brightness times 0, less the palm's darkening).
                Floats k = faded;
                if constexpr (inAttack)
                {
                    const Floats left = __builtin_convertvector(1.0 - (position - firstFrame) * attackScale, Floats);
                    const Floats attack = left > 0.0f ? left : Floats{};
                    k = brightness * attack - span.palmDarkening;
                }
                const Floats out = damping.sound(in, lowpass, k, middleLevel(gate, envelope, gain, channelGain));
                Frame sum = mix[s];
                for (int lane = 0; lane < N; ++lane)
                    sum += out[lane];
                mix[s] = sum;

                position += step;
                envelope *= envelopeDecay;
                if (gating)
                {
                    gating = false;
                    for (int lane = 0; lane < N; ++lane)
                    {
                        auto& r = run[(size_t)lane];
                        r.moveGate();
                        gate[lane] = r.gate;
                        gating = gating || r.gateProgress < 1.0f;
                    }
                }
            }
            return s;
        };
        // Until the first sample at which a voice could leave the body or fall silent (worked
        // out with room to spare for rounding) the checks cannot stop the group, and are left
        // out. The level only falls while no gate moves, by the envelope's decay (at most 1) at
        // each sample; decayed is that decay over a power of two samples at least the stretch.
        int unchecked = span.count;
        {
            const Doubles room = (limit - position) / step;
            for (int lane = 0; lane < N; ++lane)
                unchecked = std::min(unchecked, std::max(0, int(std::min(room[lane], 1.0e6)) - 2));
            Floats decayed = envelopeDecay;
            for (int k = 1; k < span.count; k *= 2)
                decayed *= decayed;
            if (gating || anyLane(envelope * gate * decayed < GuitarEngine::silenceLevel * 1.001f))
                unchecked = 0;
        }
        const auto renderRun = [&](auto attackingTag, auto echoTag)
        {
            const int stop = advance(attackingTag, std::false_type{}, echoTag, 0, unchecked);
            return advance(attackingTag, std::true_type{}, echoTag, stop, span.count);
        };
        // A lane with a sounding echo is out of the middle, so a group with one takes the attack's
        // way, which past the attack gives the middle's tone factor exactly.
        const int s = echoing     ? renderRun(std::true_type{}, std::true_type{})
                      : attacking ? renderRun(std::true_type{}, std::false_type{})
                                  : renderRun(std::false_type{}, std::false_type{});
        for (int lane = 0; lane < N; ++lane)
        {
            auto& r = run[(size_t)lane];
            r.position = position[lane];
            r.envelope = envelope[lane];
            r.lowpass = Frame{lowpass[lane], lowpass[lane], 0.0f, 0.0f};
            taps.give(lane, r.reader.first, r.reader.f0, r.reader.f1, r.reader.f2, r.reader.f3);
            if (r.echoLeft > 0)
            {
                // The group kept the two reads' frames added; alone the echo decodes them anew.
                auto& echo = r.v.echo;
                r.echoLeft = echo.left = echoLeft[lane];
                echo.taps[0] = echo.taps[1] = voice_reader::Taps{};
            }
        }
        return s;
    }
};

template <int N>
bool renderMonoGroup(GuitarEngine::Voice* const* voices, const SpanShared& span, const ChannelControls* channels,
                     Frame* mix, int* sounded) noexcept
{
    if (voices[0]->source.format == 3 * 4 + 1)
        return MonoGroup<3, N>::render(voices, span, channels, mix, sounded);
    return MonoGroup<2, N>::render(voices, span, channels, mix, sounded);
}
} // namespace

#if !defined(KELMO_COMPILING_WIDE_RENDER)
#if defined(KELMO_HAS_WIDE_RENDER)
namespace
{
// Compilers emit AVX2 only where asked; on it the kernels' vectors of four doubles take one
// register, and the three-operand forms save a register copy at nearly every step. Asked once,
// as the library loads, so the audio thread never waits on a first-use guard.
bool processorHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
const bool wideRender = processorHasAvx2();
} // namespace
#endif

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
#if defined(KELMO_HAS_WIDE_RENDER)
    if (wideRender)
        return renderSpanWide(left, right, count);
#endif
#else
int GuitarEngine::renderSpanWide(float* left, float* right, int count) noexcept
{
#endif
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

    // The sounding voices in order, with what each takes from its channel.
    std::array<int, maxVoices> live;
    std::array<ChannelControls, maxVoices> controls;
    std::array<Motion, maxVoices> motion;
    int liveCount = 0;
    for (int i = 0; i < voiceCount; ++i)
    {
        const auto& v = voices[(size_t)i];
        if (v.sample == nullptr)
            continue;
        const auto ch = (size_t)v.channel - 1;
        auto& channel = controls[(size_t)liveCount];
        channel.gain = channelGain[ch];
        channel.pressure = channelPressure[ch];
        if (v.midiNote >= 0)
            channel.pressure = std::max(channel.pressure, notePressure[ch][(size_t)v.midiNote]);
        channel.modulation = modulation[ch];
        channel.pitchBend = pitchBend[ch];
        motion[(size_t)liveCount] = motionOf(v, channel);
        live[(size_t)liveCount++] = i;
    }

    int active = 0;
    const auto finish = [&](int index, int sounded)
    {
        if (sounded < count)
            freeVoice(index);
        else
            ++active;
    };
    // Steady mono voices of one format in a row render four side by side, one per lane: one
    // SSE vector. Wider groups split into several and come out slower.
    constexpr int groupSize = 4;
    const auto groups = [&](int n)
    {
        if (n + groupSize > liveCount)
            return false;
        const int format = voices[(size_t)live[(size_t)n]].source.format;
        if (format != 3 * 4 + 1 && format != 2 * 4 + 1)
            return false;
        for (int k = n; k < n + groupSize; ++k)
            if (motion[(size_t)k] != Motion::Steady || voices[(size_t)live[(size_t)k]].source.format != format)
                return false;
        return true;
    };
    for (int n = 0; n < liveCount; ++n)
    {
        auto& v = voices[(size_t)live[(size_t)n]];
        const auto& channel = controls[(size_t)n];
        if (groups(n))
        {
            GuitarEngine::Voice* group[groupSize];
            for (int k = 0; k < groupSize; ++k)
                group[k] = &voices[(size_t)live[(size_t)(n + k)]];
            int sounded[groupSize];
            if (renderMonoGroup<groupSize>(group, span, &controls[(size_t)n], mix.data(), sounded))
            {
                for (int k = 0; k < groupSize; ++k)
                    finish(live[(size_t)(n + k)], sounded[k]);
                n += groupSize - 1;
                continue;
            }
        }
        if (n + 1 < liveCount && motion[(size_t)n] == Motion::Steady &&
            motion[(size_t)n + 1] == Motion::Steady && pairs(v.source.format) &&
            voices[(size_t)live[(size_t)n + 1]].source.format == v.source.format)
        {
            int soundedA = 0, soundedB = 0;
            renderPairAnyFormat(v, voices[(size_t)live[(size_t)n + 1]], span, channel,
                                controls[(size_t)n + 1], mix.data(), soundedA, soundedB);
            finish(live[(size_t)n], soundedA);
            finish(live[(size_t)n + 1], soundedB);
            ++n;
            continue;
        }
        // Only a voice that can have vibrato needs the oscillator.
        if (motion[(size_t)n] != Motion::Steady && !lfoReady)
        {
            for (int s = 0; s < count; ++s)
                lfo[(size_t)s] = (float)std::sin(phase[(size_t)s]);
            lfoReady = true;
        }
        span.lfo = lfoReady ? lfo.data() : nullptr;
        finish(live[(size_t)n], renderOneAnyFormat(v, motion[(size_t)n], span, channel, mix.data()));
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
