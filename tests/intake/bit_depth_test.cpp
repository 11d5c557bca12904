#include "intake/bit_depth.h"

#include <gtest/gtest.h>

#include "test_images.h"

namespace pyrelume {
namespace {

// Red and green at full scale: only the blue byte may count.
constexpr Color32 kQuietBackground = 0xFFFFFF03u;

TEST(DetectImageBitDepth, ThresholdsOnTheLargestBlueByte) {
    const struct {
        std::uint8_t blue;
        int depth;
    } cases[] = {{0, 8}, {3, 8}, {4, 10}, {15, 10}, {16, 12}, {63, 12}, {64, 14}, {255, 14}};
    for (const auto& c : cases) {
        // On a 1 x 1 bitmap both segments are the one pixel.
        const Bitmap32 bitmap(1, 1, color32(255, 255, 255, c.blue));
        EXPECT_EQ(detectImageBitDepth(bitmap), c.depth) << int{c.blue};
    }
}

TEST(DetectImageBitDepth, EmptyBitmapGivesEight) {
    EXPECT_EQ(detectImageBitDepth(Bitmap32()), 8);
    EXPECT_EQ(detectImageBitDepth(Bitmap32(0, 5)), 8);
    EXPECT_EQ(detectImageBitDepth(Bitmap32(5, 0)), 8);
}

struct SegmentCase {
    int width;
    int height;
    int x;
    int y;
    int depth;  // 14 when (x, y) is sampled, else 8
};

// A single 64 just inside or just outside each end of each segment.
TEST(DetectImageBitDepth, SamplesExactlyTheTwoSegments) {
    const SegmentCase cases[] = {
        // Row 500, columns 500..1999; column 1000, rows 250..999.
        {2000, 1000, 500, 500, 14},
        {2000, 1000, 499, 500, 8},
        {2000, 1000, 1999, 500, 14},
        {2000, 1000, 700, 499, 8},
        {2000, 1000, 700, 501, 8},
        {2000, 1000, 1000, 250, 14},
        {2000, 1000, 1000, 249, 8},
        {2000, 1000, 1000, 999, 14},
        {2000, 1000, 999, 400, 8},
        {2000, 1000, 1001, 400, 8},
        // W = 150 stops short of the right edge: columns 37..137 of row 2.
        {150, 4, 37, 2, 14},
        {150, 4, 36, 2, 8},
        {150, 4, 137, 2, 14},
        {150, 4, 138, 2, 8},
        // The same for the column segment with H = 150: rows 37..137 of column 2.
        {4, 150, 2, 37, 14},
        {4, 150, 2, 36, 8},
        {4, 150, 2, 137, 14},
        {4, 150, 2, 138, 8},
    };
    for (const SegmentCase& c : cases) {
        Bitmap32 bitmap(c.width, c.height, kQuietBackground);
        bitmap.setPixel(c.x, c.y, color32(0, 0, 0, 64));
        EXPECT_EQ(detectImageBitDepth(bitmap), c.depth)
            << c.width << " x " << c.height << " at (" << c.x << ", " << c.y << ")";
    }
}

}  // namespace
}  // namespace pyrelume
