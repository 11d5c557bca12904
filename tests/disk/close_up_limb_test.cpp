#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "disk/limb_in_frame.h"
#include "limb_measures.h"
#include "limb_window.h"
#include "synthetic_sun.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::SunScene;

// A close-up whose limb crosses the frame's width over `arcDegrees`, its middle 300 pixels down
// the 1024 x 560 frame, a 12-bit frame with 0.15 % noise under seeing of sigma 1.5 and a bright
// prominence on the arc.
SunScene arcScene(double arcDegrees) {
    constexpr int kWidth = 1024;
    const double radius = (kWidth / 2.0) / std::sin(arcDegrees * std::numbers::pi / 360);
    SunScene scene = fixtures::closeUp(0.37, -0.61, 1.5, 6000, 1);
    scene.height = 560;
    scene.radius = radius;
    scene.centreY = 300.3 + radius;
    return scene;
}

SunScene withBits(SunScene scene, int bits, double noise) {
    scene.cameraBits = bits;
    scene.noise = noise;
    return scene;
}

// Exposed for the prominences: the disk clipped to a flat white, the prominences a third of it.
SunScene overexposed(SunScene scene) {
    scene.diskLevel = 200000;
    scene.clipLevel = 60000;
    scene.prominenceLevel = 20000;
    return scene;
}

// A rim of spicules brighter than the sky just beyond the limb.
SunScene withRim(SunScene scene) {
    scene.rimLevel = 0.15 * scene.diskLevel;
    return scene;
}

// The outer 12 pixels of the disk dimmed to 60 %, along the whole arc in the frame.
SunScene inTwoSteps(SunScene scene) {
    scene.steppedArc = {.from = 0, .to = 2 * std::numbers::pi - 0.001, .level = 0.6, .width = 12};
    return scene;
}

TEST(CloseUpLimb, ArcsOfSyntheticCloseUpsGiveTheirCircle) {
    const struct {
        const char* name;
        SunScene scene;
        // Pixels. A short arc fixes where the limb lies across it far better than the radius:
        // on 20 degrees of a limb of radius 2950 the radius comes out within 0.2 %.
        double radiusTolerance;
        // The limb lies where findLimb places it on a whole disk, off the drawn one.
        bool edgeMovedOut = false;
    } cases[] = {
        {"20 degrees", arcScene(20), 6},
        {"33 degrees", arcScene(33), 1.5},
        {"60 degrees", arcScene(60), 0.5},
        {"90 degrees", arcScene(90), 0.5},
        {"180 degrees", arcScene(180), 0.5},
        {"8-bit, 0.5 % noise", withBits(arcScene(45), 8, 0.005), 1},
        {"12-bit, 0.05 % noise", withBits(arcScene(45), 12, 0.0005), 0.5},
        {"16-bit, 0.5 % noise", withBits(arcScene(45), 16, 0.005), 1},
        {"overexposed flat, 20 degrees", overexposed(arcScene(20)), 6, true},
        {"overexposed flat, 60 degrees", overexposed(arcScene(60)), 0.5, true},
        {"spicule rim", withRim(arcScene(40)), 1.2, true},
        {"limb in two steps", inTwoSteps(arcScene(40)), 0.5, true},
    };
    for (const auto& c : cases) {
        std::string whyNot;
        const std::optional<LimbInFrame> found =
            findLimbInFrame(fixtures::syntheticSunImage(c.scene), &whyNot);
        ASSERT_TRUE(found.has_value()) << c.name << ": " << whyNot;
        ASSERT_TRUE(found->fit.has_value()) << c.name << ": " << limbSightText(found->sight);
        const double shift = c.edgeMovedOut ? wholeDiskLimbShift(c.scene) : 0;
        const fixtures::Limb limb{c.scene.centreX, c.scene.centreY, c.scene.radius + shift};
        const CircleFit& fit = found->fit->circle;
        EXPECT_LT(worstMissAlongArc(limb, c.scene.width, c.scene.height, fit), 0.25) << c.name;
        EXPECT_NEAR(fit.radius, limb.radius, c.radiusTolerance) << c.name;
        EXPECT_NEAR(fit.centerX, limb.centerX, c.radiusTolerance) << c.name;
    }
}

// A close-up cut from the real full disk over `arcDegrees` of its limb about `atDegrees`.
struct RealCut {
    double atDegrees;
    double arcDegrees;
    double gain = 1;
    double seeingSigma = 1.5;
    int bits = 16;
    double noise = 0.002;
};

// The whole picture as the cut treats its window, and the window itself.
fixtures::CloseUpCut cutOf(const RealCut& real, const fixtures::Window& window) {
    return {.window = window,
            .seeingSigma = real.seeingSigma,
            .gain = real.gain,
            .noise = real.noise,
            .bits = real.bits,
            .seed = 7};
}

// Close-ups cut from a real stacked disk keep the limb the whole disk shows, processed alike:
// along the arc within the frame to a pixel, and the radius as well as the arc fixes it.
TEST(CloseUpLimb, ArcsCutFromARealDiskFollowItsLimb) {
    const fixtures::GreyPicture disk = fixtures::realFullDisk();
    if (disk.levels.empty()) {
        GTEST_SKIP() << "the shared test data are absent";
    }
    const fixtures::Window whole{0, 0, disk.width, disk.height};
    const struct {
        RealCut cut;
        double radiusTolerance;  // pixels
    } cases[] = {
        {{90, 20}, 10},
        {{90, 50}, 2},
        {{90, 90, 1, 2.2}, 2},
        {{135, 30, 1, 0.8}, 10},
        {{135, 90, 1, 2}, 2},
        {{135, 180}, 2},
        {{45, 50, 1, 1.5, 8, 0.005}, 4},
        {{180, 50, 1, 2, 12, 0.0005}, 4},
        {{180, 90, 1, 1}, 3},
        {{90, 50, 3, 1.5}, 2},
        {{135, 20, 3, 0.8}, 20},
        {{135, 50, 3, 2}, 4},
        {{180, 90, 3, 1, 8, 0.005}, 3},
    };
    for (const auto& c : cases) {
        const std::string name = "at " + std::to_string(c.cut.atDegrees) + ", arc " +
                                 std::to_string(c.cut.arcDegrees) + ", gain " +
                                 std::to_string(c.cut.gain);
        std::string whyNot;
        const std::optional<AutoLimbFit> reference =
            findLimb(fixtures::cutCloseUpImage(disk, cutOf(c.cut, whole)), &whyNot);
        ASSERT_TRUE(reference.has_value()) << name << ": " << whyNot;
        const CircleFit& truth = reference->circle;
        const fixtures::Window window =
            fixtures::arcWindow({truth.centerX, truth.centerY, truth.radius}, c.cut.atDegrees,
                                c.cut.arcDegrees, 40, 60);
        ASSERT_TRUE(window.left >= 0 && window.top >= 0 &&
                    window.left + window.width <= disk.width &&
                    window.top + window.height <= disk.height)
            << name;
        const std::optional<LimbInFrame> found =
            findLimbInFrame(fixtures::cutCloseUpImage(disk, cutOf(c.cut, window)), &whyNot);
        ASSERT_TRUE(found.has_value()) << name << ": " << whyNot;
        ASSERT_TRUE(found->fit.has_value()) << name << ": " << limbSightText(found->sight);
        const fixtures::Limb limb{truth.centerX - window.left, truth.centerY - window.top,
                                  truth.radius};
        const CircleFit& fit = found->fit->circle;
        EXPECT_LT(worstMissAlongArc(limb, window.width, window.height, fit), 1.0) << name;
        EXPECT_NEAR(fit.radius, limb.radius, c.radiusTolerance) << name;
    }
}

// Each frame is told for what it shows: the whole disk, an arc of the limb, or the disk all
// over; only a frame that shows nothing of the Sun is refused, with the reason.
TEST(LimbInFrame, TellsWholeDisksArcsAndFramesWithoutLimb) {
    const struct {
        const char* name;
        Bitmap32 image;
        std::optional<LimbSight> sight;  // nothing: refused
        const char* reason = "";
    } cases[] = {
        {"a whole disk",
         fixtures::syntheticSunImage(fixtures::smallStackedFrame(512, 480, 250.3, 236.8, 190.4)),
         LimbSight::WholeDisk},
        {"a close-up of an arc", fixtures::syntheticSunImage(fixtures::closeUp(0, 0, 2, 3000, 1)),
         LimbSight::Arc},
        {"the disk filling the frame",
         fixtures::syntheticSunImage(fixtures::closeUp(0, -400, 2, 3000, 6)), LimbSight::None},
        {"a real on-disk filament", fixtures::realStack("filament-closeup-stack.png"),
         LimbSight::None},
        {"a real flare near the limb", fixtures::realStack("flare-closeup-stack.png"),
         LimbSight::Arc},
        {"a dark frame", Bitmap32(300, 200, fixtures::grey(6, 255)), std::nullopt,
         "median grey level is 6"},
        {"an empty image", Bitmap32(), std::nullopt, "empty"},
    };
    for (const auto& c : cases) {
        if (c.image.empty() && c.sight) {
            continue;  // a real stack, absent with the shared test data
        }
        std::string whyNot;
        const std::optional<LimbInFrame> found = findLimbInFrame(c.image, &whyNot);
        if (!c.sight) {
            EXPECT_FALSE(found.has_value()) << c.name;
            EXPECT_NE(whyNot.find(c.reason), std::string::npos) << c.name << ": " << whyNot;
            continue;
        }
        ASSERT_TRUE(found.has_value()) << c.name << ": " << whyNot;
        EXPECT_EQ(limbSightText(found->sight), std::string(limbSightText(*c.sight))) << c.name;
        EXPECT_EQ(found->fit.has_value(), *c.sight != LimbSight::None) << c.name;
        EXPECT_EQ(found->whyNoWholeDisk.empty(), *c.sight == LimbSight::WholeDisk) << c.name;
    }
}

}  // namespace
}  // namespace pyrelume
