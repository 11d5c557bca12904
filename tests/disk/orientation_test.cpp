#include "disk/orientation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace pyrelume {
namespace {

// A 5 x 5 gray picture whose samples tell where they came from: 100 x column + row.
Image16 numbered() {
    Image16 image(5, 5, 1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            image.row(y)[x] = static_cast<std::uint16_t>(100 * x + y);
        }
    }
    return image;
}

// Whole turns and mirrors about the centre pixel move samples exactly; the edge of the view
// beyond the source is the background.
TEST(OrientView, TurnsAndMirrorsAboutTheCentre) {
    const struct {
        const char* name;
        double clockwise;
        Flip flip;
        int x, y;                // a pixel of the view
        std::uint16_t expected;  // the sample it shows
    } cases[] = {
        {"as it is", 0, Flip::None, 1, 0, 100},
        {"a quarter clockwise", 90, Flip::None, 4, 1, 100},
        {"half a turn", 180, Flip::None, 3, 4, 100},
        {"mirrored left-right", 0, Flip::Horizontal, 3, 0, 100},
        {"mirrored top-bottom", 0, Flip::Vertical, 1, 4, 100},
        {"mirrored both ways", 0, Flip::Both, 3, 4, 100},
    };
    for (const auto& c : cases) {
        const Image16 view = orientView(numbered(), {.centreX = 2,
                                                     .centreY = 2,
                                                     .clockwiseDegrees = c.clockwise,
                                                     .flip = c.flip,
                                                     .halfWidth = 2.5,
                                                     .side = 5});
        EXPECT_EQ(view.sample(c.x, c.y), c.expected) << c.name;
    }
    const Image16 wide = orientView(
        numbered(), {.centreX = 2, .centreY = 2, .halfWidth = 4.5, .side = 9, .background = 7});
    EXPECT_EQ(wide.sample(0, 0), 7);
    EXPECT_EQ(wide.sample(4, 4), 202);
}

// Shrunk by two or more, finest detail averages out instead of coming back as a false pattern:
// a one-pixel checkerboard, which a bicubic alone would sample on one colour, becomes an even
// grey, and the disk's centre stays where the view puts it.
TEST(OrientView, ShrinkingAveragesFineDetail) {
    constexpr int kSide = 64;
    Image16 board(kSide, kSide, 1);
    Bitmap32 colourBoard(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool white = (x + y) % 2 == 1;
            board.row(y)[x] = white ? 65535 : 0;
            colourBoard.pixels()[static_cast<std::size_t>(y) * kSide + x] =
                white ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    for (const int shrink : {2, 4}) {
        const OrientedView view{.centreX = (kSide - 1) / 2.0,
                                .centreY = (kSide - 1) / 2.0,
                                .clockwiseDegrees = 30,
                                .halfWidth = kSide / 4.0,
                                .side = kSide / 2 / shrink};
        for (const Image16& turned : {orientView(board, view), orientView(colourBoard, view)}) {
            for (int y = 0; y < turned.height(); ++y) {
                for (int x = 0; x < turned.width(); ++x) {
                    for (int c = 0; c < turned.channels(); ++c) {
                        EXPECT_NEAR(turned.sample(x, y, c), 32768, 1)
                            << shrink << ": " << x << ", " << y;
                    }
                }
            }
        }
    }
    // A bright pixel block at the centre of a dark picture stays at the centre of the view.
    Image16 spot(kSide, kSide, 1);
    for (int y = 28; y < 36; ++y) {
        for (int x = 28; x < 36; ++x) {
            spot.row(y)[x] = 60000;
        }
    }
    const Image16 small =
        orientView(spot, {.centreX = 31.5, .centreY = 31.5, .halfWidth = 32, .side = 16});
    EXPECT_EQ(small.sample(7, 7), small.sample(8, 8));
    EXPECT_EQ(small.sample(7, 8), small.sample(8, 7));
    EXPECT_GT(small.sample(7, 7), 50000);
    EXPECT_LT(small.sample(5, 5), 1000);
}

// An 8-bit picture comes out with one channel when it is gray, however it is stored, and with
// red, green and blue when it has colour, each sample widened to 16 bits.
TEST(OrientView, KeepsColourAndTurnsGrayOnce) {
    Bitmap32 gray = Bitmap32::gray(4, 4, 255);
    for (int y = 0; y < 4; ++y) {
        std::fill_n(gray.grayRow(y), 4, std::uint8_t{0x40});
    }
    const struct {
        const char* name;
        Bitmap32 picture;
        int channels;
        std::array<std::uint16_t, 3> samples;
    } cases[] = {
        {"gray", gray, 1, {0x40 * 257, 0, 0}},
        {"gray kept in colour", Bitmap32(4, 4, 0xFF404040u), 1, {0x40 * 257, 0, 0}},
        {"colour", Bitmap32(4, 4, 0xFF102030u), 3, {0x10 * 257, 0x20 * 257, 0x30 * 257}},
    };
    for (const auto& c : cases) {
        const Image16 turned =
            orientView(c.picture, {.centreX = 1.5, .centreY = 1.5, .halfWidth = 2, .side = 4});
        ASSERT_EQ(turned.channels(), c.channels) << c.name;
        for (int channel = 0; channel < c.channels; ++channel) {
            EXPECT_EQ(turned.sample(2, 1, channel), c.samples[static_cast<std::size_t>(channel)])
                << c.name;
        }
    }
}

}  // namespace
}  // namespace pyrelume
