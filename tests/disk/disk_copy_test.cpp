/*
 * Checks copyDisk against a slow reference that tests each pixel on its own, then pins the limb
 * and the radius limit with small images. Both copies start from the same random background, so a
 * pixel wrongly changed shows as well as one wrongly left out. Copied pixels take alpha 0, which
 * tells them from the opaque ones in the hand-made images.
 */
#include "disk/disk_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "image/errors.h"
#include "test_images.h"

namespace pyrelume {
namespace {

// The copy as the rules word it: every left pixel in turn, its distance tested on its own.
void copyEveryPixel(const Bitmap32& left, Bitmap32& right, Point center, std::int64_t radius,
                    Point offset) {
    // Walks the left image, so source pixels outside it never arise; only the target position
    // needs a bounds test.
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            // Unsigned: a centre at the end of 32 bits takes the sum past 2^63.
            const std::uint64_t dx = std::abs(x - std::int64_t{center.X});
            const std::uint64_t dy = std::abs(y - std::int64_t{center.Y});
            // Added in 64 bits, so that a large offset cannot wrap round to a position inside the
            // right image.
            const std::int64_t tx = x + std::int64_t{offset.X};
            const std::int64_t ty = y + std::int64_t{offset.Y};
            // Squaring drops the sign of the radius, so -6 selects the same pixels as 6. The
            // comparison includes equality, which keeps pixels exactly on the limb.
            if (dx * dx + dy * dy <= static_cast<std::uint64_t>(radius * radius) && tx >= 0 &&
                ty >= 0 && tx < right.width() && ty < right.height()) {
                right.setPixel(static_cast<int>(tx), static_cast<int>(ty),
                               withAlpha(left.pixel(x, y), 0));
            }
        }
    }
}

struct Case {
    const char* name;
    int rightWidth;
    int rightHeight;
    Point center;
    std::int32_t radius;
    Point offset;
};

TEST(CopyDisk, CopiesThePixelsWithinTheRadiusWithAlphaZero) {
    constexpr int kWidth = 40;
    constexpr int kHeight = 30;
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // The far centre at x = -46000 with radius 46030 reaches x = 30 in row 10, so large squares
    // still decide single pixels. From the centre at kMin the image is more than 2^31 away, so
    // nothing may be copied.
    const Case cases[] = {
        {"inside", 40, 30, {20, 15}, 9, {0, 0}},
        {"radius 0 is the centre pixel", 40, 30, {20, 15}, 0, {0, 0}},
        {"radius 1 is a plus", 40, 30, {20, 15}, 1, {0, 0}},
        {"limb on whole pixels", 40, 30, {20, 15}, 5, {0, 0}},
        {"partly outside the left image", 40, 30, {3, 27}, 12, {0, 0}},
        {"covering both images", 40, 30, {20, 15}, 100, {0, 0}},
        {"centre far outside, arc inside", 40, 30, {-46000, 10}, 46030, {0, 0}},
        {"centre at the end of 32 bits", 40, 30, {kMin, kMin}, 46340, {0, 0}},
        {"negative radius as its square", 40, 30, {20, 15}, -6, {0, 0}},
        {"smaller right image", 25, 18, {20, 15}, 9, {0, 0}},
        {"larger right image", 60, 45, {38, 28}, 9, {0, 0}},
        {"moved right and up", 40, 30, {20, 15}, 9, {10, -5}},
        {"moved partly off the right image", 40, 30, {20, 15}, 9, {-15, 12}},
        {"moved beyond the right image", 40, 30, {20, 15}, 9, {45, 0}},
        {"moved onto a smaller right image", 22, 12, {20, 15}, 9, {-6, -9}},
    };
    const Bitmap32 left = fixtures::randomImage(kWidth, kHeight, 11);
    for (const Case& c : cases) {
        // Made anew in the size of each case's right image, and kept unchanged so that both copies
        // start from it.
        const Bitmap32 background = fixtures::randomImage(c.rightWidth, c.rightHeight, 12);
        Bitmap32 right = background;
        copyDisk(left, right, c.center, c.radius, c.offset);
        Bitmap32 expected = background;
        copyEveryPixel(left, expected, c.center, c.radius, c.offset);
        EXPECT_TRUE(fixtures::sameImage(right, expected)) << c.name;
    }
}

TEST(CopyDisk, TheLimbBelongsToTheDisk) {
    const Bitmap32 left(11, 11, fixtures::grey(200, 255));
    Bitmap32 right(11, 11, fixtures::grey(0, 255));
    copyDisk(left, right, {5, 5}, 5, {0, 0});
    EXPECT_EQ(right.pixel(8, 9), fixtures::grey(200));   // (3, 4) from the centre: distance 5
    EXPECT_EQ(right.pixel(10, 5), fixtures::grey(200));  // (5, 0)
    // (5, 1) from the centre gives 26, just over the squared radius of 25, so the opaque
    // background stays.
    EXPECT_EQ(right.pixel(10, 6), fixtures::grey(0, 255));
    EXPECT_EQ(right.pixel(9, 9), fixtures::grey(0, 255));
}

// The square of the radius is a 32-bit value: beyond 46340 the copy stops before any pixel
// changes.
TEST(CopyDisk, ARadiusWhoseSquareOverflowsChangesNothing) {
    // 46341 squared is 2147488281, above the 32-bit maximum of 2147483647, while 46340 squared is
    // 2147395600 and still fits.
    const Bitmap32 left = fixtures::randomImage(8, 8, 13);
    const Bitmap32 background = fixtures::randomImage(8, 8, 14);
    for (std::int32_t radius : {46341, -46341, std::numeric_limits<std::int32_t>::max()}) {
        Bitmap32 right = background;
        EXPECT_THROW(copyDisk(left, right, {4, 4}, radius, {0, 0}), OverflowError) << radius;
        // Throwing is not enough: the right image must be untouched, so the check has to come
        // before the first write.
        EXPECT_TRUE(fixtures::sameImage(right, background)) << radius;
    }
    Bitmap32 right = background;
    // The largest radius allowed covers the whole 8 x 8 image, so the result is the left image
    // with alpha 0 and no background remains.
    copyDisk(left, right, {4, 4}, 46340, {0, 0});
    Bitmap32 expected = left;
    for (Color32& pixel : expected.pixels()) {
        pixel = withAlpha(pixel, 0);
    }
    EXPECT_TRUE(fixtures::sameImage(right, expected));
}

}  // namespace
}  // namespace pyrelume
