/*
 * Checks that an ellipse fitted to limb points recovers a known outline, and that resampling a
 * frame by such an ellipse makes its disk round. pointsOn supplies exact points for
 * fitEllipseRobust, while ovalScene describes a synthetic sun that findLimb has to measure from
 * pixels. The ellipse findLimb reports is handed to roundDisk, and a second findLimb judges the
 * result. The last test gives roundDisk hand-written ellipses on a tiny frame, where single
 * samples can be predicted.
 */
#include "disk/ellipse_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "disk/auto_limb.h"
#include "disk/round_disk.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

constexpr double kPi = std::numbers::pi;

struct Outline {
    double centerX, centerY, major, minor, angle;
};

// `count` points around the outline, every `bumpEvery`-th pushed `bump` pixels outward (a
// prominence standing on the limb).
std::vector<EdgePoint> pointsOn(const Outline& e, int count, int bumpEvery = 0, double bump = 0) {
    std::vector<EdgePoint> points;
    for (int i = 0; i < count; ++i) {
        // t is the ellipse's parameter, not a polar angle, so on a long outline the points are not
        // evenly spaced.
        const double t = 2 * kPi * i / count;
        const double extra = bumpEvery > 0 && i % bumpEvery == 0 ? bump : 0;
        // Lengthening both semi-axes shifts the point by exactly `bump` along (cos t, sin t),
        // before the turn by `angle`.
        const double u = (e.major + extra) * std::cos(t), v = (e.minor + extra) * std::sin(t);
        points.push_back({e.centerX + u * std::cos(e.angle) - v * std::sin(e.angle),
                          e.centerY + u * std::sin(e.angle) + v * std::cos(e.angle)});
    }
    return points;
}

// The difference of two axis directions, which have no sign.
double axisAngleError(double a, double b) {
    // remainder takes off the nearest whole multiple of pi, so directions on either side of the
    // wrap count as close: 3.13 and 0.01 differ by about 0.02, not 3.12.
    return std::abs(std::remainder(a - b, kPi));
}

TEST(EllipseFit, RecoversOutlinesFromRoundToTwiceAsLong) {
    const Outline outlines[] = {
        {512.3, 498.7, 400, 392, 0.7},  // 2 % oval
        {60, 2000, 1500, 1485, 2.9},    // large disk far from the origin
        {40, 40, 25, 24.5, 0.0},        // small disk
        {300, 300, 200, 100.5, 1.2},    // just inside the longest ellipse accepted
    };
    for (const Outline& e : outlines) {
        const auto fit = fitEllipseRobust(pointsOn(e, 720));
        ASSERT_TRUE(fit) << e.major << " x " << e.minor;
        EXPECT_NEAR(fit->centerX, e.centerX, 1e-6);
        EXPECT_NEAR(fit->centerY, e.centerY, 1e-6);
        EXPECT_NEAR(fit->major, e.major, 1e-6);
        EXPECT_NEAR(fit->minor, e.minor, 1e-6);
        // The small disk lies at angle 0, where a tiny error may come back as just under pi; a
        // plain difference would fail there.
        EXPECT_LT(axisAngleError(fit->angle, e.angle), 1e-6);
        EXPECT_GE(fit->angle, 0);
        EXPECT_LT(fit->angle, kPi);
        EXPECT_NEAR(fit->rmsResidual, 0, 1e-6);
    }
}

TEST(EllipseFit, ACircleHasEqualAxes) {
    const auto fit = fitEllipseRobust(pointsOn({100, 80, 50, 50, 0}, 360));
    ASSERT_TRUE(fit);
    // The angle goes unchecked, since equal axes leave it undefined.
    EXPECT_NEAR(fit->axisRatio(), 1.0, 1e-9);
}

TEST(EllipseFit, LeavesProminencesOut) {
    const Outline e{250, 260, 180, 177, 0.4};
    const auto fit = fitEllipseRobust(pointsOn(e, 720, 9, 12.0));
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->major, e.major, 0.02);
    EXPECT_NEAR(fit->minor, e.minor, 0.02);
    // Points 0, 9, 18 and so on are bumped, 720 / 9 = 80 of them, and exactly those must be
    // dropped.
    EXPECT_EQ(fit->pointsUsed, 720 - 80);
}

TEST(EllipseFit, RefusesWhatIsNoSolarDisk) {
    // A general ellipse has five unknowns, so four points cannot settle it; the six below are
    // enough in number but lie on one line.
    const std::vector<EdgePoint> four{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<EdgePoint> line{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    EXPECT_FALSE(fitEllipseRobust(four));
    EXPECT_FALSE(fitEllipseRobust(line));
    EXPECT_FALSE(fitEllipseRobust(pointsOn({100, 100, 90, 30, 0.3}, 360)));  // three to one
}

fixtures::SunScene ovalScene(double axisRatio) {
    fixtures::SunScene scene{400, 380, 201.5, 188.2, 150, 3};
    // A ratio of 1.02 gives a flattening of 0.0196, and 1 / (1 - 0.0196) is 1.02 again; a ratio of
    // 1 gives 0.
    scene.flattening = 1 - 1 / axisRatio;
    scene.ovalAngle = 0.6;
    scene.seeingSigma = 2;
    return scene;
}

TEST(LimbQuality, TellsAnOvalDiskFromARoundOne) {
    const auto round = findLimb(fixtures::syntheticSunImage(ovalScene(1.0)));
    const auto oval = findLimb(fixtures::syntheticSunImage(ovalScene(1.02)));
    ASSERT_TRUE(round && oval);
    EXPECT_LT(round->axisRatio(), 1.004);
    EXPECT_EQ(limbQualityWarning(*round), "");
    EXPECT_NEAR(oval->axisRatio(), 1.02, 0.004);
    EXPECT_LT(axisAngleError(oval->ellipse->angle, 0.6), 0.05);
    EXPECT_NE(limbQualityWarning(*oval).find("2.0 % oval"), std::string::npos);
    EXPECT_NE(limbQualityText(*oval).find("axes 1.02"), std::string::npos);
}

TEST(RoundDisk, MakesAnOvalDiskRound) {
    const Bitmap32 oval = fixtures::syntheticSunImage(ovalScene(1.02));
    const auto before = findLimb(oval);
    ASSERT_TRUE(before && before->ellipse);
    const auto after = findLimb(roundDisk(oval, *before->ellipse));
    ASSERT_TRUE(after);
    EXPECT_LT(after->rmsResidual, 1.0);
    EXPECT_LT(after->axisRatio(), 1.004);
    // Rounding must keep the size that roundedCircle predicts from the ellipse, and the centre
    // too, not merely even out the axes.
    EXPECT_NEAR(after->circle.radius, roundedCircle(*before->ellipse).radius, 0.5);
    EXPECT_NEAR(after->circle.centerX, before->ellipse->centerX, 0.3);
    EXPECT_NEAR(after->circle.centerY, before->ellipse->centerY, 0.3);
}

TEST(RoundDisk, KeepsARoundFrameAndBlanksWhatComesFromBeyond) {
    Image16 frame(9, 7, 3);
    for (std::size_t i = 0; i < frame.samples().size(); ++i) {
        // The cast wraps modulo 65536 from i = 66 on, which keeps neighbouring samples clearly
        // different.
        frame.samples()[i] = static_cast<std::uint16_t>(i * 997);
    }
    // Equal axes must give back identical samples, whatever the angle.
    EXPECT_EQ(roundDisk(frame, {4, 3, 3, 3, 0.2, 0, 0}), frame);
    // Stretched twice as tall about row 3: row 1 shows row 2, row 0 halfway between rows 1 and
    // 2; a centre far below brings in nothing but black.
    const Image16 far = roundDisk(frame, {4, 40, 2, 1, 0, 0, 0});
    // With the centre at row 40 and a stretch of two, row 0 comes from row 40 - 40 / 2 = 20, past
    // the last row, 6.
    EXPECT_EQ(far.sample(0, 0), 0);
    const Image16 stretched = roundDisk(frame, {4, 3, 2, 1, 0, 0, 0});
    EXPECT_EQ(stretched.sample(2, 1, 1), frame.sample(2, 2, 1));
    // The added 1 rounds a half upward; the sum is taken in int, so it cannot overflow 16 bits.
    EXPECT_EQ(stretched.sample(2, 0, 1), (frame.sample(2, 2, 1) + frame.sample(2, 1, 1) + 1) / 2);
    EXPECT_EQ(stretched.sample(5, 3, 2), frame.sample(5, 3, 2));
}

}  // namespace
}  // namespace pyrelume
