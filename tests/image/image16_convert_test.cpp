/*
 * Checks the conversions between 16-bit pictures and 8-bit bitmaps, and the recognition of gray
 * pictures stored as colour. One 8-bit step is 257 of the 16-bit levels, so widening multiplies by
 * 257 and reducing rounds to the nearest multiple.
 */
#include "image/image16_convert.h"

#include <gtest/gtest.h>

namespace pyrelume {
namespace {

TEST(Image16Convert, ReducesToTheNearest8BitLevel) {
    Image16 gray(5, 1, 1);
    // The rounding border lies between 128 and 129, as half of 257 is 128.5.
    const std::uint16_t samples[] = {0, 128, 129, 257 * 200, 65535};
    std::copy(std::begin(samples), std::end(samples), gray.samples().begin());
    // The second argument becomes the alpha of every pixel, since the 16-bit picture has none.
    const Bitmap32 reduced = reduceTo8Bits(gray, 7);
    const std::uint8_t expected[] = {0, 0, 1, 200, 255};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(reduced.pixel(x, 0), color32(7, expected[x], expected[x], expected[x])) << x;
    }
    Image16 colour(1, 1, 3);
    colour.samples()[0] = 257;
    colour.samples()[1] = 514;
    colour.samples()[2] = 771;
    EXPECT_EQ(reduceTo8Bits(colour, 255).pixel(0, 0), color32(255, 1, 2, 3));
}

TEST(Image16Convert, WidensGrayFromTheBlueByteAndColourFromAllThree) {
    // The blue byte differs from red and green, so a gray value taken from another channel would
    // show.
    const Bitmap32 image(1, 1, color32(9, 10, 20, 255));
    const Image16 gray = widenTo16Bits(image, 1);
    EXPECT_EQ(gray.sample(0, 0), 65535);
    EXPECT_EQ(gray.sourceBits(), 8);
    const Image16 colour = widenTo16Bits(image, 3);
    EXPECT_EQ(colour.sample(0, 0, 0), 2570);
    EXPECT_EQ(colour.sample(0, 0, 1), 5140);
    // Alpha 9 must be given again to get the same picture back.
    EXPECT_EQ(reduceTo8Bits(colour, 9), image);
    EXPECT_THROW(widenTo16Bits(image, 2), std::invalid_argument);
}

// A picture is gray when every pixel's three channels agree, the last pixel included; a gray one
// stored as RGB keeps its samples and depth in one channel, a coloured one stays as it is.
TEST(Image16Convert, AGrayPictureStoredAsRgbBecomesOneChannel) {
    Image16 equal(3, 2, 3);
    for (std::size_t i = 0; i < equal.samples().size(); ++i) {
        // i / 3 is the pixel's index, so its three samples are equal and pixel 5 holds 5007.
        equal.samples()[i] = static_cast<std::uint16_t>(1000 * (i / 3) + 7);
    }
    equal.setSourceBits(12);
    const Image16 gray = withGrayAsOneChannel(equal);
    EXPECT_EQ(gray.channels(), 1);
    EXPECT_EQ(gray.sourceBits(), 12);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(gray.sample(i % 3, i / 3), 1000 * i + 7) << i;
    }
    for (const std::size_t channel : {0u, 1u, 2u}) {
        Image16 coloured = equal;
        // Samples 15 to 17 belong to the last of the 6 pixels; a difference of 1 in any one of
        // them makes the picture coloured.
        coloured.samples()[15 + channel] += 1;
        EXPECT_FALSE(isGrayOnly(coloured)) << channel;
        EXPECT_EQ(withGrayAsOneChannel(coloured), coloured) << channel;
    }
    EXPECT_TRUE(isGrayOnly(Bitmap32(2, 2, color32(255, 9, 9, 9))));
    EXPECT_FALSE(isGrayOnly(Bitmap32(2, 2, color32(255, 9, 9, 10))));
    EXPECT_TRUE(isGrayOnly(Bitmap32::gray(2, 2, 255)));
}

}  // namespace
}  // namespace pyrelume
