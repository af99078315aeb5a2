// Strums, picked chords, auto-pick, single plucks and smooth chord changes.
#include "engine/GuitarEngine.h"
#include "guitar/Neck.h"

#include <algorithm>
#include <cmath>

namespace acoustic
{
namespace
{
constexpr float strumDownBrightness = -0.035f;
constexpr float strumUpBrightness = 0.08f;
} // namespace

// Collects the strings the shape sounds, lowest index first, then reorders them for the chosen
// pattern. Only the returned number of leading entries is valid. It is 0 when no string sounds, so
// callers must check it before using it as a divisor.
int GuitarEngine::pickingOrder(const ChordShape& shape, std::array<int, maxPickingOrder>& order) noexcept
{
    int n = 0;
    for (int s = 0; s < 6; ++s)
        if (pitchOf(shape, s) >= 0)
            order[(size_t)n++] = s;

    switch (settings.pattern)
    {
    case 1: // "Descending"
        if (n >= 2)
            std::reverse(order.begin(), order.begin() + n);
        return n;
    case 2: // "Up and down": back down over the inner strings, so the ends are not doubled
    {
        if (n < 3)
            return n;
        // Six sounding strings give 0 1 2 3 4 5 4 3 2 1, ten entries, so maxPickingOrder must be
        // at least 10. The two ends are left out because the pattern repeats.
        int length = n;
        for (int i = n - 2; i >= 1; --i)
            order[(size_t)length++] = order[(size_t)i];
        return length;
    }
    case 3: // "Random": a fresh Fisher-Yates shuffle on every call
        for (int k = n; k >= 2; --k)
        {
            // The min keeps j inside the unshuffled part even if the draw is exactly 1, which
            // would otherwise give j = k.
            const int j = std::min(k - 1, (int)std::floor((float)k * random()));
            std::swap(order[(size_t)k - 1], order[(size_t)j]);
        }
        return n;
    default: // "Ascending"
        return n;
    }
}

void GuitarEngine::playChord(int direction, bool pick, int midiNote, int channel,
                             std::uint32_t skipStrings) noexcept
{
    midiNote = ownerKey(midiNote);
    const ChordShape shape = currentShape();

    std::array<int, maxPickingOrder> order{};
    int n = 0;
    if (pick)
        n = pickingOrder(shape, order);
    else
    {
        for (int s = 0; s < 6; ++s)
            if (pitchOf(shape, s) >= 0)
                order[(size_t)n++] = s;
        if (direction < 0)
            std::reverse(order.begin(), order.begin() + n);
    }

    // One draw per gesture sets this strum's overall speed.
    const double u0 = random();
    const double human = settings.human;
    // With human at 1 the strum length varies by up to 4 percent either way: 30 ms at 48 kHz is
    // 1440 samples, and a draw of 0 makes it about 1382.
    const double strumSamples =
        (double)settings.strum * sampleRate / 1000.0 * ((u0 - 0.5) * human * 0.08 + 1.0);
    const double step = pick ? stepSamples() : 0.0;
    const double jitterSamples = human * sampleRate * (pick ? 0.008 : 0.004);

    std::int64_t previous = clock;
    for (int k = 0; k < n; ++k)
    {
        const int s = order[(size_t)k];
        // A skipped string still uses up its place k, so the remaining strings keep their timing
        // and do not close the gap.
        if (((skipStrings >> s) & 1u) != 0)
            continue;

        // The exponent below 1 makes a strum speed up as it crosses the strings: with six notes
        // the first gap takes about 25 percent of the strum, the last about 17. A lone note stays
        // at 0, which also avoids dividing by zero.
        double t = 0.0;
        if (pick)
            t = step * k;
        else if (n > 1)
            t = std::pow((double)k / (double)(n - 1), 0.86) * strumSamples;
        if (k > 0)
            t += ((double)random() - 0.5) * jitterSamples;

        // Notes of one chord never start out of order.
        const std::int64_t time = std::max(previous, clock + (std::int64_t)std::max(0.0, t));
        previous = time;

        // A strum is loudest where it starts: down runs from 1.0 on string 0 to 0.885 on string 5,
        // up from 1.01 on string 5 to 0.78 on string 0.
        float factor;
        if (pick)
            factor = k == 0 ? 1.0f : 0.92f;
        else if (direction >= 0)
            factor = 1.0f - 0.023f * (float)s;
        else
            factor = 0.78f + 0.046f * (float)s;
        const float velocity = juce::jlimit(
            0.008f, 1.0f, ((random() - 0.5f) * settings.human * 0.12f + 1.0f) * factor * settings.velocity);

        Event e;
        e.time = time;
        e.string = s;
        e.pitch = pitchOf(shape, s);
        e.midiNote = midiNote;
        e.channel = channel;
        e.velocity = velocity;
        e.brightness = pick ? 0.0f : (direction >= 0 ? strumDownBrightness : strumUpBrightness);
        e.chordEvent = true;
        schedule(e);
    }
}

// Plays at most one step per call, once the clock has reached nextArpTime.
void GuitarEngine::runAutoPick() noexcept
{
    if (!settings.arp || arpStopped || nextArpTime > (double)clock)
        return;

    const ChordShape shape = currentShape();
    std::array<int, maxPickingOrder> order{};
    const int n = pickingOrder(shape, order);
    if (n > 0)
    {
        // The order is rebuilt for each step, so a chord change takes effect at once while arpStep
        // runs on. The random pattern is reshuffled each time too, so a string may repeat.
        const int s = order[(size_t)(arpStep % n)];
        // A key velocity of 100/127 leaves settings.velocity unchanged; harder keys raise it up to
        // the limit.
        const float base =
            arpFromKey ? juce::jlimit(0.008f, 1.0f, chordKeyVelocity * settings.velocity / (100.0f / 127.0f))
                       : settings.velocity;
        const float velocity =
            juce::jlimit(0.008f, 1.0f, base * ((random() - 0.5f) * settings.human * 0.12f + 1.0f));

        Event e;
        e.time = clock;
        e.string = s;
        e.pitch = pitchOf(shape, s);
        e.midiNote = arpNote;
        e.channel = arpChannel;
        e.velocity = velocity;
        e.brightness = 0.0f;
        e.chordEvent = true;
        schedule(e);
    }
    // The step counts even when no string sounds, so the rhythm carries on through an empty shape.
    ++arpStep;

    // A late step is played once, not repeated to catch up.
    const double step = stepSamples();
    // Adding to the due time, not to the clock, keeps small delays from accumulating. With a step
    // of 6000 due at 10000, a clock of 10100 gives 16000, but a clock of 20000 gives 26000.
    nextArpTime += step;
    if (nextArpTime < (double)clock)
        nextArpTime = (double)clock + step;
}

void GuitarEngine::pluck(int string, int fret, float velocity) noexcept
{
    // The fretboard offers the same frets on every string.
    if (string < 0 || string > 5 || fret < settings.setup.capo ||
        fret > highestFretOfAnyString(settings.mode) || eventCount >= maxEvents)
        return;

    Event e;
    e.time = clock;
    e.string = string;
    e.pitch = fret + settings.setup.tuning[(size_t)string];
    e.midiNote = -1;
    e.channel = 1;
    e.velocity = velocity;
    e.brightness = 0.0f;
    e.chordEvent = false;
    schedule(e);
}

// Hands voices that already sound the right pitch over to the new key and releases the other chord
// voices. Bit s of the result marks string s as still ringing, the same layout playChord takes in
// skipStrings.
std::uint32_t GuitarEngine::connectChord(const ChordShape& shape, int midiNote, int channel) noexcept
{
    midiNote = ownerKey(midiNote);
    std::uint32_t carried = 0;
    const float changeRelease = juce::jlimit(12.0f, 45.0f, settings.release * 0.18f);
    const double recentSamples = 0.04 * sampleRate;
    channel = (int)channelIndex(channel) + 1;

    for (int i = 0; i < voiceCount; ++i)
    {
        auto& v = voices[(size_t)i];
        if (v.sample == nullptr || !v.chordVoice)
            continue;
        const int s = v.string;
        const int pitch = pitchOf(shape, s);
        // The key went up only just before the new one came: a legato player's overlap gap.
        const bool recent =
            v.keyReleased && v.keyReleaseTime >= 0 && (double)(clock - v.keyReleaseTime) < recentSamples;

        if (pitch != v.pitch)
        {
            release(v, changeRelease);
            continue;
        }

        // A voice that has faded out or nearly reached the end of its sample is not carried, so
        // its bit stays clear.
        const bool alive = v.envelope * v.gate >= 0.00005f && v.position < v.sample->frames - 2;
        if (stringVoice[(size_t)s] == i && v.channel == channel && alive && (!v.releasing || recent))
        {
            v.midiNote = midiNote;
            v.keyReleaseTime = -1;
            v.releasing = false;
            v.keyReleased = false;
            // A gate can still read 1 when a move away from it has just begun, so the target is
            // checked as well as the level.
            const bool movingElsewhere = v.gateProgress < 1.0f && v.gateTo != 1.0f;
            if (v.gate < 1.0f || movingElsewhere)
                moveGate(v, 1.0f, 5.0f);
            carried |= 1u << s;
        }
    }
    return carried;
}
} // namespace acoustic
