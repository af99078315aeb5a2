#pragma once

#include "effects/FxDelayLine.h"

#include <array>
#include <vector>

namespace acoustic::detail
{
// A bank of equally long delay lines that are always pushed together, such as the lines of a
// feedback delay network. Each line reads exactly as a FractionalDelayLine of the same capacity;
// keeping the lines side by side in one buffer with one write position makes a push of all of
// them one row write and one position step instead of one per line.
template <int lines> class DelayLineBank
{
public:
    using Tap = FractionalDelayLine::Tap;

    // Message or prepare thread only: allocates. Every line holds zeros afterwards.
    void resize(int capacity)
    {
        length = std::max(capacity, 0);
        // Position p is kept in row p + 1 and the last position also in row 0, so the sample
        // before any position is the row below it.
        slots.assign(((size_t)length + 1) * lines, 0.0f);
        writeIndex = 0;
    }

    // Audio thread, real-time safe: zeros and rewinds.
    void clear() noexcept
    {
        std::fill(slots.begin(), slots.end(), 0.0f);
        writeIndex = 0;
    }

    int capacity() const noexcept { return length; }

    // Any thread, real-time safe. The delay is limited to 1 … capacity − 2 samples.
    Tap tap(float delay) const noexcept { return FractionalDelayLine::tapWithin(delay, length); }

    // Audio thread, real-time safe: line `line` at the delay; an empty bank reads 0.
    float read(int line, float delay) const noexcept { return length == 0 ? 0.0f : read(line, tap(delay)); }

    // Audio thread, real-time safe: line `line` at a tap, on a bank that is not empty.
    float read(int line, Tap t) const noexcept
    {
        int newer = writeIndex - t.whole;
        if (newer < 0)
            newer += length;
        const float* slot = slots.data() + (size_t)(newer + 1) * lines + line;
        const float b = slot[0];
        return b + (slot[-lines] - b) * t.part;
    }

    // Audio thread, real-time safe: one new sample for every line.
    void push(const std::array<float, static_cast<size_t>(lines)>& values) noexcept
    {
        if (length == 0)
            return;
        std::copy(values.begin(), values.end(), slots.begin() + (std::ptrdiff_t)(writeIndex + 1) * lines);
        if (++writeIndex == length)
        {
            writeIndex = 0;
            std::copy(values.begin(), values.end(), slots.begin());
        }
    }

    // Audio thread, real-time safe: moves the write position on by n samples without writing,
    // which equals pushing n zeros into lines that hold only zeros.
    void advance(int samples) noexcept
    {
        if (length == 0 || samples <= 0)
            return;
        writeIndex = (int)(((long long)writeIndex + samples) % (long long)length);
    }

private:
    std::vector<float> slots;
    int length = 0;
    int writeIndex = 0;
};
} // namespace acoustic::detail
