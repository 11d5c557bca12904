/*
 * Checks findLimbArc on frames that show only part of the limb, on one whole disk and on frames it
 * must refuse. Small helpers vary synthetic scenes whose true circle is known, and the tests
 * compare the fit with that circle mainly along the visible arc. A short arc fixes its own
 * position far better than the radius or centre behind it, so the limits on those are much looser.
 * Refusals are checked through the reason written to whyNot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "disk/auto_limb.h"
#include "limb_disk.h"
#include "limb_measures.h"
#include "synthetic_sun.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::SunScene;

SunScene saturated(SunScene scene) {
    // The disk is drawn far above the clip level, so its bright part is cut flat at 40000 and the
    // visible edge moves outward.
    scene.diskLevel = 150000;
    scene.clipLevel = 40000;
    return scene;
}

SunScene withRim(SunScene scene) {
    // The rim is taken from the disk level at this moment, so a helper that changes diskLevel has
    // to run first.
    scene.rimLevel = 0.12 * scene.diskLevel;
    return scene;
}

// A 12-bit frame with 0.15 % noise, seeing of sigma 2, the disk's centre at (x, y).
SunScene arc(double x, double y, double radius) {
    SunScene scene = fixtures::smallStackedFrame(1024, 768, x, y, radius);
    scene.seeingSigma = 2;
    scene.prominenceLevel = 5000;
    return scene;
}

TEST(FindLimbArc, PlacesTheLimbOfCloseUpsWithinAFifthOfAPixel) {
    const struct {
        const char* name;
        SunScene scene;
        // On the 1100-pixel case 0.03 allows 33 pixels of radius, though the arc itself must match
        // within 0.2: a larger radius with a centre moved back gives nearly the same short arc.
        double radiusTolerance;  // a part of the radius
        // The limb lies where findLimb places it on a whole disk, off the drawn one.
        bool edgeMovedOut = false;
    } cases[] = {
        {"sharp, a prominence on the arc", fixtures::closeUp(0, 0, 1.5, 3000, 1), 0.02},
        {"seeing 3.5, shifted", fixtures::closeUp(13.37, -40.61, 3.5, 5000, 2), 0.02},
        {"saturated disk", saturated(fixtures::closeUp(-7.2, 25.3, 2.5, 3000, 3)), 0.02, true},
        {"spicule rim", withRim(fixtures::closeUp(3.5, 10.25, 2, 4000, 4)), 0.02, true},
        {"across a corner", arc(1700.4, -500.3, 1100), 0.03},
        {"90 degrees wide", arc(512.6, 1018.2, 700), 0.005},
    };
    // The scenes range from an arc cutting off the top right corner, from about x = 721 on the top
    // edge to y = 366 on the right one, to one spanning about 94 degrees, whose radius is held to
    // 0.5 %.
    for (const auto& c : cases) {
        std::string whyNot;
        const std::optional<AutoLimbFit> fit =
            findLimbArc(fixtures::syntheticSunImage(c.scene), &whyNot);
        // ASSERT leaves the test before the empty optional is dereferenced, and prints the reason
        // for the refusal.
        ASSERT_TRUE(fit.has_value()) << c.name << ": " << whyNot;
        // Clipping and a rim shift the measured edge even on a whole disk, so the arc is held to
        // that shifted limb rather than to the drawn radius.
        const double shift = c.edgeMovedOut ? wholeDiskLimbShift(c.scene) : 0;
        const fixtures::Limb limb{c.scene.centreX, c.scene.centreY, c.scene.radius + shift};
        EXPECT_LT(worstMissAlongArc(limb, c.scene.width, c.scene.height, fit->circle), 0.2)
            << c.name;
        EXPECT_NEAR(fit->circle.radius / c.scene.radius, 1, c.radiusTolerance) << c.name;
        EXPECT_LT(fit->rmsResidual, 0.5) << c.name;
        EXPECT_GT(fit->directionsKept, 0.9) << c.name;
        EXPECT_LE(fit->pointsUsed, fit->pointsFound) << c.name;
        // A partial arc is reported as a circle only, without an ellipse.
        EXPECT_FALSE(fit->ellipse.has_value()) << c.name;
        EXPECT_EQ(limbQualityWarning(*fit), "") << c.name;
    }
}

// Faint 8-bit close-ups: a disk a few tens of levels above the sky, its limb darkened to 40 %,
// under noise that hides the limb pixel by pixel.
TEST(FindLimbArc, FindsTheArcOfFaintNoisyCloseUps) {
    // The disk stands 30 levels above the sky, so the noise is a tenth and then a sixth of that
    // step.
    for (const double noise : {3.0, 5.0}) {
        const fixtures::LimbScene scene{.width = 800,
                                        .height = 600,
                                        .centreX = 410.2,
                                        .centreY = 1350.7,
                                        .radius = 1100,
                                        .sky = 5,
                                        .disk = 35,
                                        .noise = noise};
        std::string whyNot;
        const std::optional<AutoLimbFit> fit = findLimbArc(fixtures::limbDisk(scene), &whyNot);
        ASSERT_TRUE(fit.has_value()) << noise << ": " << whyNot;
        // The limb's top is at y = 1350.7 - 1100 = 250.7 and it drops only to about 330 at x = 0,
        // so every sampled column meets it inside the frame.
        for (double x = 0; x < scene.width; x += 10) {
            const double y = scene.centreY - std::sqrt(scene.radius * scene.radius -
                                                       (x - scene.centreX) * (x - scene.centreX));
            EXPECT_LT(std::abs(std::hypot(x - fit->circle.centerX, y - fit->circle.centerY) -
                               fit->circle.radius),
                      0.5)
                << "noise " << noise << ", the limb at x = " << x;
        }
        EXPECT_GT(fit->directionsKept, 0.9) << noise;
        EXPECT_EQ(limbQualityWarning(*fit), "") << noise;
    }
}

TEST(FindLimbArc, FindsAWholeDiskToo) {
    const SunScene scene = fixtures::smallStackedFrame(512, 480, 250.3, 236.8, 190.4);
    const std::optional<AutoLimbFit> fit = findLimbArc(fixtures::syntheticSunImage(scene));
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(fit->circle.centerX, scene.centreX, 0.25);
    EXPECT_NEAR(fit->circle.centerY, scene.centreY, 0.25);
    // The whole circle is in view, from x = 59.9 to 440.7, so centre and radius are each held to a
    // quarter of a pixel.
    EXPECT_NEAR(fit->circle.radius, scene.radius, 0.25);
    EXPECT_GT(fit->directionsKept, 0.9);
}

TEST(FindLimbArc, RefusesFramesWithoutAnArc) {
    SunScene noise = fixtures::closeUp(0, 0, 0, 0, 5);
    // Without a disk level the scene is left with noise and no limb to find.
    noise.diskLevel = 0;
    noise.noise = 0.05;
    const struct {
        const char* name;
        Bitmap32 image;
        const char* reason;
    } cases[] = {
        {"empty", Bitmap32(), "empty"},
        {"flat", Bitmap32(300, 200, fixtures::grey(90)), "brighter than the background"},
        {"random bytes", fixtures::randomImage(256, 256, 7), "brighter than the background"},
        {"Gaussian noise", fixtures::syntheticSunImage(noise), "brighter than the background"},
        {"the disk filling the frame",
         fixtures::syntheticSunImage(fixtures::closeUp(0, -400, 2, 3000, 6)), "No disk"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case keeps an earlier reason from satisfying the check below.
        std::string whyNot;
        EXPECT_FALSE(findLimbArc(c.image, &whyNot).has_value()) << c.name;
        EXPECT_NE(whyNot.find(c.reason), std::string::npos) << c.name << ": " << whyNot;
    }
}

}  // namespace
}  // namespace pyrelume
