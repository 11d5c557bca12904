/*
 * Checks applyGaussianFilter, which smooths a bitmap in place with a 3 x 3 kernel, in three ways:
 * by properties, by small worked examples and against a slow reference written here. The point to
 * keep in mind is that the filter reads pixels it has already written. The result therefore
 * depends on the scan order, row by row from the top and left to right, and isn't symmetric even
 * for a symmetric image. The outermost rows and columns are left as they were, and the interior
 * comes out opaque.
 */
#include "intake/denoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::grey;

// The filter as the rules word it: extended-precision weights, pixel reads from the bitmap as
// it stands, clamp, then half-to-even rounding.
Bitmap32 referenceGaussian(Bitmap32 bitmap) {
    // The weights are sixteenths and add up to 1. They are exact in binary, so the sums carry no
    // rounding error and a tie such as 8.5 is a true tie.
    static const long double kKernel[3][3] = {{1.0L / 16, 2.0L / 16, 1.0L / 16},
                                              {2.0L / 16, 4.0L / 16, 2.0L / 16},
                                              {1.0L / 16, 2.0L / 16, 1.0L / 16}};
    for (int y = 1; y < bitmap.height() - 1; ++y) {
        for (int x = 1; x < bitmap.width() - 1; ++x) {
            long double sum[3] = {0, 0, 0};
            for (int i = -1; i <= 1; ++i) {
                for (int j = -1; j <= 1; ++j) {
                    const Color32 p = bitmap.pixel(x + j, y + i);
                    const long double weight = kKernel[i + 1][j + 1];
                    sum[0] += redOf(p) * weight;
                    sum[1] += greenOf(p) * weight;
                    sum[2] += blueOf(p) * weight;
                }
            }
            std::uint8_t rounded[3];
            for (int c = 0; c < 3; ++c) {
                // nearbyint follows the current rounding mode, which is half-to-even by default;
                // std::round would take 8.5 to 9.
                rounded[c] =
                    static_cast<std::uint8_t>(std::nearbyint(std::clamp(sum[c], 0.0L, 255.0L)));
            }
            // Stored at once, into the bitmap the loops are reading. The next pixel to the right
            // and the three nearest in the row below use this rounded value, so collecting results
            // in a second bitmap would change the outcome.
            bitmap.setPixel(x, y, color32(255, rounded[0], rounded[1], rounded[2]));
        }
    }
    return bitmap;
}

// A black square image, alpha 0, with the given pixels set.
struct Spot {
    int x;
    int y;
    Color32 colour;
};

Bitmap32 blackWith(int side, const std::vector<Spot>& spots) {
    Bitmap32 bitmap(side, side, grey(0));
    for (const Spot& s : spots) {
        bitmap.setPixel(s.x, s.y, s.colour);
    }
    return bitmap;
}

// One side below three is enough to leave no interior, as in 2 x 10, so even alpha must stay as it
// was.
TEST(ApplyGaussianFilter, LeavesBitmapsBelowThreeUnchanged) {
    const int sizes[][2] = {{0, 0}, {1, 1}, {2, 2}, {2, 10}, {10, 2}, {1, 7}, {7, 1}};
    for (const auto& [width, height] : sizes) {
        const Bitmap32 input = fixtures::randomImage(width, height, 21);
        Bitmap32 bitmap = input;
        applyGaussianFilter(bitmap);
        EXPECT_TRUE(fixtures::sameImage(bitmap, input)) << width << " x " << height;
    }
}

TEST(ApplyGaussianFilter, ChangesOnlyTheInteriorAndMakesItOpaque) {
    const Bitmap32 input = fixtures::randomImage(6, 5, 22);
    Bitmap32 bitmap = input;
    applyGaussianFilter(bitmap);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool frame = x == 0 || y == 0 || x == 5 || y == 4;
            if (frame) {
                EXPECT_EQ(bitmap.pixel(x, y), input.pixel(x, y)) << x << ", " << y;
            } else {
                EXPECT_EQ(alphaOf(bitmap.pixel(x, y)), 255) << x << ", " << y;
            }
        }
    }
}

// Since the weights add up to 1, each colour comes back exactly, and writing it in place doesn't
// disturb the pixels that follow. Only the interior's alpha may change.
TEST(ApplyGaussianFilter, UniformStaysUniform) {
    for (Color32 colour : {grey(0), grey(255), color32(0, 17, 130, 250), grey(99, 255)}) {
        Bitmap32 bitmap(7, 5, colour);
        applyGaussianFilter(bitmap);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                const bool frame = x == 0 || y == 0 || x == 6 || y == 4;
                EXPECT_EQ(bitmap.pixel(x, y), frame ? colour : withAlpha(colour, 255))
                    << std::hex << colour << " at " << std::dec << x << ", " << y;
            }
        }
    }
}

struct ExampleCase {
    const char* name;
    Bitmap32 input;
    // Rows 1 .. side - 2, columns 1 .. side - 2, red = green = blue unless the colour is given.
    std::vector<Color32> interior;
};

// In the 5 x 5 case the first interior pixel gets 255 / 16 = 15.94, stored as 16. The next adds 16
// * 2 / 16 = 2 from that stored value to 255 * 2 / 16 = 31.875, giving 34. With untouched
// neighbours it would be 32.
TEST(ApplyGaussianFilter, WorkedExamples) {
    const Color32 o = kOpaqueBlack;
    const ExampleCase cases[] = {
        {"3x3 white centre", blackWith(3, {{1, 1, grey(255)}}), {grey(64, 255)}},
        // Ties: 8.5 goes down to 8 and 9.5 up to 10, each channel on its own.
        {"3x3 tie corner",
         blackWith(3, {{2, 2, color32(0, 136, 152, 0)}}),
         {color32(255, 8, 10, 0)}},
        {"5x5 white centre",
         blackWith(5, {{2, 2, grey(255)}}),
         {grey(16, 255), grey(34, 255), grey(20, 255), grey(36, 255), grey(75, 255), grey(14, 255),
          grey(9, 255), grey(14, 255), grey(8, 255)}},
        {"3x3 black", blackWith(3, {}), {o}},
    };
    for (const ExampleCase& c : cases) {
        Bitmap32 bitmap = c.input;
        applyGaussianFilter(bitmap);
        // Turns the list index into a position inside the frame. With side 5, inner is 3 and entry
        // 5 lands at x = 3, y = 2.
        const int inner = c.input.width() - 2;
        for (int i = 0; i < static_cast<int>(c.interior.size()); ++i) {
            const int x = 1 + i % inner;
            const int y = 1 + i / inner;
            EXPECT_EQ(bitmap.pixel(x, y), c.interior[i])
                << c.name << " at (" << x << ", " << y << ")";
        }
        for (int x = 0; x < c.input.width(); ++x) {
            EXPECT_EQ(bitmap.pixel(x, 0), c.input.pixel(x, 0)) << c.name;
            EXPECT_EQ(bitmap.pixel(x, c.input.height() - 1), c.input.pixel(x, c.input.height() - 1))
                << c.name;
        }
    }
}

// Random content, the extreme bytes 0 and 255, and a row wider than tall and the reverse.
TEST(ApplyGaussianFilter, MatchesTheExtendedPrecisionReference) {
    // The narrow sizes leave a single interior row or column, and 3 x 3 leaves a single pixel.
    const struct {
        int width;
        int height;
        unsigned seed;
        bool extremes;
    } cases[] = {{3, 3, 31, false},   {4, 7, 32, false},   {37, 23, 33, false}, {64, 64, 34, false},
                 {200, 3, 35, false}, {3, 200, 36, false}, {50, 40, 37, true}};
    for (const auto& c : cases) {
        Bitmap32 input = fixtures::randomImage(c.width, c.height, c.seed);
        if (c.extremes) {
            for (Color32& p : input.pixels()) {
                // Keeps the lowest bit of each colour byte and stretches it to 0 or 255. No
                // product exceeds its byte, so nothing carries into the next channel; 0x00010001
                // becomes 0x00FF00FF. Alpha becomes 0.
                p = (p & 0x00010101u) * 0xFFu;
            }
        }
        Bitmap32 bitmap = input;
        applyGaussianFilter(bitmap);
        EXPECT_TRUE(fixtures::sameImage(bitmap, referenceGaussian(input)))
            << c.width << " x " << c.height;
    }
}

}  // namespace
}  // namespace pyrelume
