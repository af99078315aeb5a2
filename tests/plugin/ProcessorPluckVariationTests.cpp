// Plucks of one string, fret and velocity played again and again through processBlock: with
// "Humanize" above 0 each sounds a little different but stays in tune; at 0 they are copies.
#include "effects/FxModel.h"
#include "NoteAnalysis.h"
#include "support/SoundingProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace acoustic;

namespace
{
constexpr int string = 2;              // D string
constexpr int fret = 2;                // E3
constexpr double noteHz = 164.81377845643496;
constexpr float velocity = 0.6f;
constexpr int plucks = 4;
constexpr double takeSeconds = 0.45; // the quick set's recordings last half a second

// The left channel of one pluck from its onset on, after the previous pluck was stopped and
// the instrument fell silent.
std::vector<float> pluckOnce(soundingprocessor::SoundingProcessor& sp)
{
    sp.processor.enqueue({GuitarCommand::Stop, 0, 0, 0.8f});
    for (int b = 0; b < 8; ++b)
        sp.block();
    sp.processor.enqueue({GuitarCommand::Pluck, string, fret, velocity});
    std::vector<float> out;
    const int blocks = (int)std::ceil((takeSeconds + 0.05) * sp.rate / sp.blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        sp.block();
        out.insert(out.end(), sp.buffer.getReadPointer(0), sp.buffer.getReadPointer(0) + sp.blockSize);
    }
    const auto onset = std::find_if(out.begin(), out.end(), [](float x) { return std::abs(x) > 1e-4f; });
    std::vector<float> take(onset, out.end());
    take.resize((size_t)(takeSeconds * sp.rate));
    return take;
}

std::vector<std::vector<float>> pluckRepeatedly(float humanize)
{
    auto sp = soundingprocessor::make();
    if (sp == nullptr || !sp->ready())
        return {};
    for (int page = 0; page < fxPageCount; ++page)
        sp->processor.setParameter(fxEnableId((FxPage)page), 0.0f);
    sp->processor.setParameter("human", humanize);
    std::vector<std::vector<float>> takes;
    for (int i = 0; i < plucks; ++i)
        takes.push_back(pluckOnce(*sp));
    return takes;
}

// Energy of what is left of a after taking away b at the level that matches it best, relative
// to a's energy, in dB: how different the two waveforms are, whatever their loudness.
double alignedDifferenceDb(const std::vector<float>& a, const std::vector<float>& b)
{
    double ab = 0.0, bb = 0.0, aa = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ab += (double)a[i] * b[i];
        bb += (double)b[i] * b[i];
        aa += (double)a[i] * a[i];
    }
    const double scale = ab / bb;
    double rest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const double d = a[i] - scale * b[i];
        rest += d * d;
    }
    return 10.0 * std::log10(std::max(rest, 1e-30) / aa);
}

double cents(const std::vector<float>& take, double referenceHz)
{
    return 1200.0 * std::log2(analysis::measureFundamental(take, soundingprocessor::SoundingProcessor::rate, noteHz) /
                              referenceHz);
}
} // namespace

TEST(PluckVariationTest, HumanizedRepeatsDifferAudiblyAndStayInTune)
{
    const auto steady = pluckRepeatedly(0.0f);
    if (steady.empty())
        GTEST_SKIP() << "no generated sample set in this run";
    const auto takes = pluckRepeatedly(30.0f);
    ASSERT_EQ(takes.size(), (size_t)plucks);
    const double referenceHz =
        analysis::measureFundamental(steady[0], soundingprocessor::SoundingProcessor::rate, noteHz);
    ASSERT_TRUE(std::isfinite(referenceHz));
    double furthestCents = 0.0, closestPairDb = 0.0;
    for (int i = 0; i < plucks; ++i)
    {
        const double off = cents(takes[(size_t)i], referenceHz);
        EXPECT_NEAR(off, 0.0, 3.0) << "pluck " << i;
        furthestCents = std::max(furthestCents, std::abs(off));
        for (int j = i + 1; j < plucks; ++j)
        {
            const double difference = alignedDifferenceDb(takes[(size_t)i], takes[(size_t)j]);
            EXPECT_GT(difference, -15.0) << "plucks " << i << " and " << j;
            closestPairDb = std::min(closestPairDb, difference);
        }
    }
    RecordProperty("furthest_cents", juce::String(furthestCents, 2).toStdString());
    RecordProperty("closest_pair_db", juce::String(closestPairDb, 1).toStdString());
}

TEST(PluckVariationTest, WithoutHumanizeEveryRepeatIsTheSameWaveform)
{
    const auto takes = pluckRepeatedly(0.0f);
    if (takes.empty())
        GTEST_SKIP() << "no generated sample set in this run";
    ASSERT_EQ(takes.size(), (size_t)plucks);
    for (int i = 1; i < plucks; ++i)
        EXPECT_EQ(takes[(size_t)i], takes[0]) << "pluck " << i;
}

TEST(PluckVariationTest, TheVariationIsTheSameOnEveryRunFromTheSameStart)
{
    const auto first = pluckRepeatedly(30.0f);
    if (first.empty())
        GTEST_SKIP() << "no generated sample set in this run";
    EXPECT_EQ(pluckRepeatedly(30.0f), first);
}
