#include "video/debayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace pyrelume {

namespace {

// The 5 x 5 kernels, in eighths, as offsets from the centre with their weights.
struct Tap {
    int dx;
    int dy;
    float weight;
};

// Green at a red or a blue pixel.
constexpr std::array<Tap, 9> kGreenAtRedOrBlue = {{{0, -2, -1},
                                                   {0, -1, 2},
                                                   {-2, 0, -1},
                                                   {-1, 0, 2},
                                                   {0, 0, 4},
                                                   {1, 0, 2},
                                                   {2, 0, -1},
                                                   {0, 1, 2},
                                                   {0, 2, -1}}};
// At a green pixel, the colour of its left and right neighbours.
constexpr std::array<Tap, 11> kAlongRow = {{{0, -2, 0.5f},
                                            {-1, -1, -1},
                                            {1, -1, -1},
                                            {-2, 0, -1},
                                            {-1, 0, 4},
                                            {0, 0, 5},
                                            {1, 0, 4},
                                            {2, 0, -1},
                                            {-1, 1, -1},
                                            {1, 1, -1},
                                            {0, 2, 0.5f}}};
// At a green pixel, the colour of its upper and lower neighbours.
constexpr std::array<Tap, 11> kAlongColumn = {{{0, -2, -1},
                                               {-1, -1, -1},
                                               {0, -1, 4},
                                               {1, -1, -1},
                                               {-2, 0, 0.5f},
                                               {0, 0, 5},
                                               {2, 0, 0.5f},
                                               {-1, 1, -1},
                                               {0, 1, 4},
                                               {1, 1, -1},
                                               {0, 2, -1}}};
// Red at a blue pixel, or blue at a red one.
constexpr std::array<Tap, 9> kAcross = {{{0, -2, -1.5f},
                                         {-1, -1, 2},
                                         {1, -1, 2},
                                         {-2, 0, -1.5f},
                                         {0, 0, 6},
                                         {2, 0, -1.5f},
                                         {-1, 1, 2},
                                         {1, 1, 2},
                                         {0, 2, -1.5f}}};

// Mirrors an index about the frame's edge pixels (-1 -> 1, n -> n - 2): an even step, which
// keeps each colour of the mosaic where it was. Frames of one or two pixels clamp instead.
int mirrored(int i, int n) {
    if (n < 3) {
        return std::clamp(i, 0, n - 1);
    }
    if (i < 0) {
        i = -i;
    }
    if (i >= n) {
        i = 2 * (n - 1) - i;
    }
    return std::clamp(i, 0, n - 1);
}

}  // namespace

Image16 debayer(std::span<const std::uint16_t> mosaic, int width, int height,
                BayerPattern pattern) {
    if (mosaic.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("debayer: the mosaic is not width x height samples");
    }
    // The colour (0 red, 1 green, 2 blue) of each place of the 2 x 2 cell.
    static constexpr std::array<std::array<int, 4>, 4> kCells = {
        {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}}};
    const std::array<int, 4>& cell = kCells[static_cast<int>(pattern)];
    Image16 result(width, height, 3);
    const auto at = [&](int x, int y) {
        return static_cast<float>(
            mosaic[static_cast<std::size_t>(mirrored(y, height)) * width + mirrored(x, width)]);
    };
    const auto apply = [&](const auto& taps, int x, int y) {
        float sum = 0;
        const bool inside = x >= 2 && y >= 2 && x + 2 < width && y + 2 < height;
        for (const Tap& tap : taps) {
            sum += tap.weight *
                   (inside ? static_cast<float>(
                                 mosaic[static_cast<std::size_t>(y + tap.dy) * width + x + tap.dx])
                           : at(x + tap.dx, y + tap.dy));
        }
        return static_cast<std::uint16_t>(std::clamp(std::lround(sum / 8), 0L, 65535L));
    };
    for (int y = 0; y < height; ++y) {
        std::uint16_t* out = result.row(y);
        for (int x = 0; x < width; ++x, out += 3) {
            const int own = cell[(y & 1) * 2 + (x & 1)];
            const std::uint16_t value = mosaic[static_cast<std::size_t>(y) * width + x];
            if (own == 1) {
                // The colour beside it along its row is the one of the row's other place.
                const int rowColour = cell[(y & 1) * 2 + ((x + 1) & 1)];
                out[1] = value;
                out[rowColour] = apply(kAlongRow, x, y);
                out[2 - rowColour] = apply(kAlongColumn, x, y);
            } else {
                out[own] = value;
                out[1] = apply(kGreenAtRedOrBlue, x, y);
                out[2 - own] = apply(kAcross, x, y);
            }
        }
    }
    return result;
}

}  // namespace pyrelume
