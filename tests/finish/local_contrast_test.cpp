/*
 * Checks that local equalisation raises fine contrast in the region asked for while the brightness
 * step at the limb stays within 5 %. Each test equalises a copy in place, then compares it with
 * the untouched picture. The contrast measure keeps away from the limb, which is judged by its own
 * ring measure. Clips of 1 or less and unusable limbs must change nothing.
 */
#include "finish/local_contrast.h"

#include <gtest/gtest.h>

#include <cmath>

#include "darkened_disk.h"

namespace pyrelume {
namespace {

// How far the pixels of a region stray from the mean of their 5 x 5 neighbourhood: the fine
// contrast local equalisation raises.
double fineContrast(const Image16& picture, const LimbCircle& limb, bool disk) {
    double sum = 0;
    long count = 0;
    // The margin of two pixels keeps the 5 x 5 window inside the picture.
    for (int y = 2; y < picture.height() - 2; ++y) {
        for (int x = 2; x < picture.width() - 2; ++x) {
            const double r = std::hypot(x - limb.centerX, y - limb.centerY);
            // Skips what lies outside the region: the disk counts to 0.9 R, the prominences from 5
            // to 15 pixels beyond the limb. A window reaches under 3 pixels diagonally, so neither
            // region's windows take in the limb's own step on these disks.
            if (disk ? r > 0.9 * limb.radius : (r < limb.radius + 5 || r > limb.radius + 15)) {
                continue;
            }
            double mean = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    mean += picture.sample(x + dx, y + dy);
                }
            }
            sum += std::abs(picture.sample(x, y) - mean / 25);
            ++count;
        }
    }
    // There is no guard for a count of 0: the limb must leave pixels of the chosen region in the
    // picture.
    return sum / static_cast<double>(count);
}

// Both calls work on the same picture, so the prominence pass sees the disk already equalised. A
// clip of 0 switches its region off.
void equaliseBoth(Image16& picture, const LimbCircle& limb, double diskClip,
                  double prominenceClip) {
    equaliseLocally(picture, limb, ContrastRegion::Disk, diskClip);
    equaliseLocally(picture, limb, ContrastRegion::Prominences, prominenceClip);
}

TEST(LocalContrast, RaisesContrastWithoutARingAtTheLimb) {
    struct Case {
        const char* name;
        double diskClip;
        double prominenceClip;
    };
    const Case cases[] = {{"disk", 3, 0}, {"prominences", 0, 4}, {"both, strongly", 6, 6}};
    fixtures::DarkenedDisk scene;
    const Image16 before = fixtures::drawDarkenedDisk(scene);
    // A bright or dark ring beside the limb would shift one of the two 10-pixel means and so show
    // up in this step.
    const double stepBefore = fixtures::limbStep(before, scene.limb);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image16 after = before;
        equaliseBoth(after, scene.limb, c.diskClip, c.prominenceClip);
        EXPECT_NEAR(fixtures::limbStep(after, scene.limb), stepBefore, 0.05 * stepBefore);
        for (const bool disk : {true, false}) {
            const bool raised = (disk ? c.diskClip : c.prominenceClip) > 1;
            const double ratio =
                fineContrast(after, scene.limb, disk) / fineContrast(before, scene.limb, disk);
            if (raised) {
                EXPECT_GT(ratio, 1.2) << (disk ? "disk" : "prominences");
            } else {
                // Exact equality is right here: untouched pixels give the same sum in the same
                // order. It also shows that equalising one region does not spill into the other.
                EXPECT_EQ(ratio, 1) << (disk ? "disk" : "prominences");
            }
        }
    }
}

TEST(LocalContrast, RaisesTheRealFullDisksContrastWithoutARing) {
    const auto real = fixtures::realFullDisk();
    if (!real) {
        GTEST_SKIP() << "no real full disk in the shared test data";
    }
    Image16 after = real->picture;
    equaliseBoth(after, real->limb, 3, 3);
    const double before = fixtures::limbStep(real->picture, real->limb);
    const double step = fixtures::limbStep(after, real->limb);
    RecordProperty("limb_step_change", std::to_string(step / before - 1));
    // The tolerance is a share of the step itself, so the disk must be brighter than its
    // surroundings for this to pass.
    EXPECT_NEAR(step, before, 0.05 * before);
    EXPECT_GT(fineContrast(after, real->limb, true),
              1.2 * fineContrast(real->picture, real->limb, true));
}

TEST(LocalContrast, AClipOfOneOrLessOrALimbOfNoUseChangesNothing) {
    fixtures::DarkenedDisk scene;
    const Image16 before = fixtures::drawDarkenedDisk(scene);
    for (const double clip : {0.0, 1.0}) {
        Image16 after = before;
        equaliseBoth(after, scene.limb, clip, clip);
        EXPECT_EQ(after, before) << clip;
    }
    // The clips are 3 here, enough to change the picture with a good limb, so only the limb can be
    // the reason nothing changes.
    for (const LimbCircle& limb : {LimbCircle{std::nan(""), 170, 140}, LimbCircle{180, 170, 0.5},
                                   LimbCircle{180, 170, HUGE_VAL}}) {
        Image16 after = before;
        equaliseBoth(after, limb, 3, 3);
        EXPECT_EQ(after, before) << limb.centerX << " " << limb.radius;
    }
}

}  // namespace
}  // namespace pyrelume
