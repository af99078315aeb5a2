// Paints the neck as a studio photograph: a rosewood board under one soft light from above,
// seen from the front against a dark backdrop. Every pixel is a pure function of its position
// (hashed value noise from fixed seeds), worked in linear light and stored as sRGB.

#include "NeckPainter.h"

#include "NeckGeometry.h"

#include <algorithm>
#include <cmath>

namespace neck
{
namespace
{
struct Rgb
{
    double r, g, b;
};

Rgb operator*(Rgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
Rgb mix(Rgb a, Rgb b, double t) { return a * (1.0 - t) + b * t; }

double smoothstep(double edge0, double edge1, double v)
{
    const double t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

// Coverage of a pixel centre by the region beyond an edge, with a one-pixel ramp.
double beyond(double distance) { return clamp01(distance + 0.5); }

// A soft-edged band from a to b, as a blurred shadow of it.
double softBand(double v, double a, double b, double blur)
{
    return smoothstep(a - blur, a + blur, v) * (1.0 - smoothstep(b - blur, b + blur, v));
}

double srgbToLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double linearToSrgb(double c)
{
    c = clamp01(c);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

Rgb colour(int r, int g, int b)
{
    return {srgbToLinear(r / 255.0), srgbToLinear(g / 255.0), srgbToLinear(b / 255.0)};
}

std::uint32_t hash(std::int64_t x, std::int64_t y, std::uint32_t seed)
{
    auto h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u
             ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

double unit(std::uint32_t h) { return (h >> 8) * (1.0 / 16777216.0); }

// Value noise in -1 ... 1 with a quintic blend between lattice points.
double noise(double x, double y, std::uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    const double tx = x - fx, ty = y - fy;
    const double sx = tx * tx * tx * (tx * (tx * 6.0 - 15.0) + 10.0);
    const double sy = ty * ty * ty * (ty * (ty * 6.0 - 15.0) + 10.0);
    const auto at = [&](std::int64_t i, std::int64_t j) { return unit(hash(i, j, seed)) * 2.0 - 1.0; };
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

double fbm(double x, double y, std::uint32_t seed, int octaves)
{
    double sum = 0.0, amplitude = 1.0, total = 0.0;
    for (int i = 0; i < octaves; ++i)
    {
        sum += noise(x, y, seed + static_cast<std::uint32_t>(i) * 101u) * amplitude;
        total += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum / total;
}

// The studio light: one soft box above the middle of the neck, falling off towards both ends.
double lightPool(double x, double y)
{
    const double dx = (x - 1000.0) / 1500.0, dy = (y - 250.0) / 900.0;
    return 0.62 + 0.38 * std::exp(-(dx * dx + dy * dy) * 2.2);
}

constexpr double boardHalf = (bindingBottom - bindingTop) / 2.0;

// Half the width of the neck seen from the front; the headstock flares out behind the nut.
double neckHalfWidth(double x)
{
    const double behindNut = nutLeft - x;
    return behindNut <= 0.0 ? boardHalf : boardHalf + 0.75 * behindNut * smoothstep(0.0, 14.0, behindNut);
}

Rgb backdrop(double x, double y)
{
    // A dark grey paper sweep, lit from above, with a faint mottle.
    const double dx = (x - 950.0) / 1700.0, dy = (y - 180.0) / 700.0;
    const double pool = std::exp(-(dx * dx + dy * dy) * 1.8);
    Rgb c = mix(colour(10, 10, 11), colour(44, 41, 38), pool);
    c = c * (1.0 + 0.05 * fbm(x / 380.0, y / 380.0, 11u, 3));

    // The neck hangs a little in front of it: its soft shadow falls below and slightly right.
    const double shifted = x - 10.0;
    const double half = neckHalfWidth(shifted) + 6.0;
    const double shadow = softBand(y, boardCentreY - half + 30.0, boardCentreY + half + 30.0, 34.0)
                          * (1.0 - smoothstep(boardEnd + 20.0, boardEnd + 70.0, shifted));
    return c * (1.0 - 0.78 * shadow);
}

// The top: the body's edge meets the neck near the fifteenth fret and curves away as the
// shoulders do. A circle once drawn, so its picture radii follow the two scales.
constexpr double bodyRadiusY = 620.0;
constexpr double bodyRadiusX = bodyRadiusY * scaleX / scaleY;
constexpr double bodyCentreX = bodyEdge + bodyRadiusX;

// Signed distance in pixels from the top's edge (negative inside the body).
double bodyDistance(double x, double y)
{
    const double u = (x - bodyCentreX) / bodyRadiusX, v = (y - boardCentreY) / bodyRadiusY;
    return (std::sqrt(u * u + v * v) - 1.0) * bodyRadiusY;
}

Rgb spruce(double x, double y)
{
    // Quarter-sawn spruce: fine, straight annual rings along the neck, some silk across them.
    const double v = y + 4.0 * noise(x / 500.0, y / 90.0, 21u) + 1.2 * noise(x / 120.0, y / 30.0, 22u);
    const double ring = v / 6.5;
    const double index = std::floor(ring);
    const double inRing = ring - index;
    const double late = 0.72 + 0.16 * unit(hash(static_cast<std::int64_t>(index), 0, 23u));
    const double lateWood = smoothstep(late - 0.08, late, inRing) * (1.0 - smoothstep(0.94, 1.0, inRing));
    Rgb c = mix(colour(186, 146, 96), colour(150, 108, 64), lateWood * 0.85);
    c = c * (1.0 + 0.05 * fbm(x / 700.0, y / 120.0, 24u, 2) + 0.025 * noise(x / 5.0, y / 40.0, 25u));
    return c;
}

// The rosette around the sound hole, a band of mosaic rings between black and white purfling.
Rgb rosette(double radial, double angle, Rgb wood)
{
    const Rgb black = colour(20, 16, 14), cream = colour(188, 170, 134), red = colour(96, 42, 32),
              green = colour(50, 66, 50), brown = colour(88, 58, 38);
    const auto ring = [&](double from, double to) { return radial >= from && radial < to; };
    if (ring(8, 10) || ring(12, 14) || ring(56, 58) || ring(60, 62))
        return black;
    if (ring(10, 12) || ring(58, 60))
        return cream;
    if (ring(14, 56))
    {
        const double along = angle * holeRadiusY * 1.18 / 2.6; // tiles about 2.6 pixels wide
        const int tile = static_cast<int>(std::floor(along));
        const int row = static_cast<int>(std::floor((radial - 14.0) / 2.6));
        if (radial < 24.0 || radial >= 46.0)
            return ((tile + row) / 2) % 2 == 0 ? red : cream; // rope of diagonal stripes
        const int centre = 6 - std::abs(row - 9);
        const int pattern = (std::abs(tile % 12 - 6) + centre) % 4;
        return pattern == 0 ? green : pattern == 1 ? cream : pattern == 2 ? brown : black;
    }
    return wood;
}

Rgb top(double x, double y)
{
    const double u = (x - holeCentreX) / holeRadiusX, v = (y - boardCentreY) / holeRadiusY;
    const double r = std::sqrt(u * u + v * v);
    const double radial = (r - 1.0) * holeRadiusY;
    Rgb c = spruce(x, y);
    if (radial < 0.0)
    {
        // Into the sound hole: the top's cut edge, then the dark inside of the body.
        const Rgb inside = mix(colour(26, 18, 12), colour(6, 5, 4), smoothstep(-4.0, -60.0, radial));
        c = mix(inside, colour(168, 130, 84), smoothstep(-3.5, -1.5, radial));
    }
    else if (radial < 64.0)
    {
        c = rosette(radial, std::atan2(v, u), c);
    }

    // The body's edge: a cream binding and a black-white-black purfling inside it.
    const double d = bodyDistance(x, y);
    c = mix(c, colour(22, 18, 15), beyond(d + 11.0));
    c = mix(c, colour(206, 190, 156), beyond(d + 10.0));
    c = mix(c, colour(22, 18, 15), beyond(d + 9.0));
    c = mix(c, colour(196, 176, 136), beyond(d + 7.5));
    c = mix(c, colour(58, 40, 28), beyond(d + 1.6)); // the rounded edge turning away
    return c * (0.5 * lightPool(x, y) * (1.0 - 0.4 * smoothstep(1750.0, 2200.0, x)));
}

// Where a fibre lies across the board: the grain wanders slowly and runs out of the board at a
// slight angle, as a quarter-sawn blank rarely lines up exactly with the neck.
double grainLine(double x, double y)
{
    return y + 0.011 * (x - 1000.0) + 9.0 * noise(x / 1300.0, y / 110.0, 1u) + 2.0 * noise(x / 200.0, y / 26.0, 2u);
}

Rgb rosewood(double x, double y)
{
    const double v = grainLine(x, y);
    const double fibre = fbm(x / 240.0, v / 1.25, 3u, 3);
    const double streak = fbm(x / 1600.0, v / 9.0, 4u, 3);
    const double line = fbm(x / 520.0, v / 2.6, 7u, 2);
    const double slow = fbm(x / 1700.0, y / 150.0, 5u, 2);
    const double blackLine = smoothstep(0.3, 0.55, fbm(x / 1500.0, v / 3.4, 6u, 2));

    const Rgb dark = colour(32, 18, 12), light = colour(102, 59, 35), umber = colour(52, 32, 26);
    Rgb c = mix(dark, light, clamp01(0.44 + 0.5 * streak + 0.22 * line + 0.12 * fibre));
    c = mix(c, umber, 0.3 * clamp01(slow * 1.6));
    c = mix(c, colour(22, 13, 10), 0.6 * blackLine);
    c = c * (1.0 + 0.14 * fibre);
    return c;
}

// Open pores of rosewood: short dark dashes along the grain. Returns how much of the pixel
// lies in a pore.
double pores(double x, double y)
{
    constexpr double cellW = 34.0, cellH = 3.4;
    const double v = grainLine(x, y);
    const auto ci = static_cast<std::int64_t>(std::floor(x / cellW));
    const auto cj = static_cast<std::int64_t>(std::floor(v / cellH));
    double cover = 0.0;
    for (std::int64_t i = ci - 1; i <= ci + 1; ++i)
        for (std::int64_t j = cj - 1; j <= cj + 1; ++j)
        {
            const std::uint32_t h = hash(i, j, 31u);
            if (unit(h) > 0.3)
                continue;
            const double px = (static_cast<double>(i) + unit(hash(i, j, 32u))) * cellW;
            const double pv = (static_cast<double>(j) + unit(hash(i, j, 33u))) * cellH;
            const double length = 7.0 + 34.0 * unit(hash(i, j, 34u)) * unit(hash(i, j, 37u));
            const double thick = 0.45 + 0.5 * unit(hash(i, j, 35u));
            const double a = (x - px) / (length * 0.5), b = (v - pv) / thick;
            const double e = std::sqrt(a * a + b * b);
            cover = std::max(cover, (1.0 - smoothstep(0.55, 1.1, e)) * (0.5 + 0.5 * unit(hash(i, j, 36u))));
        }
    return cover;
}

// Light on the board's curved face: diffuse from the soft box above, a broad satin sheen.
struct Shade
{
    double diffuse;
    double sheen;
};

Shade boardShade(double y)
{
    const double t = (y - bindingTop) / (bindingBottom - bindingTop);
    const double tilt = (t - 0.5) * 0.9;
    const double ny = std::sin(tilt), nz = std::cos(tilt);
    const double ly = -0.42, lz = 0.91; // towards the light, normalised
    const double lambert = std::max(0.0, ny * ly + nz * lz);
    const double hy = ly, hz = lz + 1.0, hl = std::sqrt(hy * hy + hz * hz);
    const double glint = std::pow(std::max(0.0, (ny * hy + nz * hz) / hl), 36.0);
    // The last millimetre of each edge rolls over into shadow.
    const double roll = smoothstep(0.0, 0.05, t) * smoothstep(0.0, 0.05, 1.0 - t);
    return {(0.3 + 0.75 * lambert) * (0.55 + 0.45 * roll), glint * roll};
}

Rgb board(double x, double y)
{
    const Shade shade = boardShade(y);
    const double pore = pores(x, y);
    Rgb c = rosewood(x, y) * (1.0 - 0.5 * pore);

    // Binding along both edges: aged celluloid with a dark glue line next to the wood.
    const double intoBinding = std::max(boardTop - y, y - boardBottom);
    Rgb binding = colour(198, 180, 140) * (1.0 + 0.04 * noise(x / 60.0, y / 1.5, 41u));
    binding = mix(binding, colour(70, 52, 36), 0.5 * (1.0 - beyond(intoBinding - 0.9)));
    c = mix(c, binding, beyond(intoBinding));

    const double light = lightPool(x, y);
    const double satin = 0.085 * shade.sheen * (1.0 - pore) * (0.85 + 0.3 * noise(x / 300.0, y / 4.0, 42u));
    c = c * (shade.diffuse * light) + colour(255, 226, 190) * (satin * light);

    // The nut stands above the board and shades the first millimetres behind it.
    c = c * (1.0 - 0.45 * (1.0 - smoothstep(nutRight, nutRight + 13.0, x)));
    // The board's squared-off end.
    c = c * (1.0 - 0.35 * smoothstep(boardEnd - 4.0, boardEnd, x));
    return c;
}

Rgb nut(double x, double y)
{
    const double u = (x - nutLeft) / (nutRight - nutLeft);
    // The top of the nut is rounded: lit on the crown, falling away towards the headstock.
    const double crown = 0.62 + 0.38 * std::exp(-((u - 0.58) * (u - 0.58)) / 0.07);
    Rgb c = colour(234, 226, 204) * (1.0 + 0.05 * fbm(x / 2.0, y / 55.0, 51u, 2));
    c = mix(c, colour(196, 170, 122), 0.25 * clamp01(noise(x / 8.0, y / 120.0, 52u)));

    // The string slots, deeper for the wound strings.
    for (int s = 0; s < 6; ++s)
    {
        const double sy = pictureY(54.0 + 29.0 * (5 - s));
        const double halfWidth = s < 3 ? 2.0 - 0.3 * s : 1.1;
        const double slot = (1.0 - smoothstep(halfWidth, halfWidth + 1.0, std::abs(y - sy))) * smoothstep(0.15, 0.45, u);
        c = c * (1.0 - 0.45 * slot);
    }
    const double t = (y - bindingTop) / (bindingBottom - bindingTop);
    const double across = 0.8 + 0.25 * std::exp(-((t - 0.3) * (t - 0.3)) / 0.08);
    const double ends = smoothstep(-0.01, 0.02, t) * smoothstep(-0.01, 0.02, 1.0 - t);
    return c * (crown * across * (0.5 + 0.5 * ends) * lightPool(x, y));
}

Rgb headstock(double x, double y)
{
    // An ebony-dark veneer on the face, lying lower than the nut and tilted away from the light.
    const double v = y + 3.0 * noise(x / 300.0, y / 50.0, 61u);
    const double grain = fbm(x / 120.0, v / 1.2, 62u, 3);
    Rgb c = mix(colour(20, 14, 12), colour(52, 36, 28), clamp01(0.45 + 0.5 * grain));
    const double edge = neckHalfWidth(x) - std::abs(y - boardCentreY);
    c = c + colour(120, 104, 88) * (0.25 * (1.0 - smoothstep(0.0, 3.0, edge))); // chamfer catching light
    c = c * (1.0 - 0.55 * (1.0 - smoothstep(nutLeft - 16.0, nutLeft, x)));     // under the nut
    return c * (0.8 * lightPool(x, y));
}

Rgb paintPixel(double x, double y)
{
    const bool onTop = bodyDistance(x, y) < 0.0 && x > bodyEdge - 2.0;
    Rgb c = onTop ? top(x, y) : backdrop(x, y);

    // The neck's own shadow on the top, close below it and sharper than on the backdrop.
    if (onTop)
    {
        const double below = y - bindingBottom, above = bindingTop - y, past = x - boardEnd;
        double shade = 0.0;
        if (x < boardEnd)
            shade = below > 0.0 ? 0.62 * (1.0 - smoothstep(0.0, 26.0, below)) : 0.3 * (1.0 - smoothstep(0.0, 7.0, above));
        else if (std::abs(y - boardCentreY) < boardHalf + 16.0)
            shade = 0.55 * (1.0 - smoothstep(0.0, 14.0, past)) * (1.0 - smoothstep(boardHalf - 4.0, boardHalf + 16.0, std::abs(y - boardCentreY)));
        c = c * (1.0 - shade);
    }

    const double half = neckHalfWidth(x);
    const double inside = half - std::abs(y - boardCentreY);
    if (x < boardEnd + 0.5 && inside > -0.5)
    {
        Rgb neckColour = x >= nutRight ? board(x, y) : x >= nutLeft ? nut(x, y) : headstock(x, y);
        // Anti-aliased edges of the nut's faces.
        if (x >= nutLeft - 0.5 && x < nutLeft + 0.5)
            neckColour = mix(headstock(x, y), nut(x, y), beyond(x - nutLeft));
        else if (x >= nutRight - 0.5 && x < nutRight + 0.5)
            neckColour = mix(nut(x, y), board(x, y), beyond(x - nutRight));
        const double cover = beyond(inside) * (x > boardEnd - 0.5 ? beyond(boardEnd - x) : 1.0);
        c = mix(c, neckColour, cover);
    }
    return c;
}

bool needsSupersampling(double x, double y)
{
    // The rosette's small tiles would alias when the picture is drawn smaller.
    const double u = (x - holeCentreX) / holeRadiusX, v = (y - boardCentreY) / holeRadiusY;
    const double radial = (std::sqrt(u * u + v * v) - 1.0) * holeRadiusY;
    return radial > -6.0 && radial < 66.0;
}
} // namespace

Picture paintNeck()
{
    Picture picture{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width * height * 3))};
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
        {
            const double x = px + 0.5, y = py + 0.5;
            Rgb c{0, 0, 0};
            if (needsSupersampling(x, y))
            {
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        c = c + paintPixel(px + (i + 0.5) / 3.0, py + (j + 0.5) / 3.0) * (1.0 / 9.0);
            }
            else
            {
                c = paintPixel(x, y);
            }
            // A trace of film grain keeps the dark gradients from banding.
            const double grain = (unit(hash(px, py, 99u)) - 0.5) * 0.9;
            std::uint8_t* out = &picture.rgb[static_cast<size_t>((py * width + px) * 3)];
            const double channels[3] = {c.r, c.g, c.b};
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>(std::clamp(std::floor(linearToSrgb(channels[k]) * 255.0 + 0.5 + grain), 0.0, 255.0));
        }
    return picture;
}
} // namespace neck
