// Gray pictures are kept one byte a pixel; every operation of the load must give them the
// very pixels it gives the same picture kept as Color32, and keep them gray.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "intake/denoise.h"
#include "intake/recombine.h"
#include "intake/split.h"

namespace pyrelume {
namespace {

struct Size {
    int width, height;
};
// A picture 1 or 2 pixels wide has no pixel with neighbours on both sides, 3 x 3 has exactly one,
// and 64 x 3 has a single inner row.
constexpr Size kSizes[] = {{1, 1}, {2, 5}, {3, 3}, {17, 9}, {64, 3}};

// Gray bytes over the whole range, the edges 0, 80, 81 and 255 among them.
Bitmap32 randomGray(Size size, std::uint8_t alpha, unsigned seed) {
    // The seed fixes the whole picture, so a second call with the same arguments gives the same
    // pixels. The checks for overwritten inputs below rely on that.
    std::mt19937 random(seed);
    Bitmap32 gray = Bitmap32::gray(size.width, size.height, alpha);
    const std::uint8_t edges[] = {0, 80, 81, 255};
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            // One draw both decides and supplies the value: 10 divides by 5, and 10 / 5 % 4 = 2
            // picks the edge 81, while 261 does not divide and leaves its low byte, 5.
            const unsigned draw = random();
            gray.grayRow(y)[x] =
                draw % 5 == 0 ? edges[draw / 5 % 4] : static_cast<std::uint8_t>(draw);
        }
    }
    return gray;
}

// The same pixels kept as Color32.
Bitmap32 colourTwin(const Bitmap32& gray) {
    Bitmap32 colour(gray.width(), gray.height());
    for (int y = 0; y < gray.height(); ++y) {
        for (int x = 0; x < gray.width(); ++x) {
            // Read through pixel(), which gives a Color32 also where the picture keeps a single
            // byte.
            colour.row(y)[x] = gray.pixel(x, y);
        }
    }
    return colour;
}

TEST(GrayBitmaps, SplitGivesTheLayersOfTheColourTwin) {
    for (const Size size : kSizes) {
        const Bitmap32 gray = randomGray(size, 0xFF, 1);
        for (const int depth : {8, 10, 12, 14, 16}) {
            const Layers fromColour = splitLayers(colourTwin(gray), depth);
            // Decoders hand over Color32 pixels; gray ones come out as gray layers all the same.
            for (const Bitmap32& decoded : {gray, colourTwin(gray)}) {
                const Layers layers = splitLayers(decoded, depth);
                EXPECT_EQ(layers.high, fromColour.high) << depth;
                EXPECT_EQ(layers.low, fromColour.low) << depth;
                EXPECT_TRUE(layers.high.isGray() && layers.low.isGray()) << depth;
            }
        }
    }
}

TEST(GrayBitmaps, SplitOfAPictureWithOneColouredPixelKeepsItsColour) {
    // In each colour one channel differs by 1 from the other two, blue, red and green in turn, so
    // a gray check that compares just two channels would miss one of them.
    for (const Color32 coloured : {0xFF404041u, 0xFF414040u, 0xFF404140u}) {
        Bitmap32 decoded = colourTwin(randomGray({17, 9}, 0xFF, 2));
        // A scan for colour that stops a row or a pixel early would still take this picture for
        // gray.
        decoded.setPixel(16, 8, coloured);  // the very last pixel
        const Layers layers = splitLayers(decoded, 12);
        EXPECT_FALSE(layers.high.isGray());
        EXPECT_EQ(layers.high.pixel(16, 8), coloured & 0x00FFFFFFu);
        // At depth 12 the low layer is the low four bits of red in all three channels: red 0x41
        // gives 0x010101, red 0x40 gives 0.
        EXPECT_EQ(layers.low.pixel(16, 8), ((coloured >> 16) & 15) * 0x010101u);
        EXPECT_EQ(layers.high.pixel(3, 4), decoded.pixel(3, 4) & 0x00FFFFFFu);
    }
}

TEST(GrayBitmaps, RecombineGivesThePixelsOfTheColourTwins) {
    // The two extremes would overflow a plain 32-bit subtraction; 255 and 256 lie on either side
    // of the largest byte.
    const std::int32_t backgrounds[] = {INT32_MIN, -300, -1, 0, 5, 80, 255, 256, INT32_MAX};
    for (const Size size : kSizes) {
        const Bitmap32 high = randomGray(size, 0x00, 3);
        const Bitmap32 low = randomGray(size, 0x00, 4);
        for (const Intensity intensity :
             {Intensity::Standard, Intensity::Bright, Intensity::Extreme, Intensity::None}) {
            for (const std::int32_t bg : backgrounds) {
                Bitmap32 expected = colourTwin(low);
                recombineLayers(colourTwin(high), expected, intensity, bg);
                Bitmap32 right = low;
                recombineLayers(high, right, intensity, bg);
                EXPECT_EQ(right, expected) << static_cast<int>(intensity) << " " << bg;
                EXPECT_TRUE(right.isGray());
                // Compared with a newly drawn picture, because a copy of low could share its
                // pixels and change along with it.
                EXPECT_EQ(low, randomGray(size, 0x00, 4)) << "the shared low layer was written";
            }
        }
    }
}

TEST(GrayBitmaps, DenoiseGivesThePixelsOfTheColourTwin) {
    for (const Size size : kSizes) {
        for (const std::uint8_t alpha : {0xFF, 0x00}) {
            const Bitmap32 original = randomGray(size, alpha, 5);
            Bitmap32 expected = colourTwin(original);
            applyGaussianFilter(expected);
            Bitmap32 filtered = original;
            applyGaussianFilter(filtered);
            EXPECT_EQ(filtered, expected) << size.width << "x" << size.height;
            EXPECT_EQ(original, randomGray(size, alpha, 5)) << "the shared backup was written";
        }
    }
}

}  // namespace
}  // namespace pyrelume
