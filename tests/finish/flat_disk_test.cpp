/*
 * Checks that flattening evens out a disk's brightness without leaving a seam at the limb or
 * touching the sky. Drawn scenes with known darkening and tilt are measured before and after by
 * ring averages, and the real disk is held to the same evenness when it is available. Two helpers
 * compare the pictures pixel by pixel beyond the feather and ring by ring across the limb. Limbs
 * that cannot be measured must leave the picture as it was.
 */
#include "finish/flat_disk.h"

#include <gtest/gtest.h>

#include <cmath>

#include "darkened_disk.h"

namespace pyrelume {
namespace {

// In pixels; it is both handed to flattenDisk and used to place the bounds of the checks.
constexpr double kFeather = 12;

// The pixels beyond the limb plus the feather keep their values.
void expectUnchangedBeyond(const Image16& before, const Image16& after, const LimbCircle& limb) {
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (std::hypot(x - limb.centerX, y - limb.centerY) > limb.radius + kFeather + 1) {
                // A fatal assertion ends this helper at the first changed pixel, but not the test
                // that called it.
                ASSERT_EQ(before.sample(x, y), after.sample(x, y)) << x << "," << y;
            }
        }
    }
}

// The gain across the limb, ring by ring a pixel wide: no step from one ring to the next
// anywhere from deep in the disk to beyond the feather.
void expectContinuousAcrossTheLimb(const Image16& before, const Image16& after,
                                   const LimbCircle& limb) {
    // Zero means no ring has been measured yet, so the first ring is not compared.
    double lastGain = 0;
    // For R = 140 this runs from 126 to 154, so the last two rings lie past the feather's end at
    // 152.
    for (double r = 0.9 * limb.radius; r < limb.radius + kFeather + 3; r += 1) {
        const double gain =
            fixtures::ringMean(after, limb, r, r + 1) / fixtures::ringMean(before, limb, r, r + 1);
        if (lastGain > 0) {
            EXPECT_NEAR(gain, lastGain, 0.08 * lastGain) << "at " << r;
        }
        lastGain = gain;
    }
}

TEST(FlatDisk, EvensOutKnownLimbDarkeningAndIllumination) {
    struct Case {
        const char* name;
        double darkening;
        double tilt;
        double texture;
    };
    const Case cases[] = {
        {"strong darkening", 0.6, 0, 0.03},
        {"mild darkening, tilted light", 0.3, 0.15, 0.03},
        {"strong darkening, tilted light, coarse mottling", 0.6, 0.25, 0.08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::DarkenedDisk scene;
        scene.darkening = c.darkening;
        scene.tilt = c.tilt;
        scene.texture = c.texture;
        const Image16 before = fixtures::drawDarkenedDisk(scene);
        // The scene must be clearly uneven to begin with, or the bound after flattening would
        // prove nothing.
        ASSERT_GT(fixtures::ringSpread(before, scene.limb), 0.1);
        Image16 after = before;
        flattenDisk(after, scene.limb, kFeather);
        EXPECT_LE(fixtures::ringSpread(after, scene.limb), 0.02);
        // The tilt is gone too: the disk's four quadrants within 0.9 R alike.
        const double left = fixtures::ringMean(
            after, {scene.limb.centerX - 60, scene.limb.centerY - 60, 40}, 0, 40);
        // The patches lie on the diagonal along which the tilt acts most. Each reaches 85 + 40 =
        // 125 pixels from the centre, within 0.9 R = 126. A tilt of 0.25 alone puts left / right
        // near 0.81 before flattening.
        const double right = fixtures::ringMean(
            after, {scene.limb.centerX + 60, scene.limb.centerY + 60, 40}, 0, 40);
        EXPECT_NEAR(left / right, 1, 0.02);
        expectUnchangedBeyond(before, after, scene.limb);
        expectContinuousAcrossTheLimb(before, after, scene.limb);
    }
}

TEST(FlatDisk, EvensOutTheRealFullDisk) {
    const auto real = fixtures::realFullDisk();
    if (!real) {
        GTEST_SKIP() << "no real full disk in the shared test data";
    }
    Image16 after = real->picture;
    flattenDisk(after, real->limb, kFeather);
    const double before = fixtures::ringSpread(real->picture, real->limb);
    const double spread = fixtures::ringSpread(after, real->limb);
    RecordProperty("ring_spread_before", std::to_string(before));
    RecordProperty("ring_spread_after", std::to_string(spread));
    EXPECT_LE(spread, 0.02) << "before: " << before;
    expectUnchangedBeyond(real->picture, after, real->limb);
}

// Too small a radius, a circle far off the picture and values that are not finite must each return
// the input sample for sample. An empty picture must stay empty.
TEST(FlatDisk, LeavesWhatItCannotMeasure) {
    fixtures::DarkenedDisk scene;
    const Image16 before = fixtures::drawDarkenedDisk(scene);
    for (const LimbCircle& limb :
         {LimbCircle{180, 170, 10}, LimbCircle{-5000, 170, 140}, LimbCircle{180, 170, std::nan("")},
          LimbCircle{std::nan(""), 170, 140}, LimbCircle{180, 170, HUGE_VAL}}) {
        Image16 after = before;
        flattenDisk(after, limb, kFeather);
        EXPECT_EQ(after, before) << limb.centerX << " " << limb.radius;
    }
    Image16 empty;
    flattenDisk(empty, scene.limb, kFeather);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace pyrelume
