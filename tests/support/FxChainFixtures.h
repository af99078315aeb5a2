#pragma once

#include "effects/FxModel.h"
#include "effects/GuitarEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// Settings and a block-by-block runner for tests of the whole effects chain.
namespace fx_test
{
inline int row(const char* id)
{
    const auto* table = acoustic::fxParameters();
    for (int i = 0; i < acoustic::fxParameterCount; ++i)
        if (std::strcmp(table[i].id, id) == 0)
            return i;
    ADD_FAILURE() << "no effect parameter " << id;
    return 0;
}

inline void set(acoustic::FxSettings& s, const char* id, float value)
{
    s.values[(size_t)row(id)] = value;
}

inline acoustic::FxSettings allPagesOff()
{
    acoustic::FxSettings s;
    s.enabled.fill(false);
    return s;
}

inline void enable(acoustic::FxSettings& s, acoustic::FxPage page, bool on = true)
{
    s.enabled[(size_t)page] = on;
}

// A page's factory preset applied as the effects panel does: the page's rows to their
// defaults, the page on, the preset's values, then its style or sync choice.
inline void applyPreset(acoustic::FxSettings& s, acoustic::FxPage page, const acoustic::FxPreset& preset)
{
    const auto* table = acoustic::fxParameters();
    for (int i = 0; i < acoustic::fxParameterCount; ++i)
        if (table[i].page == page)
            s.values[(size_t)i] = table[i].defaultValue;
    enable(s, page);
    for (const auto& v : preset.values)
        s.values[(size_t)v.index] = v.value;
    if (page == acoustic::FxPage::Delay)
        s.delaySync = preset.sync;
    else if (page == acoustic::FxPage::Drive)
        s.driveType = preset.style;
    else if (page == acoustic::FxPage::Mod)
        s.modType = preset.style;
    else if (page == acoustic::FxPage::Reverb)
        s.reverbType = preset.style;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Feeds the chain the signal in host blocks of the given size and collects its output.
inline Stereo run(acoustic::GuitarEffects& fx, const Stereo& in, int block)
{
    Stereo out{in.left, in.right};
    juce::AudioBuffer<float> buffer(2, block);
    for (size_t start = 0; start < in.left.size(); start += (size_t)block)
    {
        const int n = (int)std::min((size_t)block, in.left.size() - start);
        buffer.copyFrom(0, 0, in.left.data() + start, n);
        buffer.copyFrom(1, 0, in.right.data() + start, n);
        fx.process(buffer, 0, n);
        std::copy_n(buffer.getReadPointer(0), n, out.left.data() + start);
        std::copy_n(buffer.getReadPointer(1), n, out.right.data() + start);
    }
    return out;
}

inline Stereo noise(int length, float amplitude, int seed, float offset = 0.0f)
{
    juce::Random random(seed);
    Stereo s{std::vector<float>((size_t)length), std::vector<float>((size_t)length)};
    for (int i = 0; i < length; ++i)
    {
        s.left[(size_t)i] = offset + amplitude * (random.nextFloat() * 2.0f - 1.0f);
        s.right[(size_t)i] = offset + amplitude * (random.nextFloat() * 2.0f - 1.0f);
    }
    return s;
}

inline Stereo silence(int length)
{
    return {std::vector<float>((size_t)length, 0.0f), std::vector<float>((size_t)length, 0.0f)};
}

// Samples from .. to-1 of both channels.
inline Stereo part(const Stereo& x, size_t from, size_t to)
{
    return {{x.left.begin() + (long)from, x.left.begin() + (long)to},
            {x.right.begin() + (long)from, x.right.begin() + (long)to}};
}

inline void append(Stereo& to, const Stereo& more)
{
    to.left.insert(to.left.end(), more.left.begin(), more.left.end());
    to.right.insert(to.right.end(), more.right.begin(), more.right.end());
}

// The largest difference of either channel over samples from .. to-1.
inline double largestDifference(const Stereo& a, const Stereo& b, size_t from = 0, size_t to = SIZE_MAX)
{
    double d = 0.0;
    for (size_t i = from; i < std::min({a.left.size(), b.left.size(), to}); ++i)
        d = std::max({d, (double)std::abs(a.left[i] - b.left[i]), (double)std::abs(a.right[i] - b.right[i])});
    return d;
}
} // namespace fx_test
