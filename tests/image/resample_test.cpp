#include "image/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/errors.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::grey;

// A grey level in every channel, alpha included, so one number tells all four apart.
constexpr Color32 level(std::uint8_t value) {
    return grey(value, value);
}

Bitmap32 rowOf(const std::vector<std::uint8_t>& values) {
    Bitmap32 bitmap(static_cast<int>(values.size()), 1);
    for (std::size_t x = 0; x < values.size(); ++x) {
        bitmap.setPixel(static_cast<int>(x), 0, level(values[x]));
    }
    return bitmap;
}

TEST(ResampleLinear, NoPositiveSizeGivesAnEmptyBitmap) {
    const Bitmap32 source = fixtures::randomImage(5, 4, 1);
    const int sizes[][2] = {{0, 0}, {0, 3}, {3, 0}, {-2, 3}, {3, -1}, {-5, -5}};
    for (const auto& [width, height] : sizes) {
        const Bitmap32 result = resampleLinear(source, width, height);
        EXPECT_EQ(result.width(), 0) << width << " x " << height;
        EXPECT_EQ(result.height(), 0) << width << " x " << height;
    }
}

TEST(ResampleLinear, AnEmptySourceGivesATransparentBitmap) {
    EXPECT_TRUE(fixtures::sameImage(resampleLinear(Bitmap32(), 3, 2), Bitmap32(3, 2, 0)));
}

TEST(ResampleLinear, KeepsTheImageAtItsOwnSize) {
    const Bitmap32 source = fixtures::randomImage(7, 5, 2);
    EXPECT_TRUE(fixtures::sameImage(resampleLinear(source, 7, 5), source));
}

TEST(ResampleLinear, KeepsAPlainColourPlainAtAnySize) {
    const Color32 colour = color32(77, 200, 13, 140);
    const Bitmap32 source(9, 6, colour);
    const int sizes[][2] = {{1, 1}, {3, 2}, {9, 17}, {25, 4}, {40, 40}, {2, 60}};
    for (const auto& [width, height] : sizes) {
        EXPECT_TRUE(fixtures::sameImage(resampleLinear(source, width, height),
                                        Bitmap32(width, height, colour)))
            << width << " x " << height;
    }
}

// Target centres map to (i + 1/2) * source / target - 1/2 in the source. Enlarging reads the two
// nearest pixels linearly (bilinear); shrinking spreads a tent of half-width source / target
// over the covered pixels, the taps beyond the edge dropped and the rest renormalised.
TEST(ResampleLinear, WeighsPixelsWithATent) {
    const struct {
        std::vector<std::uint8_t> source;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        // Enlarging 2 to 4: centres at -0.25, 0.25, 0.75, 1.25.
        {{0, 200}, {0, 50, 150, 200}},
        // Enlarging 3 to 5: centres at -0.2, 0.4, 1.0, 1.6, 2.2.
        {{10, 110, 60}, {10, 50, 110, 80, 60}},
        // Halving 8 to 4: centres 0.5, 2.5, 4.5, 6.5 with taps at distance 0.5 (weight 3/4)
        // and 1.5 (weight 1/4); the outer taps at -1 and 8 fall off the edge.
        {{0, 40, 80, 0, 0, 160, 240, 80},
         {29 /* (0*3 + 40*3 + 80) / 7 */, 35 /* (40 + 80*3 + 0*3 + 0) / 8 */,
          90 /* (0 + 0*3 + 160*3 + 240) / 8 */, 160 /* (160 + 240*3 + 80*3) / 7 */}},
        // Shrinking 5 to 1: one tent of half-width 5 around 2, weights 3/5 4/5 1 4/5 3/5.
        {{100, 0, 50, 0, 100}, {45 /* (100*3 + 50*5 + 100*3) / 19 */}},
    };
    for (const auto& c : cases) {
        const Bitmap32 source = rowOf(c.source);
        const int size = static_cast<int>(c.expected.size());
        EXPECT_TRUE(fixtures::sameImage(resampleLinear(source, size, 1), rowOf(c.expected)));
        // Columns are filtered by the same rule as rows.
        Bitmap32 column(1, source.width());
        for (int i = 0; i < source.width(); ++i) {
            column.setPixel(0, i, source.pixel(i, 0));
        }
        const Bitmap32 result = resampleLinear(column, 1, size);
        for (int i = 0; i < size; ++i) {
            EXPECT_EQ(result.pixel(0, i), level(c.expected[static_cast<std::size_t>(i)])) << i;
        }
    }
}

// Shrinking must look at every source pixel: a one-pixel checkerboard shrunk three times
// comes out a near-even grey, where picking single pixels would keep black and white.
TEST(ResampleLinear, ShrinkingAveragesFineDetail) {
    Bitmap32 board(30, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            board.setPixel(x, y, level((x + y) % 2 == 0 ? 0 : 255));
        }
    }
    const Bitmap32 small = resampleLinear(board, 10, 10);
    for (Color32 pixel : small.pixels()) {
        EXPECT_NEAR(blueOf(pixel), 127.5, 20.0);
        EXPECT_EQ(pixel, level(blueOf(pixel)));  // alpha and colours filtered alike
    }
}

TEST(ResampleLinear, NeverLeavesTheRangeOfTheSource) {
    const Bitmap32 source = fixtures::randomImage(6, 5, 3);
    const int sizes[][2] = {{2, 3}, {6, 11}, {17, 2}, {23, 19}};
    for (const auto& [width, height] : sizes) {
        const Bitmap32 result = resampleLinear(source, width, height);
        ASSERT_EQ(result.width(), width);
        ASSERT_EQ(result.height(), height);
        for (int shift : {0, 8, 16, 24}) {
            const auto channel = [shift](Color32 c) { return (c >> shift) & 0xFFu; };
            std::uint32_t low = 255, high = 0;
            for (Color32 pixel : source.pixels()) {
                low = std::min(low, channel(pixel));
                high = std::max(high, channel(pixel));
            }
            for (Color32 pixel : result.pixels()) {
                EXPECT_GE(channel(pixel), low);
                EXPECT_LE(channel(pixel), high);
            }
        }
    }
}

// A window gives exactly the pixels of the whole target it covers, enlarging or shrinking, and
// a target too large to hold is refused even when the window is small.
TEST(ResampleLinearWindow, GivesThePixelsOfTheWholeTargetItCovers) {
    const Bitmap32 source = fixtures::randomImage(9, 7, 4);
    const struct {
        int width, height;
        TargetWindow window;
    } cases[] = {
        {23, 19, {0, 0, 23, 19}},  // the whole target
        {23, 19, {0, 0, 5, 4}},    // a corner
        {23, 19, {18, 15, 5, 4}},  // the opposite corner
        {23, 19, {11, 9, 1, 1}},   // one pixel inside
        {23, 19, {0, 7, 23, 2}},   // a band across
        {4, 3, {1, 1, 3, 2}},      // shrinking
        {5, 30, {2, 10, 1, 12}},   // shrinking across, enlarging down
    };
    for (const auto& c : cases) {
        const Bitmap32 whole = resampleLinear(source, c.width, c.height);
        const TargetWindow& w = c.window;
        Bitmap32 expected(w.width, w.height);
        for (int y = 0; y < w.height; ++y) {
            for (int x = 0; x < w.width; ++x) {
                expected.setPixel(x, y, whole.pixel(w.left + x, w.top + y));
            }
        }
        EXPECT_TRUE(
            fixtures::sameImage(resampleLinearWindow(source, c.width, c.height, w), expected))
            << c.width << " x " << c.height << " at " << w.left << ", " << w.top;
    }
    EXPECT_THROW(resampleLinearWindow(source, 100000, 100000, {0, 0, 2, 2}), ImageSizeError);
    EXPECT_EQ(resampleLinearWindow(source, 23, 19, {3, 3, 0, 0}).pixelCount(), 0u);
}

}  // namespace
}  // namespace pyrelume
