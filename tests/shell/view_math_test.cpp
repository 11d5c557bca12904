/*
 * Pins down the picture arithmetic behind the window: the background gradient, Clamp, and the
 * scaling of a bitmap into the viewer. Expected colours and sizes are exact numbers, so a change
 * in rounding shows up at once. The fitting tests look at size and pixel content separately.
 */
#include "shell/view_math.h"

#include <gtest/gtest.h>

#include "image/errors.h"

namespace pyrelume {
namespace {

TEST(Background, GradientRunsFromTealToSilverByTheLargerCoordinate) {
    const Bitmap32 background = backgroundGradient(1525, 904);
    ASSERT_EQ(background.width(), 1525);
    ASSERT_EQ(background.height(), 904);
    struct Case {
        int x, y;
        Color32 colour;
    };
    // The larger of x and y, as a share of 1524, sets the colour. At 762 the share is one half:
    // red 192 / 2 = 96, green and blue 128 + 64 / 2 = 160.
    const Case cases[] = {
        {0, 0, color32(255, 0, 128, 128)},      {100, 0, color32(255, 13, 132, 132)},
        {762, 762, color32(255, 96, 160, 160)}, {0, 903, color32(255, 114, 166, 166)},
        {1524, 0, color32(255, 192, 192, 192)}, {10, 500, color32(255, 63, 149, 149)},
        {1000, 5, color32(255, 126, 170, 170)}, {1524, 903, color32(255, 192, 192, 192)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(background.pixel(c.x, c.y), c.colour) << c.x << ", " << c.y;
    }
}

TEST(Background, ClampKeepsValuesWithinBounds) {
    EXPECT_EQ(Clamp(-3, 0, 255), 0);
    EXPECT_EQ(Clamp(300, 0, 255), 255);
    EXPECT_EQ(Clamp(17, 0, 255), 17);
}

TEST(FitView, SizesFollowTheTighterSideInSinglePrecision) {
    struct Case {
        int width, height, fittedWidth, fittedHeight;
    };
    // The smaller of the two scales wins and sizes are rounded. For 4000 x 3000 the height gives
    // 863 / 3000, so the width is 1150.67, hence 1151. For 5000 x 1 the height becomes 0.27 and
    // rounds to 0.
    const Case cases[] = {
        {4000, 3000, 1151, 863}, {100, 100, 863, 863}, {1326, 863, 1326, 863},
        {2652, 1000, 1326, 500}, {1, 1, 863, 863},     {5000, 1, 1326, 0},
    };
    for (const Case& c : cases) {
        const Bitmap32 fitted = fitToViewer(Bitmap32(c.width, c.height), 1326, 863);
        EXPECT_EQ(fitted.width(), c.fittedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(fitted.height(), c.fittedHeight) << c.width << " x " << c.height;
    }
}

TEST(FitView, NearestPixelsKeepAllTheirBits) {
    Bitmap32 image(4, 2);
    for (int i = 0; i < 8; ++i) {
        // Every pixel differs, and the top byte is set too, so a lost alpha or a wrong neighbour
        // is noticed.
        image.pixels()[i] = 0x01020300u + static_cast<Color32>(i);
    }
    // 4 x 2 into 8 x 8: scale 4 (height) -> 16 x 8 does not fit 8 wide; width decides: 2.
    const Bitmap32 doubled = fitToViewer(image, 8, 8);
    ASSERT_EQ(doubled.width(), 8);
    ASSERT_EQ(doubled.height(), 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(doubled.pixel(x, y), image.pixel(x / 2, y / 2)) << x << ", " << y;
        }
    }
    // A single fitted column or row takes the middle one of the source.
    Bitmap32 tall(5, 3);
    tall.setPixel(2, 1, 0xAABBCCDDu);
    // The width gives a scale of 1 / 5, and 3 / 5 of a row rounds to one. The single marked pixel
    // at 2, 1 is the middle of the source.
    const Bitmap32 dot = fitToViewer(tall, 1, 100);
    ASSERT_EQ(dot.width(), 1);
    ASSERT_EQ(dot.height(), 1);
    EXPECT_EQ(dot.pixel(0, 0), 0xAABBCCDDu);
    // Unchanged size: an exact copy.
    EXPECT_EQ(fitToViewer(tall, 5, 3), tall);
}

TEST(FitView, AnEmptyImageHasNoScale) {
    // A width or height of 0 gives nothing to divide by, so the call must throw instead of
    // returning an empty picture.
    EXPECT_THROW(fitToViewer(Bitmap32(), 1326, 863), RangeError);
}

}  // namespace
}  // namespace pyrelume
