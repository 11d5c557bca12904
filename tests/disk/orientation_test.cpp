#include "disk/orientation.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pyrelume
