#pragma once

#include <cstdint>
#include <vector>

namespace neck
{
// The neck picture as 8-bit sRGB, three bytes a pixel, rows from the top. Painted from fixed
// seeds with plain arithmetic, so every run gives the same pixels.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

Picture paintNeck();
} // namespace neck
