#include "image/drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <vector>

#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::grey;

constexpr Color32 kInk = color32(0, 0, 128, 0);
constexpr Color32 kPaper = grey(7, 255);

// The pixels of bitmap that hold kInk, as a mask.
std::vector<bool> inked(const Bitmap32& bitmap) {
    std::vector<bool> mask;
    for (Color32 pixel : bitmap.pixels()) {
        mask.push_back(pixel == kInk);
    }
    return mask;
}

TEST(FillRect, FillsTheHalfOpenRectangleClippedToTheBitmap) {
    const struct {
        int left, top, right, bottom;
    } rects[] = {
        {2, 1, 5, 4},     // the 3 x 3 limb mark around (3, 2)
        {-1, -1, 2, 2},   // a mark around the corner pixel: 2 x 2 remain
        {5, 4, 8, 7},     // a mark around the last pixel
        {-50, 2, 50, 3},  // one whole row
        {0, 0, 6, 5},     // the whole bitmap
        {3, 3, 3, 4},     // empty
        {4, 2, 2, 4},     // inverted
        {7, 0, 9, 5},     // beside the bitmap
        {std::numeric_limits<int>::min(), 0, std::numeric_limits<int>::max(), 1},
    };
    for (const auto& r : rects) {
        Bitmap32 bitmap(6, 5, kPaper);
        fillRect(bitmap, r.left, r.top, r.right, r.bottom, kInk);
        Bitmap32 expected(6, 5, kPaper);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                    expected.setPixel(x, y, kInk);
                }
            }
        }
        EXPECT_TRUE(fixtures::sameImage(bitmap, expected))
            << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom;
    }
}

struct Circle {
    Point center;
    int radius;
    int pen;
};

// The outline as its definition reads, in floating point: |d - radius| <= pen / 2.
Bitmap32 outlineByDistance(int width, int height, const Circle& c) {
    Bitmap32 bitmap(width, height, kPaper);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = static_cast<double>(x) - c.center.X;
            const double dy = static_cast<double>(y) - c.center.Y;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (std::abs(d - c.radius) <= c.pen / 2.0) {
                bitmap.setPixel(x, y, kInk);
            }
        }
    }
    return bitmap;
}

TEST(DrawCircleOutline, InksThePixelsWithinHalfAPenOfTheCircle) {
    const Circle circles[] = {
        {{20, 20}, 0, 1},   {{20, 20}, 0, 3},
        {{20, 20}, 1, 1},   {{20, 20}, 2, 1},
        {{20, 20}, 7, 1},   {{20, 20}, 17, 1},
        {{20, 20}, 17, 3},  {{20, 20}, 17, 6},
        {{20, 20}, 17, 10}, {{20, 20}, 4, 10},
        {{3, 36}, 12, 3},   {{-9, 15}, 25, 6},
        {{60, 60}, 45, 1},  {{-1000000, 13}, 1000010, 1},  // a long arc crossing the image
        {{20, 20}, 30, 1},                                 // wholly around the image
    };
    for (const Circle& c : circles) {
        Bitmap32 bitmap(41, 37, kPaper);
        drawCircleOutline(bitmap, c.center, c.radius, c.pen, kInk);
        EXPECT_TRUE(fixtures::sameImage(bitmap, outlineByDistance(41, 37, c)))
            << "centre (" << c.center.X << ", " << c.center.Y << "), radius " << c.radius
            << ", pen " << c.pen;
    }
}

TEST(DrawCircleOutline, RadiusZeroIsTheCentrePixelAndANegativeRadiusNothing) {
    Bitmap32 bitmap(5, 5, kPaper);
    drawCircleOutline(bitmap, {2, 3}, 0, 1, kInk);
    Bitmap32 expected(5, 5, kPaper);
    expected.setPixel(2, 3, kInk);
    EXPECT_TRUE(fixtures::sameImage(bitmap, expected));

    drawCircleOutline(bitmap, {2, 3}, -1, 3, kInk);
    EXPECT_TRUE(fixtures::sameImage(bitmap, expected));
}

TEST(DrawCircleOutline, PenWidthBelowOneDrawsAsOne) {
    for (int pen : {0, -4}) {
        Bitmap32 bitmap(41, 41, kPaper);
        drawCircleOutline(bitmap, {20, 20}, 12, pen, kInk);
        EXPECT_TRUE(fixtures::sameImage(bitmap, outlineByDistance(41, 41, {{20, 20}, 12, 1})))
            << pen;
    }
}

// A one-pixel pen must give a ring without gaps: 8-connected, and closing the inside off from
// the border for 4-connected moves (what a flood fill would leak through).
TEST(DrawCircleOutline, OnePixelPenGivesAClosedConnectedRing) {
    constexpr int kSide = 81;
    constexpr int kCentre = kSide / 2;
    for (int radius = 1; radius <= kCentre - 1; ++radius) {
        Bitmap32 bitmap(kSide, kSide, kPaper);
        drawCircleOutline(bitmap, {kCentre, kCentre}, radius, 1, kInk);
        const std::vector<bool> ring = inked(bitmap);
        const auto at = [&](int x, int y) { return static_cast<std::size_t>(y * kSide + x); };

        // Flood over the ring from its rightmost pixel on the centre row, 8-connected.
        std::vector<bool> reached(ring.size());
        std::queue<Point> todo;
        todo.push({kCentre + radius, kCentre});
        reached[at(kCentre + radius, kCentre)] = true;
        while (!todo.empty()) {
            const Point p = todo.front();
            todo.pop();
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const std::size_t i = at(p.X + dx, p.Y + dy);
                    if (ring[i] && !reached[i]) {
                        reached[i] = true;
                        todo.push({p.X + dx, p.Y + dy});
                    }
                }
            }
        }
        EXPECT_EQ(reached, ring) << "radius " << radius << " is not one piece";

        // Flood the paper from the centre, 4-connected: it must not reach the border.
        std::vector<bool> inside(ring.size());
        todo.push({kCentre, kCentre});
        inside[at(kCentre, kCentre)] = true;
        bool leaked = false;
        while (!todo.empty() && !leaked) {
            const Point p = todo.front();
            todo.pop();
            leaked = p.X == 0 || p.Y == 0 || p.X == kSide - 1 || p.Y == kSide - 1;
            const Point steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const Point s : steps) {
                const std::size_t i = at(p.X + s.X, p.Y + s.Y);
                if (!ring[i] && !inside[i]) {
                    inside[i] = true;
                    todo.push({p.X + s.X, p.Y + s.Y});
                }
            }
        }
        EXPECT_FALSE(leaked) << "radius " << radius << " leaks";
    }
}

// Centre, radius and pen at the ends of 32 bits: the outline still lands where it should. The
// first column lies exactly on the circle at row 0 and within half a pixel of it on the next
// rows; the widest pen, held to 1000 pixels, covers the whole image.
TEST(DrawCircleOutline, ExtremeCentreRadiusAndPenDoNotOverflow) {
    constexpr int kMax = std::numeric_limits<int>::max();
    Bitmap32 thin(4, 4, kPaper);
    drawCircleOutline(thin, {-kMax, 0}, kMax, 1, kInk);
    Bitmap32 expected(4, 4, kPaper);
    fillRect(expected, 0, 0, 1, 4, kInk);
    EXPECT_TRUE(fixtures::sameImage(thin, expected));

    Bitmap32 wide(4, 4, kPaper);
    drawCircleOutline(wide, {-kMax, 0}, kMax, kMax, kInk);
    EXPECT_TRUE(fixtures::sameImage(wide, Bitmap32(4, 4, kInk)));
}

TEST(CirclePenWidth, WidensWithTheViewArea) {
    const struct {
        std::int64_t area;
        int pen;
    } cases[] = {{0, 1},        {500000, 1},    {1000000, 1},
                 {1000001, 3},  {5000000, 3},   {5000001, 6},
                 {10000000, 6}, {10000001, 10}, {std::int64_t{1} << 40, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(circlePenWidth(c.area), c.pen) << c.area;
    }
}

// Each result must be the exact blend F * a + B * (1 - a), with a = alpha / 255, brought to the
// nearest integer; the exact value is never halfway, so the nearest integer is unique.
TEST(BlendOver, RoundsTheExactBlendToTheNearestInteger) {
    const std::uint8_t values[] = {0, 1, 64, 127, 128, 200, 254, 255};
    for (int weight = 0; weight <= 255; ++weight) {
        for (std::uint8_t front : values) {
            for (std::uint8_t back : values) {
                Bitmap32 target(1, 1, color32(back, back, 255 - back, back / 2));
                const Bitmap32 overlay(
                    1, 1,
                    color32(static_cast<std::uint8_t>(weight), front, 255 - front, front / 3));
                blendOver(target, overlay, 0, 0);
                const double a = weight / 255.0;
                const auto mix = [a](int f, int b) { return std::lround(f * a + b * (1 - a)); };
                const Color32 got = target.pixel(0, 0);
                const std::string where = "alpha " + std::to_string(weight) + ", front " +
                                          std::to_string(front) + ", back " + std::to_string(back);
                EXPECT_EQ(alphaOf(got), weight + std::lround(back * (1 - a))) << where;
                EXPECT_EQ(redOf(got), mix(front, back)) << where;
                EXPECT_EQ(greenOf(got), mix(255 - front, 255 - back)) << where;
                EXPECT_EQ(blueOf(got), mix(front / 3, back / 2)) << where;
            }
        }
    }
}

TEST(BlendOver, TransparentPixelsLeaveTheTargetAndOpaqueOnesReplaceIt) {
    const Bitmap32 original = fixtures::randomImage(3, 2, 5);
    Bitmap32 target = original;
    blendOver(target, Bitmap32(3, 2, color32(0, 255, 255, 255)), 0, 0);
    EXPECT_TRUE(fixtures::sameImage(target, original));

    const Bitmap32 opaque = fixtures::randomImage(3, 2, 6);
    Bitmap32 covered = opaque;
    for (Color32& pixel : covered.pixels()) {
        pixel = withAlpha(pixel, 255);
    }
    blendOver(target, covered, 0, 0);
    EXPECT_TRUE(fixtures::sameImage(target, covered));
}

TEST(BlendOver, DropsTheOverlayOutsideTheTarget) {
    // An opaque overlay copies itself; what lands where shows the placement and clipping.
    Bitmap32 overlay(4, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            overlay.setPixel(
                x, y, color32(255, static_cast<std::uint8_t>(x), 0, static_cast<std::uint8_t>(y)));
        }
    }
    const Point places[] = {
        {0, 0}, {2, 1},  {-2, -1}, {4, 3}, {-3, 4},
        {5, 0}, {0, -3}, {-4, 0},  {6, 5}, {std::numeric_limits<int>::min(), 0}};
    for (const Point at : places) {
        Bitmap32 target(6, 5, kPaper);
        blendOver(target, overlay, at.X, at.Y);
        Bitmap32 expected(6, 5, kPaper);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                const std::int64_t ox = std::int64_t{x} - at.X;
                const std::int64_t oy = std::int64_t{y} - at.Y;
                if (ox >= 0 && ox < 4 && oy >= 0 && oy < 3) {
                    expected.setPixel(x, y,
                                      overlay.pixel(static_cast<int>(ox), static_cast<int>(oy)));
                }
            }
        }
        EXPECT_TRUE(fixtures::sameImage(target, expected)) << at.X << ", " << at.Y;
    }
}

}  // namespace
}  // namespace pyrelume
