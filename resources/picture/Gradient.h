#pragma once
// The background gradient: the colour of each pixel row of the 80 x 151
// picture, from a light blue at the top through darker blues to the darkest
// band at rows 88 to 100, then back to a lighter blue from row 128 down.

#include <array>
#include <cstdint>

namespace gradient {

constexpr int width = 80;
constexpr int height = 151;

struct Rgb {
    int r, g, b;
};

struct Stop {
    int row;
    Rgb colour;
};

constexpr std::array<Stop, 7> stops = {{
    {0, {0xB8, 0xDC, 0xF6}},
    {40, {0xA2, 0xC9, 0xF7}},
    {72, {0x8F, 0xBC, 0xF8}},
    {88, {0x85, 0xB4, 0xF8}},
    {100, {0x85, 0xB4, 0xF8}},
    {128, {0x89, 0xC7, 0xF8}},
    {150, {0x89, 0xC7, 0xF8}},
}};

constexpr Rgb rowColour(int row)
{
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const Stop& a = stops[i - 1];
        const Stop& b = stops[i];
        if (row <= b.row) {
            const int span = b.row - a.row, t = row - a.row;
            auto mix = [&](int x, int y) { return x + ((y - x) * t + span / 2) / span; };
            return {mix(a.colour.r, b.colour.r), mix(a.colour.g, b.colour.g), mix(a.colour.b, b.colour.b)};
        }
    }
    return stops.back().colour;
}

}  // namespace gradient
