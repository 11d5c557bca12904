/*
 * Checks how splitLayers divides a decoded picture into a high and a low layer for a given camera
 * depth. The high layer is the picture with alpha 0. The low layer is the same copy at depths 8
 * and 16, and otherwise a grey made from the lowest bits of red.
 */
#include "intake/split.h"

#include <gtest/gtest.h>

#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::grey;

TEST(CameraDepth, AcceptsOnlyTheFiveDynamics) {
    for (int depth : {8, 10, 12, 14, 16}) {
        EXPECT_TRUE(isAcceptedCameraDepth(depth)) << depth;
    }
    // Holds both neighbours of each accepted depth, so a range check in place of the exact list
    // fails.
    for (int depth : {-16, 0, 1, 7, 9, 11, 13, 15, 17, 24, 32}) {
        EXPECT_FALSE(isAcceptedCameraDepth(depth)) << depth;
    }
}

struct LowLayerCase {
    int depth;
    Color32 decoded;
    Color32 low;
};

TEST(SplitLayers, LowLayerFollowsTheCameraDynamic) {
    // Red 0xB7 keeps depth - 8 bits: 2 bits give 3, 4 bits give 7 and 6 bits give 0x37. Green and
    // blue play no part there, as 0x0002FFFF giving grey 2 shows.
    const LowLayerCase cases[] = {
        {8, 0xFFB73CE1, 0x00B73CE1},  {10, 0xFFB73CE1, grey(3)},    {12, 0xFFB73CE1, grey(7)},
        {14, 0xFFB73CE1, grey(0x37)}, {16, 0xFFB73CE1, 0x00B73CE1}, {12, grey(0xB7), grey(7)},
        {10, 0x0002FFFF, grey(2)},    {14, 0x12C00000, grey(0)},    {16, grey(0), grey(0)},
    };
    for (const LowLayerCase& c : cases) {
        const Layers layers = splitLayers(Bitmap32(1, 1, c.decoded), c.depth);
        EXPECT_EQ(layers.low.pixel(0, 0), c.low) << c.depth << " " << std::hex << c.decoded;
        EXPECT_EQ(layers.high.pixel(0, 0), c.decoded & 0x00FFFFFFu) << c.depth;
    }
}

TEST(SplitLayers, KeepsEveryPixelInPlaceWithAlphaZero) {
    const Bitmap32 decoded = fixtures::randomImage(5, 3, 7);
    for (int depth : {8, 12, 16}) {
        const Layers layers = splitLayers(decoded, depth);
        // The sizes are asserted first because the loops below read both layers by these
        // coordinates.
        ASSERT_EQ(layers.high.width(), 5);
        ASSERT_EQ(layers.high.height(), 3);
        ASSERT_EQ(layers.low.width(), 5);
        ASSERT_EQ(layers.low.height(), 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                const Color32 in = decoded.pixel(x, y);
                EXPECT_EQ(layers.high.pixel(x, y), withAlpha(in, 0));
                EXPECT_EQ(alphaOf(layers.low.pixel(x, y)), 0);
                if (depth == 12) {
                    EXPECT_EQ(layers.low.pixel(x, y), grey(redOf(in) & 15));
                }
            }
        }
    }
}

TEST(SplitLayers, EmptyImageGivesEmptyLayers) {
    const Layers layers = splitLayers(Bitmap32(), 12);
    EXPECT_TRUE(layers.high.empty());
    EXPECT_TRUE(layers.low.empty());
}

}  // namespace
}  // namespace pyrelume
