#include "disk/robust_circle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace pyrelume {
namespace {

// n points spread evenly over the arc from `from` to `to` degrees, each `offset(i)` pixels
// beyond the circle.
template <typename Offset>
std::vector<EdgePoint> arc(const CircleFit& c, double from, double to, int n, Offset offset) {
    std::vector<EdgePoint> points;
    for (int i = 0; i < n; ++i) {
        const double angle = (from + (to - from) * i / n) * std::numbers::pi / 180;
        const double r = c.radius + offset(i);
        points.push_back({c.centerX + r * std::cos(angle), c.centerY + r * std::sin(angle)});
    }
    return points;
}

std::vector<EdgePoint> arc(const CircleFit& c, double from, double to, int n) {
    return arc(c, from, to, n, [](int) { return 0.0; });
}

TEST(FitCircleToPoints, FindsTheNearestCircleInDistance) {
    const struct {
        const char* name;
        CircleFit circle;
        double from, to;
        int n;
        double wobble;  // points alternately this far outside and inside the circle
    } cases[] = {
        {"whole circle", {100.25, -40.5, 57.3}, 0, 360, 36, 0},
        {"sixty degrees", {20.5, 30.25, 400}, 100, 160, 20, 0},
        {"large coordinates", {12000.7, 9000.2, 3000}, 0, 360, 100, 0},
        {"three points", {5, 5, 7.0710678}, 10, 250, 3, 0},
        // The mean distance is the radius, where the algebraic fit alone would give
        // sqrt(10^2 + 3^2) = 10.44, the root mean square.
        {"wobbling", {-3.5, 8.25, 10}, 0, 360, 36, 3},
    };
    for (const auto& c : cases) {
        const std::optional<CircleFit> fit = fitCircleToPoints(
            arc(c.circle, c.from, c.to, c.n, [&](int i) { return i % 2 ? c.wobble : -c.wobble; }));
        ASSERT_TRUE(fit.has_value()) << c.name;
        EXPECT_NEAR(fit->centerX, c.circle.centerX, 1e-6) << c.name;
        EXPECT_NEAR(fit->centerY, c.circle.centerY, 1e-6) << c.name;
        EXPECT_NEAR(fit->radius, c.circle.radius, 1e-6) << c.name;
    }
}

TEST(FitCircleToPoints, RefusesTooFewPointsAndPointsOnALine) {
    const std::vector<EdgePoint> cases[] = {
        {},
        {{1, 2}, {3, 4}},
        {{0, 0}, {1, 1}, {2, 2}, {5, 5}},
        {{7, 3}, {7, 3}, {7, 3}},
    };
    for (const auto& points : cases) {
        EXPECT_FALSE(fitCircleToPoints(points).has_value()) << points.size() << " points";
        EXPECT_FALSE(fitCircleRobust(points).has_value()) << points.size() << " points";
    }
}

TEST(FitCircleRobust, LeavesOutPointsOffTheCircle) {
    const CircleFit truth{250.5, 240.25, 180};
    const struct {
        const char* name;
        std::vector<EdgePoint> points;
        int used;
        double rms;
    } cases[] = {
        {"clean", arc(truth, 0, 360, 90), 90, 0},
        // Points alternately 0.3 pixel outside and inside: all kept, the circle between them.
        {"scattered", arc(truth, 0, 360, 90, [](int i) { return i % 2 ? 0.3 : -0.3; }), 90, 0.3},
        // One point in three far outside (prominences) or inside (sunspots).
        {"prominences", arc(truth, 0, 360, 90, [](int i) { return i % 3 ? 0.0 : 25.0; }), 60, 0},
        {"sunspots", arc(truth, 0, 360, 90, [](int i) { return i % 3 ? 0.0 : -6.0; }), 60, 0},
        // Scattered by 1.2 pixels, one point in three 5 pixels out: within three robust
        // standard deviations (5.3 pixels) but beyond the 3-pixel bound.
        {"scattered with outliers near",
         arc(truth, 0, 360, 90, [](int i) { return i % 3 ? (i % 2 ? 1.2 : -1.2) : 5.0; }), 60, 1.2},
        // Two in five on one side only, over part of the circle (the disk cut by the frame).
        {"one-sided arc", arc(truth, 30, 250, 100, [](int i) { return i % 5 < 2 ? 4.0 : 0.0; }), 60,
         0},
    };
    for (const auto& c : cases) {
        const std::optional<RobustCircleFit> fit = fitCircleRobust(c.points);
        ASSERT_TRUE(fit.has_value()) << c.name;
        EXPECT_NEAR(fit->circle.centerX, truth.centerX, 1e-3) << c.name;
        EXPECT_NEAR(fit->circle.centerY, truth.centerY, 1e-3) << c.name;
        EXPECT_NEAR(fit->circle.radius, truth.radius, 1e-3) << c.name;
        EXPECT_EQ(fit->pointsUsed, c.used) << c.name;
        EXPECT_NEAR(fit->rmsResidual, c.rms, 1e-3) << c.name;
    }
}

}  // namespace
}  // namespace pyrelume
