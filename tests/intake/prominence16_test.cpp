#include "intake/prominence16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "intake/recombine.h"
#include "test_images.h"

namespace pyrelume {
namespace {

Image16 frameOf(int width, int height, std::initializer_list<std::uint16_t> samples) {
    Image16 image(width, height, 1);
    std::copy(samples.begin(), samples.end(), image.samples().begin());
    return image;
}

// Where the 16-bit samples carry no more than their top byte, the view reduced to 8 bits is
// the 8-bit view of a 10- to 14-bit camera (whose low layer adds nothing): exactly, but for
// Standard's 4/5, which the 8-bit view truncates and the 16-bit one keeps.
TEST(ProminenceView16, ReducedTo8BitsIsThe8BitView) {
    struct Case {
        Intensity intensity;
        std::int32_t bgVal;
        int tolerance;
    };
    const Case cases[] = {{Intensity::Bright, 0, 0},   {Intensity::Bright, 5, 0},
                          {Intensity::Extreme, 5, 0},  {Intensity::Extreme, -3, 0},
                          {Intensity::Standard, 5, 1}, {Intensity::Standard, 0, 1}};
    for (const Case& c : cases) {
        for (int level = 0; level < 256; ++level) {
            const Image16 source = frameOf(1, 1, {static_cast<std::uint16_t>(level * 257)});
            const Image16 view = prominenceView16(source, c.intensity, c.bgVal, false);
            const Bitmap32 high(1, 1, fixtures::grey(static_cast<std::uint8_t>(level)));
            Bitmap32 right(1, 1, fixtures::grey(static_cast<std::uint8_t>(level & 15)));
            recombineLayers(high, right, c.intensity, c.bgVal);
            const int reduced = (view.sample(0, 0) + 128) / 257;
            EXPECT_LE(std::abs(reduced - blueOf(right.pixel(0, 0))), c.tolerance)
                << "level " << level << ", intensity " << static_cast<int>(c.intensity)
                << ", background " << c.bgVal;
        }
    }
}

TEST(ProminenceView16, KeepsTheBitsBelowTheTopByte) {
    const Image16 source = frameOf(3, 1, {1000, 1016, 20000});
    const Image16 view = prominenceView16(source, Intensity::Bright, 1, false);
    EXPECT_EQ(view.sample(0, 0), 4000 - 257);
    EXPECT_EQ(view.sample(1, 0), 4064 - 257);
    EXPECT_EQ(view.sample(2, 0), 65535 - 257);  // saturated, then the background
    const Image16 none = prominenceView16(source, Intensity::None, 1, false);
    EXPECT_EQ(none.sample(2, 0), 20000 - 257);
}

TEST(ProminenceView16, DenoisesFromTheUnsmoothedNeighbours) {
    // The 8-bit denoise works in place and comes out lopsided; this one is symmetric.
    Image16 impulse(5, 5, 1);
    impulse.samples()[2 * 5 + 2] = 1600;
    const Image16 view = prominenceView16(impulse, Intensity::None, 0, true);
    const std::uint16_t expected[5][5] = {{0, 0, 0, 0, 0},
                                          {0, 100, 200, 100, 0},
                                          {0, 200, 400, 200, 0},
                                          {0, 100, 200, 100, 0},
                                          {0, 0, 0, 0, 0}};
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(view.sample(x, y), expected[y][x]) << x << ", " << y;
        }
    }
    // The frame keeps its values; a picture two pixels wide is all frame.
    const Image16 narrow = frameOf(2, 3, {9, 8, 7, 6, 5, 4});
    EXPECT_EQ(prominenceView16(narrow, Intensity::None, 0, true), narrow);
}

}  // namespace
}  // namespace pyrelume
