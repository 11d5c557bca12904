#include "disk/seam_blend.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::grey;

// The 3 x 3 mean of (x, y) over the neighbours inside the image, read from source.
Color32 meanAround(const Bitmap32& source, int x, int y) {
    int sums[3] = {0, 0, 0};
    int count = 0;
    for (int ny = y - 1; ny <= y + 1; ++ny) {
        for (int nx = x - 1; nx <= x + 1; ++nx) {
            if (source.contains(nx, ny)) {
                const Color32 p = source.pixel(nx, ny);
                sums[0] += redOf(p);
                sums[1] += greenOf(p);
                sums[2] += blueOf(p);
                ++count;
            }
        }
    }
    return color32(0, static_cast<std::uint8_t>(sums[0] / count),
                   static_cast<std::uint8_t>(sums[1] / count),
                   static_cast<std::uint8_t>(sums[2] / count));
}

// The blend as the rules word it: the whole square scanned, every pixel tested. In place,
// means read the image being written; otherwise they read the untouched input.
Bitmap32 blendByScan(const Bitmap32& input, Point c, int r, bool inPlace) {
    Bitmap32 output = input;
    const int inner = (r - 2) * (r - 2);
    const int outer = (r + 10) * (r + 10);
    for (int y = c.Y - r - 1; y <= c.Y + r + 1; ++y) {
        for (int x = c.X - r - 1; x <= c.X + r + 1; ++x) {
            const int d2 = (x - c.X) * (x - c.X) + (y - c.Y) * (y - c.Y);
            if (d2 >= inner && d2 <= outer && output.contains(x, y)) {
                output.setPixel(x, y, meanAround(inPlace ? output : input, x, y));
            }
        }
    }
    return output;
}

TEST(BlendSeam, RadiusOneBlendsTheFiveByFiveSquareBarItsCentre) {
    // Opaque input: the pixels the blend writes are the ones left with alpha 0.
    const Bitmap32 input(9, 9, grey(90, 255));
    Bitmap32 image = input;
    blendSeam(image, {4, 4}, 1);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool ring = x >= 2 && x <= 6 && y >= 2 && y <= 6 && !(x == 4 && y == 4);
            EXPECT_EQ(alphaOf(image.pixel(x, y)), ring ? 0 : 255) << x << ", " << y;
        }
    }
}

TEST(BlendSeam, ACornerPixelAveragesTheFourPixelsInsideTheImage) {
    Bitmap32 image(8, 8, grey(250, 255));
    image.setPixel(0, 0, color32(255, 10, 20, 30));
    image.setPixel(1, 0, color32(255, 20, 40, 60));
    image.setPixel(0, 1, color32(255, 30, 60, 90));
    image.setPixel(1, 1, color32(255, 41, 81, 122));
    // (0, 0) is the first ring pixel of the scan, so it reads the input as it was.
    blendSeam(image, {1, 1}, 1);
    EXPECT_EQ(image.pixel(0, 0), color32(0, 25, 50, 75));  // 101 / 4, 201 / 4, 302 / 4
}

TEST(BlendSeam, MeansSeeThePixelsBlendedBeforeThem) {
    const Bitmap32 input = fixtures::randomImage(40, 36, 31);
    const Point centre{19, 17};
    Bitmap32 image = input;
    blendSeam(image, centre, 9);
    EXPECT_TRUE(fixtures::sameImage(image, blendByScan(input, centre, 9, true)));
    EXPECT_FALSE(fixtures::sameImage(image, blendByScan(input, centre, 9, false)));
}

TEST(BlendSeam, ClipsTheRingToTheImage) {
    const struct {
        int width, height;
        Point centre;
        int radius;
    } cases[] = {
        {6, 6, {5, 5}, 4},      // a right image smaller than the disk
        {30, 20, {-3, 8}, 7},   // centre left of the image
        {30, 20, {26, 22}, 6},  // centre below and right
        {30, 20, {14, 9}, 30},  // ring all around the image
        {30, 20, {80, 8}, 12},  // ring wholly beside the image
        {30, 20, {14, 9}, 0},   // no ring at all
    };
    for (const auto& c : cases) {
        const Bitmap32 input = fixtures::randomImage(c.width, c.height, 32);
        Bitmap32 image = input;
        blendSeam(image, c.centre, c.radius);
        EXPECT_TRUE(fixtures::sameImage(image, blendByScan(input, c.centre, c.radius, true)))
            << c.centre.X << ", " << c.centre.Y << " radius " << c.radius;
    }
}

}  // namespace
}  // namespace pyrelume
