#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace acoustic::detail
{
// A circular delay line read with linear interpolation. Every stage reads before it writes the
// current sample, so read(1) is the previous sample and read(k) the sample pushed k samples ago.
class FractionalDelayLine
{
public:
    // Message or prepare thread only: allocates. The line holds zeros afterwards.
    void resize(int capacity)
    {
        length = std::max(capacity, 0);
        // One sample more than the line holds: slot 0 repeats the last position, so the sample
        // before any position is always the slot below it (see read).
        buffer.assign((size_t)length + 1, 0.0f);
        writeIndex = 0;
    }

    // Audio thread, real-time safe: zeros and rewinds.
    void clear() noexcept
    {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        writeIndex = 0;
    }

    int capacity() const noexcept { return length; }
    int position() const noexcept { return writeIndex; }

    // A delay split into whole samples and a fraction, already limited to the line: lines read
    // at a fixed delay split it once instead of every sample.
    struct Tap
    {
        int whole = 1;
        float part = 0.0f;
    };

    // Any thread, real-time safe. The delay is limited to 1 … capacity − 2 samples.
    Tap tap(float delay) const noexcept { return tapWithin(delay, capacity()); }

    // The same for any line of the given capacity.
    static Tap tapWithin(float delay, int capacity) noexcept
    {
        const float d = delay < 1.0f ? 1.0f : std::min(delay, (float)(capacity - 2));
        // The whole and fractional parts are taken from the delay, not from the absolute read
        // position, so long lines keep the full float resolution of the fraction. d is at least
        // 1, so truncation is the floor (and cheaper than a library call).
        const int whole = (int)d;
        return {whole, d - (float)whole};
    }

    // Audio thread, real-time safe: linear interpolation at the delay; an empty line reads 0.
    float read(float delay) const noexcept { return length == 0 ? 0.0f : read(tap(delay)); }

    // Audio thread, real-time safe: a tap of this line (from tap()), on a line that is not empty.
    float read(Tap t) const noexcept
    {
        const int n = length;
        // The sample pushed t.whole samples ago, and the one before it; a whole delay returns the
        // first exactly.
        // Position p is kept in slot p + 1 and the last position also in slot 0, so the older
        // sample is the slot below the newer one, even at position 0.
        int newer = writeIndex - t.whole;
        if (newer < 0)
            newer += n;
        const float* slot = buffer.data() + newer + 1;
        const float b = slot[0];
        return b + (slot[-1] - b) * t.part;
    }

    // Audio thread, real-time safe: the all-pass y = read(t) − g·x, then push(x + g·y), over n
    // samples of x in place (x becomes y), on a line that is not empty. It works in stretches
    // that neither wrap nor read a sample written in the same stretch, each a plain loop over
    // contiguous samples that vectorises; the values are those of the sample-by-sample form.
    void allPass(float* x, int n, Tap t, float g) noexcept
    {
        float* const slots = buffer.data();
        while (n > 0)
        {
            int newer = writeIndex - t.whole;
            if (newer < 0)
                newer += length;
            const int stretch = std::min({n, t.whole, length - newer, length - writeIndex});
            // Position p is in slot p + 1: the newer sample of step j is older[j + 1].
            const float* older = slots + newer;
            float* into = slots + writeIndex + 1;
            const float part = t.part;
            for (int j = 0; j < stretch; ++j)
            {
                const float b = older[j + 1];
                const float y = b + (older[j] - b) * part - g * x[j];
                into[j] = x[j] + g * y;
                x[j] = y;
            }
            writeIndex += stretch;
            if (writeIndex == length)
            {
                writeIndex = 0;
                slots[0] = slots[length];
            }
            x += stretch;
            n -= stretch;
        }
    }

    // Audio thread, real-time safe.
    void push(float x) noexcept
    {
        if (length == 0)
            return;
        buffer[(size_t)writeIndex + 1] = x;
        if (++writeIndex == length)
        {
            writeIndex = 0;
            buffer[0] = x;
        }
    }

    // Audio thread, real-time safe: moves the write position on by n samples without writing,
    // which equals pushing n zeros into a line that holds only zeros.
    void advance(int samples) noexcept
    {
        if (length == 0 || samples <= 0)
            return;
        writeIndex = (int)(((long long)writeIndex + samples) % (long long)length);
    }

private:
    std::vector<float> buffer;
    int length = 0; // positions the line holds, kept as an int: it is read on every push and read
    int writeIndex = 0;
};
} // namespace acoustic::detail
