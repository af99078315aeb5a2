#pragma once

// A fretboard on a processor that plays the generated recordings, for tests that check what a
// click or a drag makes the engine sound.

#include "support/FretboardFixture.h"
#include "support/SoundingProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace fretboardtest
{
struct SoundingBoard : testing::Test
{
    std::unique_ptr<soundingprocessor::SoundingProcessor> sounding = soundingprocessor::make();
    std::unique_ptr<acoustic::Fretboard> board;

    void SetUp() override
    {
        if (sounding == nullptr)
            GTEST_SKIP() << "no generated sample set in this run";
        ASSERT_TRUE(sounding->ready());
        makeBoard(sounding->processor, board);
    }

    // Runs the queued commands; the strings that started sounding, as (string, fret).
    std::vector<std::pair<int, int>> started()
    {
        std::array<int, 6> before{};
        for (int s = 0; s < 6; ++s)
            before[(size_t)s] = sounding->processor.soundingFret(s);
        sounding->block();
        std::vector<std::pair<int, int>> now;
        for (int s = 0; s < 6; ++s)
            if (const int f = sounding->processor.soundingFret(s); f >= 0 && f != before[(size_t)s])
                now.emplace_back(s, f);
        return now;
    }
};
} // namespace fretboardtest
