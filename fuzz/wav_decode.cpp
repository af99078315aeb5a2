// Fuzzes the WAV decoder (GuitarSample::load works on the file's bytes through loadFromMemory):
// any bytes must be rejected cleanly or give a recording whose every read stays in bounds, at
// full scale at most, and whose analysis results keep the promises the engine relies on.
#include "samples/SampleData.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    acoustic::GuitarSample sample;
    if (!sample.loadFromMemory(juce::MemoryBlock(data, size)))
    {
        // A rejected file leaves nothing behind that a reader could trip over.
        check(sample.frames == 0 && sample.dataOffset == 0 && sample.data.getSize() == 0);
        check(sample.read(0, 0) == 0.0f && sample.interpolate(1, 1.5) == 0.0f);
        return 0;
    }

    check(size >= 44);
    check(sample.channels == 1 || sample.channels == 2);
    check(sample.bytesPerSample == 2 || sample.bytesPerSample == 3);
    check(sample.sampleRate > 0);
    check(sample.frames >= 4);
    check(sample.dataOffset > 0);
    const auto frameBytes = std::uint64_t(sample.channels) * std::uint64_t(sample.bytesPerSample);
    check(sample.dataOffset + std::uint64_t(sample.frames) * frameBytes <= size);
    check(sample.startFrame >= 0 && sample.startFrame < sample.frames);
    check(std::isfinite(sample.peak) && sample.peak >= 0.0f && sample.peak <= 1.0f);
    check(sample.gain >= 0.5f && sample.gain <= 12.0f);

    // Every frame of every channel (and one past the last channel, which reads the last).
    for (int ch = 0; ch <= sample.channels; ++ch)
        for (int frame = -2; frame < sample.frames + 2; ++frame)
        {
            const float x = sample.read(ch, frame);
            check(std::isfinite(x) && std::abs(x) <= 1.0f);
            if (frame < 0 || frame >= sample.frames)
                check(x == 0.0f);
        }

    // Catmull-Rom may overshoot full scale, by at most a quarter of the largest step.
    for (double position : {-3.5, -0.25, 0.0, 0.5, double(sample.startFrame) + 0.37,
                            double(sample.frames) - 1.5, double(sample.frames) + 0.75, 1.0e12, -1.0e12})
    {
        const float y = sample.interpolate(0, position);
        check(std::isfinite(y) && std::abs(y) <= 2.5f);
    }
    return 0;
}
