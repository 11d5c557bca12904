/*
 * Checks the circle through three picked points and the texts made from it. fitCircle keeps the
 * centre and radius as fractions and refuses points that fix no circle; the callers then either
 * round with roundToInt32 or truncate through diskPanelCaption and kmPixText, so one fit can show
 * different whole numbers.
 */
#include "disk/circle_fit.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "image/checked.h"
#include "image/errors.h"

namespace pyrelume {
namespace {

TEST(FitCircle, FitsTheCircleThroughThreeLimbPoints) {
    const struct {
        Point p1, p2, p3;
        double centerX, centerY, radius;
        Point roundedCenter;
        std::int32_t roundedRadius;
    } cases[] = {
        {{0, 0}, {10, 0}, {0, 10}, 5, 5, 7.0711, {5, 5}, 7},
        {{100, 800}, {800, 100}, {1500, 800}, 800, 800, 700, {800, 800}, 700},
        // Halves go to the even neighbour: 2.5 -> 2, 1.5 -> 2.
        {{0, 0}, {5, 0}, {0, 3}, 2.5, 1.5, 2.9155, {2, 2}, 3},
        // Close together but not on one line: fitted.
        {{0, 0}, {1, 0}, {0, 1}, 0.5, 0.5, 0.7071, {0, 0}, 1},
        // A centre left of the image.
        {{0, 0}, {0, 10}, {2, 5}, -5.25, 5, 7.25, {-5, 5}, 7},
    };
    for (const auto& c : cases) {
        const std::optional<CircleFit> fit = fitCircle(c.p1, c.p2, c.p3);
        ASSERT_TRUE(fit.has_value()) << c.p1.X << ", " << c.p1.Y;
        EXPECT_NEAR(fit->centerX, c.centerX, 1e-9);
        EXPECT_NEAR(fit->centerY, c.centerY, 1e-9);
        // The radii in the table are written to four decimals, hence the wider tolerance than for
        // the centre.
        EXPECT_NEAR(fit->radius, c.radius, 5e-5);
        // The extra parentheses keep the commas within the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((Point{roundToInt32(fit->centerX), roundToInt32(fit->centerY)}), c.roundedCenter);
        EXPECT_EQ(roundToInt32(fit->radius), c.roundedRadius);
    }
}

// In the last case the outer points are 4294967294 apart, more than 32 bits hold, so the test for
// one line has to work in a wider type.
TEST(FitCircle, RefusesPointsOnOneLineOrCoinciding) {
    const Point cases[][3] = {
        {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {5, 0}, {-7, 0}},
        {{3, 4}, {3, 4}, {9, 1}}, {{3, 4}, {9, 1}, {9, 1}},
        {{6, 6}, {6, 6}, {6, 6}}, {{-2147483647, 0}, {0, 0}, {2147483647, 0}},
    };
    for (const auto& points : cases) {
        EXPECT_FALSE(fitCircle(points[0], points[1], points[2]).has_value())
            << points[0].X << ", " << points[0].Y;
    }
}

TEST(FitCircle, ANearlyStraightLimbGivesACircleBeyond32Bits) {
    // The middle point rises 1 above a chord of 2000000, so the radius is (1000000^2 + 1) / 2,
    // about 5E11. The fit itself succeeds; only rounding it to 32 bits throws.
    const std::optional<CircleFit> fit = fitCircle({0, 0}, {1000000, 1}, {2000000, 0});
    ASSERT_TRUE(fit.has_value());
    EXPECT_THROW(roundToInt32(fit->centerY), RangeError);
    EXPECT_THROW(roundToInt32(fit->radius), RangeError);
}

// Surface and scale come from the unrounded radius: 1500.9 squared is 2252700, shown as 2252E3,
// where 1500 would give 2250E3.
TEST(DiskPanelCaption, ShowsTruncatedFigures) {
    const struct {
        CircleFit fit;
        std::string caption;
    } cases[] = {
        {*fitCircle({100, 800}, {800, 100}, {1500, 800}),
         "Disk: Center=(800, 800), Radius=700, Surf.=(490E3), Km/Pix=(992)"},
        // The window keeps (2, 2) and 3; the panel truncates.
        {*fitCircle({0, 0}, {5, 0}, {0, 3}),
         "Disk: Center=(2, 1), Radius=2, Surf.=(0E3), Km/Pix=(238383)"},
        {*fitCircle({0, 0}, {10, 0}, {0, 10}),
         "Disk: Center=(5, 5), Radius=7, Surf.=(0E3), Km/Pix=(98287)"},
        // Toward zero, not down: -3.7 shows as -3 where rounding keeps -4.
        {{-3.7, -0.2, 1500.9}, "Disk: Center=(-3, 0), Radius=1500, Surf.=(2252E3), Km/Pix=(463)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(diskPanelCaption(c.fit), c.caption);
    }
}

TEST(KmPixText, IsTheTruncatedScale) {
    const struct {
        double radius;
        const char* text;
    } cases[] = {
        {700, "992"},                         // 992.86
        {7.0710678, "98287"},                 // the text the panel shows too
        {695000, "1"},        {695001, "0"},  // below one kilometre per pixel
        {2000000, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kmPixText({0, 0, c.radius}), c.text) << c.radius;
    }
    EXPECT_DOUBLE_EQ(kmPerPixel(700), 695000.0 / 700);
}

}  // namespace
}  // namespace pyrelume
