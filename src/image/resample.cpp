/*
 * Resizes a 32-bit bitmap with a separable tent filter, or computes just one window of the resized
 * picture. The weights are worked out once per axis; then the source is filtered across into float
 * rows, and those are filtered down into the target. Bytes are rounded only at the very end, so
 * the first pass adds no rounding error of its own.
 */
#include "image/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pyrelume {

namespace {

// The source pixels one target pixel reads along one axis and their normalised weights.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// The taps of the `count` target pixels from `first` on.
std::vector<Taps> tentTaps(int sourceSize, int targetSize, int first, int count) {
    const double ratio = static_cast<double>(sourceSize) / targetSize;
    // Shrinking widens the tent with the ratio, so no source pixel is skipped; enlarging keeps it
    // one pixel to each side, which is plain linear interpolation.
    const double halfWidth = std::max(ratio, 1.0);
    std::vector<Taps> all(static_cast<std::size_t>(count));
    for (int i = first; i < first + count; ++i) {
        // Pixel centres sit half a pixel in: for 4 pixels made into 2, target 0 is centred at 0.5
        // between source pixels 0 and 1.
        const double centre = (i + 0.5) * ratio - 0.5;
        // The + 1 here and the - 1 below leave out pixels right on the tent's edge, whose weight
        // is zero. In the 4 to 2 case target 0 reads taps 0 to 2, as -1 is clamped away.
        const int firstTap = std::max(static_cast<int>(std::floor(centre - halfWidth)) + 1, 0);
        const int lastTap =
            std::min(static_cast<int>(std::ceil(centre + halfWidth)) - 1, sourceSize - 1);
        Taps& taps = all[static_cast<std::size_t>(i - first)];
        taps.first = firstTap;
        double total = 0;
        for (int j = firstTap; j <= lastTap; ++j) {
            const double weight = std::max(1.0 - std::abs(j - centre) / halfWidth, 0.0);
            taps.weights.push_back(static_cast<float>(weight));
            total += weight;
        }
        // Taps cut off at a border leave a smaller total, so dividing by it keeps the edges from
        // darkening: 0.75, 0.75 and 0.25 sum to 1.75 and become about 0.43, 0.43 and 0.14.
        for (float& weight : taps.weights) {
            weight = static_cast<float>(weight / total);
        }
    }
    return all;
}

using Channels = std::array<float, 4>;  // alpha, red, green, blue

Channels channelsOf(Color32 c) {
    return {static_cast<float>(alphaOf(c)), static_cast<float>(redOf(c)),
            static_cast<float>(greenOf(c)), static_cast<float>(blueOf(c))};
}

void accumulate(Channels& sum, const Channels& value, float weight) {
    for (std::size_t c = 0; c < sum.size(); ++c) {
        sum[c] += value[c] * weight;
    }
}

// Needs no clamp: the weights are not negative and sum to one, so a value strays from 0 to 255 by
// float error at most, which the rounding absorbs.
std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(std::lround(value));
}

}  // namespace

Bitmap32 resampleLinear(const Bitmap32& source, int width, int height) {
    return resampleLinearWindow(source, width, height, {0, 0, width, height});
}

Bitmap32 resampleLinearWindow(const Bitmap32& source, int width, int height, TargetWindow window) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    checkImageSize(width, height);
    Bitmap32 target(window.width, window.height);
    // Past this point tentTaps can count on at least one source pixel on each axis.
    if (source.empty() || target.empty()) {
        return target;
    }
    // The ratio comes from the full target size and the window only picks the pixels, so they
    // match those of a full resample.
    const std::vector<Taps> across = tentTaps(source.width(), width, window.left, window.width);
    const std::vector<Taps> down = tentTaps(source.height(), height, window.top, window.height);

    // Rows first: every source row filtered to the window's columns, kept unrounded.
    const int columns = window.width;
    // Every source row has its place here, so a tap of `down` is also the row's index.
    std::vector<Channels> rows(static_cast<std::size_t>(columns) *
                               static_cast<std::size_t>(source.height()));
    for (int y = 0; y < source.height(); ++y) {
        const Color32* in = source.row(y);
        Channels* out = rows.data() + static_cast<std::size_t>(y) * columns;
        for (int x = 0; x < columns; ++x) {
            const Taps& taps = across[static_cast<std::size_t>(x)];
            Channels sum{};
            for (std::size_t k = 0; k < taps.weights.size(); ++k) {
                accumulate(sum, channelsOf(in[taps.first + static_cast<int>(k)]), taps.weights[k]);
            }
            out[x] = sum;
        }
    }
    for (int y = 0; y < window.height; ++y) {
        const Taps& taps = down[static_cast<std::size_t>(y)];
        Color32* out = target.row(y);
        for (int x = 0; x < columns; ++x) {
            Channels sum{};
            for (std::size_t k = 0; k < taps.weights.size(); ++k) {
                const std::size_t row = static_cast<std::size_t>(taps.first) + k;
                accumulate(sum, rows[row * columns + static_cast<std::size_t>(x)], taps.weights[k]);
            }
            out[x] = color32(toByte(sum[0]), toByte(sum[1]), toByte(sum[2]), toByte(sum[3]));
        }
    }
    return target;
}

}  // namespace pyrelume
