/*
 * Measures a stereo signal block by block: integrated loudness, sample peak and clipped samples.
 * Each add() interleaves both channels into a reused buffer, updates peak and clip count in the
 * same pass, then feeds libebur128, which gathers the loudness. Without a libebur128 state the
 * peak and count still work, and loudness reads minus infinity.
 */
#include "Loudness.h"

#include "effects/FxOutput.h"

#include <ebur128.h>

#include <algorithm>

#include <cmath>
#include <limits>

namespace acoustic::render
{
struct LoudnessMeter::State
{
    ebur128_state* meter = nullptr;
};

LoudnessMeter::LoudnessMeter(int sampleRate) : state(std::make_unique<State>())
{
    state->meter = ebur128_init(2, unsigned(sampleRate), EBUR128_MODE_I);
}

LoudnessMeter::~LoudnessMeter()
{
    if (state->meter != nullptr)
        ebur128_destroy(&state->meter);
}

void LoudnessMeter::add(const float* left, const float* right, int count)
{
    interleaved.resize(size_t(count) * 2);
    for (int i = 0; i < count; ++i)
    {
        interleaved[size_t(i) * 2] = left[i];
        interleaved[size_t(i) * 2 + 1] = right[i];
        maxAbs = std::max({maxAbs, double(std::abs(left[i])), double(std::abs(right[i]))});
        // Channels count separately, so a frame with both at clip level adds 2.
        for (const float v : {left[i], right[i]})
            clipped += std::abs(v) >= detail::OutputLimiter::clipLevel ? 1 : 0;
    }
    if (state->meter != nullptr && count > 0)
        ebur128_add_frames_float(state->meter, interleaved.data(), size_t(count));
}

double LoudnessMeter::integratedLufs() const
{
    double lufs = -std::numeric_limits<double>::infinity();
    if (state->meter == nullptr || ebur128_loudness_global(state->meter, &lufs) != EBUR128_SUCCESS)
        return -std::numeric_limits<double>::infinity();
    return lufs;
}

double LoudnessMeter::decibels(double linear) noexcept
{
    // 1.0 gives 0 dB and 0.5 about -6.02; zero never reaches the logarithm.
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}
} // namespace acoustic::render
