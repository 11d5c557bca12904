/*
 * Softens a ring about a circle by replacing its pixels with the mean of their 3 x 3
 * neighbourhoods. Both blendSeam overloads go through blendRing, which splits each row into a run
 * on either side of the centre; blendRun clips the runs and calls the blendPixel overload for the
 * image type. The work is done in place, downward and left to right, so a mean takes in neighbours
 * already blended, and another order would give other values.
 */
#include "disk/seam_blend.h"

#include <algorithm>
#include <cstdint>

#include "image/ring_span.h"

namespace pyrelume {

namespace {

// Requires (x, y) inside the image, so count is at least 1: 9 in the interior, 4 in a corner of a
// larger image. The division truncates.
void blendPixel(Bitmap32& image, int x, int y) {
    unsigned red = 0, green = 0, blue = 0, count = 0;
    const int lastRow = std::min(y + 1, image.height() - 1);
    const int lastColumn = std::min(x + 1, image.width() - 1);
    for (int row = std::max(y - 1, 0); row <= lastRow; ++row) {
        const Color32* pixels = image.row(row);
        for (int column = std::max(x - 1, 0); column <= lastColumn; ++column) {
            red += redOf(pixels[column]);
            green += greenOf(pixels[column]);
            blue += blueOf(pixels[column]);
            ++count;
        }
    }
    image.setPixel(
        x, y,
        color32(0, static_cast<std::uint8_t>(red / count), static_cast<std::uint8_t>(green / count),
                static_cast<std::uint8_t>(blue / count)));
}

// The same mean at full depth, channel by channel.
void blendPixel(Image16& image, int x, int y) {
    const int channels = image.channels();
    // Room for at most three channels. Nine samples of 65535 add up to 589815, well within
    // unsigned.
    unsigned sums[3] = {0, 0, 0}, count = 0;
    const int lastRow = std::min(y + 1, image.height() - 1);
    const int lastColumn = std::min(x + 1, image.width() - 1);
    for (int row = std::max(y - 1, 0); row <= lastRow; ++row) {
        for (int column = std::max(x - 1, 0); column <= lastColumn; ++column) {
            for (int c = 0; c < channels; ++c) {
                sums[c] += image.sample(column, row, c);
            }
            ++count;
        }
    }
    std::uint16_t* pixel = image.row(y) + static_cast<std::size_t>(x) * channels;
    for (int c = 0; c < channels; ++c) {
        pixel[c] = static_cast<std::uint16_t>(sums[c] / count);
    }
}

// Blends the pixels first..last of row y, left to right, skipping those outside the image.
template <typename Image>
void blendRun(Image& image, int y, std::int64_t first, std::int64_t last) {
    const std::int64_t end = std::min<std::int64_t>(last, image.width() - 1);
    for (std::int64_t x = std::max<std::int64_t>(first, 0); x <= end; ++x) {
        blendPixel(image, static_cast<int>(x), y);
    }
}

template <typename Image>
void blendRing(Image& right, Point center, std::int32_t radius) {
    const std::int64_t r = radius;
    // Squared radii in 64 bits, since a radius of 50000 already takes them past 32. For r = 100
    // the ring runs from 98 to 110, but the square below ends 101 from the centre along each axis,
    // so the full width is reached only toward the diagonals.
    const std::int64_t inner = (r - 2) * (r - 2);
    const std::int64_t outer = (r + 10) * (r + 10);
    // The scan square, clipped to the image: pixels outside it are never written and add
    // nothing to a mean, so leaving them out changes nothing.
    const std::int64_t reach = r + 1;
    const std::int64_t top = std::max<std::int64_t>(center.Y - reach, 0);
    const std::int64_t bottom = std::min<std::int64_t>(center.Y + reach, right.height() - 1);
    for (std::int64_t y = top; y <= bottom; ++y) {
        const RingSpan span = ringSpan(y - center.Y, inner, outer);
        const std::int64_t farthest = std::min(span.farthest, reach);
        if (span.nearest > farthest) {
            continue;
        }
        const int row = static_cast<int>(y);
        blendRun(right, row, center.X - farthest, center.X - span.nearest);
        // Starting at least one column out keeps the centre column, which the left run covers when
        // nearest is 0, from being blended twice.
        blendRun(right, row, center.X + std::max<std::int64_t>(span.nearest, 1),
                 center.X + farthest);
    }
}

}  // namespace

void blendSeam(Bitmap32& right, Point center, std::int32_t radius) {
    blendRing(right, center, radius);
}

void blendSeam(Image16& right, Point center, std::int32_t radius) {
    blendRing(right, center, radius);
}

}  // namespace pyrelume
