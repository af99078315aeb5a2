/*
 * Works out the air shelf's fixed coefficient once per sample rate, so the audio loop need not,
 * and clears the filters.
 */
#include "effects/FxTone.h"

namespace acoustic::detail
{
void ToneStage::prepare(double sampleRate) noexcept
{
    airCoefficient = onePoleCoefficient(4500.0f, sampleRate);
    reset();
}
} // namespace acoustic::detail
